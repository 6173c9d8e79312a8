/*
 * Cuts long texts to one line for display and writes counts with their thousands grouped.
 */
#include "view/TextPreview.h"

#include <QLocale>

QString TextPreview(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // Never half of a character outside the basic plane.
    QString shown = text.left(length > 0 && text[length - 1].isHighSurrogate() ? length - 1 : length);
    // Replaces one for one, so CR LF becomes two blanks and the length stays.
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return shown + u'…';
}

QString CountText(qsizetype count)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(qlonglong(count));
}
