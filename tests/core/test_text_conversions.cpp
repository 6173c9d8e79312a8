/*
 * Checks how texts for port settings, switches and line endings turn into numbers, enum values and
 * bytes, and how names are given back for some of them. The lists of offered texts and the
 * converters have to agree, since parity and stop bits convert to the index of their text in the
 * list. The tables also fix what each converter gives for a text it does not know, which differs
 * from one to the next. One more test compares the application folder with the path of the running
 * executable.
 */
#include "config/AppFolder.h"
#include "config/CommSetting.h"
#include "config/LineEnding.h"
#include "config/TextCompare.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

struct SameTextCase
{
    QString A;
    QString B;
    bool Same;
};

TEST(TextCompare, IsSameText)
{
    // The characters [ and { (5B and 7B), like @ and ` (40 and 60), lie 20 hex apart just as a
    // capital and its small letter do, so folding by that distance without checking for letters
    // would wrongly match them. The text with a zero at its end has two characters and differs
    // from “a”.
    const SameTextCase cases[] = {
        {u"AT"_s, u"AT"_s, true},
        {u"AT"_s, u" at "_s, true},
        {u"\t\r\n\v\fNone \u3000"_s, u"NONE"_s, true},  // C0 blanks and the ideographic space
        {u"\u00a0x\u2003"_s, u"X"_s, true},             // no-break and em space
        {u""_s, u""_s, true},
        {u""_s, u"   "_s, true},
        {u"a b"_s, u"A B"_s, true},
        {u"a b"_s, u"a  b"_s, false},       // inner blanks are kept
        {u"\u00c9"_s, u"\u00e9"_s, false},  // É and é: only ASCII folds
        {u"\u0410"_s, u"\u0430"_s, false},  // Cyrillic А and а
        {u"ab"_s, u"abc"_s, false},
        {u"a"_s, QString(u"a\0"_s), false},
        {u"[@"_s, u"{`"_s, false},  // neighbours of the letter ranges
    };
    for (const SameTextCase& c : cases) {
        SCOPED_TRACE(c.A.toStdString() + " | " + c.B.toStdString());
        EXPECT_EQ(IsSameText(c.A, c.B), c.Same);
        // The answer must not depend on which text comes first.
        EXPECT_EQ(IsSameText(c.B, c.A), c.Same);
    }
}

TEST(TextCompare, StrToBool)
{
    // Just the whole words True and Enable give true. Other texts, even “1”, “yes” and “Enabled”,
    // give false.
    const std::pair<QString, bool> cases[] = {
        {u"True"_s, true},   {u"tRuE"_s, true},      {u" TRUE\t"_s, true},  {u"Enable"_s, true},
        {u"enable"_s, true}, {u"  ENABLE "_s, true}, {u"False"_s, false},   {u""_s, false},
        {u"1"_s, false},     {u"yes"_s, false},      {u"Enabled"_s, false}, {u"T rue"_s, false},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToBool(text), value);
    }
}

TEST(Vocabularies, FixedOrder)
{
    // The lists are joined so that their order is checked too; the next test pairs entries with
    // numbers by index.
    EXPECT_EQ(BaudRateList().join(u','),
              u"110,300,600,1200,2400,4800,9600,14400,19200,38400,56000,57600,115200,128000,256000"_s);
    EXPECT_EQ(DataBitsList().join(u','), u"5,6,7,8"_s);
    EXPECT_EQ(ParityList().join(u','), u"None,Odd,Even,Mark,Space"_s);
    EXPECT_EQ(StopBitsList().join(u','), u"1,1.5,2"_s);
}

TEST(Vocabularies, EveryListedTextConvertsToItsNumber)
{
    const std::uint32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};
    for (qsizetype i = 0; i < BaudRateList().size(); ++i)
        EXPECT_EQ(StrToBaudRate(BaudRateList()[i]), rates[i]);
    for (qsizetype i = 0; i < DataBitsList().size(); ++i)
        EXPECT_EQ(StrToDataBits(DataBitsList()[i]), 5 + i);
    // The code is the index, so Even, third in the list, gives 2.
    for (qsizetype i = 0; i < ParityList().size(); ++i)
        EXPECT_EQ(StrToParity(ParityList()[i]), i);
    // These are codes, not counts of bits: “1” gives 0, “1.5” gives 1 and “2” gives 2.
    for (qsizetype i = 0; i < StopBitsList().size(); ++i)
        EXPECT_EQ(StrToStopBits(StopBitsList()[i]), i);
}

TEST(Vocabularies, OddTextsAndFallbacks)
{
    // Any whole number of bits per second a port may take; 0 (never sent to
    // a port) for every other text.
    const std::pair<QString, std::uint32_t> rates[] = {
        {u" 115200 "_s, 115200},
        {u"\t56000\n"_s, 56000},
        {u"301"_s, 301},
        {u"0300"_s, 300},
        {u"230400"_s, 230400},
        {u"3000000"_s, 3000000},
        {u"1"_s, 1},
        {u"2147483647"_s, 2147483647},
        {u"2147483648"_s, 0},
        {u"99999999999999999999"_s, 0},
        {u"0"_s, 0},
        {u"-9600"_s, 0},
        {u"+300"_s, 0},
        {u"115,200"_s, 0},
        {u"0x2580"_s, 0},
        {u"9600.5"_s, 0},
        {u"\uFF19\uFF16\uFF10\uFF10"_s, 0},  // full-width digits
        {u""_s, 0},
        {u"  "_s, 0},
    };
    for (const auto& [text, rate] : rates) {
        SCOPED_TRACE(text.toStdString());
        // The highest rate taken is the largest signed 32-bit number, although the result is
        // unsigned; one more gives 0. A leading zero does not mean octal: “0300” is 300.
        EXPECT_EQ(StrToBaudRate(text), rate);
        // A message must appear exactly where the rate is 0, so the two functions cannot disagree
        // about a text.
        EXPECT_EQ(BaudRateProblem(text).isEmpty(), rate != 0);
    }
    EXPECT_EQ(BaudRateProblem(u" "_s), u"未填写波特率"_s);
    // The message quotes the text without its outer blanks.
    EXPECT_EQ(BaudRateProblem(u" -9600 "_s), u"波特率“-9600”不是 1 到 2147483647 之间的整数"_s);

    // Texts outside the list fall back to 8 data bits, so both “4” and “9” give 8.
    const std::pair<QString, int> dataBits[] = {{u"9"_s, 8}, {u""_s, 8}, {u" 7 "_s, 7}, {u"4"_s, 8}};
    for (const auto& [text, bits] : dataBits) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToDataBits(text), bits);
    }

    // Names must match whole: “N” and “Spaces” both fall back to 0, the code of None.
    const std::pair<QString, int> parity[] = {
        {u"even"_s, 2},   {u"EVEN"_s, 2}, {u"N"_s, 0},      {u"mArK"_s, 3},
        {u"space "_s, 4}, {u"odd"_s, 1},  {u"Spaces"_s, 0}, {u""_s, 0},
    };
    for (const auto& [text, code] : parity) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToParity(text), code);
    }

    // The text is compared, not its numeric value, so “1.50” is unknown and gives 0, the code of
    // one stop bit.
    const std::pair<QString, int> stopBits[] = {
        {u"1,5"_s, 0}, {u"1.5"_s, 1}, {u" 2"_s, 2}, {u"1.50"_s, 0}, {u"3"_s, 0}, {u""_s, 0},
    };
    for (const auto& [text, code] : stopBits) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToStopBits(text), code);
    }
}

TEST(AppFolder, IsTheExecutablesFolder)
{
    const QString folder = GetAppFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(folder.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    char exe[4096] = {};
    // Asks for one byte less than the buffer holds, because readlink writes no ending zero; the
    // cleared array supplies it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    // The folder and the executable's file name together must give back the path the system
    // reports for this process.
    EXPECT_EQ(folder + u'/' + QFileInfo(QString::fromLocal8Bit(exe)).fileName(), QString::fromLocal8Bit(exe));
}

}  // namespace

TEST(LineEndingNames, StoredNamesComeBackAndUnknownOnesDoNot)
{
    for (LineEnding ending : {LineEnding::None, LineEnding::Cr, LineEnding::Lf, LineEnding::CrLf})
        EXPECT_EQ(LineEndingFromName(LineEndingName(ending)), ending);
    EXPECT_EQ(LineEndingFromName(u" crlf "_s), LineEnding::CrLf);
    EXPECT_EQ(LineEndingBytes(LineEnding::CrLf), QByteArray("\r\n"));
    EXPECT_EQ(LineEndingBytes(LineEnding::None), QByteArray());
    // An unknown name gives no value at all, so it can be told apart from a stored None. The
    // ending's own bytes do not count as a name.
    for (const QString& unknown : {u""_s, u"CR+LF"_s, u"True"_s, u"\r\n"_s})
        EXPECT_FALSE(LineEndingFromName(unknown).has_value()) << unknown.toStdString();
}

TEST(Vocabularies, FlowControlNames)
{
    // An empty or unknown name gives Untouched and not None, so the two stay distinct.
    const std::pair<QString, FlowControl> names[] = {
        {u"None"_s, FlowControl::None},          {u"RtsCts"_s, FlowControl::RtsCts},
        {u"XonXoff"_s, FlowControl::XonXoff},    {u" rtscts "_s, FlowControl::RtsCts},
        {u"XONXOFF"_s, FlowControl::XonXoff},    {u""_s, FlowControl::Untouched},
        {u"Hardware"_s, FlowControl::Untouched}, {u"RTS/CTS"_s, FlowControl::Untouched},
    };
    for (const auto& [text, flow] : names) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToFlowControl(text), flow);
    }
    for (const FlowControl flow : {FlowControl::None, FlowControl::RtsCts, FlowControl::XonXoff})
        EXPECT_EQ(StrToFlowControl(FlowControlName(flow)), flow);
    // Untouched has an empty name, and the table above reads an empty text as Untouched, so this
    // value comes back as well.
    EXPECT_TRUE(FlowControlName(FlowControl::Untouched).isEmpty());
}
