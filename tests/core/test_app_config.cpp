#include "config/CAppConfig.h"
#include "config/CXmlWrapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{

const QByteArray Declaration = "<?xml version='1.0' encoding='UTF-8'?>";

// The file an orderly exit writes with the defaults and no send strings.
const QByteArray DefaultFile =
    Declaration
    + "<Application><SerialPort><Item ID=\"1\" Port=\"COM1\" BaudRate=\"9600\" DataBits=\"8\""
      " Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" EnterChar=\"True\"/>"
      "</Options><Send/></Application>";

class ConfigFile : public ::testing::Test
{
protected:
    QString Path() const { return Dir.filePath(u"config.xml"_s); }

    void Write(const QByteArray& bytes) const
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray Read() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
};

QString Summary(const CommSetting& s)
{
    return s.Port + u'|' + s.BaudRate + u'|' + s.DataBits + u'|' + s.Parity + u'|' + s.StopBits;
}

QStringList SendStrings(const CAppConfig& config)
{
    QStringList strings;
    config.GetSendStrings(strings);
    return strings;
}

QStringList Numbered(int first, int count)
{
    QStringList strings;
    for (int i = first; i < first + count; ++i)
        strings.append(u"s"_s + QString::number(i));
    return strings;
}

QByteArray SendItems(int firstId, int count)
{
    QByteArray items;
    for (int id = firstId; id < firstId + count; ++id)
        items += "<Item ID=\"" + QByteArray::number(id) + "\" SendString=\"s" + QByteArray::number(id) + "\"/>";
    return items;
}

TEST_F(ConfigFile, DefaultsAndInMemoryRules)
{
    CAppConfig config(Path());  // no file yet
    EXPECT_EQ(config.GetPortSummary(), u"COM1 9600-8-None-1"_s);
    EXPECT_TRUE(config.GetEnterChar());

    QStringList strings = {u"stale"_s};
    EXPECT_FALSE(config.GetSendStrings(strings));
    EXPECT_TRUE(strings.isEmpty());

    config.AddSendString(u"AT"_s);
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
    config.SetCommSetting(setting);
    EXPECT_EQ(config.GetPortSummary(), u"/dev/ttyUSB0 \u4e32 999-7-mark-1.5"_s);
    CommParams params;
    config.GetCommParams(params);
    EXPECT_EQ(params.Port, u"/dev/ttyUSB0 \u4e32");
    EXPECT_EQ(params.BaudRate, 9600u);
    EXPECT_EQ(params.DataBits, 7);
    EXPECT_EQ(params.Parity, 3);
    EXPECT_EQ(params.StopBits, 1);

    setting = CommSetting();
    setting.Port.clear();
    config.SetCommSetting(setting);
    EXPECT_EQ(config.GetPortSummary(), u" 9600-8-None-1"_s);
}

struct LoadCase
{
    const char* Name;
    QByteArray File;
    QString Setting;  // Port|BaudRate|DataBits|Parity|StopBits
    bool EnterChar;
    QStringList Send;
};

TEST_F(ConfigFile, LoaderRules)
{
    const QString defaults = u"COM1|9600|8|None|1"_s;
    const QByteArray serial = "<SerialPort><Item ID=\"1\" Port=\"COM3\" BaudRate=\"115200\" DataBits=\"7\""
                              " Parity=\"Even\" StopBits=\"2\"/></SerialPort>";
    const QString loaded = u"COM3|115200|7|Even|2"_s;
    const QByteArray off = "<Options><Item ID=\"1\" EnterChar=\"False\"/></Options>";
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
        {"comment before the Item empties all five",
         "<Application><SerialPort><!-- x -->"
         "<Item Port=\"COM3\" BaudRate=\"115200\" DataBits=\"7\" Parity=\"Even\" StopBits=\"2\"/>"
         "</SerialPort></Application>",
         u"||||"_s,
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
        {"comment in Send stops",
         "<Application><Send>" + SendItems(1, 1) + "<!-- c -->" + SendItems(2, 1) + "</Send></Application>", defaults,
         true, Numbered(1, 1)},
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
        Write(c.File);
        CAppConfig config(Path());
        EXPECT_EQ(Summary(config.GetCommSetting()), c.Setting);
        EXPECT_EQ(config.GetEnterChar(), c.EnterChar);
        EXPECT_EQ(SendStrings(config), c.Send);
    }
}

TEST_F(ConfigFile, SavesTheDocumentInOrder)
{
    {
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
        EXPECT_EQ(config.GetEncoding(), u"Latin-1"_s);
        config.SetEncoding(u"Latin-1"_s);
    }
    EXPECT_EQ(Read(), DefaultFile);

    {
        CAppConfig config(Path());
        config.SetHexDisplay(true);
        config.SetTimestamps(true);
        config.SetEncoding(u"UTF-8"_s);
        config.SetHexSend(true);
    }
    EXPECT_EQ(Read(), Declaration
                          + "<Application><SerialPort><Item ID=\"1\" Port=\"COM1\" BaudRate=\"9600\" DataBits=\"8\""
                            " Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" EnterChar=\"True\""
                            " HexDisplay=\"True\" Timestamps=\"True\" Encoding=\"UTF-8\" HexSend=\"True\"/>"
                            "</Options><Send/></Application>");

    {
        CAppConfig config(Path());
        EXPECT_TRUE(config.GetHexDisplay());
        EXPECT_TRUE(config.GetTimestamps());
        EXPECT_TRUE(config.GetHexSend());
        EXPECT_EQ(config.GetEncoding(), u"UTF-8"_s);
        config.SetHexDisplay(false);
        config.SetTimestamps(false);
        config.SetHexSend(false);
        config.SetEncoding(u"Latin-1"_s);
    }
    EXPECT_EQ(Read(), DefaultFile);

    // Read as EnterChar is: any letter case, Enable, and an empty encoding
    // keeps the default.
    Write("<Application><Options><Item EnterChar=\"True\" HexDisplay=\" enable\" Timestamps=\"false\""
          " Encoding=\"\" HexSend=\"TRUE\"/></Options></Application>");
    CAppConfig config(Path());
    EXPECT_TRUE(config.GetHexDisplay());
    EXPECT_FALSE(config.GetTimestamps());
    EXPECT_TRUE(config.GetHexSend());
    EXPECT_EQ(config.GetEncoding(), u"Latin-1"_s);
}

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
    changed.YMin = -0.5;
    changed.YMax = 1e308;
    changed.History = 250000;
    changed.Geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6);
    {
        CAppConfig config(Path());
        config.SetPlotSettings(changed);
    }
    EXPECT_EQ(Read(), DefaultFile.chopped(int(strlen("</Application>")))
                          + "<Plot><Item ID=\"1\" XAxis=\"Time\" AutoScale=\"False\" YMin=\"-0.5\" YMax=\"1e+308\""
                            " History=\"250000\" Geometry=\"AdnQywAD\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPlotSettings(), changed);
        PlotSettings historyOnly;
        historyOnly.History = 5000;
        config.SetPlotSettings(historyOnly);
    }
    EXPECT_TRUE(Read().contains("<Plot><Item ID=\"1\" History=\"5000\"/></Plot>"));

    // What cannot be read keeps its default; what is out of range is brought in.
    Write("<Application><Plot><Item XAxis=\" time \" AutoScale=\"\" YMin=\"abc\" YMax=\"nan\" History=\"12abc\""
          " Geometry=\"@@\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        PlotSettings expected;
        expected.XAxis = PlotSettings::Axis::Time;
        EXPECT_EQ(config.GetPlotSettings(), expected);
    }
    Write("<Application><Plot><Item YMin=\"5\" YMax=\"5\" History=\"500\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPlotSettings().YMin, 0.0);
        EXPECT_EQ(config.GetPlotSettings().YMax, 100.0);
        EXPECT_EQ(config.GetPlotSettings().History, PlotSettings::MinHistory);
    }
    Write("<Application><Plot><Item History=\"1e999\" YMax=\"1e999\"/></Plot></Application>");
    {
        CAppConfig config(Path());
        EXPECT_EQ(config.GetPlotSettings(), PlotSettings());
    }
}

TEST_F(ConfigFile, RoundTripKeepsEveryCharacter)
{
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
    EXPECT_TRUE(file.contains("SendString=\"&lt;&amp;&quot;'&gt;\""));
    EXPECT_TRUE(file.contains("EnterChar=\"False\""));

    CAppConfig config(Path());
    EXPECT_EQ(Summary(config.GetCommSetting()), Summary(setting));
    EXPECT_FALSE(config.GetEnterChar());
    EXPECT_EQ(SendStrings(config), strings);
}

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

TEST_F(ConfigFile, CharactersXmlCannotHoldAreDroppedNotFatal)
{
    {
        CAppConfig config(Path());
        CommSetting setting;
        setting.Port = u"COM2"_s;
        config.SetCommSetting(setting);
        config.AddSendString(u"\x1b[0m\x01"_s);
        config.AddSendString(u"x"_s + QChar(0xD800) + u"y"_s + QChar(0xFFFE));
    }
    CAppConfig config(Path());
    EXPECT_EQ(config.GetCommSetting().Port, u"COM2"_s);
    EXPECT_EQ(SendStrings(config), (QStringList{u"[0m"_s, u"xy"_s}));
}

TEST_F(ConfigFile, SavesTheFiftyNewest)
{
    {
        CAppConfig config(Path());
        for (const QString& s : Numbered(0, 60))
            config.AddSendString(s);
    }
    CXmlWrapper doc(Path());
    ASSERT_FALSE(doc.GetRoot().isNull());
    const QDomNode send = doc.FindChild(doc.GetRoot(), u"Send"_s);
    int id = 0;
    for (QDomNode item = send.firstChild(); !item.isNull(); item = item.nextSibling()) {
        ++id;
        EXPECT_EQ(CXmlWrapper::GetAttribute(item, u"ID"_s), QString::number(id));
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
    explicit FileSizeLimit(rlim_t bytes)
    {
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit lowered = Old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

TEST_F(ConfigFile, FailedSaveLeavesThePreviousFile)
{
    {
        CAppConfig config(Path());
        config.AddSendString(u"AT"_s);
    }
    const QByteArray before = Read();
    ASSERT_FALSE(before.isEmpty());
    auto config = std::make_unique<CAppConfig>(Path());
    for (const QString& s : Numbered(0, 50))
        config->AddSendString(s + QString(200, u'x'));
    {
        FileSizeLimit limit(before.size() / 2);
        config.reset();  // saves
    }
    EXPECT_EQ(Read(), before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"config.xml"_s});
}

TEST_F(ConfigFile, UnwritablePlacesFailQuietly)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"config.xml"_s));  // the target is a folder
    {
        CAppConfig config(Path());
        config.AddSendString(u"AT"_s);
    }
    EXPECT_TRUE(QFileInfo(Path()).isDir());

    const QString notAFolder = Dir.filePath(u"plain"_s);
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    {
        CAppConfig config(notAFolder + u"/config.xml"_s);
        EXPECT_EQ(config.GetPortSummary(), u"COM1 9600-8-None-1"_s);
    }
    EXPECT_TRUE(QFileInfo(notAFolder).isFile());
    EXPECT_EQ(QFileInfo(notAFolder).size(), 0);
}

// count attributes a0="x" a1="x" ..., each with a leading space.
QByteArray ManyAttributes(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"x\"";
    return attributes;
}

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

TEST_F(ConfigFile, DocumentTypesWithoutEntitiesAndFilesWithinBoundsLoad)
{
    const QByteArray body = "<Application><SerialPort><Item Port=\"COM9\" BaudRate=\"300\" DataBits=\"7\""
                            " Parity=\"Even\" StopBits=\"2\"/></SerialPort></Application>";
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

TEST_F(ConfigFile, BadInputKeepsDefaultsAndIsReplacedOnExit)
{
    const QByteArray valid = Declaration
                             + "<Application><SerialPort><Item Port=\"COM9\" BaudRate=\"300\"/>"
                               "</SerialPort><Options><Item EnterChar=\"False\"/></Options>";
    const QByteArray tail = "<Send>" + SendItems(1, 3) + "</Send></Application>";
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
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Write(bytes);
        {
            CAppConfig config(Path());
            EXPECT_EQ(config.GetPortSummary(), u"COM1 9600-8-None-1"_s);
            EXPECT_TRUE(config.GetEnterChar());
            EXPECT_TRUE(SendStrings(config).isEmpty());
        }
        EXPECT_EQ(Read(), DefaultFile);
    }
}

}  // namespace
