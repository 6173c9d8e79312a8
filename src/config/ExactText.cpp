/*
 * Stores a text in an attribute and, when XML would lose part of it, its UTF-16 units as hex in a
 * second one. Reading decodes the hex and checks it against the first attribute before preferring
 * it.
 */
#include "config/ExactText.h"

#include "config/CXmlWrapper.h"

#include <QByteArray>

#include <optional>

namespace
{

QString ToUtf16Hex(const QString& text)
{
    QByteArray units;
    units.reserve(text.size() * 2);
    for (const QChar c : text) {
        // The high byte goes first, so U+0001 becomes "0001", the digit order FromUtf16Hex
        // expects.
        units.append(char(c.unicode() >> 8));
        units.append(char(c.unicode() & 0xFF));
    }
    return QString::fromLatin1(units.toHex());
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<QString> FromUtf16Hex(const QString& hex)
{
    // Each unit takes four digits; any other length means damaged hex, and nothing is decoded.
    if (hex.size() % 4 != 0)
        return std::nullopt;
    QString text;
    text.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        int unit = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const int digit = HexDigit(hex[k]);
            if (digit < 0)
                return std::nullopt;
            unit = unit * 16 + digit;
        }
        text.append(QChar(char16_t(unit)));
    }
    return text;
}

}  // namespace

void SetExactAttribute(CXmlWrapper& doc, QDomNode item, const QString& name, const QString& exactName,
                       const QString& text)
{
    doc.SetAttribute(item, name, text);
    if (CXmlWrapper::Storable(text) != text)
        doc.SetAttribute(item, exactName, ToUtf16Hex(text));
}

QString GetExactAttribute(const QDomNode& item, const QString& name, const QString& exactName)
{
    const QString shown = CXmlWrapper::GetAttribute(item, name);
    const QString exactHex = CXmlWrapper::GetAttribute(item, exactName);
    if (exactHex.isEmpty())
        return shown;
    const std::optional<QString> exact = FromUtf16Hex(exactHex);
    // Reducing the decoded text with Storable must give the shown text again; otherwise the hex is
    // stale and the shown text is returned.
    return exact && CXmlWrapper::Storable(*exact) == shown ? *exact : shown;
}
