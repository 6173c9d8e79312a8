// The program's command line: good and bad command lines read into options
// or one line of error with exit code 2, the --list lines, and the program
// itself answering from a shell without a display.
#include "app/CCommandLine.h"
#include "serial/LinuxTermios2.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

// Puts a program path in front, as argv has it, so an empty list stands for the program started
// without arguments.
CCommandLine::Result Parse(QStringList arguments)
{
    arguments.prepend(u"/usr/bin/quillon"_s);
    return CCommandLine::Parse(arguments);
}

QString FirstLine(const QString& text)
{
    return text.section(u'\n', 0, 0);
}

TEST(CommandLine, GoodCommandLinesGiveTheirSettings)
{
    // Rows are filled by position, so a new field in the middle shifts every row. An empty pair of
    // braces leaves an optional without a value, meaning the option was not given, which differs
    // from an empty string. Rows that leave out What expect Run.
    struct Case
    {
        QStringList Arguments;
        std::optional<QString> Port, Baud, Data, Parity, Stop;
        std::optional<FlowControl> Flow;
        QString Document;
        CCommandLine::Action What = CCommandLine::Action::Run;
    };
    // Values may follow their option as the next word or after an equals sign. Letter case does
    // not matter, but the result has one fixed spelling: SPACE is expected as Space and even as
    // Even, the form the settings use.
    const Case cases[] = {
        {{}, {}, {}, {}, {}, {}, {}, {}},
        {{u"--port"_s, u"/dev/ttyUSB0"_s, u"--baud"_s, u"115200"_s},
         u"/dev/ttyUSB0"_s,
         u"115200"_s,
         {},
         {},
         {},
         {},
         {}},
        {{u"--port=COM7"_s, u"--data=7"_s, u"--parity=even"_s, u"--stop=2"_s, u"--flow=rtscts"_s},
         u"COM7"_s,
         {},
         u"7"_s,
         u"Even"_s,
         u"2"_s,
         FlowControl::RtsCts,
         {}},
        {{u"--parity"_s, u"SPACE"_s, u"--flow"_s, u"XonXoff"_s, u"--stop"_s, u"1.5"_s, u"--data"_s, u"5"_s},
         {},
         {},
         u"5"_s,
         u"Space"_s,
         u"1.5"_s,
         FlowControl::XonXoff,
         {}},
        {{u"--parity"_s, u"none"_s, u"--flow"_s, u"none"_s}, {}, {}, {}, u"None"_s, {}, FlowControl::None, {}},
        {{u"--parity"_s, u"odd"_s}, {}, {}, {}, u"Odd"_s, {}, {}, {}},
        {{u"--parity"_s, u"Mark"_s}, {}, {}, {}, u"Mark"_s, {}, {}, {}},
        {{u"--port"_s, u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"_s},
         u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"_s,
         {},
         {},
         {},
         {},
         {},
         {}},
        // The lone document argument, before or after the options.
        {{u"notes.txt"_s, u"--baud"_s, u"9600"_s}, {}, u"9600"_s, {}, {}, {}, {}, u"notes.txt"_s},
        // Any rate, not only the listed ones.
        {{u"--baud=921600"_s}, {}, u"921600"_s, {}, {}, {}, {}, {}},
        {{u"--baud"_s, u"2147483647"_s}, {}, u"2147483647"_s, {}, {}, {}, {}, {}},
        {{u"--"_s, u"notes.txt"_s}, {}, {}, {}, {}, {}, {}, u"notes.txt"_s},
        // Qt's own options are left for QApplication.
        {{u"-platform"_s, u"offscreen"_s, u"-style=Fusion"_s, u"-reverse"_s, u"--port"_s, u"COM2"_s},
         u"COM2"_s,
         {},
         {},
         {},
         {},
         {},
         {}},
        {{u"--list"_s}, {}, {}, {}, {}, {}, {}, {}, CCommandLine::Action::List},
    };
    for (const Case& c : cases) {
        const CCommandLine::Result result = Parse(c.Arguments);
        const std::string given = c.Arguments.join(u' ').toStdString();
        // Stops at the first row with the wrong action, since its options would mean little, and
        // prints the parser's output, which holds the reason for a refusal. The checks after it
        // carry on, so one run shows every field that differs.
        ASSERT_EQ(result.What, c.What) << given << ": " << result.Output.toStdString();
        EXPECT_EQ(result.ExitCode, 0) << given;
        EXPECT_EQ(result.Options.Port, c.Port) << given;
        EXPECT_EQ(result.Options.BaudRate, c.Baud) << given;
        EXPECT_EQ(result.Options.DataBits, c.Data) << given;
        EXPECT_EQ(result.Options.Parity, c.Parity) << given;
        EXPECT_EQ(result.Options.StopBits, c.Stop) << given;
        EXPECT_EQ(result.Options.Flow, c.Flow) << given;
        EXPECT_EQ(result.Options.Document, c.Document) << given;
    }
}

// Covers each kind of refusal: bad, empty or missing values, repeats, unknown options, options
// after the double dash and a second document.
TEST(CommandLine, BadCommandLinesGiveOneLineAndTheUsage)
{
    struct Case
    {
        QStringList Arguments;
        QString Line;
    };
    // The baud limits are tried from both sides: 0 is too small and 2147483648 is one more than a
    // 32-bit signed integer holds. A trailing space is not trimmed away, a repeat is refused even
    // when both values are 9600, and an option standing where a value belongs counts as a missing
    // value, not as the value.
    const Case cases[] = {
        {{u"--baud"_s, u"0"_s}, u"quillon: 选项 --baud 的值无效：“0”（应为 1 到 2147483647 之间的整数）"_s},
        {{u"--baud"_s, u"abc"_s}, u"quillon: 选项 --baud 的值无效：“abc”（应为 1 到 2147483647 之间的整数）"_s},
        {{u"--baud"_s, u"2147483648"_s},
         u"quillon: 选项 --baud 的值无效：“2147483648”（应为 1 到 2147483647 之间的整数）"_s},
        {{u"--baud=115200 "_s}, u"quillon: 选项 --baud 的值无效：“115200 ”（应为 1 到 2147483647 之间的整数）"_s},
        {{u"--port"_s, u""_s}, u"quillon: 选项 --port 的值不能为空"_s},
        {{u"--port="_s}, u"quillon: 选项 --port 的值不能为空"_s},
        {{u"--port"_s, u"  "_s}, u"quillon: 选项 --port 的值不能为空"_s},
        {{u"--port"_s, u"/dev/tty\nUSB0"_s}, u"quillon: 选项 --port 的值含有控制字符"_s},
        {{u"--parity"_s, u"x"_s}, u"quillon: 选项 --parity 的值无效：“x”（可用：none、odd、even、mark、space）"_s},
        {{u"--data"_s, u"9"_s}, u"quillon: 选项 --data 的值无效：“9”（可用：5、6、7、8）"_s},
        {{u"--stop"_s, u"3"_s}, u"quillon: 选项 --stop 的值无效：“3”（可用：1、1.5、2）"_s},
        {{u"--flow"_s, u"hardware"_s}, u"quillon: 选项 --flow 的值无效：“hardware”（可用：none、rtscts、xonxoff）"_s},
        {{u"--port"_s, u"a"_s, u"--port"_s, u"b"_s}, u"quillon: 选项 --port 只能给一次"_s},
        {{u"--baud=9600"_s, u"--baud"_s, u"9600"_s}, u"quillon: 选项 --baud 只能给一次"_s},
        {{u"--list"_s, u"--list"_s}, u"quillon: 选项 --list 只能给一次"_s},
        {{u"--"_s, u"--port"_s, u"COM1"_s}, u"quillon: 选项不能放在 -- 之后：--port"_s},
        {{u"--port"_s, u"COM1"_s, u"--"_s, u"--baud=9600"_s}, u"quillon: 选项不能放在 -- 之后：--baud=9600"_s},
        {{u"--speed"_s, u"9600"_s}, u"quillon: 未知选项：--speed"_s},
        {{u"-b"_s, u"9600"_s}, u"quillon: 未知选项：-b"_s},
        {{u"--port"_s}, u"quillon: 选项 --port 缺少取值"_s},
        {{u"--port"_s, u"--baud"_s, u"9600"_s}, u"quillon: 选项 --port 缺少取值"_s},
        {{u"--list=yes"_s}, u"quillon: 选项 --list 不带取值"_s},
        {{u"one.txt"_s, u"two.txt"_s}, u"quillon: 多余的参数：two.txt"_s},
    };
    for (const Case& c : cases) {
        const CCommandLine::Result result = Parse(c.Arguments);
        const std::string given = c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(result.What, CCommandLine::Action::Exit) << given;
        EXPECT_EQ(result.ExitCode, 2) << given;
        EXPECT_TRUE(result.IsError) << given;
        // Compared whole, so a change to the wording of a message has to be made here too.
        EXPECT_EQ(FirstLine(result.Output), c.Line) << given;
        // The two line breaks ask for an empty line between the error and the usage.
        EXPECT_TRUE(result.Output.contains(u"\n\nUsage: quillon [options] [document]\n"_s)) << given;
    }
}

TEST(CommandLine, HelpAndVersionAsQtGivesThem)
{
    const CCommandLine::Result version = Parse({u"--version"_s});
    EXPECT_EQ(version.What, CCommandLine::Action::Exit);
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_FALSE(version.IsError);
    // QUILLON_VERSION has to be a plain string literal: the three neighbours are joined into one
    // literal, which takes the u prefix of the first and the _s suffix of the last.
    EXPECT_EQ(version.Output, u"quillon " QUILLON_VERSION "\n"_s);
    EXPECT_EQ(Parse({u"-v"_s}).Output, version.Output);

    const CCommandLine::Result help = Parse({u"--help"_s});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_FALSE(help.IsError);
    EXPECT_TRUE(help.Output.startsWith(u"Usage: quillon [options] [document]\n"_s)) << help.Output.toStdString();
    for (const QString& option :
         {u"--port <name|path>"_s, u"--baud <rate>"_s, u"--data <5|6|7|8>"_s, u"--parity <none|odd|even|mark|space>"_s,
          u"--stop <1|1.5|2>"_s, u"--flow <none|rtscts|xonxoff>"_s, u"--list"_s, u"-h, --help"_s, u"-v, --version"_s,
          u"--help-all"_s})
        EXPECT_TRUE(help.Output.contains(option)) << option.toStdString();
    // Qt's own options are kept out of the short help; the check of --help-all below expects them
    // there.
    EXPECT_FALSE(help.Output.contains(u"--platform"_s));
    EXPECT_EQ(Parse({u"-h"_s}).Output, help.Output);
    // Help wins over a value that would be wrong, as in Qt.
    EXPECT_EQ(Parse({u"--baud"_s, u"0"_s, u"--help"_s}).Output, help.Output);

    const CCommandLine::Result all = Parse({u"--help-all"_s});
    EXPECT_TRUE(all.Output.contains(u"--platform <value>"_s));
    EXPECT_TRUE(all.Output.contains(u"--style <value>"_s));

    // Chinese texts are broken by hand: no line is wider than 80 columns,
    // counting a Chinese character as two.
    for (const QString& line : all.Output.split(u'\n')) {
        // Characters from U+1100 up count as two columns, which takes in the full-width
        // punctuation as well. The text 选项 --baud comes to 4 + 1 + 6 = 11.
        int columns = 0;
        for (const QChar c : line)
            columns += c.unicode() >= 0x1100 ? 2 : 1;
        EXPECT_LE(columns, 80) << line.toStdString();
    }
}

TEST(CommandLine, OptionsReplaceOnlyTheSettingsGiven)
{
    CommSetting stored;
    stored.Port = u"COM4"_s;
    stored.BaudRate = u"9600"_s;
    stored.DataBits = u"7"_s;
    stored.Parity = u"Even"_s;
    stored.StopBits = u"2"_s;

    // With nothing given, ApplyTo must hand back the stored setting unchanged.
    const CommandLineOptions none = Parse({}).Options;
    EXPECT_FALSE(none.HasOverrides());
    EXPECT_EQ(none.ApplyTo(stored), stored);

    const CommandLineOptions some = Parse({u"--port"_s, u"/dev/ttyACM0"_s, u"--baud"_s, u"115200"_s}).Options;
    EXPECT_TRUE(some.HasOverrides());
    // Starts from a copy of stored, so the comparison also proves that the 7 data bits, even
    // parity and 2 stop bits came through untouched.
    CommSetting expected = stored;
    expected.Port = u"/dev/ttyACM0"_s;
    expected.BaudRate = u"115200"_s;
    EXPECT_EQ(some.ApplyTo(stored), expected);

    // Asking for no flow control is still a setting given, so it has to count as an override and
    // not be taken for an absent option.
    EXPECT_TRUE(Parse({u"--flow"_s, u"none"_s}).Options.HasOverrides());
    expected = stored;
    expected.Flow = FlowControl::XonXoff;
    EXPECT_EQ(Parse({u"--flow"_s, u"xonxoff"_s}).Options.ApplyTo(stored), expected);
}

TEST(CommandLine, ListingHasOnePortALineWithItsDescriptionAfterATab)
{
    // Only a name is set, so its line is expected to have neither a description nor a tab.
    SystemPortInfo plain;
    plain.Name = u"/dev/ttyS0"_s;
    SystemPortInfo adapter;
    adapter.Name = u"/dev/ttyUSB0"_s;
    adapter.Product = u"CP2102 USB to UART Bridge Controller"_s;
    adapter.Manufacturer = u"Silicon Labs"_s;
    adapter.HasUsbIds = true;
    // Expected in the listing as lower-case hex, vendor first: 10c4:ea60.
    adapter.VendorId = 0x10c4;
    adapter.ProductId = 0xea60;
    adapter.SerialNumber = u"0001"_s;
    // Differs from adapter only in its name and target, so the one addition to its description is
    // the closing part that names the real device.
    SystemPortInfo link = adapter;
    link.Name = u"/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0"_s;
    link.LinkTarget = u"/dev/ttyUSB0"_s;

    EXPECT_EQ(CCommandLine::FormatPortListing({plain, adapter, link}),
              u"/dev/ttyS0\n"
              "/dev/ttyUSB0\tCP2102 USB to UART Bridge Controller，Silicon Labs，USB 10c4:ea60，序列号 0001\n"
              "/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0\tCP2102 USB to UART Bridge Controller，"
              "Silicon Labs，USB 10c4:ea60，序列号 0001，即 /dev/ttyUSB0\n"_s);
    // No ports give an empty text, not a lone line break.
    EXPECT_EQ(CCommandLine::FormatPortListing({}), QString());
}

// The program itself, from a shell without a display: answers come before
// any window would, so a window tried would end it otherwise.
struct ProgramRun
{
    // Stays -1 when the program timed out or crashed, a value that none of the checks for 0 or 2
    // can mistake for success.
    int Code = -1;
    QString Out;
    QString Err;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int waitMs = 30000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these Qt has neither a display nor a platform chosen from outside, whatever the
    // machine running the tests has set.
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProgramRun run;
    // Out and Err stay empty after a timeout; the QProcess destructor then kills the program if it
    // is still running.
    if (!process.waitForFinished(waitMs))
        return run;
    // The exit code means something only after a normal exit, so a crash is turned into -1.
    run.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(CommandLineProgram, AnswersWithoutAWindow)
{
    const QString program = QStringLiteral(QUILLON_PROGRAM);
    const ProgramRun help = RunProgram(program, {u"--help"_s});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.startsWith(u"Usage: quillon [options] [document]\n"_s)) << help.Out.toStdString();
    // An empty error stream also rules out complaints from Qt about a missing display.
    EXPECT_EQ(help.Err, QString());

    const ProgramRun version = RunProgram(program, {u"--version"_s});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out, u"quillon " QUILLON_VERSION "\n"_s);

    const ProgramRun list = RunProgram(program, {u"--list"_s});
    EXPECT_EQ(list.Code, 0);
    EXPECT_EQ(list.Err, QString());
    // The device is the part before the tab, or the whole line when there is no description. On a
    // machine without ports the output is empty and the loop checks nothing.
    for (const QString& line : list.Out.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(QFile::exists(line.section(u'\t', 0, 0))) << line.toStdString();

    // Each row must fail with a message that starts with 选项, because the loop below looks for that
    // beginning. An unknown option or a surplus document is worded differently and would not fit
    // in this list.
    const QStringList bad[] = {
        {u"--baud"_s, u"0"_s},
        {u"--baud"_s, u"abc"_s},
        {u"--port"_s, u""_s},
        {u"--parity"_s, u"x"_s},
        {u"--stop"_s, u"1"_s, u"--stop"_s, u"2"_s},
        {u"--"_s, u"--port"_s, u"COM1"_s},
        // Qt's options pass: the error is the baud rate's.
        {u"-platform"_s, u"offscreen"_s, u"--baud"_s, u"abc"_s},
    };
    for (const QStringList& arguments : bad) {
        const ProgramRun run = RunProgram(program, arguments);
        const std::string given = arguments.join(u' ').toStdString();
        EXPECT_EQ(run.Code, 2) << given << ": " << run.Err.toStdString();
        // Errors belong on the error stream alone, so that a script reading the output of --list
        // never takes one for a port.
        EXPECT_EQ(run.Out, QString()) << given;
        EXPECT_TRUE(run.Err.startsWith(u"quillon: 选项"_s)) << given << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(u"\nUsage: quillon [options] [document]\n"_s)) << given;
    }
}

// Qt's options reach QApplication: with -platform offscreen the window comes
// up without a display, and SIGTERM ends it in order.
TEST(CommandLineProgram, QtOptionsReachTheApplication)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(u"quillon"_s);  // its settings stay in the scratch folder
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_PROGRAM), copy));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    process.setProcessEnvironment(env);
    // The path lies in the new scratch folder and names nothing, so opening the port is bound to
    // fail and the test needs no device.
    process.start(copy, {u"-platform"_s, u"offscreen"_s, u"--port"_s, dir.filePath(u"no-such-port"_s)});
    ASSERT_TRUE(process.waitForStarted());
    // Up once it has made its log folder.
    for (int i = 0; i < 200 && !QDir(dir.filePath(u"log"_s)).exists(); ++i)
        QThread::msleep(50);
    // The wait above ends after at most 200 × 50 ms = 10 s whether or not the folder appeared. A
    // program that quit during it is caught here, with its error output.
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    // The log folder is made while the program starts, so this gives it a little longer before the
    // signal arrives.
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    // Left to its default action, SIGTERM would kill the process and count as a crash; a normal
    // exit with code 0 shows that the program handled the signal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    // The port that would not open is kept as a stored one would be.
    QFile file(dir.filePath(u"config.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(u"Port=\"%1\""_s.arg(dir.filePath(u"no-such-port"_s)).toUtf8()));
}

}  // namespace

namespace
{

// The port's settings as given on the command line, seen at the far end of a
// pty: the program opened it with them, and at exit (SIGTERM) kept them in
// config.xml as the stored setting. A pty keeps the speed but no parity, so
// what the program asked of it is also noted on the way (line_settings_shim).
TEST(CommandLineProgram, GivenSettingsOpenThePortAndAreKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(u"quillon"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_PROGRAM), copy));
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // The test holds on to both ends: the master to look at the line, the slave so that the pty
    // stays up whether or not the program has the port open.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString port = QString::fromLocal8Bit(name);
    KernelTermios seen;
    // On Linux a request for settings made on the master answers with those of the slave, so the
    // program's changes can be watched from here.
    ASSERT_TRUE(GetKernelTermios(master, seen));
    // If the pty started out at 115200, seeing that speed later would prove nothing.
    ASSERT_NE(seen.OutSpeed, 115200u);

    const QString lineLog = dir.filePath(u"line.log"_s);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Loads the shim into the program alone; the test's own calls are not recorded.
    env.insert(u"LD_PRELOAD"_s, QStringLiteral(QUILLON_LINE_SHIM));
    env.insert(u"QUILLON_LINE_LOG"_s, lineLog);
    // Under AddressSanitizer its runtime need not come first.
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
    process.setProcessEnvironment(env);
    process.start(
        copy, {u"-platform"_s, u"offscreen"_s, u"--port"_s, port, u"--baud"_s, u"115200"_s, u"--parity"_s, u"even"_s});
    ASSERT_TRUE(process.waitForStarted());
    QStringList asked;
    // Needs both signs, because the shim writes its line before the request reaches the kernel, so
    // the log can be ahead of the speed. Each call reads the log afresh and leaves the newest
    // lines in asked and the newest settings in seen, which the checks below use.
    const auto configured = [&] {
        QFile log(lineLog);
        asked.clear();
        if (log.open(QIODevice::ReadOnly))
            asked = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return !asked.isEmpty() && GetKernelTermios(master, seen) && seen.OutSpeed == 115200;
    };
    for (int i = 0; i < 400 && !configured(); ++i)
        QThread::msleep(50);
    // Asks once more after up to 400 × 50 ms = 20 s, which also refreshes asked and seen for the
    // checks that follow.
    ASSERT_TRUE(configured()) << process.readAllStandardError().toStdString();
    EXPECT_EQ(seen.InSpeed, 115200u);
    // The last request: 115200 both ways, 8 data bits, even parity, 1 stop bit.
    const QStringList fields = asked.last().split(u' ');
    // Device, flags, input speed and output speed, parted by single spaces; with fewer fields the
    // indexing below would run past the end.
    ASSERT_EQ(fields.size(), 4) << asked.last().toStdString();
    EXPECT_EQ(fields[0], port);
    const tcflag_t cflag = fields[1].toUInt(nullptr, 16);
    // Even parity is PARENB alone: PARODD would make it odd, and CMSPAR would make it mark or
    // space.
    EXPECT_EQ(cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB));
    // CS8 is one value of the bits under CSIZE, not a flag of its own, so the whole field is
    // compared.
    EXPECT_EQ(cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(cflag & CSTOPB, 0u);
    EXPECT_EQ(fields[2], u"115200"_s);
    EXPECT_EQ(fields[3], u"115200"_s);

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // The settings file is read only after the program has ended, since it is at exit that they
    // are kept.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // Closed only now, so the port does not vanish while the program is still shutting down.
    close(slave);
    close(master);

    QFile file(dir.filePath(u"config.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&file));
    // A missing element makes item null; its attributes then read as empty and the comparisons
    // below fail without a crash.
    const QDomElement item = document.documentElement().firstChildElement(u"SerialPort"_s).firstChildElement();
    EXPECT_EQ(item.attribute(u"Port"_s), port);
    EXPECT_EQ(item.attribute(u"BaudRate"_s), u"115200"_s);
    // Data bits and stop bits were not on the command line and the folder started without a
    // config.xml, so 8 and 1 are the program's own defaults, stored along with the given values.
    EXPECT_EQ(item.attribute(u"DataBits"_s), u"8"_s);
    EXPECT_EQ(item.attribute(u"Parity"_s), u"Even"_s);
    EXPECT_EQ(item.attribute(u"StopBits"_s), u"1"_s);
}

}  // namespace
