// The receive pane's font: chosen from the families that are there and
// draw every letter the same width, whatever the preferred ones are.
#include "view/PaneFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

namespace
{

// A family of the system for which IsEvenlySpaced says `even`, or empty.
QString SystemFamily(bool even)
{
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        font.setPointSize(9);
        if (QFontInfo(font).family() == family && IsEvenlySpaced(font) == even)
            return family;
    }
    return {};
}

}  // namespace

class TestPaneFont : public QObject
{
    Q_OBJECT

private slots:
    void evenlySpacedFamilyChosen_data();
    void evenlySpacedFamilyChosen();
    void paneFontIsEvenlySpaced();
};

void TestPaneFont::evenlySpacedFamilyChosen_data()
{
    const QString fixed = SystemFamily(true);
    const QString proportional = SystemFamily(false);
    if (fixed.isEmpty() || proportional.isEmpty())
        QSKIP("needs a fixed-pitch and a proportional family");
    QTest::addColumn<QStringList>("preferred");
    // Empty: any evenly spaced family will do.
    QTest::addColumn<QString>("expected");
    const QString missing = QStringLiteral("No Such Family Quillon");
    QTest::newRow("first preferred") << QStringList{fixed, proportional} << fixed;
    QTest::newRow("missing and proportional passed over") << QStringList{missing, proportional, fixed} << fixed;
    QTest::newRow("none of the preferred fits") << QStringList{missing, proportional} << QString();
    QTest::newRow("nothing preferred") << QStringList{} << QString();
}

void TestPaneFont::evenlySpacedFamilyChosen()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, expected);
    const QFont font = ChooseFixedPitchFont(preferred, 11);
    QCOMPARE(font.pointSize(), 11);
    QVERIFY2(IsEvenlySpaced(font), qPrintable(QFontInfo(font).family()));
    if (!expected.isEmpty())
        QCOMPARE(QFontInfo(font).family(), expected);
}

// What the pane shows: ten narrow letters as wide as ten wide ones, at the
// default size.
void TestPaneFont::paneFontIsEvenlySpaced()
{
    const QFont font = MakePaneFont(9);
    QCOMPARE(font.pointSize(), 9);
    const QFontMetricsF metrics(font);
    QCOMPARE(metrics.horizontalAdvance(QString(10, u'i')), metrics.horizontalAdvance(QString(10, u'M')));
    QVERIFY(QFontInfo(font).fixedPitch());
}

QTEST_MAIN(TestPaneFont)
#include "test_pane_font.moc"
