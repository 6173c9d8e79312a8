/*
 * Compares texts through trimmed, upper-cased copies, leaving the originals unchanged; StrToBool
 * uses the same comparison.
 */
#include "config/TextCompare.h"

#include "config/SharedText.h"

namespace
{

QString Folded(const QString& text)
{
    QString copy = text.trimmed();
    for (QChar& c : copy) {
        const char16_t u = c.unicode();
        // Only a to z change, so the result is independent of locale.
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - u'a' + u'A'));
    }
    return copy;
}

}  // namespace

bool IsSameText(const QString& a, const QString& b)
{
    return Folded(a) == Folded(b);
}

bool StrToBool(const QString& text)
{
    return IsSameText(text, SharedText::True) || IsSameText(text, SharedText::Enable);
}
