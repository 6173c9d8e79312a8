/*
 * Converts one send line into bytes, either through a text encoding or by pairing hex digits.
 * EncodeLine picks one of the two converters and adds the line ending only once that has
 * succeeded. Both converters clear their outputs first and, on failure, leave bytes empty and
 * error filled, so half a line is never handed back.
 */
#include "view/CSendEncoder.h"

#include <QCoreApplication>
#include <QStringEncoder>

namespace
{

int HexValue(QChar c)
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

bool IsHexSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u',';
}

// "“中” (U+4E2D)": the character and its code point.
QString DescribeCharacter(const QString& text, qsizetype at)
{
    // Reads a surrogate pair as one code point, so U+1F600 is named whole instead of by its first
    // half; a high surrogate that ends the text stands for itself.
    const char32_t code = QChar::isHighSurrogate(text[at].unicode()) && at + 1 < text.size()
                              ? QChar::surrogateToUcs4(text[at], text[at + 1])
                              : text[at].unicode();
    const QString shown = QChar::isPrint(code) ? QString::fromUcs4(&code, 1) : QString();
    // Pads to at least four digits: 0x41 gives U+0041, while 0x1F600 keeps its five.
    const QString number = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    return shown.isEmpty() ? number : QCoreApplication::translate("CSendEncoder", "“%1” (%2)").arg(shown, number);
}

}  // namespace

bool CSendEncoder::Encode(const QString& text, TextEncoding encoding, QByteArray& bytes, QString& error)
{
    bytes.clear();
    error.clear();
    // An encoding that is not available falls back to Latin-1, with its limit of U+00FF.
    if (encoding == TextEncoding::Latin1 || !IsEncodingAvailable(encoding)) {
        bytes.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c > 0xFF) {
                error = QCoreApplication::translate("CSendEncoder",
                                                    "第 %1 个字符 %2 不是单字节字符，无法按 字节 (Latin-1) 编码发送。"
                                                    "请在“视图”菜单的“字符编码”中选择 UTF-8 或 GB18030。")
                            .arg(i + 1)
                            .arg(DescribeCharacter(text, i));
                bytes.clear();
                return false;
            }
            bytes.append(char(c));
        }
        return true;
    }
    QStringEncoder encoder =
        encoding == TextEncoding::Utf8 ? QStringEncoder(QStringConverter::Utf8) : QStringEncoder("GB18030");
    bytes = encoder.encode(text);
    return true;
}

bool CSendEncoder::ParseHex(const QString& text, QByteArray& bytes, QString& error)
{
    bytes.clear();
    error.clear();
    // The first digit of a pair until its second comes; -1 means none waits, since 0 is a digit
    // too.
    int high = -1;
    qsizetype highAt = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const int value = HexValue(c);
        if (value >= 0) {
            if (high < 0) {
                high = value;
                highAt = i;
            } else {
                // For "a1", high is 10 and value is 1, so 10 << 4 | 1 gives 0xA1.
                bytes.append(char(high << 4 | value));
                high = -1;
            }
            continue;
        }
        // Checked before separators, so "1 2" fails at its first digit instead of being read as
        // two bytes.
        if (high >= 0) {
            error = QCoreApplication::translate(
                        "CSendEncoder", "第 %1 个字符处的十六进制数“%2”只有一位，每个字节需要两位十六进制数字。")
                        .arg(highAt + 1)
                        .arg(text[highAt]);
            break;
        }
        if (!IsHexSeparator(c)) {
            error = QCoreApplication::translate("CSendEncoder",
                                                "第 %1 个字符 %2 不是十六进制数字。十六进制发送只接受 0-9、A-F，"
                                                "字节之间可用空格或逗号分隔。")
                        .arg(i + 1)
                        .arg(DescribeCharacter(text, i));
            break;
        }
    }
    // A lone digit at the very end has no later character to expose it inside the loop.
    if (error.isEmpty() && high >= 0)
        error = QCoreApplication::translate("CSendEncoder",
                                            "第 %1 个字符处的十六进制数“%2”只有一位，每个字节需要两位十六进制数字。")
                    .arg(highAt + 1)
                    .arg(text[highAt]);
    if (!error.isEmpty()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool CSendEncoder::EncodeLine(const QString& text, bool hex, TextEncoding encoding, LineEnding ending,
                              QByteArray& bytes, QString& error)
{
    if (!(hex ? ParseHex(text, bytes, error) : Encode(text, encoding, bytes, error)))
        return false;
    // Added to hex lines too; an empty text sends the ending alone.
    bytes.append(LineEndingBytes(ending));
    return true;
}
