#include "view/CReceivedTextConverter.h"
#include "view/Utf8Decoder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

#include <random>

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

// Qt's reading of UTF-8, as the pane had it before it decoded on its own.
QString QtDecode(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString OwnDecode(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    auto* const text = reinterpret_cast<char16_t*>(out.data());
    out.truncate(Utf8::Decode(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), text) - text);
    return out;
}

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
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

// The pane's own UTF-8 decoder reads every kind of sequence as Qt's does:
// one U+FFFD for each byte that is not part of a well-formed sequence, and
// the bytes after it read afresh. Each case also stands after ASCII runs of
// every length up to past the decoder's 16-byte blocks and before one, so
// that it meets both the block path and the path for the last bytes.
TEST(Utf8Decoder, ReadsEveryKindOfSequenceAsQtDoes)
{
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"ASCII and controls", QByteArray("a\x00\x01\x1F\x7F", 5)},
        {"shortest of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80"},
        {"longest of each length", "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        {"Chinese, accents, emoji", "\xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"byte-order mark, first and inside", "\xEF\xBB\xBFx\xEF\xBB\xBF"},
        {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\xF4\x8F\xBF\xBE"},
        {"replacement character itself", "\xEF\xBF\xBD"},
        {"overlong two bytes", "\xC0\x80\xC1\xBF"},
        {"overlong three bytes", "\xE0\x80\x80\xE0\x9F\xBF"},
        {"overlong four bytes", "\xF0\x80\x80\x80\xF0\x8F\xBF\xBF"},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF\xED\x9F\xBF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80"},
        {"five and six byte forms", "\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80"},
        {"FE and FF", "\xFE\xFF\xFE"},
        {"stray continuation bytes", "\x80\xBF\xBF\x80"},
        {"cut short by ASCII", "\xE4\xB8"
                               "A\xF0\x9F\x98"
                               "B\xC3"
                               "C"},
        {"cut short by a lead", "\xE4\xB8\xE4\xB8\xAD\xF0\x9F\xF0\x9F\x98\x80"},
        {"cut short at the end, two", "\xC3"},
        {"cut short at the end, three", "\xE4\xB8"},
        {"cut short at the end, four", "\xF0\x9F\x98"},
        {"bad second byte of four", "\xF0\x41\x80\x80"},
        {"bad fourth byte", "\xF0\x9F\x98\x41"},
    };
    for (const Case& c : cases) {
        for (int before = 0; before <= 20; ++before) {
            for (int after : {0, 1, 3, 19}) {
                const QByteArray bytes = QByteArray(before, 'a') + c.Bytes + QByteArray(after, 'z');
                ASSERT_EQ(OwnDecode(bytes), QtDecode(bytes))
                    << c.Name << ": " << Hex(bytes) << " (" << before << " before, " << after << " after)";
                if (!bytes.startsWith("\xEF\xBB\xBF")) {
                    ASSERT_EQ(OwnDecode(bytes), QString::fromUtf8(bytes)) << c.Name << ": " << Hex(bytes);
                }
            }
        }
    }
}

// Every lead byte with every second byte and continuation or other bytes
// after it, and runs of bytes drawn mostly from leads and continuation bytes.
TEST(Utf8Decoder, ReadsAllLeadAndSecondBytesAndRandomRunsAsQtDoes)
{
    for (int lead = 0; lead < 256; ++lead) {
        QByteArray bytes;
        for (int second = 0; second < 256; ++second) {
            for (const char* rest : {"\x80\x80", "\xBF\xBF", "\x80", "A", "\xC0\x80"})
                bytes += char(lead) + QByteArray(1, char(second)) + rest + ' ';
        }
        ASSERT_EQ(OwnDecode(bytes), QtDecode(bytes)) << "lead " << lead;
    }
    std::mt19937 random(26);
    const uchar kinds[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int run = 0; run < 3000; ++run) {
        QByteArray bytes(int(random() % 80), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random() % 3 == 0 ? random() & 0xFF : kinds[random() % std::size(kinds)]);
        ASSERT_EQ(OwnDecode(bytes), QtDecode(bytes)) << Hex(bytes);
    }
}

// Split anywhere between receive steps, or one byte a step, UTF-8 shows as
// Qt's decoding of the whole stream shows: a sequence split between steps
// decodes whole, a start that cannot become whole shows as U+FFFD a byte.
TEST(ReceivedTextConverter, Utf8SplitAnywhereShowsAsTheWholeStreamDecoded)
{
    // Each ends in a line end, so that no bytes wait for more at its end.
    const QByteArray streams[] = {
        "\xE4\xB8\xAD\xE6\x96\x87\r\n\xF0\x9F\x98\x80 caf\xC3\xA9\n",
        "\xE4\xB8\r\n\xE4\xB8\xE4\xB8\xAD\xF0\x9F\x98"
        "A\xC3\n",
        "\xE0\x80\x80\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF\x80\xBF\xFE\xFF\xF0\x9F\xE0\xA0\n",
        "\xEF\xBB\xBF"
        "BOM\xEF\xBF\xBF\xEF\xBF\xBD\r\r\n\xC2\x85\xC2\xA0\r\n",
    };
    for (const QByteArray& bytes : streams) {
        // What the pane showed when Qt decoded the stream whole.
        const QString decoded = QtDecode(bytes);
        CShownTextConverter text;
        ShownOutput whole;
        text.Convert(reinterpret_cast<const char16_t*>(decoded.constData()), decoded.size(),
                     {0, bytes.size(), false, nullptr}, whole);
        for (qsizetype split = 0; split <= bytes.size(); ++split) {
            CReceivedTextConverter converter(Mode(false, false, TextEncoding::Utf8));
            QString shown = Convert(converter, bytes.left(split));
            shown += Convert(converter, bytes.mid(split));
            EXPECT_EQ(shown, whole.Text) << Hex(bytes) << " split at " << split;
        }
        CReceivedTextConverter converter(Mode(false, false, TextEncoding::Utf8));
        QString shown;
        for (char b : bytes)
            shown += Convert(converter, QByteArray(1, b));
        EXPECT_EQ(shown, whole.Text) << Hex(bytes) << " one byte a step";
    }
}
