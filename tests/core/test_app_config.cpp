/*
 * Checks how CAppConfig loads, holds and saves its settings file, by putting XML into a temporary
 * folder and comparing what a config gives and what the file holds afterwards. A common pattern is
 * a scope that creates a config and changes it; leaving the scope saves, and then the bytes or a
 * second config are examined. Other tests call Save() for its outcome, spoil the place it writes
 * to, or use child processes as another run of the program. A config that holds the settings keeps
 * others on the same path read-only, so a test has to end one before the next is to write. The
 * last tests do the same for the command list and its caps.
 */
#include "config/CAppConfig.h"
#include "config/CXmlWrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

// Failures show texts as texts.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

// Saved files are compared byte for byte, so the single quotes here have to be the ones the writer
// uses.
const QByteArray Declaration = "<?xml version='1.0' encoding='UTF-8'?>";

// The file an orderly exit writes with the defaults and no send strings.
const QByteArray DefaultFile =
    Declaration
    + "<Application><SerialPort><Item ID=\"1\" Port=\"COM1\" BaudRate=\"9600\" DataBits=\"8\""
      " Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" EnterChar=\"True\"/>"
      "</Options><Send/></Application>";

// Gives each test an empty folder of its own and raw access to the config.xml in it. Reading and
// writing go through QFile and not through the code under test, so an error in the loader cannot
// hide one in the writer.
class ConfigFile : public ::testing::Test
{
protected:
    QString Path() const { return Dir.filePath(u"config.xml"_s); }

    // A failed ASSERT leaves this function only and the calling test goes on. The file is closed
    // on return, so the bytes are there when a config opens it.
    void Write(const QByteArray& bytes) const
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened reads as empty, so a missing file shows up as a mismatch in the
    // caller's comparison.
    QByteArray Read() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // gtest makes a new fixture object for each test, so this folder starts empty and is removed
    // with the object.
    QTemporaryDir Dir;
};

// Joins the five texts with bars, so that one comparison covers them and an empty one still shows,
// as in COM3||7|Even|2. Flow is not among them and has to be checked by itself.
QString Summary(const CommSetting& s)
{
    return s.Port + u'|' + s.BaudRate + u'|' + s.DataBits + u'|' + s.Parity + u'|' + s.StopBits;
}

// Drops the returned flag, which says whether there is a history; tests that care about it call
// GetSendStrings themselves.
QStringList SendStrings(const CAppConfig& config)
{
    QStringList strings;
    config.GetSendStrings(strings);
    return strings;
}

// Numbered(10, 50) gives s10 to s59: the second argument is a count, not the last number.
QStringList Numbered(int first, int count)
{
    QStringList strings;
    for (int i = first; i < first + count; ++i)
        strings.append(u"s"_s + QString::number(i));
    return strings;
}

// Number and text run together, so what SendItems(1, 3) writes loads as Numbered(1, 3).
QByteArray SendItems(int firstId, int count)
{
    QByteArray items;
    for (int id = firstId; id < firstId + count; ++id)
        items += "<Item ID=\"" + QByteArray::number(id) + "\" SendString=\"s" + QByteArray::number(id) + "\"/>";
    return items;
}

// Works on one config without opening its file again, so these are the rules of the object itself:
// the defaults, which send strings count as the same, and how the port's texts become a summary
// and parameters.
TEST_F(ConfigFile, DefaultsAndInMemoryRules)
{
    CAppConfig config(Path());  // no file yet
    EXPECT_EQ(config.GetPortSummary(), u"COM1 9600-8-None-1"_s);
    EXPECT_TRUE(config.GetEnterChar());

    // Filled beforehand to show that the call empties the list when there is no history, besides
    // returning false.
    QStringList strings = {u"stale"_s};
    EXPECT_FALSE(config.GetSendStrings(strings));
    EXPECT_TRUE(strings.isEmpty());

    config.AddSendString(u"AT"_s);
    // Equals AT but for its blanks and letter case, so it adds no entry; ATI differs and does.
    config.AddSendString(u" at "_s);
    config.AddSendString(u"ATI"_s);
    EXPECT_EQ(SendStrings(config), (QStringList{u"AT"_s, u"ATI"_s}));
    config.ClearSendStrings();
    EXPECT_FALSE(config.GetSendStrings(strings));

    CommSetting setting;
    setting.Port = u"/dev/ttyUSB0 \u4e32"_s;
    setting.BaudRate = u"999"_s;
    setting.DataBits = u"7"_s;
    setting.Parity = u"mark"_s;
    setting.StopBits = u"1.5"_s;
    setting.Flow = FlowControl::RtsCts;
    config.SetCommSetting(setting);
    EXPECT_EQ(config.GetPortSummary(), u"/dev/ttyUSB0 \u4e32 999-7-mark-1.5 RTS/CTS"_s);
    CommParams params;
    // Filled beforehand, because a successful call has to clear the problem left by an earlier
    // one.
    QString problem = u"stale"_s;
    EXPECT_TRUE(config.GetCommParams(params, &problem));
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(params.Port, u"/dev/ttyUSB0 \u4e32");
    EXPECT_EQ(params.BaudRate, 999u);
    EXPECT_EQ(params.DataBits, 7);
    // The parameters hold codes, not the texts: mark gives 3, and 1.5 stop bits gives 1, so this
    // number must not be read as a count of bits.
    EXPECT_EQ(params.Parity, 3);
    EXPECT_EQ(params.StopBits, 1);
    EXPECT_EQ(params.Flow, FlowControl::RtsCts);
    // The summary names a flow control only when there is one.
    for (const auto& [flow, tail] :
         {std::pair{FlowControl::XonXoff, u" XON/XOFF"_s}, std::pair{FlowControl::None, QString()},
          std::pair{FlowControl::Untouched, QString()}}) {
        setting.Flow = flow;
        config.SetCommSetting(setting);
        EXPECT_EQ(config.GetPortSummary(), u"/dev/ttyUSB0 \u4e32 999-7-mark-1.5"_s + tail);
    }
    setting.Flow = FlowControl::RtsCts;
    config.SetCommSetting(setting);

    // A baud text that is no rate is kept and shown as given, but gives no
    // parameters to open with, and says why.
    setting.BaudRate = u"115,200"_s;
    config.SetCommSetting(setting);
    EXPECT_EQ(config.GetCommSetting().BaudRate, u"115,200"_s);
    EXPECT_FALSE(config.GetCommParams(params, &problem));
    // The message quotes the text as it was entered, so the user can see the comma that spoiled
    // it.
    EXPECT_EQ(problem, u"波特率“115,200”不是 1 到 2147483647 之间的整数"_s);

    setting = CommSetting();
    // An empty port is kept, not replaced by COM1: the summary then begins with the blank that
    // parts port and rate.
    setting.Port.clear();
    config.SetCommSetting(setting);
    EXPECT_EQ(config.GetPortSummary(), u" 9600-8-None-1"_s);
}

// One file and what a config has to hold after reading it. Each field is checked in each case, so
// a row about one section also shows that the others were left at their defaults or read as
// written.
struct LoadCase
{
    const char* Name;
    QByteArray File;
    QString Setting;  // Port|BaudRate|DataBits|Parity|StopBits
    bool EnterChar;
    QStringList Send;
};

// Each row is one rule of the loader. Element names are compared with their case for the sections,
// but not at all for the root and the Items; a section that is missing or empty keeps the
// defaults, while an Item that is there without an attribute gives an empty text or turns the
// option off.
TEST_F(ConfigFile, LoaderRules)
{
    const QString defaults = u"COM1|9600|8|None|1"_s;
    // Differs from the defaults in each of the five values, so one that was not read from the file
    // would show.
    const QByteArray serial = "<SerialPort><Item ID=\"1\" Port=\"COM3\" BaudRate=\"115200\" DataBits=\"7\""
                              " Parity=\"Even\" StopBits=\"2\"/></SerialPort>";
    const QString loaded = u"COM3|115200|7|Even|2"_s;
    const QByteArray off = "<Options><Item ID=\"1\" EnterChar=\"False\"/></Options>";
    // In Send an ID converts as strtol does, and a result outside 1 to 100 ends the walk, so the
    // Items after it are lost too. "7abc" is 7 and " +5" is 5, while "0x5" stops at the x, gives 0
    // and ends the list. Order and repetition do not matter: 7, 5, 100, 3, 3 all load. 4294967297
    // is 2^32 + 1, which cut to 32 bits would pass as 1; clamped, it stops the walk.
    const LoadCase cases[] = {
        {"root name is not compared", "<Config>" + serial + off + "<Send>" + SendItems(1, 2) + "</Send></Config>",
         loaded, false, Numbered(1, 2)},
        {"BOM, double quotes, indentation and CRLF",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Application>\r\n\t<SerialPort>\r\n\t\t"
         "<Item ID=\"1\" Port=\"COM3\" BaudRate=\"115200\" DataBits=\"7\" Parity=\"Even\" StopBits=\"2\" />\r\n"
         "\t</SerialPort>\r\n\t<Options>\n  <Item ID='1' EnterChar='false'/>\n</Options>\n"
         "\t<Send>\n  <Item ID=\"1\" SendString=\"s1\"/>\n  <Item ID=\"2\" SendString=\"s2\"/>\n</Send>\n"
         "</Application>\r\n",
         loaded, false, Numbered(1, 2)},
        {"element names are case-sensitive",
         "<Application><serialport><Item Port=\"COM3\"/></serialport>"
         "<options><Item EnterChar=\"False\"/></options><send>"
             + SendItems(1, 1) + "</send></Application>",
         defaults,
         true,
         {}},
        {"first SerialPort and its first child only",
         "<Application>" + serial + "<SerialPort><Item Port=\"COM9\"/></SerialPort></Application>",
         loaded,
         true,
         {}},
        {"missing attributes read as empty",
         "<Application><SerialPort><Item ID=\"1\" Port=\"COM3\" DataBits=\"7\""
         " Parity=\"Even\" StopBits=\"2\"/></SerialPort></Application>",
         u"COM3||7|Even|2"_s,
         true,
         {}},
        {"text before the Item empties all five",
         "<Application><SerialPort>x<Item Port=\"COM3\"/>"
         "</SerialPort></Application>",
         u"||||"_s,
         true,
         {}},
        {"empty SerialPort and Options change nothing",
         "<Application><SerialPort/><Options>  </Options>"
         "</Application>",
         defaults,
         true,
         {}},
        {"Options Item without EnterChar turns it off",
         "<Application><Options><Item ID=\"1\"/></Options>"
         "</Application>",
         defaults,
         false,
         {}},
        {"EnterChar accepts Enable in any case",
         "<Application><Options><Item EnterChar=\" eNABLE \"/>"
         "</Options></Application>",
         defaults,
         true,
         {}},
        {"EnterChar 1 is false",
         "<Application><Options><Item EnterChar=\"1\"/></Options></Application>",
         defaults,
         false,
         {}},
        {"ID 0 stops the walk",
         "<Application><Send>" + SendItems(1, 2) + "<Item ID=\"0\" SendString=\"x\"/>" + SendItems(3, 1)
             + "</Send></Application>",
         defaults, true, Numbered(1, 2)},
        {"IDs convert like strtol",
         "<Application><Send><Item ID=\"7abc\" SendString=\"a\"/><Item ID=\" +5\" SendString=\"b\"/>"
         "<Item ID=\"100\" SendString=\"c\"/><Item ID=\"3\" SendString=\"d\"/><Item ID=\"3\" SendString=\"d\"/>"
         "<Item ID=\"0x5\" SendString=\"e\"/></Send></Application>",
         defaults,
         true,
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"d"_s}},
        {"ID 101 stops",
         "<Application><Send>" + SendItems(1, 1)
             + "<Item ID=\"101\" SendString=\"x\"/>"
               "</Send></Application>",
         defaults, true, Numbered(1, 1)},
        {"negative ID stops",
         "<Application><Send>" + SendItems(1, 1)
             + "<Item ID=\"-1\" SendString=\"x\"/>"
               "</Send></Application>",
         defaults, true, Numbered(1, 1)},
        {"huge ID clamps and stops",
         "<Application><Send>" + SendItems(1, 1) + "<Item ID=\"4294967297\" SendString=\"x\"/></Send></Application>",
         defaults, true, Numbered(1, 1)},
        {"missing ID stops",
         "<Application><Send>" + SendItems(1, 1)
             + "<Item SendString=\"x\"/>"
               "</Send></Application>",
         defaults, true, Numbered(1, 1)},
        {"missing SendString appends an empty text",
         "<Application><Send><Item ID=\"1\"/>" + SendItems(2, 1) + "</Send></Application>",
         defaults,
         true,
         {QString(), u"s2"_s}},
        {"120 Items load the first 100", "<Application><Send>" + SendItems(1, 120) + "</Send></Application>", defaults,
         true, Numbered(1, 100)},
        {"item names are not compared",
         "<Application><Send><Foo ID=\"1\" SendString=\"s1\"/></Send>"
         "</Application>",
         defaults, true, Numbered(1, 1)},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The config of the round before saved to this path when it ended, so the file has to be
        // written anew for each case.
        Write(c.File);
        CAppConfig config(Path());
        EXPECT_EQ(Summary(config.GetCommSetting()), c.Setting);
        EXPECT_EQ(config.GetEnterChar(), c.EnterChar);
        // Entries from the file are not compared with each other, unlike those added in memory:
        // the row with two equal texts d keeps both.
        EXPECT_EQ(SendStrings(config), c.Send);
    }
}

// A hand-edited file may carry comments and processing instructions anywhere.
// Were one taken for the Item, the setting would load empty, EnterChar off and
// the history cut short, and the next exit would write that loss to the file.
TEST_F(ConfigFile, CommentsAndProcessingInstructionsAreNotes)
{
    const QByteArray serial = "<Item ID=\"1\" Port=\"COM3\" BaudRate=\"115200\" DataBits=\"7\" Parity=\"Even\""
                              " StopBits=\"2\"/>";
    // An Item that was missed would also read as EnterChar off, so that option alone proves
    // nothing; HexDisplay on can only come from the real Item.
    const QByteArray options = "<Item ID=\"1\" EnterChar=\"False\" HexDisplay=\"True\"/>";
    // Together the rows put notes before, between and after the Items, several in a row, and
    // between the sections of the root.
    const std::pair<const char*, QByteArray> cases[] = {
        {"comments first in each element", "<Application><SerialPort><!-- note -->" + serial
                                               + "</SerialPort><Options><!-- off: CR is sent by the device -->"
                                               + options + "</Options><Send><!-- modem -->" + SendItems(1, 1)
                                               + "<!-- sensor -->" + SendItems(2, 2) + "</Send></Application>"},
        {"processing instructions and several notes in a row",
         "<Application><?SerialPort x?><SerialPort><?edited by hand?><!-- a --><!-- b -->" + serial
             + "</SerialPort><Options><?x?>" + options + "</Options><Send>" + SendItems(1, 1) + "<?x?><!-- c -->"
             + SendItems(2, 2) + "<!-- end --></Send></Application>"},
        {"notes between the elements of the root",
         "<Application><!-- port -->\n<SerialPort>" + serial + "</SerialPort><!-- options --><Options>" + options
             + "</Options><?x?><Send>" + SendItems(1, 3) + "</Send></Application>"},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        Write(Declaration + file);
        // A loss on saving would not show in the first round, so the second reads the file the
        // first one left.
        for (int run = 0; run < 2; ++run) {  // as read, then as the exit wrote it
            CAppConfig config(Path());
            EXPECT_EQ(Summary(config.GetCommSetting()), u"COM3|115200|7|Even|2"_s);
            EXPECT_FALSE(config.GetEnterChar());
            EXPECT_TRUE(config.GetHexDisplay());
            EXPECT_EQ(SendStrings(config), Numbered(1, 3));
        }
    }

    // Text is no note: it still stands where the Item is looked for.
    Write("<Application><SerialPort>x<!-- a --><Item Port=\"COM3\"/></SerialPort><Send>" + SendItems(1, 1) + "y"
          + SendItems(2, 1) + "</Send></Application>");
    CAppConfig config(Path());
    EXPECT_EQ(Summary(config.GetCommSetting()), u"||||"_s);
    // The text y ends the walk as an ID out of range does, so the Item with s2 after it is not
    // reached.
    EXPECT_EQ(SendStrings(config), Numbered(1, 1));
}

// Compares the whole file, which fixes the order of sections and attributes and the absence of
// white space. A history that was cleared leaves an empty Send element, not a missing one.
TEST_F(ConfigFile, SavesTheDocumentInOrder)
{
    {
        // The braces matter: the config saves when it is destroyed, and that has to happen before
        // Read looks at the file.
        CAppConfig config(Path());
        config.AddSendString(u"AT"_s);
        config.AddSendString(u"ATI"_s);
    }
    EXPECT_EQ(Read(),
              Declaration
                  + "<Application><SerialPort><Item ID=\"1\" Port=\"COM1\" BaudRate=\"9600\" DataBits=\"8\""
                    " Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" EnterChar=\"True\"/>"
                    "</Options><Send><Item ID=\"1\" SendString=\"AT\"/><Item ID=\"2\" SendString=\"ATI\"/></Send>"
                    "</Application>");

    {
        CAppConfig config(Path());
        config.ClearSendStrings();
    }
    EXPECT_EQ(Read(), DefaultFile);
}

// Flow control is an attribute of the SerialPort Item, written only when a
// mode was chosen: without it the port's own flow control is left as it is.
TEST_F(ConfigFile, FlowControlRoundTripsAndIsLeftOutUntilChosen)
{
    {
        CAppConfig config(Path());
        // Untouched is not the same as None: None is a choice and is written, Untouched means that
        // nothing was chosen.
        EXPECT_EQ(config.GetCommSetting().Flow, FlowControl::Untouched);
    }
    EXPECT_EQ(Read(), DefaultFile);

    // The modes follow one another on the same file. Untouched comes last to show that the
    // attribute goes away again once the choice is taken back.
    const std::pair<FlowControl, QByteArray> modes[] = {
        {FlowControl::None, " FlowControl=\"None\""},
        {FlowControl::RtsCts, " FlowControl=\"RtsCts\""},
        {FlowControl::XonXoff, " FlowControl=\"XonXoff\""},
        {FlowControl::Untouched, ""},
    };
    for (const auto& [flow, attribute] : modes) {
        {
            CAppConfig config(Path());
            CommSetting setting = config.GetCommSetting();
            setting.Flow = flow;
            config.SetCommSetting(setting);
        }
        // The text searched for runs from StopBits to the end of the Item, so for Untouched, where
        // the attribute is empty, it proves that nothing follows StopBits.
        EXPECT_TRUE(Read().contains("StopBits=\"1\"" + attribute + "/>")) << Read().toStdString();
        CAppConfig config(Path());
        EXPECT_EQ(config.GetCommSetting().Flow, flow);
        CommParams params;
        ASSERT_TRUE(config.GetCommParams(params));
        EXPECT_EQ(params.Flow, flow);
    }

    // Names in any letter case; an unknown one leaves the port's own.
    const std::pair<QByteArray, FlowControl> stored[] = {
        {"xonxoff", FlowControl::XonXoff},
        {" RTSCTS ", FlowControl::RtsCts},
        {"Hardware", FlowControl::Untouched},
        {"", FlowControl::Untouched},
    };
    for (const auto& [name, flow] : stored) {
        Write("<Application><SerialPort><Item Port=\"COM2\" BaudRate=\"921600\" FlowControl=\"" + name
              + "\"/></SerialPort></Application>");
        CAppConfig config(Path());
        EXPECT_EQ(config.GetCommSetting().Flow, flow) << name.toStdString();
        CommParams params;
        // The Item has no DataBits, Parity or StopBits, which therefore read as empty texts;
        // parameters are given all the same.
        ASSERT_TRUE(config.GetCommParams(params));
        EXPECT_EQ(params.BaudRate, 921600u);
    }
}

// The display and send options are attributes of the Options Item written
// only while they differ from their defaults: a file of a user who never
// changes them stays as it was, and an older file loads with them off.
TEST_F(ConfigFile, DisplayAndSendOptionsRoundTrip)
{
    {
        CAppConfig config(Path());
        EXPECT_FALSE(config.GetHexDisplay());
        EXPECT_FALSE(config.GetTimestamps());
        EXPECT_FALSE(config.GetHexSend());
        EXPECT_FALSE(config.GetShowSent());
        EXPECT_FALSE(config.GetClearAfterSend());
        EXPECT_EQ(config.GetPeriodicInterval(), 1000);
        EXPECT_EQ(config.GetEncoding(), u"Latin-1"_s);
        EXPECT_EQ(config.GetAnsiSequences(), u"Raw"_s);
        // Setting a value to what it already is by default must not count as a choice, or the file
        // would gain attributes nobody asked for.
        config.SetEncoding(u"Latin-1"_s);
        config.SetPeriodicInterval(1000);
    }
    EXPECT_EQ(Read(), DefaultFile);

    {
        CAppConfig config(Path());
        config.SetHexDisplay(true);
        config.SetTimestamps(true);
        config.SetEncoding(u"UTF-8"_s);
        config.SetHexSend(true);
        config.SetShowSent(true);
        config.SetAnsiSequences(u"Colour"_s);
        config.SetClearAfterSend(true);
        // 10 is the shortest period the loader accepts, so it has to survive the round trip and
        // not fall back to 1000.
        config.SetPeriodicInterval(10);
    }
    // Each option set above differs from its default, so each shows in the file, and the
    // comparison fixes their order after EnterChar.
    EXPECT_EQ(Read(),
              Declaration
                  + "<Application><SerialPort><Item ID=\"1\" Port=\"COM1\" BaudRate=\"9600\" DataBits=\"8\""
                    " Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" EnterChar=\"True\""
                    " HexDisplay=\"True\" Timestamps=\"True\" Encoding=\"UTF-8\" HexSend=\"True\""
                    " ShowSent=\"True\" AnsiSequences=\"Colour\" ClearAfterSend=\"True\" PeriodicInterval=\"10\"/>"
                    "</Options><Send/></Application>");

    {
        CAppConfig config(Path());
        EXPECT_TRUE(config.GetHexDisplay());
        EXPECT_TRUE(config.GetTimestamps());
        EXPECT_TRUE(config.GetHexSend());
        EXPECT_TRUE(config.GetShowSent());
        EXPECT_TRUE(config.GetClearAfterSend());
        EXPECT_EQ(config.GetPeriodicInterval(), 10);
        EXPECT_EQ(config.GetEncoding(), u"UTF-8"_s);
        EXPECT_EQ(config.GetAnsiSequences(), u"Colour"_s);
        // Putting each option back has to remove its attribute again, until the file equals the
        // one that was never changed.
        config.SetAnsiSequences(u"Raw"_s);
        config.SetHexDisplay(false);
        config.SetTimestamps(false);
        config.SetHexSend(false);
        config.SetShowSent(false);
        config.SetClearAfterSend(false);
        config.SetPeriodicInterval(1000);
        config.SetEncoding(u"Latin-1"_s);
    }
    EXPECT_EQ(Read(), DefaultFile);

    // Read as EnterChar is: any letter case, Enable, and an empty encoding
    // keeps the default.
    Write("<Application><Options><Item EnterChar=\"True\" HexDisplay=\" enable\" Timestamps=\"false\""
          " Encoding=\"\" HexSend=\"TRUE\" ClearAfterSend=\"Enable\" PeriodicInterval=\"3600000\"/>"
          "</Options></Application>");
    {
        CAppConfig config(Path());
        EXPECT_TRUE(config.GetHexDisplay());
        EXPECT_FALSE(config.GetTimestamps());
        EXPECT_TRUE(config.GetHexSend());
        EXPECT_TRUE(config.GetClearAfterSend());
        // An hour is the upper limit and still accepted; one millisecond more is among the values
        // refused below.
        EXPECT_EQ(config.GetPeriodicInterval(), 3600000);
        EXPECT_EQ(config.GetEncoding(), u"Latin-1"_s);
    }

    // A period outside 10 ms to an hour, or no number, reads as the default.
    for (const char* period : {"9", "3600001", "-100", "soon"}) {
        Write(QByteArray("<Application><Options><Item EnterChar=\"True\" PeriodicInterval=\"") + period
              + "\"/></Options></Application>");
        EXPECT_EQ(CAppConfig(Path()).GetPeriodicInterval(), 1000) << period;
    }
}

// The send line's endings, in the Options Item: EnterChar says whether a text
// line gets one, as it always has, SendEnding which one when it is not CR,
// HexEnding what follows hex digits. Each old and new form reads as it means
// and is written back in the form an older reader understands.
TEST_F(ConfigFile, LineEndingsOldAndNewForms)
{
    // Attributes is what the file holds, Send and Hex what the config makes of it, and Written
    // what a save without any change puts back. Where Written differs from Attributes, loading has
    // brought the value into its plain form.
    struct Case
    {
        const char* Name;
        const char* Attributes;  // of the Options Item as found
        LineEnding Send;
        LineEnding Hex;
        const char* Written;  // the Item's attributes after ID as saved again
    };
    // EnterChar is looked at first: False means no ending whatever SendEnding says, True means CR
    // unless SendEnding names LF or CRLF. CR is therefore written by leaving SendEnding out, and
    // None likewise by leaving HexEnding out.
    const Case cases[] = {
        {"older file, CR", "EnterChar=\"True\"", LineEnding::Cr, LineEnding::None, "EnterChar=\"True\""},
        {"older file, none", "EnterChar=\"False\"", LineEnding::None, LineEnding::None, "EnterChar=\"False\""},
        {"older file without EnterChar", "", LineEnding::None, LineEnding::None, "EnterChar=\"False\""},
        {"LF", "EnterChar=\"True\" SendEnding=\"LF\"", LineEnding::Lf, LineEnding::None,
         "EnterChar=\"True\" SendEnding=\"LF\""},
        {"CR+LF in any case with blanks", "EnterChar=\"True\" SendEnding=\" crlf \"", LineEnding::CrLf,
         LineEnding::None, "EnterChar=\"True\" SendEnding=\"CRLF\""},
        {"CR written out", "EnterChar=\"True\" SendEnding=\"CR\"", LineEnding::Cr, LineEnding::None,
         "EnterChar=\"True\""},
        // An older program turned the ending off and kept the attribute.
        {"EnterChar off wins", "EnterChar=\"False\" SendEnding=\"CRLF\"", LineEnding::None, LineEnding::None,
         "EnterChar=\"False\""},
        {"EnterChar on with SendEnding None is CR", "EnterChar=\"True\" SendEnding=\"None\"", LineEnding::Cr,
         LineEnding::None, "EnterChar=\"True\""},
        {"unknown SendEnding is CR", "EnterChar=\"True\" SendEnding=\"LFCR\"", LineEnding::Cr, LineEnding::None,
         "EnterChar=\"True\""},
        {"hex ending", "EnterChar=\"False\" HexEnding=\"CRLF\"", LineEnding::None, LineEnding::CrLf,
         "EnterChar=\"False\" HexEnding=\"CRLF\""},
        {"unknown hex ending is none", "EnterChar=\"True\" HexEnding=\"0D\"", LineEnding::Cr, LineEnding::None,
         "EnterChar=\"True\""},
        {"both", "EnterChar=\"True\" SendEnding=\"LF\" HexEnding=\"CR\"", LineEnding::Lf, LineEnding::Cr,
         "EnterChar=\"True\" SendEnding=\"LF\" HexEnding=\"CR\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // With no attributes this is still an Item, so EnterChar reads as off; a file without an
        // Options Item would leave it on.
        Write(QByteArray("<Application><Options><Item ID=\"1\" ") + c.Attributes + "/></Options></Application>");
        {
            CAppConfig config(Path());
            EXPECT_EQ(config.GetSendEnding(), c.Send);
            EXPECT_EQ(config.GetHexEnding(), c.Hex);
            // EnterChar is no setting beside the ending but follows from it: it is on just when a
            // text line gets an ending.
            EXPECT_EQ(config.GetEnterChar(), c.Send != LineEnding::None);
        }
        const QByteArray written = Read();
        // The end of the Item follows Written at once, so an attribute too many fails the search
        // as one missing does.
        const QByteArray item = QByteArray("<Options><Item ID=\"1\" ") + c.Written + "/></Options>";
        EXPECT_TRUE(written.contains(item)) << written.constData();
    }

    // Set in memory: an older reader of the file sees EnterChar True whenever
    // an ending is sent; a file that never chose one stays as it was.
    {
        CAppConfig config(Path());
        config.SetSendEnding(LineEnding::CrLf);
        config.SetHexEnding(LineEnding::Lf);
        EXPECT_TRUE(config.GetEnterChar());
        // Switching EnterChar off forgets the CRLF chosen before, so switching it on again gives
        // CR.
        config.SetEnterChar(false);
        EXPECT_EQ(config.GetSendEnding(), LineEnding::None);
        config.SetEnterChar(true);
        EXPECT_EQ(config.GetSendEnding(), LineEnding::Cr);
        // Chosen once more because the switching above left CR, and the file is to show CRLF.
        config.SetSendEnding(LineEnding::CrLf);
    }
    EXPECT_TRUE(Read().contains("<Item ID=\"1\" EnterChar=\"True\" SendEnding=\"CRLF\" HexEnding=\"LF\"/>"));
    QFile::remove(Path());
    {
        // With the file removed the config starts from the defaults: CR after a text line, nothing
        // after hex digits.
        CAppConfig config(Path());
        EXPECT_EQ(config.GetSendEnding(), LineEnding::Cr);
        EXPECT_EQ(config.GetHexEnding(), LineEnding::None);
    }
    EXPECT_EQ(Read(), DefaultFile);
}

// The Plot section stands after Send. It is written only when a value differs from its default,
// and then holds just the values that differ. Each block opens the file that the one before it
// saved or wrote.
TEST_F(ConfigFile, PlotSettingsAreKeptOnlyWhileTheyDiffer)
{
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPlotSettings(), PlotSettings());
        config.SetPlotSettings(PlotSettings());
    }
    EXPECT_EQ(Read(), DefaultFile);

    PlotSettings changed;
    changed.XAxis = PlotSettings::Axis::Time;
    changed.AutoScale = false;
    // A negative fraction and a number near the largest a double can hold have to come back
    // exactly equal after passing through text.
    changed.YMin = -0.5;
    changed.YMax = 1e308;
    changed.History = 250000;
    // The length is given because the bytes hold a zero, where a plain C string would end. The
    // file carries the six bytes as eight Base64 characters.
    changed.Geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6);
    {
        CAppConfig config(Path());
        config.SetPlotSettings(changed);
    }
    // Cuts the closing tag off the default file, so that the section is expected between Send and
    // the end of the root.
    EXPECT_EQ(Read(), DefaultFile.chopped(int(strlen("</Application>")))
                          + "<Plot><Item ID=\"1\" XAxis=\"Time\" AutoScale=\"False\" YMin=\"-0.5\" YMax=\"1e+308\""
                            " History=\"250000\" Geometry=\"AdnQywAD\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPlotSettings(), changed);
        PlotSettings historyOnly;
        historyOnly.History = 5000;
        // Replaces the settings as a whole: the axis, limits and geometry saved before are gone
        // from the file, and only History is left.
        config.SetPlotSettings(historyOnly);
    }
    EXPECT_TRUE(Read().contains("<Plot><Item ID=\"1\" History=\"5000\"/></Plot>"));

    // What cannot be read keeps its default; what is out of range is brought in.
    Write("<Application><Plot><Item XAxis=\" time \" AutoScale=\"\" YMin=\"abc\" YMax=\"nan\" History=\"12abc\""
          " Geometry=\"@@\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        // The axis name is the one readable value in that file. Each of the others falls back by
        // itself and does not take the axis with it.
        PlotSettings expected;
        expected.XAxis = PlotSettings::Axis::Time;
        EXPECT_EQ(config.GetPlotSettings(), expected);
    }
    Write("<Application><Plot><Item YMin=\"5\" YMax=\"5\" History=\"500\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        // Limits of 5 and 5 leave no range to draw, so both go back to their defaults of 0 and
        // 100, not just one of them.
        EXPECT_EQ(config.GetPlotSettings().YMin, 0.0);
        EXPECT_EQ(config.GetPlotSettings().YMax, 100.0);
        // A history of 500 is a proper number that is too small, so it is raised to the minimum
        // instead of replaced by the default.
        EXPECT_EQ(config.GetPlotSettings().History, PlotSettings::MinHistory);
    }
    Write("<Application><Plot><Item History=\"1e999\" YMax=\"1e999\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        // 1e999 is more than a double can hold. It counts as unreadable and gives the default, and
        // is not brought down to the upper limit.
        EXPECT_EQ(config.GetPlotSettings(), PlotSettings());
    }
}

// The receive pane's font size: an attribute written only while it differs
// from 9, read back as written; a value outside 4 to 96 or no number at all
// reads as the default, so a hand-edited file cannot make the pane unusable.
TEST_F(ConfigFile, PaneFontSizeRoundTrip)
{
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPaneFontSize(), 9);
        config.SetPaneFontSize(9);
    }
    EXPECT_EQ(Read(), DefaultFile);
    {
        CAppConfig config(Path());
        config.SetPaneFontSize(16);
    }
    EXPECT_EQ(Read(), Declaration
                          + "<Application><SerialPort><Item ID=\"1\" Port=\"COM1\" BaudRate=\"9600\" DataBits=\"8\""
                            " Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" EnterChar=\"True\""
                            " PaneFontSize=\"16\"/></Options><Send/></Application>");
    // The temporary config ends with this statement and has saved and let go of the file before
    // the loop writes to it.
    EXPECT_EQ(CAppConfig(Path()).GetPaneFontSize(), 16);

    // 4 and 96 are the limits and still accepted; 3 and 97 give the default of 9, not the nearest
    // limit. A leading blank is skipped, so " 12" is 12.
    const std::pair<const char*, int> values[] = {{"4", 4},   {"96", 96}, {" 12", 12}, {"3", 9},  {"97", 9},
                                                  {"-12", 9}, {"abc", 9}, {"", 9},     {"1e9", 9}};
    for (const auto& [text, points] : values) {
        SCOPED_TRACE(text);
        Write(QByteArray("<Application><Options><Item EnterChar=\"True\" PaneFontSize=\"") + text
              + "\"/></Options></Application>");
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPaneFontSize(), points);
        // The setter keeps the same range as the loader: 200 gives the default of 9, neither 96
        // nor the size that was set before.
        config.SetPaneFontSize(200);
        EXPECT_EQ(config.GetPaneFontSize(), 9);
    }
}

// The language of the program's texts: Chinese unless the file says "en",
// written only when it is not Chinese; an unknown name falls back to Chinese
// whatever the system's locale.
TEST_F(ConfigFile, LanguageIsChineseUnlessTheFileSaysEnglish)
{
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLanguage(), UiLanguage::Chinese);
        // Choosing the language that is already the default leaves no attribute behind.
        config.SetLanguage(UiLanguage::Chinese);
    }
    EXPECT_EQ(Read(), DefaultFile);
    {
        CAppConfig config(Path());
        config.SetLanguage(UiLanguage::English);
    }
    EXPECT_EQ(Read(), Declaration
                          + "<Application><SerialPort><Item ID=\"1\" Port=\"COM1\" BaudRate=\"9600\" DataBits=\"8\""
                            " Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" EnterChar=\"True\""
                            " Language=\"en\"/></Options><Send/></Application>");
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLanguage(), UiLanguage::English);
        config.SetLanguage(UiLanguage::Chinese);
    }
    EXPECT_EQ(Read(), DefaultFile);

    // The name has to be en as a whole, whatever its letter case and the blanks around it;
    // "english" merely begins with it and so gives Chinese.
    const std::pair<const char*, UiLanguage> values[] = {
        {"en", UiLanguage::English},    {"EN", UiLanguage::English}, {" en ", UiLanguage::English},
        {"zh_CN", UiLanguage::Chinese}, {"fr", UiLanguage::Chinese}, {"english", UiLanguage::Chinese},
        {"", UiLanguage::Chinese},
    };
    for (const auto& [text, language] : values) {
        SCOPED_TRACE(text);
        Write(QByteArray("<Application><Options><Item EnterChar=\"True\" Language=\"") + text
              + "\"/></Options></Application>");
        EXPECT_EQ(CAppConfig(Path()).GetLanguage(), language);
    }
}

TEST_F(ConfigFile, RoundTripKeepsEveryCharacter)
{
    // An XML reader turns tabs and line ends in an attribute into blanks unless they are written
    // as character references, so these texts show whether the writer does so. The others hold
    // markup, blanks at their ends, a character outside the basic plane and text that looks
    // escaped already.
    const QStringList strings = {
        u"<&\"'>"_s,
        u"a\tb"_s,
        u"two\nlines\r"_s,
        u"  blanks  "_s,
        u"\u4e32\u53e3 \U0001F600"_s,
        u"]]>&amp;"_s,
        u"AT+CMGS=\"+8613800000000\""_s,
    };
    CommSetting setting;
    // The port's texts are kept as given even where they are no valid setting: blanks at the ends,
    // a comma, an empty text and a CJK character all have to come back.
    setting.Port = u" COM<3> "_s;
    setting.BaudRate = u"115,200"_s;
    setting.DataBits = u""_s;
    setting.Parity = u"\u5076"_s;
    setting.StopBits = u"1,5"_s;
    {
        CAppConfig config(Path());
        config.SetCommSetting(setting);
        config.SetEnterChar(false);
        for (const QString& s : strings)
            config.AddSendString(s);
    }
    const QByteArray file = Read();
    // The apostrophe may stay as it is because the attribute stands in double quotes; the other
    // four characters are written as entities.
    EXPECT_TRUE(file.contains("SendString=\"&lt;&amp;&quot;'&gt;\""));
    EXPECT_TRUE(file.contains("EnterChar=\"False\""));

    CAppConfig config(Path());
    EXPECT_EQ(Summary(config.GetCommSetting()), Summary(setting));
    EXPECT_FALSE(config.GetEnterChar());
    EXPECT_EQ(SendStrings(config), strings);
}

// LogReceived takes the same words as EnterChar but has the opposite default: a file without an
// Options section leaves EnterChar on and this option off.
TEST_F(ConfigFile, ReceiveCaptureOptionIsOffUnlessStoredOn)
{
    struct Case
    {
        const char* Name;
        QByteArray Options;
        bool LogReceived;
    };
    const Case cases[] = {
        {"file older than the option", "<Options><Item ID=\"1\" EnterChar=\"True\"/></Options>", false},
        {"no Options at all", "", false},
        {"stored on", "<Options><Item ID=\"1\" EnterChar=\"True\" LogReceived=\"True\"/></Options>", true},
        {"read like EnterChar", "<Options><Item LogReceived=\" enable \"/></Options>", true},
        {"stored off", "<Options><Item ID=\"1\" EnterChar=\"True\" LogReceived=\"False\"/></Options>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Write("<Application>" + c.Options + "</Application>");
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLogReceived(), c.LogReceived);
    }

    // On, it is saved beside EnterChar and read back; off, the file is as an
    // older program would write it.
    {
        CAppConfig config(Path());
        config.SetLogReceived(true);
    }
    EXPECT_TRUE(Read().contains("<Item ID=\"1\" EnterChar=\"True\" LogReceived=\"True\"/>"));
    {
        CAppConfig config(Path());
        EXPECT_TRUE(config.GetLogReceived());
        config.SetLogReceived(false);
    }
    EXPECT_EQ(Read(), DefaultFile);
}

// XML 1.0 cannot hold most control characters: SendString keeps the rest of
// the line, and would alone send other bytes after a restart. Such entries
// carry their exact text beside it.
TEST_F(ConfigFile, SendStringsWithControlCharactersComeBackExactly)
{
    // Text goes in through AddSendString. SendString and Exact are the two attributes expected for
    // it, written as they stand in the file, with entities and character references.
    struct Case
    {
        const char* Name;
        QString Text;
        QByteArray SendString;  // as an older reader sees it
        QByteArray Exact;       // SendStringUtf16, empty when not written
    };
    // The exact form is four hex digits for each UTF-16 unit: 0041 0001 0042 is A, SOH, B. It
    // covers the whole text, not just the characters that were dropped. Tab, CR, LF and DEL are
    // allowed in XML, so a text with these alone needs no exact form.
    const Case cases[] = {
        {"plain", u"AT+CSQ"_s, "AT+CSQ", ""},
        {"tab, CR, LF and DEL are held", u"a\tb\r\n\x7f"_s, "a&#9;b&#13;&#10;\x7f", ""},
        {"SOH, ESC and DEL",
         u"A\x01"
         "B\x1b[0mC\x7f"
         "D"_s,
         "AB[0mC\x7f"
         "D",
         "004100010042001b005b0030006d0043007f0044"},
        {"NUL and the C0 controls", QString(QChar(0)) + u"\x02\x03\x04\x1f"_s, "", "0000000200030004001f"},
        {"lone surrogates and non-characters",
         u"x"_s + QChar(0xD800) + u"y"_s + QChar(0xDFFF) + QChar(0xFFFE) + QChar(0xFFFF), "xy",
         "0078d8000079dffffffeffff"},
        {"with quotes and CJK", u"\u4e32\x03\"&"_s, "\xe4\xb8\xb2&quot;&amp;", "4e32000300220026"},
    };
    {
        CAppConfig config(Path());
        CommSetting setting;
        // The literal is split because \x takes as many hex digits as follow, and would make the 2
        // part of the character.
        setting.Port = u"COM\x01"
                       "2"_s;  // dropped there, and the file still loads
        config.SetCommSetting(setting);
        for (const Case& c : cases)
            config.AddSendString(c.Text);
    }
    const QByteArray file = Read();
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray item = "<Item ID=\"" + QByteArray::number(++id) + "\" SendString=\"" + c.SendString + "\"";
        // The search goes on to the end of the Item, so a row without an exact form also proves
        // that none was written.
        if (!c.Exact.isEmpty())
            item += " SendStringUtf16=\"" + c.Exact + "\"";
        EXPECT_TRUE(file.contains(item + "/>")) << item.toStdString();
    }
    CAppConfig config(Path());
    EXPECT_EQ(config.GetCommSetting().Port, u"COM2"_s);
    QStringList expected;
    for (const Case& c : cases)
        expected.append(c.Text);
    EXPECT_EQ(SendStrings(config), expected);
}

// SendString is AB in each Item. The exact form is used only if it is made of whole hex units and
// gives the same AB once the characters XML cannot hold are dropped; otherwise the plain text
// stands.
TEST_F(ConfigFile, MalformedOrStaleExactSendStringsGiveWayToSendString)
{
    // The last row decodes to A, SOH, C, which without the SOH is AC. That is not AB, so the exact
    // form belongs to an older text and the edited SendString is taken.
    const std::pair<QByteArray, QString> cases[] = {
        {"SendStringUtf16=\"004100010042\"", u"A\x01"
                                             "B"_s},
        {"SendStringUtf16=\"0041001B0042\"", u"A\x1b"
                                             "B"_s},    // either letter case
        {"SendStringUtf16=\"00410001004\"", u"AB"_s},   // not whole units
        {"SendStringUtf16=\"0041000g0042\"", u"AB"_s},  // not hex
        {"SendStringUtf16=\"0x41000100420\"", u"AB"_s},
        {"SendStringUtf16=\" 00410001004\"", u"AB"_s},
        {"SendStringUtf16=\"\"", u"AB"_s},
        {"SendStringUtf16=\"004100010043\"", u"AB"_s},  // SendString edited by hand since
    };
    QByteArray items;
    QStringList expected;
    int id = 0;
    for (const auto& [exact, text] : cases) {
        items += "<Item ID=\"" + QByteArray::number(++id) + "\" SendString=\"AB\" " + exact + "/>";
        expected.append(text);
    }
    Write("<Application><Send>" + items + "</Send></Application>");
    CAppConfig config(Path());
    EXPECT_EQ(SendStrings(config), expected);
}

// Adds s0 to s59 and expects the file to hold the last fifty, in the order they were added.
TEST_F(ConfigFile, SavesTheFiftyNewest)
{
    {
        CAppConfig config(Path());
        for (const QString& s : Numbered(0, 60))
            config.AddSendString(s);
    }
    // Reads the file through the XML class, since a config would give the texts but not the IDs
    // under test.
    CXmlWrapper doc(Path());
    ASSERT_FALSE(doc.GetRoot().isNull());
    const QDomNode send = doc.FindChild(doc.GetRoot(), u"Send"_s);
    int id = 0;
    for (QDomNode item = send.firstChild(); !item.isNull(); item = item.nextSibling()) {
        ++id;
        EXPECT_EQ(CXmlWrapper::GetAttribute(item, u"ID"_s), QString::number(id));
        // The IDs start from 1 again whatever was left out: ID 1 holds s10 and ID 50 holds s59.
        EXPECT_EQ(CXmlWrapper::GetAttribute(item, u"SendString"_s), u"s"_s + QString::number(id + 9));
    }
    EXPECT_EQ(id, 50);

    CAppConfig config(Path());
    EXPECT_EQ(SendStrings(config), Numbered(10, 50));
}

// Writes fail as on a full disk while the limit is lowered; root is not exempt.
class FileSizeLimit
{
public:
    // Lowers the soft limit only. A process may raise that again up to its hard limit, so the
    // destructor can undo it without privileges. The limit counts for every file the process
    // writes, so the object should live no longer than the save it is meant for.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, which the save can report.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit lowered = Old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so no write can raise the signal once its old handler is in
        // place.
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

// Fifty long entries (a quote takes six bytes in the file, a CJK character
// three, a control character four more in the exact form) can make a file
// over the loader's size cap: the next start would refuse it and lose the
// port and the options with the history. The oldest entries are left out
// whole instead, no more of them than needed.
TEST_F(ConfigFile, HistoryTooLargeForTheLoaderLosesItsOldestEntriesNotTheFile)
{
    // Each row makes fifty entries of Unit repeated Repeat times, and AllKept says whether a save
    // can hold them all.
    struct Case
    {
        const char* Name;
        QString Unit;  // each entry is this, repeated, with its number
        int Repeat;
        bool AllKept;
    };
    // Entries of up to 32,767 UTF-16 units, as a line edit's default maximum
    // allows.
    const Case cases[] = {
        {"quotes, within the cap", u"\""_s, 12000, true},
        {"quotes at the send line's length", u"\""_s, 32765, false},
        {"CJK at the send line's length", u"\u4e32\u53e3"_s, 16382, false},
        {"control characters and CJK", u"\x01\u4e32"_s, 16382, false},
    };
    // Fifty times 12,000 quotes at six bytes each are 3.6 MB and fit. Fifty times 32,765 quotes
    // come to 9.8 MB, and as many CJK characters at three bytes to 4.9 MB, and neither does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The number in front makes the entries differ, as equal ones would not be added a second
        // time.
        QStringList entries;
        for (int i = 0; i < 50; ++i)
            entries.append(QString::number(i) + c.Unit.repeated(c.Repeat));
        ConfigSaveResult result;
        {
            CAppConfig config(Path());
            CommSetting setting;
            setting.Port = u"/dev/ttyUSB3"_s;
            config.SetCommSetting(setting);
            config.SetEnterChar(false);
            // This config has loaded what the round before saved; without clearing it, those
            // entries would mix with the fifty of this round.
            config.ClearSendStrings();
            for (const QString& entry : entries)
                config.AddSendString(entry);
            // Called by hand for the outcome and the count of entries left out, which the save on
            // destruction has no way to return.
            result = config.Save();
        }
        EXPECT_EQ(result.Result, ConfigSaveResult::Outcome::Saved);
        const qint64 size = QFileInfo(Path()).size();
        EXPECT_LE(size, CXmlWrapper::MaxFileSize);
        const int kept = 50 - result.SendStringsLeftOut;
        EXPECT_EQ(result.SendStringsLeftOut == 0, c.AllKept);
        if (!c.AllKept) {
            EXPECT_GT(kept, 0);
            // size / kept is what an entry takes on average. If that much more still stayed within
            // the cap, one of the entries left out would have fitted.
            EXPECT_GT(size + size / kept, CXmlWrapper::MaxFileSize) << "more left out than needed";
        }

        CAppConfig config(Path());
        EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Loaded);
        EXPECT_EQ(config.GetPortSummary(), u"/dev/ttyUSB3 9600-8-None-1"_s);
        EXPECT_FALSE(config.GetEnterChar());
        // The newest entries are the ones kept, so the list has to equal the end of what was
        // added. EXPECT_TRUE is used because EXPECT_EQ would print both lists, megabytes of text,
        // on a failure.
        EXPECT_TRUE(SendStrings(config) == entries.mid(50 - kept));
    }
}

// A send line takes up to 4,000,000 characters: one that the file cannot
// hold even alone is left out by itself, and the others, older ones
// included, are kept.
TEST_F(ConfigFile, AnEntryTooLongForTheFileIsLeftOutAlone)
{
    const QString megabyte = u"x"_s.repeated(1 << 20);
    const QString longestAscii = u"a"_s.repeated(4'000'000);
    const QString longestCjk = u"\u4e2d"_s.repeated(4'000'000);  // 12 MB in UTF-8
    const QString quotes = u"\""_s.repeated(1'000'000);          // 6 MB as &quot;
    struct Case
    {
        const char* Name;
        QStringList Entries;
        QStringList Kept;
    };
    // The lengths lie on both sides of the cap: 4,000,000 bytes of ASCII fit, 6,000,000 bytes of
    // quotes do not. In the second and third row AT, the oldest entry, has to survive, which would
    // fail if entries were dropped from the old end until the rest fits.
    const Case cases[] = {
        {"the longest line of ASCII fits", {u"AT"_s, longestAscii}, {u"AT"_s, longestAscii}},
        {"the newest too long", {u"AT"_s, megabyte, u"ATI"_s, longestCjk}, {u"AT"_s, megabyte, u"ATI"_s}},
        {"one in the middle too long", {u"AT"_s, quotes, megabyte, u"ATI"_s}, {u"AT"_s, megabyte, u"ATI"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ConfigSaveResult result;
        {
            CAppConfig config(Path());
            config.ClearSendStrings();
            for (const QString& entry : c.Entries)
                config.AddSendString(entry);
            result = config.Save();
        }
        EXPECT_EQ(result.Result, ConfigSaveResult::Outcome::Saved);
        // The count covers entries left out for their own length as well as those dropped for lack
        // of room.
        EXPECT_EQ(result.SendStringsLeftOut, c.Entries.size() - c.Kept.size());
        EXPECT_LE(QFileInfo(Path()).size(), CXmlWrapper::MaxFileSize);
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Loaded);
        EXPECT_TRUE(SendStrings(config) == c.Kept);
    }
}

// What a failing save left: its outcome and reason, whether the previous
// file is as it was, and what else lies in the folder.
struct SaveAftermath
{
    ConfigSaveResult::Outcome Outcome = ConfigSaveResult::Outcome::Saved;
    QString Reason;
    bool PreviousIntact = false;
    QStringList Files;

    // Makes four lines of text, so that a child process can send the result through a pipe. The
    // names are joined with a slash, which no file name can contain; a line break in the reason
    // would make a fifth line, which Decode refuses.
    QByteArray Encode() const
    {
        return QStringList{QString::number(int(Outcome)), Reason, PreviousIntact ? u"1"_s : u"0"_s, Files.join(u'/')}
            .join(u'\n')
            .toUtf8();
    }
    // A report that does not have four lines gives the default object. Its outcome is Saved and
    // its file not intact, so the checks of a test that expects a failed save do not pass by
    // accident.
    static SaveAftermath Decode(const QByteArray& bytes)
    {
        const QStringList fields = QString::fromUtf8(bytes).split(u'\n');
        SaveAftermath aftermath;
        if (fields.size() != 4)
            return aftermath;
        aftermath.Outcome = ConfigSaveResult::Outcome(fields[0].toInt());
        aftermath.Reason = fields[1];
        aftermath.PreviousIntact = fields[2] == u"1"_s;
        // Without SkipEmptyParts an empty folder would come back as one file with an empty name.
        aftermath.Files = fields[3].split(u'/', Qt::SkipEmptyParts);
        return aftermath;
    }
};

// Writes a small config.xml into folder, makes the place unfit with spoil,
// then saves 50 long send strings over it.
SaveAftermath SaveIntoSpoiledPlace(const QString& folder, const std::function<void()>& spoil)
{
    QDir().mkpath(folder);
    const QString path = folder + u"/config.xml"_s;
    {
        // Saves as the scope ends and so makes the previous file that the later save must not
        // harm.
        CAppConfig config(path);
        config.AddSendString(u"AT"_s);
    }
    QFile file(path);
    const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Closed because the same QFile is opened again after the save, and opening one that is
    // already open fails.
    file.close();
    SaveAftermath aftermath;
    {
        CAppConfig config(path);
        // Fifty texts of more than 200 characters need over 10 KB, far more than the first file,
        // so the save cannot get by in the space that one takes.
        for (const QString& s : Numbered(0, 50))
            config.AddSendString(s + QString(200, u'x'));
        // Runs after the config has loaded the file and before it saves, so it is the saving alone
        // that meets the spoiled place.
        spoil();
        const ConfigSaveResult result = config.Save();
        aftermath.Outcome = result.Result;
        aftermath.Reason = result.Reason;
    }
    // Read only after the config is gone, so this also covers what its destructor may do to the
    // file. A previous file that was empty or could not be read never counts as intact.
    aftermath.PreviousIntact = !before.isEmpty() && file.open(QIODevice::ReadOnly) && file.readAll() == before;
    // Hidden files are listed too, so that a temporary file left by the failed save would show.
    aftermath.Files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return aftermath;
}

// Runs body in a child process and hands back what it returned; the exit
// code 77 means the child could not set itself up (skip, with its words).
std::pair<int, QByteArray> RunInChild(const std::function<QByteArray()>& body)
{
    int pipeFds[2];
    // A code of -1 stands for a child that could not be started or did not end by itself, as
    // opposed to one that reported a failure.
    if (pipe(pipeFds) != 0)
        return {-1, {}};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // The body runs in a copy of the process, where changes of user or mounts end with the
        // child. A gtest failure noted there would be lost to the parent, so results have to go
        // back as bytes.
        const QByteArray report = body();
        const char* data = report.constData();
        // A pipe may take fewer bytes than it is offered, so the loop goes on from where the last
        // write stopped.
        for (qsizetype left = report.size(); left > 0;) {
            const ssize_t n = write(pipeFds[1], data, size_t(left));
            if (n <= 0)
                _exit(1);
            data += n;
            left -= n;
        }
        // _exit skips the exit handlers and does not flush the output buffers copied from the
        // parent, whose text would otherwise appear twice.
        _exit(report.startsWith("skip:") ? 77 : 0);
    }
    // As long as the parent kept its own writing end open, its read below would never see the end
    // of the data.
    close(pipeFds[1]);
    QByteArray report;
    char buffer[4096];
    // The report is read to its end before waiting for the child: one larger than the pipe's
    // buffer would keep the child writing while the parent waited.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    // A failed fork has to be caught first, since waitpid with -1 would wait for any child of this
    // process.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return {-1, report};
    return {WEXITSTATUS(status), report};
}

// A small tmpfs, in a mount namespace of the child's own, so that nothing
// outlives it. Needs the right to mount (root, or a user namespace).
TEST_F(ConfigFile, SaveOnAFullDiskFailsWithTheReasonAndKeepsThePreviousFile)
{
    const QString mountPoint = Dir.filePath(u"small"_s);
    ASSERT_TRUE(QDir().mkdir(mountPoint));
    const auto [code, report] = RunInChild([&]() -> QByteArray {
        // The new namespace still passes mounts on where the system shares them, so the whole tree
        // is made private before the tmpfs is mounted.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
            return "skip: cannot mount a tmpfs here (" + QByteArray(std::strerror(errno)) + ")";
        return SaveIntoSpoiledPlace(mountPoint,
                                    [&] {
                                        // Fill the disk, then free a little: room for the old
                                        // file's size, not for the new one.
                                        QFile filler(mountPoint + u"/filler"_s);
                                        // Unbuffered, so that each write reaches the disk at once
                                        // and a short one tells that it is full.
                                        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                                            return;
                                        while (filler.write(QByteArray(512, 'f')) == 512) {
                                        }
                                        // Gives the last 4 KB back, while the fifty long strings
                                        // need more than 10 KB.
                                        filler.resize(filler.size() > 4096 ? filler.size() - 4096 : 0);
                                    })
            .Encode();
    });
    // Without the right to mount there is nothing to test, so the test is skipped with the child's
    // own words; any other code is a failure.
    if (code == 77)
        GTEST_SKIP() << report.toStdString();
    ASSERT_EQ(code, 0) << report.toStdString();
    const SaveAftermath aftermath = SaveAftermath::Decode(report);
    EXPECT_EQ(aftermath.Outcome, ConfigSaveResult::Outcome::Failed);
    EXPECT_EQ(aftermath.Reason, u"无法保存设置到 %1/config.xml：No space left on device"_s.arg(mountPoint));
    EXPECT_TRUE(aftermath.PreviousIntact);
    // The listing is sorted by name. It shows that neither the lock file nor a half-written file
    // stays behind after the failed save.
    EXPECT_EQ(aftermath.Files, (QStringList{u"config.xml"_s, u"filler"_s}));
}

// Goes through three kinds of failure: a write that breaks off, a folder and file without write
// permission, and paths where no file can be. In each the reason has to name the path and what
// stood there before has to be left alone.
TEST_F(ConfigFile, FailedSavesSayWhyAndKeepThePreviousFile)
{
    // Writes fail as on a full disk while the limit is lowered; root is not exempt.
    {
        SCOPED_TRACE("file size limit");
        // Declared outside the callback that sets it, so the limit stays in force after spoil
        // returns, through the save.
        std::unique_ptr<FileSizeLimit> limit;
        // The size is read when spoil runs, by which time the small first file exists. The new
        // file is larger than that and has to break the limit.
        const SaveAftermath aftermath = SaveIntoSpoiledPlace(
            Dir.path(), [&] { limit = std::make_unique<FileSizeLimit>(QFileInfo(Path()).size()); });
        // Lifted before anything else is written, since the limit holds for the whole process.
        limit.reset();
        EXPECT_EQ(aftermath.Outcome, ConfigSaveResult::Outcome::Failed);
        EXPECT_EQ(aftermath.Reason, u"无法保存设置到 %1：File too large"_s.arg(Path()));
        EXPECT_TRUE(aftermath.PreviousIntact);
        EXPECT_EQ(aftermath.Files, QStringList{u"config.xml"_s});
    }
    // A folder that takes no new file and a file that may not be written:
    // permissions hold for an unprivileged user only.
    {
        SCOPED_TRACE("read-only folder and file");
        // A temporary folder is open to its owner only. The child below may run as another user,
        // who has to be able to pass through it.
        ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
        const QString folder = Dir.filePath(u"read-only"_s);
        ASSERT_TRUE(QDir().mkdir(folder));
        if (geteuid() == 0) {
            // The child makes its files in here after it has given up root, so the folder has to
            // belong to the user it becomes.
            ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        const auto [code, report] = RunInChild([&] {
            // The group is changed first, because after setuid the process no longer has the right
            // to do so.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return QByteArray("skip: cannot become nobody");
            return SaveIntoSpoiledPlace(folder,
                                        [&] {
                                            // The file mode forbids writing into the old file, the
                                            // folder mode forbids making a new one beside it or
                                            // renaming it into place.
                                            chmod(QFile::encodeName(folder + u"/config.xml"_s).constData(), 0444);
                                            chmod(QFile::encodeName(folder).constData(), 0555);
                                        })
                .Encode();
        });
        // Write permission is given back, as the temporary folder could not delete what is in here
        // otherwise.
        chmod(QFile::encodeName(folder).constData(), 0755);
        ASSERT_EQ(code, 0) << report.toStdString();
        const SaveAftermath aftermath = SaveAftermath::Decode(report);
        EXPECT_EQ(aftermath.Outcome, ConfigSaveResult::Outcome::Failed);
        const QString prefix = u"无法保存设置到 %1/config.xml："_s.arg(folder);
        // The wording of the system's error is left open: the reason has to begin with the path
        // and say something after it.
        EXPECT_TRUE(aftermath.Reason.startsWith(prefix) && aftermath.Reason.size() > prefix.size())
            << aftermath.Reason.toStdString();
        EXPECT_TRUE(aftermath.PreviousIntact);
        // The run's lock file cannot go either; the next run takes it over.
        EXPECT_EQ(aftermath.Files, (QStringList{u"config.xml"_s, u"config.xml.lock"_s}));
    }
    // Places no file can be: a folder where the file should be, a file
    // where its folder should be.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"folder"_s));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"folder/config.xml"_s));
    const QString plain = Dir.filePath(u"plain"_s);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The first path names a folder. The second leads through a plain file, so the folder it needs
    // cannot be created either.
    for (const QString& path : {Dir.filePath(u"folder/config.xml"_s), plain + u"/config.xml"_s}) {
        SCOPED_TRACE(path.toStdString());
        CAppConfig config(path);
        // Neither place holds a file to read, so this counts as missing and not as refused; the
        // trouble comes only with the save.
        EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Missing);
        config.AddSendString(u"AT"_s);
        const ConfigSaveResult result = config.Save();
        EXPECT_EQ(result.Result, ConfigSaveResult::Outcome::Failed);
        const QString prefix = u"无法保存设置到 %1："_s.arg(path);
        EXPECT_TRUE(result.Reason.startsWith(prefix) && result.Reason.size() > prefix.size())
            << result.Reason.toStdString();
    }
    // Neither obstacle may be removed or overwritten to make room for the settings.
    EXPECT_TRUE(QFileInfo(Dir.filePath(u"folder/config.xml"_s)).isDir());
    EXPECT_TRUE(QFileInfo(plain).isFile());
    EXPECT_EQ(QFileInfo(plain).size(), 0);
}

// The settings of path in a child process, as another run of the program
// would hold them: it adds a send string, says whether it is read-only, and
// lives until it is told to end (and saves) or is killed.
class OtherRun
{
public:
    // Returns only after the child has opened its config and reported, so a test can rely on the
    // lock being held, or refused, without waiting. The child then sleeps on the second pipe with
    // its config open.
    OtherRun(const QString& path, const QString& sendString)
    {
        int ready[2];
        int end[2];
        if (pipe(ready) != 0 || pipe(end) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            close(ready[0]);
            // If the child kept this writing end, its read below would never end, because the pipe
            // would still have a writer after the parent closed its own.
            close(end[1]);
            {
                CAppConfig config(path);
                config.AddSendString(sendString);
                const char state = config.IsReadOnly() ? 'r' : 'w';
                (void)!write(ready[1], &state, 1);
                char byte;
                (void)!read(end[0], &byte, 1);  // until the parent ends it
            }
            // _exit runs no destructors, so the child's own config has to end with the scope
            // above. Configs of the parent copied by the fork are for the same reason not saved
            // from here.
            _exit(0);
        }
        close(ready[1]);
        close(end[0]);
        EndFd = end[1];
        // A child that ends before it reports closes its end of the pipe, so the read gives 0
        // bytes and State stays 0. This needs the parent's own writing end closed first.
        if (Pid < 0 || read(ready[0], &State, 1) != 1)
            State = 0;
        close(ready[0]);
    }
    ~OtherRun() { Kill(); }
    // A copy would own the same process and descriptor, and both would end them.
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    pid_t GetPid() const { return Pid; }
    // 'w' holding the settings, 'r' read-only, 0 when it did not start.
    char GetState() const { return State; }

    // An orderly exit: true when it ended normally.
    bool End()
    {
        // Closing the pipe wakes the child from its read. The exchange leaves -1 behind, so that
        // Wait does not close the same number again.
        close(std::exchange(EndFd, -1));
        return Wait();
    }
    // SIGKILL gives the child no chance to save or to remove its lock file, as in a crash. It does
    // nothing harmful after End or a second time, since Wait has then reset Pid.
    void Kill()
    {
        // With -1, which Pid holds when there is no child, kill would signal every process it is
        // allowed to reach.
        if (Pid > 0)
            kill(Pid, SIGKILL);
        Wait();
    }

private:
    // Collects the child once and then forgets it. The result is true only for an exit code of 0,
    // so a killed child gives false.
    bool Wait()
    {
        if (EndFd >= 0)
            close(std::exchange(EndFd, -1));
        int status = 0;
        const bool ended = Pid > 0 && waitpid(Pid, &status, 0) == Pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        Pid = -1;
        return ended;
    }

    pid_t Pid = -1;
    int EndFd = -1;
    char State = 0;
};

// The text expected from a run that finds the settings taken; pid is the process that holds them,
// not the one that shows the notice. The number is filled in before the path, so a %1 inside the
// path would not be taken for its place.
QString HeldElsewhereNotice(qint64 pid, const QString& path)
{
    return u"设置为只读：另一个 Quillon（进程 %1）正在使用 %2，本次的更改不会保存"_s.arg(pid).arg(path);
}

// Two runs on one folder would write config.xml in turn at exit, the later
// over the earlier. The first to start holds the settings; a later one is
// read-only and leaves the file alone, whichever ends last.
TEST_F(ConfigFile, OnlyTheFirstRunOnAFolderWritesTheSettings)
{
    Write(Declaration + "<Application><Send>" + SendItems(1, 1) + "</Send></Application>");
    {
        OtherRun first(Path(), u"first"_s);
        ASSERT_EQ(first.GetState(), 'w');
        // The lock file stands beside the settings for as long as the run that holds them lives.
        EXPECT_TRUE(QFileInfo::exists(Path() + u".lock"_s));
        {
            CAppConfig second(Path());
            EXPECT_TRUE(second.IsReadOnly());
            EXPECT_EQ(second.GetStartNotice(), HeldElsewhereNotice(first.GetPid(), Path()));
            EXPECT_EQ(SendStrings(second), Numbered(1, 1));  // read all the same
            second.AddSendString(u"second"_s);
            // NotWritten is an outcome of its own: the run did not try to save, which is different
            // from a save that failed.
            EXPECT_EQ(second.Save().Result, ConfigSaveResult::Outcome::NotWritten);
        }
        // The second config has ended by now. The first run saves after it, and its own entry is
        // all that is added to the file.
        EXPECT_TRUE(first.End());
    }
    EXPECT_FALSE(QFileInfo::exists(Path() + u".lock"_s));
    {
        CAppConfig first(Path());
        EXPECT_FALSE(first.IsReadOnly());
        EXPECT_TRUE(first.GetStartNotice().isEmpty());
        EXPECT_EQ(SendStrings(first), (QStringList{u"s1"_s, u"first"_s}));
        first.AddSendString(u"again"_s);

        // The second ends last, within this process too.
        OtherRun second(Path(), u"second"_s);
        EXPECT_EQ(second.GetState(), 'r');
        auto third = std::make_unique<CAppConfig>(Path());
        EXPECT_TRUE(third->IsReadOnly());
        // The holder is this very process, so its own ID stands in the notice: the lock keeps two
        // configs apart even within one program.
        EXPECT_EQ(third->GetStartNotice(), HeldElsewhereNotice(QCoreApplication::applicationPid(), Path()));
        EXPECT_EQ(first.Save().Result, ConfigSaveResult::Outcome::Saved);
        EXPECT_TRUE(second.End());
        third->AddSendString(u"third"_s);
        // Ends after the first has saved and with an entry of its own, which would overwrite the
        // file if a read-only config saved on destruction.
        third.reset();
    }
    CAppConfig config(Path());
    // Neither second nor third is in the list, although both ended after the last save of the
    // first.
    EXPECT_EQ(SendStrings(config), (QStringList{u"s1"_s, u"first"_s, u"again"_s}));
}

// A killed run leaves its lock file behind. If the next start respected it, the settings would
// stay read-only for good.
TEST_F(ConfigFile, ALockLeftByAKilledRunIsTakenOver)
{
    OtherRun killed(Path(), u"lost"_s);
    ASSERT_EQ(killed.GetState(), 'w');
    // Kill also waits for the child, so its process is gone altogether when the next config
    // starts.
    killed.Kill();
    // Makes sure there is a lock left to take over; without one the rest would pass and prove
    // nothing.
    ASSERT_TRUE(QFileInfo::exists(Path() + u".lock"_s));
    {
        CAppConfig config(Path());
        EXPECT_FALSE(config.IsReadOnly());
        EXPECT_TRUE(config.GetStartNotice().isEmpty());
        config.AddSendString(u"kept"_s);
    }
    EXPECT_FALSE(QFileInfo::exists(Path() + u".lock"_s));
    CAppConfig config(Path());
    // The entry of the killed run is missing because it was held in memory only and never saved.
    EXPECT_EQ(SendStrings(config), QStringList{u"kept"_s});
}

// count attributes a0="x" a1="x" ..., each with a leading space.
QByteArray ManyAttributes(int count)
{
    QByteArray attributes;
    // The names are numbered because XML forbids the same attribute twice on one element.
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"x\"";
    return attributes;
}

// Each entity names the one below it ten times, so l1 is ten times lol and l9 is 10^9 times, about
// 3 GB of text from less than a kilobyte.
QByteArray Laughs()
{
    QByteArray dtd = "<!DOCTYPE Application [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            dtd += "&l" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

// The counterpart of the refused files below: a document type without entities or attribute
// defaults, and sizes within the loader's bounds, must not cost the user the settings.
TEST_F(ConfigFile, DocumentTypesWithoutEntitiesAndFilesWithinBoundsLoad)
{
    const QByteArray body = "<Application><SerialPort><Item Port=\"COM9\" BaudRate=\"300\" DataBits=\"7\""
                            " Parity=\"Even\" StopBits=\"2\"/></SerialPort></Application>";
    // The declaration row has an apostrophe, a ] and a > inside a comment, none of which may be
    // taken for the start of a quote or the end of the document type. In the last row chopped(14)
    // removes the closing root tag; the 900 Items with ID 101 add no send strings but still count
    // as elements.
    const std::pair<const char*, QByteArray> cases[] = {
        {"hand-written document type", Declaration + "<!DOCTYPE Application>" + body},
        {"external document type", Declaration + "<!DOCTYPE Application SYSTEM \"config.dtd\">" + body},
        {"element declarations", Declaration
                                     + "<!DOCTYPE Application [<!ELEMENT Application ANY>"
                                       "<!-- it's the settings ] > -->]>"
                                     + body},
        {"100 attributes on one element", Declaration
                                              + "<Application><SerialPort><Item Port=\"COM9\" "
                                                "BaudRate=\"300\" DataBits=\"7\" Parity=\"Even\" "
                                                "StopBits=\"2\""
                                              + ManyAttributes(95) + "/></SerialPort></Application>"},
        {"1,000 send strings", Declaration + body.chopped(14) + "<Send>" + SendItems(1, 100)
                                   + ("<Item ID=\"101\"" + ManyAttributes(5) + "/>").repeated(900)
                                   + "</Send></Application>"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Write(bytes);
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPortSummary(), u"COM9 300-7-Even-2"_s);
    }
}

// Each file here has to be refused as a whole. The config then starts with the defaults, the file
// is found again under the name .bad with its bytes unchanged, and the exit writes a default file
// in its place.
TEST_F(ConfigFile, RefusedFilesAreKeptAsBadWhileTheDefaultsHold)
{
    // The root is left open, so that a row can add content of its own before tail closes it.
    const QByteArray valid = Declaration
                             + "<Application><SerialPort><Item Port=\"COM9\" BaudRate=\"300\"/>"
                               "</SerialPort><Options><Item EnterChar=\"False\"/></Options>";
    const QByteArray tail = "<Send>" + SendItems(1, 3) + "</Send></Application>";
    // Small files can grow large when read: 20,000 references to an entity of 4,000 bytes make 80
    // MB out of some 64 KB. The attribute rows break two different bounds: 40,000 on a single
    // element, and 50,000 in total with just ten on each. The binary row gives its length because
    // its bytes hold zeros.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"cut short", (valid + tail).left((valid + tail).size() - 20)},
        {"not XML", QByteArray("\x7f"
                               "ELF\x02\x01\x01\0\0\0PK\x03\x04 {\"Port\": \"COM9\"}",
                               30)},
        {"50 MB", valid + "<Send><Item ID=\"1\" SendString=\"" + QByteArray(50 * 1024 * 1024, 'y')
                      + "\"/></Send>"
                        "</Application>"},
        {"a million levels deep",
         valid + QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000) + tail},
        {"billion laughs", Declaration + Laughs()
                               + "<Application><SerialPort><Item Port=\"&l9;\"/></SerialPort>"
                                 "<Send><Item ID=\"1\" SendString=\"&l9;\"/></Send></Application>"},
        {"quadratic blowup", Declaration + "<!DOCTYPE Application [<!ENTITY e \"" + QByteArray(4000, 'x')
                                 + "\">]><Application><SerialPort><Item Port=\"" + QByteArray("&e;").repeated(20000)
                                 + "\"/></SerialPort></Application>"},
        {"external entity", Declaration
                                + "<!DOCTYPE Application [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                  "<Application><SerialPort><Item Port=\"&e;\"/></SerialPort></Application>"},
        {"no root element", Declaration + "<!-- nothing -->"},
        {"40,000 attributes on one element",
         Declaration + "<Application><SerialPort><Item" + ManyAttributes(40000) + "/></SerialPort></Application>"},
        {"5,000 elements of 10 attributes",
         Declaration + "<Application>" + ("<Item" + ManyAttributes(10) + "/>").repeated(5000) + "</Application>"},
        {"a million empty elements", valid + QByteArray("<e/>").repeated(1000000) + tail},
        {"a million comments", valid + QByteArray("<!---->").repeated(1000000) + tail},
        {"attribute defaults from the document type",
         Declaration + "<!DOCTYPE Application [<!ATTLIST Item Port CDATA \"COM9\">]>"
             + "<Application><SerialPort><Item/></SerialPort></Application>"},
        {"entities hidden behind a comment", Declaration
                                                 + "<!DOCTYPE Application [<!-- ' -->"
                                                   "<!ENTITY e \"COM9\">]><Application><SerialPort>"
                                                   "<Item Port=\"&e;\"/></SerialPort></Application>"},
    };
    const QString bad = Path() + u".bad"_s;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Write(bytes);
        {
            CAppConfig config(Path());
            EXPECT_EQ(config.GetPortSummary(), u"COM1 9600-8-None-1"_s);
            EXPECT_TRUE(config.GetEnterChar());
            EXPECT_TRUE(SendStrings(config).isEmpty());
            // Kept before anything could write over it, replacing the last.
            EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Refused);
            EXPECT_EQ(config.GetRefusedCopyPath(), bad);
            // The file was renamed and not copied, so its old name is free until this config
            // saves.
            EXPECT_FALSE(QFileInfo::exists(Path()));
            // The refused file is kept under its new name, so this run may write its own settings
            // without destroying anything.
            EXPECT_FALSE(config.IsReadOnly());
            EXPECT_EQ(config.GetStartNotice(),
                      u"无法读取设置文件 %1，已改名保存为 %2；本次使用默认设置"_s.arg(Path(), bad));
        }
        EXPECT_EQ(Read(), DefaultFile);
        QFile kept(bad);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared with EXPECT_TRUE, because a mismatch in the 50 MB row would otherwise print
        // both contents.
        EXPECT_TRUE(kept.readAll() == bytes);
    }
}

TEST_F(ConfigFile, ARefusedFileThatCannotBeMovedAsideIsLeftAlone)
{
    // The root element is never closed, which is enough for the file to be refused.
    const QByteArray refused = Declaration + "<Application><SerialPort><Item Port=\"COM9\"/></SerialPort>";
    Write(refused);
    // A folder in the way of the copy, with something in it.
    const QString bad = Path() + u".bad"_s;
    // A rename cannot replace a folder that has something in it, so the usual way of keeping the
    // refused file is blocked.
    ASSERT_TRUE(QDir().mkpath(bad + u"/x"_s));
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Refused);
        EXPECT_TRUE(config.GetRefusedCopyPath().isEmpty());
        // The file under its own name is now the one copy there is, so the run must not write over
        // it, not even at exit.
        EXPECT_TRUE(config.IsReadOnly());
        EXPECT_EQ(config.GetStartNotice(),
                  u"无法读取设置文件 %1，也无法改名保存；本次使用默认设置，设置为只读，更改不会保存"_s.arg(Path()));
        config.AddSendString(u"AT"_s);
        EXPECT_EQ(config.Save().Result, ConfigSaveResult::Outcome::NotWritten);
    }
    EXPECT_EQ(Read(), refused);
    EXPECT_TRUE(QFileInfo(bad + u"/x"_s).isDir());

    // Nothing to tell after a start that loaded the file or found none.
    QFile::remove(Path());
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Missing);
        EXPECT_TRUE(config.GetStartNotice().isEmpty());
    }
    // The config before found no file and saved the defaults when it ended, so this start has one
    // to load.
    CAppConfig config(Path());
    EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Loaded);
    EXPECT_TRUE(config.GetStartNotice().isEmpty());
    EXPECT_FALSE(config.IsReadOnly());
}

}  // namespace

namespace
{
// Between them the four commands use each line ending once, both ends of the delay range, and
// names and texts with markup, a control character and a lone surrogate, which come back only
// through an exact form. The values stand in the order name, text, hex, ending, delay, ticked.
QList<SavedCommand> SampleCommands()
{
    return {
        {u"信号"_s, u"AT+CSQ"_s, false, LineEnding::Cr, 100, true},
        {QString(), u"01 03 00 00 00 0A C5 CD"_s, true, LineEnding::None, 0, false},
        {u"<&\">"_s, u"say \"hi\" & <bye>"_s, false, LineEnding::CrLf, 3600000, true},
        {u"ctl\x01"_s, u"\x1b[2J\u4e32"_s + QChar(0xD800), false, LineEnding::Lf, 250, true},
    };
}

// Gives count Items with IDs from 1 and otherwise the same attributes, which go in as they are and
// so have to be escaped already.
QByteArray CommandItems(int count, const QByteArray& attributes = "Text=\"x\"")
{
    QByteArray items;
    for (int i = 1; i <= count; ++i)
        items += "<Item ID=\"" + QByteArray::number(i) + "\" " + attributes + "/>";
    return items;
}
}  // namespace

// The command list has a section of its own after Send, written only when
// there is something to keep, so older files load and save as they were.
TEST_F(ConfigFile, CommandListRoundTripsInASectionOfItsOwn)
{
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetCommandList().Count(), 0);
        EXPECT_FALSE(config.GetCommandList().PanelShown);
    }
    EXPECT_EQ(Read(), DefaultFile);

    {
        CAppConfig config(Path());
        // The list is changed through this reference and belongs to the config, so the changes are
        // saved when the scope ends without a setter being called.
        CCommandList& list = config.GetCommandList();
        for (const SavedCommand& command : SampleCommands())
            ASSERT_TRUE(list.Insert(list.Count(), command));
        list.PanelShown = true;
        list.Side = PanelSide::Bottom;
        list.PanelSize = 240;
        list.Loop = true;
    }
    const QByteArray file = Read();
    EXPECT_TRUE(file.contains("<Send/><Commands Shown=\"True\" Side=\"Bottom\" Size=\"240\" Loop=\"True\">"
                              "<Item ID=\"1\" Name=\"信号\" Text=\"AT+CSQ\" Hex=\"False\" Ending=\"CR\" Delay=\"100\""
                              " Ticked=\"True\"/>"
                              "<Item ID=\"2\" Name=\"\" Text=\"01 03 00 00 00 0A C5 CD\" Hex=\"True\" Ending=\"None\""
                              " Delay=\"0\" Ticked=\"False\"/>"))
        << file.constData();
    // Asks the loader's own check, so that a file the next start would refuse shows here.
    EXPECT_TRUE(CXmlWrapper::IsLoadable(file));

    {
        CAppConfig config(Path());
        const CCommandList& list = config.GetCommandList();
        EXPECT_TRUE(list.GetCommands() == SampleCommands());
        EXPECT_TRUE(list.PanelShown);
        EXPECT_EQ(list.Side, PanelSide::Bottom);
        EXPECT_EQ(list.PanelSize, 240);
        EXPECT_TRUE(list.Loop);
        EXPECT_TRUE(config.GetStartNotice().isEmpty());
    }
    // Loading and saving again without a change has to give the same bytes, or the file would
    // drift with each start.
    EXPECT_EQ(Read(), file);

    // Written by hand: letter case and blanks as elsewhere, attributes
    // missing or out of range take their defaults, and whatever stands
    // between the Items is passed over.
    Write("<Application><Commands Shown=\" enable\" Side=\"left\" Size=\"-5\">"
          "<!-- mine --><Item Text=\"a\" Ending=\"crlf\" Delay=\"3600001\"/>text<Other Text=\"no\"/>"
          "<Item Name=\"b\" Hex=\"TRUE\" Ending=\"NL\" Ticked=\"False\"/></Commands></Application>");
    CAppConfig config(Path());
    const CCommandList& list = config.GetCommandList();
    EXPECT_TRUE(list.PanelShown);
    EXPECT_EQ(list.Side, PanelSide::Left);
    // A negative size is no width to restore, so it reads as 0.
    EXPECT_EQ(list.PanelSize, 0);
    EXPECT_FALSE(list.Loop);
    // A delay of 3600001 is one over the limit and gives 100, and NL is no known ending and gives
    // None. A missing Ticked means ticked and a missing Hex means text. The element named Other is
    // passed over, whereas in Send the names of the Items are not compared.
    const QList<SavedCommand> expected = {
        {QString(), u"a"_s, false, LineEnding::CrLf, 100, true},
        {u"b"_s, QString(), true, LineEnding::None, 100, false},
    };
    EXPECT_TRUE(list.GetCommands() == expected);
}

// Editing keeps to the caps: a command too long, a list that is full, and
// indexes out of range change nothing.
TEST(CommandList, EditsKeepToTheCaps)
{
    CCommandList list;
    const SavedCommand a{u"a"_s, u"A"_s};
    const SavedCommand b{u"b"_s, u"B"_s};
    EXPECT_TRUE(list.Insert(0, a));
    EXPECT_TRUE(list.Insert(1, b));
    // With two commands, 2 would still append; 3 would leave a gap and is refused.
    EXPECT_FALSE(list.Insert(3, a));
    EXPECT_TRUE(list.Move(0, 1));
    EXPECT_EQ(list.GetCommands().front().Name, u"b"_s);
    // The target of a move has to be the place of an existing command, so with two of them 1 is
    // the last one allowed.
    EXPECT_FALSE(list.Move(1, 2));

    SavedCommand tooLong = a;
    tooLong.Text = QString(CCommandList::MaxTextLength + 1, u'x');
    EXPECT_FALSE(list.Insert(0, tooLong));
    EXPECT_FALSE(list.Replace(0, tooLong));
    // A text of just the greatest length is accepted, one character more is not.
    tooLong.Text = QString(CCommandList::MaxTextLength, u'x');
    EXPECT_TRUE(list.Replace(0, tooLong));
    SavedCommand longName = a;
    longName.Name = QString(CCommandList::MaxNameLength + 1, u'n');
    EXPECT_FALSE(list.Insert(0, longName));
    SavedCommand lateDelay = a;
    lateDelay.Delay = CCommandList::MaxDelay + 1;
    EXPECT_FALSE(list.Insert(0, lateDelay));

    // The same command goes in again and again: unlike send strings, commands may repeat.
    while (!list.IsFull())
        ASSERT_TRUE(list.Insert(list.Count(), a));
    EXPECT_EQ(list.Count(), CCommandList::MaxCommands);
    EXPECT_FALSE(list.Insert(0, b));
    EXPECT_TRUE(list.Remove(0));
    // Count() is one past the last command and so names nothing to remove.
    EXPECT_FALSE(list.Remove(list.Count()));
    EXPECT_EQ(list.Count(), CCommandList::MaxCommands - 1);
}

// A section beyond the caps loads what fits: the first 200 commands, none
// over its size. The start says how many were left out and keeps the file as
// it was beside it, since the exit writes only what was loaded. A section so
// large that the file passes the loader's bounds is refused with the file.
TEST_F(ConfigFile, CommandListBeyondItsCapsLoadsWhatFits)
{
    const QString bad = Path() + u".bad"_s;
    const QByteArray head = Declaration + "<Application><Options><Item EnterChar=\"False\"/></Options><Commands>";
    const QByteArray tail = "</Commands></Application>";

    // Of these 250 commands 200 are loaded, which leaves out the 50 that the start notice has to
    // name.
    const QByteArray many = head + CommandItems(250) + tail;
    Write(many);
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Loaded);
        // Off in the file and on by default, so this shows that the other sections were loaded
        // although the command list was too long.
        EXPECT_FALSE(config.GetEnterChar());
        EXPECT_EQ(config.GetCommandList().Count(), CCommandList::MaxCommands);
        EXPECT_EQ(config.GetCommandsLeftOut(), 50);
        EXPECT_EQ(config.GetCommandsCopyPath(), bad);
        EXPECT_TRUE(config.GetStartNotice().startsWith(u"命令列表有 50 条命令超出上限"_s));
        EXPECT_TRUE(config.GetStartNotice().endsWith(u"原文件已另存为 "_s + bad));
    }
    QFile kept(bad);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == many);
    // Reads what the exit wrote, which is just the commands that were loaded; the complete list is
    // now in the copy alone.
    EXPECT_EQ(CAppConfig(Path()).GetCommandList().Count(), CCommandList::MaxCommands);

    // A text of a megabyte and a name too long are left out; the rest stay,
    // in their order.
    const QByteArray huge = head + "<Item Text=\"first\"/><Item Text=\"" + QByteArray(1024 * 1024, 'x')
                            + "\"/><Item Name=\"" + QByteArray(CCommandList::MaxNameLength + 1, 'n')
                            + "\" Text=\"y\"/><Item Text=\"last\"/>" + tail;
    Write(huge);
    {
        CAppConfig config(Path());
        // An ASSERT, because the lines below take elements by index and would read past the end of
        // a shorter list.
        ASSERT_EQ(config.GetCommandList().Count(), 2);
        EXPECT_EQ(config.GetCommandList().GetCommands()[0].Text, u"first"_s);
        EXPECT_EQ(config.GetCommandList().GetCommands()[1].Text, u"last"_s);
        EXPECT_EQ(config.GetCommandsLeftOut(), 2);
    }

    // 10,000 commands pass the loader's bound on nodes: the file is refused.
    Write(head + CommandItems(10000) + tail);
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetLoadOutcome(), CAppConfig::LoadOutcome::Refused);
        EXPECT_EQ(config.GetCommandList().Count(), 0);
        // The file says False. The default shows here because a refused file gives none of its
        // sections, not only an empty command list.
        EXPECT_TRUE(config.GetEnterChar());
    }
    EXPECT_EQ(Read(), DefaultFile);
}

// The caps keep any full command list within what a start reads: the exit
// leaves out send strings before it leaves out a command.
TEST_F(ConfigFile, AFullCommandListAlwaysFitsTheFile)
{
    // Quotes take six bytes in the file, and a control character adds the
    // exact form of four bytes for every character.
    SavedCommand worst;
    // One control character in front is enough to bring in the exact form for the whole text, so
    // each quote after it costs six bytes as an entity and four as hex digits.
    worst.Name = u"\x01"_s + QString(CCommandList::MaxNameLength - 1, u'"');
    worst.Text = u"\x01"_s + QString(CCommandList::MaxTextLength - 1, u'"');
    ConfigSaveResult result;
    {
        CAppConfig config(Path());
        for (int i = 0; i < CCommandList::MaxCommands; ++i)
            ASSERT_TRUE(config.GetCommandList().Insert(i, worst));
        // Fifty entries of 30,000 quotes take 9 MB as entities, more than the file may hold even
        // without any commands.
        for (int i = 0; i < 50; ++i)
            config.AddSendString(QString::number(i) + QString(30000, u'"'));
        result = config.Save();
    }
    EXPECT_EQ(result.Result, ConfigSaveResult::Outcome::Saved);
    // Shows that room really was short; otherwise the commands would have survived without being
    // preferred to anything.
    EXPECT_GT(result.SendStringsLeftOut, 0);
    EXPECT_TRUE(CXmlWrapper::IsLoadable(Read()));
    CAppConfig config(Path());
    EXPECT_EQ(config.GetCommandList().Count(), CCommandList::MaxCommands);
    EXPECT_TRUE(config.GetCommandList().GetCommands().front() == worst);
    // What was loaded and what was reported as left out have to add up to the fifty that were
    // added.
    EXPECT_EQ(SendStrings(config).size(), 50 - result.SendStringsLeftOut);
}
