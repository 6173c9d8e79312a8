#include "view/CReceivedTextConverter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

using namespace Qt::StringLiterals;

namespace
{

// Today's time of day, in milliseconds since the epoch.
qint64 At(const QTime& time)
{
    return QDateTime(QDate::currentDate(), time).toMSecsSinceEpoch();
}

QString Convert(CReceivedTextConverter& converter, const QByteArray& bytes, const QTime& time = QTime(0, 0),
                ShownOutput* lines = nullptr, qint64 firstByte = 0)
{
    ShownOutput out;
    converter.Convert(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), firstByte, At(time), out);
    if (lines)
        *lines = out;
    return out.Text;
}

ReceiveDisplayMode Mode(bool hex, bool timestamps, TextEncoding encoding)
{
    return {hex, timestamps, encoding};
}

}  // namespace

// A character split between two receive steps decodes whole, wherever the
// split falls, and the line ends still follow the text display's rules.
TEST(ReceivedTextConverter, DecodingSplitAnywhereShowsTheSame)
{
    struct Case
    {
        TextEncoding Encoding;
        QByteArray Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {TextEncoding::Utf8, "\xE4\xB8\xAD\xE6\x96\x87 A\r\n\xF0\x9F\x98\x80\r\xC3\xA9\n",
         QString::fromUtf8("中文 A\n\xF0\x9F\x98\x80\né\n")},
        {TextEncoding::Gb18030, "\xD6\xD0\xCE\xC4 A\r\n\x81\x30\x81\x30\x95\x32\x82\x36\r\n",
         QString::fromUtf8("中文 A\n<80>\xF0\xA0\x80\x80\n")},
    };
    for (const Case& c : cases) {
        if (!IsEncodingAvailable(c.Encoding))
            continue;
        for (qsizetype split = 0; split <= c.Bytes.size(); ++split) {
            CReceivedTextConverter converter(Mode(false, false, c.Encoding));
            QString shown = Convert(converter, c.Bytes.left(split));
            shown += Convert(converter, c.Bytes.mid(split));
            ASSERT_EQ(shown, c.Shown) << EncodingName(c.Encoding).toStdString() << " split at " << split;
        }
        // One byte a step.
        CReceivedTextConverter converter(Mode(false, false, c.Encoding));
        QString shown;
        for (char b : c.Bytes)
            shown += Convert(converter, QByteArray(1, b));
        EXPECT_EQ(shown, c.Shown);
    }
}

// Bytes that are no character show as U+FFFD, and never take the bytes
// after them along, in one step or split over two.
TEST(ReceivedTextConverter, InvalidInputShowsReplacementAndKeepsWhatFollows)
{
    const QChar R(QChar::ReplacementCharacter);
    struct Case
    {
        TextEncoding Encoding;
        QByteArray Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {TextEncoding::Utf8,
         "\xFF"
         "A",
         QString(R) + u'A'},
        {TextEncoding::Utf8,
         "\xE4"
         "A",
         QString(R) + u'A'},
        {TextEncoding::Utf8, "\xE4\xB8\r\nB", QString(R) + R + u"\nB"_s},
        {TextEncoding::Utf8, "\xE4\xB8\xE4\xB8\xAD", QString(R) + R + QString::fromUtf8("中")},
        {TextEncoding::Utf8,
         "\x80\x80"
         "C",
         QString(R) + R + u'C'},
        {TextEncoding::Gb18030, "\xD6\rD", QString(R) + u"\nD"_s},
        {TextEncoding::Gb18030,
         "\x81\x30"
         "AB",
         QString(R) + u"0AB"_s},
        {TextEncoding::Gb18030,
         "\xFF"
         "A",
         QString(R) + u'A'},
    };
    for (const Case& c : cases) {
        if (!IsEncodingAvailable(c.Encoding))
            continue;
        for (qsizetype split = 0; split <= c.Bytes.size(); ++split) {
            CReceivedTextConverter converter(Mode(false, false, c.Encoding));
            QString shown = Convert(converter, c.Bytes.left(split));
            shown += Convert(converter, c.Bytes.mid(split));
            EXPECT_EQ(shown, c.Shown) << EncodingName(c.Encoding).toStdString() << " " << c.Bytes.toHex().data()
                                      << " split at " << split;
        }
    }
}

TEST(ReceivedTextConverter, HexRowsEndAtLineEndsAndAfterSixteenBytes)
{
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {"16-byte rows", QByteArray("0123456789ABCDEFGH"),
         u"30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 \n47 48 "_s},
        {"CR LF ends the row after its bytes", QByteArray("AB\r\nC"), u"41 42 0D 0A \n43 "_s},
        {"CR CR LF is one line end", QByteArray("A\r\r\nB"), u"41 0D 0D 0A \n42 "_s},
        {"lone CR and lone LF", QByteArray("A\rB\nC"), u"41 0D \n42 0A \n43 "_s},
        {"CR CR then text", QByteArray("A\r\rB"), u"41 0D 0D \n42 "_s},
        {"three CRs", QByteArray("\r\r\r"), u"0D 0D \n0D "_s},
        {"every byte value shows", QByteArray("\x00\x01\x7F\x80\xFF", 5), u"00 01 7F 80 FF "_s},
        {"a line end over the limit goes on the next row", QByteArray("0123456789ABCDE\r\nZ"),
         u"30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 0D \n0A \n5A "_s},
    };
    for (const Case& c : cases) {
        CReceivedTextConverter whole(Mode(true, false, TextEncoding::Latin1));
        EXPECT_EQ(Convert(whole, c.Bytes), c.Shown) << c.Name;
        for (qsizetype split = 0; split <= c.Bytes.size(); ++split) {
            CReceivedTextConverter parts(Mode(true, false, TextEncoding::Latin1));
            QString shown = Convert(parts, c.Bytes.left(split));
            shown += Convert(parts, c.Bytes.mid(split));
            EXPECT_EQ(shown, c.Shown) << c.Name << " split at " << split;
        }
    }
}

// The hex display ignores the encoding: it shows the bytes.
TEST(ReceivedTextConverter, HexShowsBytesWhateverTheEncoding)
{
    CReceivedTextConverter converter(Mode(true, false, TextEncoding::Utf8));
    EXPECT_EQ(Convert(converter, "\xE4\xB8\xAD\r\n"), u"E4 B8 AD 0D 0A \n"_s);
}

// Every shown line starts with the time its first byte was handed over;
// a line that goes on in a later step keeps its first stamp.
TEST(ReceivedTextConverter, TimestampsStartEveryLineInOrder)
{
    const QTime t1(9, 5, 7, 42);
    const QTime t2(9, 5, 8, 3);
    const QTime t3(13, 59, 59, 999);
    EXPECT_EQ(CReceivedTextConverter::Timestamp(t1), u"[09:05:07.042] "_s);
    CReceivedTextConverter stamped(Mode(false, true, TextEncoding::Latin1));
    EXPECT_EQ(Convert(stamped, "x", t1), u"[09:05:07.042] x"_s);

    CReceivedTextConverter text(Mode(false, true, TextEncoding::Latin1));
    QString shown = Convert(text, "one\r\ntw", t1);
    shown += Convert(text, "o\r\n\r\nthree", t2);
    shown += Convert(text, "\n", t3);
    EXPECT_EQ(shown, u"[09:05:07.042] one\n[09:05:07.042] two\n[09:05:08.003] \n[09:05:08.003] three\n"_s);

    CReceivedTextConverter hex(Mode(true, true, TextEncoding::Latin1));
    shown = Convert(hex, "AB\r", t1);
    shown += Convert(hex, "\nC", t2);
    EXPECT_EQ(shown, u"[09:05:07.042] 41 42 0D 0A \n[09:05:08.003] 43 "_s);

    // Stamps of a run of lines read in order.
    CReceivedTextConverter run(Mode(false, true, TextEncoding::Utf8));
    shown.clear();
    QTime time(10, 0);
    for (int i = 0; i < 50; ++i) {
        shown += Convert(run, QByteArray::number(i) + "\r\n", time);
        time = time.addMSecs(7 * i);
    }
    const QStringList lines = shown.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 50);
    const QRegularExpression stamp(u"^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] (\\d+)$"_s);
    QTime previous;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = stamp.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(2).toInt(), i);
        const QTime at = QTime::fromString(match.captured(1), u"hh:mm:ss.zzz"_s);
        ASSERT_TRUE(at.isValid());
        if (previous.isValid()) {
            EXPECT_LE(previous, at);
        }
        previous = at;
    }
}

// Latin-1 with time stamps reads CR and LF as the text display does, and
// shows control characters in caret notation.
TEST(ReceivedTextConverter, Latin1TextKeepsTheDisplayRules)
{
    CReceivedTextConverter converter(Mode(false, true, TextEncoding::Latin1));
    EXPECT_EQ(Convert(converter, "a\x01\xE9\r\r\nb\rc\n", QTime(1, 2, 3, 4)),
              QString::fromUtf8("[01:02:03.004] a^Aé\n[01:02:03.004] b\n[01:02:03.004] c\n"));
}

TEST(ReceivedTextConverter, ResetForgetsAPartCharacterAndTheLineStart)
{
    CReceivedTextConverter converter(Mode(false, true, TextEncoding::Utf8));
    EXPECT_EQ(Convert(converter, "x\xE4\xB8", QTime(0, 0)), u"[00:00:00.000] x"_s);
    converter.Reset();
    EXPECT_EQ(Convert(converter, "y", QTime(0, 0, 1)), u"[00:00:01.000] y"_s);
}

// Each line end tells where the next line starts in the bytes: converting
// again from there, in the same mode, shows what followed, so that the pane
// can show its lines again from any of them.
TEST(ReceivedTextConverter, ConvertingAgainFromALineStartShowsTheSame)
{
    const QByteArray bytes("one\r\ntwo\r\r\n\rthree\n\n0123456789ABCDEF0123\r\r\x01\xE4\xB8\xAD\r\nend");
    for (const ReceiveDisplayMode& mode :
         {Mode(false, false, TextEncoding::Latin1), Mode(true, false, TextEncoding::Latin1),
          Mode(false, true, TextEncoding::Utf8), Mode(true, true, TextEncoding::Latin1)}) {
        CReceivedTextConverter converter(mode);
        ShownOutput whole;
        Convert(converter, bytes, QTime(8, 0), &whole);
        ASSERT_FALSE(whole.Lines.empty());
        for (const ShownLine& line : whole.Lines) {
            CReceivedTextConverter again(mode);
            again.Reset(line.NextState);
            EXPECT_EQ(Convert(again, bytes.mid(line.NextByte), QTime(8, 0), nullptr, line.NextByte),
                      whole.Text.mid(line.End + 1))
                << "hex " << mode.Hex << " from byte " << line.NextByte;
        }
    }
}
