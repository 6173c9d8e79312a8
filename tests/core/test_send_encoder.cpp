/*
 * Checks how text or hex digits become the bytes to send. Each test walks a table of cases and
 * passes CSendEncoder two outputs, the bytes and an error message, often holding old content so
 * that a call which leaves them alone is noticed. A refused input must give empty bytes and a
 * message that starts with the place of the fault. Encode and ParseHex are tested by themselves
 * first, then EncodeLine, where a flag picks one of the two kinds of input.
 */
#include "view/CSendEncoder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SendEncoder, EncodesInTheChosenEncoding)
{
    struct Case
    {
        TextEncoding Encoding;
        QString Text;
        QByteArray Bytes;
    };
    // The character 中 takes three bytes in UTF-8 (E4 B8 AD) but two in GB18030 (D6 D0). The emoji
    // is a surrogate pair in the QString, and its halves must be joined to give the four bytes F0
    // 9F 98 80.
    const Case cases[] = {
        {TextEncoding::Latin1, u"AT\u00E9\u00FF\t"_s, "AT\xE9\xFF\t"},
        {TextEncoding::Latin1, QString(), QByteArray()},
        {TextEncoding::Utf8, u"中文 AT"_s, "\xE4\xB8\xAD\xE6\x96\x87 AT"},
        {TextEncoding::Utf8, QString::fromUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80"},
        {TextEncoding::Gb18030, u"中文 AT"_s, "\xD6\xD0\xCE\xC4 AT"},
    };
    for (const Case& c : cases) {
        // An encoding that is not available here is passed over, so such a run checks fewer cases
        // instead of failing.
        if (!IsEncodingAvailable(c.Encoding))
            continue;
        QByteArray bytes = "old";
        QString error = u"old"_s;
        EXPECT_TRUE(CSendEncoder::Encode(c.Text, c.Encoding, bytes, error)) << c.Text.toStdString();
        EXPECT_EQ(bytes, c.Bytes) << c.Text.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
}

// Latin-1 sends one byte a character: a character above U+00FF is refused,
// and the message names it and where it stands.
TEST(SendEncoder, Latin1RefusesCharactersAboveFF)
{
    struct Case
    {
        QString Text;
        QString Named;
    };
    // Places count from 1, so 中 in “AT中” is third. The surrogate pair must be named as one
    // character, U+1F600, not by its first half.
    const Case cases[] = {
        {u"AT中"_s, u"第 3 个字符 “中” (U+4E2D)"_s},
        {u"\u0100"_s, u"第 1 个字符 “Ā” (U+0100)"_s},
        {u"x"_s + QString::fromUtf8("\xF0\x9F\x98\x80"),
         u"第 2 个字符 “"_s + QString::fromUtf8("\xF0\x9F\x98\x80") + u"” (U+1F600)"_s},
    };
    for (const Case& c : cases) {
        QByteArray bytes = "old";
        QString error;
        EXPECT_FALSE(CSendEncoder::Encode(c.Text, TextEncoding::Latin1, bytes, error));
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_TRUE(error.startsWith(c.Named)) << error.toStdString();
        EXPECT_TRUE(error.contains(u"Latin-1"_s)) << error.toStdString();
    }
}

TEST(SendEncoder, ParsesHexPairs)
{
    struct Case
    {
        QString Text;
        QByteArray Bytes;
    };
    // The first case gives its length, 8, because a QByteArray made from the bare literal would
    // end at the first zero, after 01 03.
    const Case cases[] = {
        {u"01 03 00 00 00 0A C5 CD"_s, QByteArray("\x01\x03\x00\x00\x00\x0A\xC5\xCD", 8)},
        {u"0103ff"_s, "\x01\x03\xFF"},
        {u"  aB,Cd\t0e "_s, "\xAB\xCD\x0E"},
        {QString(), QByteArray()},
        {u"   "_s, QByteArray()},
    };
    for (const Case& c : cases) {
        QByteArray bytes = "old";
        QString error;
        EXPECT_TRUE(CSendEncoder::ParseHex(c.Text, bytes, error)) << c.Text.toStdString() << error.toStdString();
        EXPECT_EQ(bytes, c.Bytes) << c.Text.toStdString();
    }
}

// A failed parse says where it failed and sends nothing.
TEST(SendEncoder, HexFailuresSayWhere)
{
    struct Case
    {
        QString Text;
        QString Where;
    };
    // A digit needs its partner directly after it. In “01 3 05” a blank follows the 3, so it is
    // not joined with the next 0. “01 0G” blames the 0 that lacks a partner, while “01 G0” blames
    // the G, which stands where a pair should begin.
    const Case cases[] = {
        {u"01 0"_s, u"第 4 个字符处的十六进制数“0”只有一位"_s},
        {u"010"_s, u"第 3 个字符处的十六进制数“0”只有一位"_s},
        {u"01 3 05"_s, u"第 4 个字符处的十六进制数“3”只有一位"_s},
        {u"01 0G"_s, u"第 4 个字符处的十六进制数“0”只有一位"_s},
        {u"01 G0"_s, u"第 4 个字符 “G” (U+0047) 不是十六进制数字"_s},
        {u"x01"_s, u"第 1 个字符 “x” (U+0078) 不是十六进制数字"_s},
        {u"0x01"_s, u"第 1 个字符处的十六进制数“0”只有一位"_s},
        {u"01-02"_s, u"第 3 个字符 “-” (U+002D) 不是十六进制数字"_s},
        {u"01 中"_s, u"第 4 个字符 “中” (U+4E2D) 不是十六进制数字"_s},
    };
    for (const Case& c : cases) {
        QByteArray bytes = "old";
        QString error;
        EXPECT_FALSE(CSendEncoder::ParseHex(c.Text, bytes, error)) << c.Text.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_TRUE(error.startsWith(c.Where)) << c.Text.toStdString() << ": " << error.toStdString();
    }
}

// Text or hex digits, then the ending, whichever the mode.
TEST(SendEncoder, LineIsItsBytesThenItsEnding)
{
    struct Case
    {
        QString Text;
        bool Hex;
        LineEnding Ending;
        QByteArray Bytes;
    };
    // The ending is added in hex mode too: 41,42 with CrLf gives 41 42 0D 0A. Empty text still
    // sends its ending.
    const Case cases[] = {
        {u"AT"_s, false, LineEnding::None, "AT"},       {u"AT"_s, false, LineEnding::Cr, "AT\r"},
        {u"AT"_s, false, LineEnding::Lf, "AT\n"},       {u"AT"_s, false, LineEnding::CrLf, "AT\r\n"},
        {QString(), false, LineEnding::CrLf, "\r\n"},   {u"01 0d"_s, true, LineEnding::None, "\x01\x0d"},
        {u"41,42"_s, true, LineEnding::CrLf, "AB\r\n"},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(CSendEncoder::EncodeLine(c.Text, c.Hex, TextEncoding::Latin1, c.Ending, bytes, error));
        EXPECT_EQ(bytes, c.Bytes) << c.Text.toStdString();
    }
    // A refused line gives no bytes, not even its ending.
    QByteArray bytes = "old";
    QString error;
    EXPECT_FALSE(CSendEncoder::EncodeLine(u"4"_s, true, TextEncoding::Latin1, LineEnding::Cr, bytes, error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CSendEncoder::EncodeLine(u"中"_s, false, TextEncoding::Latin1, LineEnding::Cr, bytes, error));
    EXPECT_TRUE(bytes.isEmpty());
}
