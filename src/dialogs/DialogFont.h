#pragma once

#include <QFont>
#include <QString>

// The dialogs' painted texts ask for "MS Sans Serif"; where that family is
// missing the system's sans-serif face takes its place.
inline QFont MakeDialogFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}
