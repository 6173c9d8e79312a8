#include "PaneFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <cmath>

bool IsEvenlySpaced(const QFont& font)
{
    if (!QFontInfo(font).fixedPitch())
        return false;
    // The flag alone lets through faces that are fixed-pitch only in some
    // scripts (CJK "mono" faces with proportional Latin).
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QString(10, u'i'));
    const qreal wide = metrics.horizontalAdvance(QString(10, u'M'));
    return wide > 0 && std::abs(narrow - wide) < 0.5;
}

QFont ChooseFixedPitchFont(const QStringList& preferred, int pointSize)
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const auto sized = [pointSize](QFont font) {
        font.setPointSize(pointSize);
        return font;
    };
    for (const QString& family : preferred) {
        QFont font = family == system.family() ? system : QFont(family);
        font = sized(font);
        if (IsEvenlySpaced(font))
            return font;
    }
    for (const QString& family : QFontDatabase::families()) {
        // '@' marks the vertical variants of CJK faces on Windows.
        if (family.startsWith(u'@') || !QFontDatabase::isFixedPitch(family))
            continue;
        QFont font = sized(QFont(family));
        if (IsEvenlySpaced(font))
            return font;
    }
    return sized(system);
}

QFont MakePaneFont(int pointSize)
{
#ifdef Q_OS_WIN
    // Windows' own fixed font is Courier New; Consolas is clearer on screen.
    const QStringList preferred{QStringLiteral("Consolas"), QStringLiteral("Courier New"),
                                QStringLiteral("Lucida Console")};
#else
    const QStringList preferred{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
#endif
    return ChooseFixedPitchFont(preferred, pointSize);
}
