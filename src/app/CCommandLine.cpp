/*
 * Turns the arguments into a Result telling the program to run, list ports or exit, with the text
 * to print carried back in Output. Parse has SetUp describe the options to a QCommandLineParser,
 * then turns down, in this order, what Qt cannot parse, options given twice and stray positional
 * arguments. CheckValues comes last and converts the option texts into the form the settings keep,
 * which ApplyTo can lay over a stored setting. Help comes from a second parser built by HelpText,
 * so that Qt's own options can be hidden or shown independently of the parsing.
 */
#include "app/CCommandLine.h"

#include "serial/CommParams.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <iterator>

namespace
{

// Qt's own options, which QApplication takes from the same command line
// after us; the values are Qt's business.
struct QtOption
{
    const char* Name;
    // Must match how Qt reads the option: with false for "platform", the xcb of "-platform xcb"
    // would be taken for the document argument.
    bool TakesValue;
    const char* Help;
};

constexpr QtOption QtOptions[] = {
    {"platform", true, "（Qt）平台插件：xcb、wayland 等"},
    {"platformpluginpath", true, "（Qt）平台插件所在的目录"},
    {"platformtheme", true, "（Qt）平台主题"},
    {"plugin", true, "（Qt）再加载的输入插件"},
    {"qwindowgeometry", true, "（Qt）主窗口的位置与大小"},
    {"geometry", true, "（Qt）同 -qwindowgeometry"},
    {"qwindowtitle", true, "（Qt）主窗口的标题"},
    {"title", true, "（Qt）同 -qwindowtitle"},
    {"qwindowicon", true, "（Qt）主窗口的图标"},
    {"icon", true, "（Qt）同 -qwindowicon"},
    {"display", true, "（X11）要连接的显示"},
    {"name", true, "（X11）程序的资源名"},
    {"session", true, "（Qt）恢复的会话"},
    {"style", true, "（Qt）界面风格，如 Fusion"},
    {"stylesheet", true, "（Qt）界面样式表文件"},
    {"qmljsdebugger", true, "（Qt）QML 调试器"},
    {"reverse", false, "（Qt）从右到左排布界面"},
    {"widgetcount", false, "（Qt）退出时报告控件数目"},
    {"testability", false, "（Qt）加载测试插件"},
    {"nograb", false, "（X11）不抓取鼠标与键盘"},
    {"dograb", false, "（X11）抓取鼠标与键盘"},
    {"sync", false, "（X11）同步模式"},
};

// Each name is used to register the option, to look it up and to word its errors, so the three
// cannot drift apart.
const QString PortName = QStringLiteral("port");
const QString BaudName = QStringLiteral("baud");
const QString DataName = QStringLiteral("data");
const QString ParityName = QStringLiteral("parity");
const QString StopName = QStringLiteral("stop");
const QString FlowName = QStringLiteral("flow");
const QString ListName = QStringLiteral("list");

// The texts the settings keep for each value the command line takes.
const QStringList ParityValues = {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even"),
                                  QStringLiteral("mark"), QStringLiteral("space")};
const QStringList FlowValues = {QStringLiteral("none"), QStringLiteral("rtscts"), QStringLiteral("xonxoff")};
// Runs parallel to FlowValues: "RTSCTS" is lowered, found at index 1 and becomes
// FlowControl::RtsCts. Change both lists together.
constexpr FlowControl FlowModes[] = {FlowControl::None, FlowControl::RtsCts, FlowControl::XonXoff};

// The options of this program (not Qt's), by their long names, for telling
// an option given twice whatever name it was given by.
QStringList OwnOptionNames()
{
    return {QStringLiteral("help"),
            QStringLiteral("help-all"),
            QStringLiteral("version"),
            PortName,
            BaudName,
            DataName,
            ParityName,
            StopName,
            FlowName,
            ListName};
}

// Brings the short names of the help and version options to their long ones, so that "-h --help"
// counts as the same option given twice.
QString LongName(const QString& name)
{
    if (name == u"h" || name == u"?")
        return QStringLiteral("help");
    if (name == u"v")
        return QStringLiteral("version");
    return name;
}

void SetUp(QCommandLineParser& parser, bool showQtOptions)
{
    // Makes "-platform xcb" one long option, the way Qt's options are usually written; by default
    // Qt would read it as the short options -p, -l, -a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt wraps option texts by characters, not by width: the Chinese ones
    // are broken by hand to fit 80 columns.
    parser.setApplicationDescription(QStringLiteral("Quillon 串口终端。所给的选项替换本次运行的相应设置，\n"
                                                    "其余取自 config.xml；退出时与在串口配置对话框中\n"
                                                    "所做的更改一样保存。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({PortName,
                      QStringLiteral("要打开的串口：名称（如 COM1，即\n/dev/ttyS0）或设备路径（如 /dev/ttyUSB0\n"
                                     "或 /dev/serial/by-id/ 下的链接）"),
                      QStringLiteral("name|path")});
    parser.addOption({BaudName,
                      QStringLiteral("波特率：1 到 %1 之间的任一整数，\n如 %2, 230400, 460800, 921600")
                          .arg(CommParams::MaxBaudRate)
                          .arg(BaudRateList().join(QStringLiteral(", "))),
                      QStringLiteral("rate")});
    parser.addOption({DataName, QStringLiteral("数据位"), DataBitsList().join(u'|')});
    parser.addOption({ParityName, QStringLiteral("校验位（大小写均可）"), ParityValues.join(u'|')});
    parser.addOption({StopName, QStringLiteral("停止位（1.5 仅用于 5 个数据位）"), StopBitsList().join(u'|')});
    parser.addOption(
        {FlowName, QStringLiteral("流控：无、RTS/CTS 或 XON/XOFF\n（大小写均可）"), FlowValues.join(u'|')});
    parser.addOption({ListName, QStringLiteral("列出系统的串口及其说明后退出：每行一个，\n名称后跟制表符与说明")});
    // Registered although their values are never read here: otherwise "-style Fusion" would fail
    // as an unknown option. Hiding affects the help text, not the parsing.
    for (const QtOption& qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.Name), QString::fromUtf8(qt.Help),
                                  qt.TakesValue ? QStringLiteral("value") : QString());
        if (!showQtOptions)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("（可省）文档名：接受，但不使用"),
                                 QStringLiteral("[document]"));
}

QString ProgramName(const QStringList& arguments)
{
    // Drops the folder and the last suffix: "/opt/quillon.bin" gives "quillon". The fallback
    // covers an empty argument list and a name with nothing before its last dot.
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).completeBaseName();
    return name.isEmpty() ? QStringLiteral("quillon") : name;
}

QString HelpText(const QStringList& arguments, bool showQtOptions)
{
    QCommandLineParser parser;
    SetUp(parser, showQtOptions);
    // Read before any application object exists, Qt cannot name the program.
    return parser.helpText().replace(QStringLiteral("<executable_name>"), ProgramName(arguments));
}

// The argument that gave the option called name, as given (without a value
// after an equals sign).
QString GivenAs(const QStringList& arguments, const QString& name)
{
    // Starts after the program's name and stops at "--", behind which nothing is an option. For
    // the name "baud", "-baud=9600" is cut at the equals sign to "-baud", its one dash is skipped
    // and "-baud" is returned. If nothing matches, the dashes are chosen by the length of the
    // name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--")
            break;
        if (!argument.startsWith(u'-'))
            continue;
        const QString option = argument.section(u'=', 0, 0);
        qsizetype dashes = 0;
        while (dashes < option.size() && option[dashes] == u'-')
            ++dashes;
        if (option.mid(dashes) == name)
            return option;
    }
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The part between the first and the last single quote of Qt's message.
QString Quoted(const QString& message)
{
    // Searching from both ends keeps quotes inside the option's own text. Fewer than two quotes
    // give an empty text, which makes ParseErrorLine fall back to Qt's whole message.
    const qsizetype first = message.indexOf(u'\'');
    const qsizetype last = message.lastIndexOf(u'\'');
    return first >= 0 && last > first ? message.mid(first + 1, last - first - 1) : QString();
}

QString ParseErrorLine(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("未知选项：%1").arg(GivenAs(arguments, unknown.first()));
    // The prefixes below are Qt's untranslated English wording, such as "Missing value after
    // '--baud'." With other wording the user sees Qt's message as it is, so the error is still
    // reported.
    const QString message = parser.errorText();
    const QString option = Quoted(message);
    if (message.startsWith(u"Missing value") && !option.isEmpty())
        return QStringLiteral("选项 %1 缺少取值").arg(option);
    if (message.startsWith(u"Unexpected value") && !option.isEmpty())
        return QStringLiteral("选项 %1 不带取值").arg(option);
    return message;
}

QString Invalid(const QString& option, const QString& value, const QStringList& allowed)
{
    // One arg() call fills all three places in a single pass, so a "%3" typed as the value is
    // shown as typed and not replaced.
    return QStringLiteral("选项 --%1 的值无效：“%2”（可用：%3）").arg(option, value, allowed.join(u'、'));
}

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// The first thing wrong with the options' values, or an empty text; fills
// options as it goes.
QString CheckValues(const QCommandLineParser& parser, CommandLineOptions& options)
{
    // Qt takes the next argument as the value whatever it looks like: "--port --baud 9600" gives
    // port the value "--baud" and leaves 9600 as a positional argument.
    for (const QString& name : {PortName, BaudName, DataName, ParityName, StopName, FlowName}) {
        // A value that is another option means the option's own was left out.
        if (parser.isSet(name) && parser.value(name).startsWith(u'-'))
            return QStringLiteral("选项 --%1 缺少取值").arg(name);
    }
    if (parser.isSet(PortName)) {
        const QString port = parser.value(PortName);
        // "--port=" passes Qt's parser with an empty value, so it has to be caught here. Trimming
        // is for this test alone; the port is kept as typed.
        if (port.trimmed().isEmpty())
            return QStringLiteral("选项 --port 的值不能为空");
        if (HasControlCharacter(port))
            return QStringLiteral("选项 --port 的值含有控制字符");
        options.Port = port;
    }
    if (parser.isSet(BaudName)) {
        const QString baud = parser.value(BaudName);
        // Surrounding spaces are refused, not removed, because the text is stored exactly as
        // given. A result of 0 stands for a text that is not a usable rate.
        if (baud != baud.trimmed() || StrToBaudRate(baud) == 0)
            return QStringLiteral("选项 --%1 的值无效：“%2”（应为 1 到 %3 之间的整数）")
                .arg(BaudName, baud)
                .arg(CommParams::MaxBaudRate);
        options.BaudRate = baud;
    }
    if (parser.isSet(DataName)) {
        const QString data = parser.value(DataName);
        if (!DataBitsList().contains(data))
            return Invalid(DataName, data, DataBitsList());
        options.DataBits = data;
    }
    if (parser.isSet(ParityName)) {
        const QString parity = parser.value(ParityName);
        // The index links two lists: "Even" is lowered, found at 2, and the entry at 2 of
        // ParityList() is stored. ParityValues must therefore keep the order of ParityList().
        const qsizetype i = ParityValues.indexOf(parity.toLower());
        if (i < 0)
            return Invalid(ParityName, parity, ParityValues);
        options.Parity = ParityList().at(i);
    }
    if (parser.isSet(StopName)) {
        const QString stop = parser.value(StopName);
        if (!StopBitsList().contains(stop))
            return Invalid(StopName, stop, StopBitsList());
        options.StopBits = stop;
    }
    if (parser.isSet(FlowName)) {
        const QString flow = parser.value(FlowName);
        const qsizetype i = FlowValues.indexOf(flow.toLower());
        if (i < 0)
            return Invalid(FlowName, flow, FlowValues);
        options.Flow = FlowModes[i];
    }
    return {};
}

}  // namespace

bool CommandLineOptions::HasOverrides() const
{
    // Tests whether each option was given, not what it holds, so "--flow none" counts as an
    // override. Document changes no setting and is left out.
    return Port || BaudRate || DataBits || Parity || StopBits || Flow;
}

CommSetting CommandLineOptions::ApplyTo(CommSetting stored) const
{
    // Works on its own copy, so the caller's setting stays as it was. With 9600 stored, "--baud
    // 115200" changes the rate and leaves the other fields alone.
    stored.Port = Port.value_or(stored.Port);
    stored.BaudRate = BaudRate.value_or(stored.BaudRate);
    stored.DataBits = DataBits.value_or(stored.DataBits);
    stored.Parity = Parity.value_or(stored.Parity);
    stored.StopBits = StopBits.value_or(stored.StopBits);
    stored.Flow = Flow.value_or(stored.Flow);
    return stored;
}

CCommandLine::Result CCommandLine::Parse(const QStringList& arguments)
{
    Result result;
    // Options may already be partly filled when this runs, since CheckValues stores each value as
    // it passes; What has to be looked at first.
    const auto fail = [&](const QString& line) {
        result.What = Action::Exit;
        result.IsError = true;
        result.ExitCode = UsageError;
        result.Output =
            ProgramName(arguments) + QStringLiteral(": ") + line + QStringLiteral("\n\n") + HelpText(arguments, false);
        return result;
    };
    const auto print = [&](const QString& text) {
        result.What = Action::Exit;
        result.Output = text;
        return result;
    };

    QCommandLineParser parser;
    SetUp(parser, false);
    if (!parser.parse(arguments))
        return fail(ParseErrorLine(parser, arguments));

    const QStringList own = OwnOptionNames();
    QStringList seen;
    // Holds one entry for each time an option was given, under the name used, which is what makes
    // repeats visible. Qt's options are skipped and may repeat.
    const QStringList given = parser.optionNames();
    for (const QString& name : given) {
        const QString option = LongName(name);
        if (!own.contains(option))
            continue;
        if (seen.contains(option))
            return fail(QStringLiteral("选项 %1 只能给一次").arg(GivenAs(arguments, name)));
        seen.append(option);
    }

    // Answered before positional arguments and values are checked, so "--help --baud abc" still
    // prints the help. Version wins over both kinds of help.
    if (parser.isSet(QStringLiteral("version")))
        return print(ProgramName(arguments) + u' ' + QStringLiteral(QUILLON_VERSION) + u'\n');
    if (parser.isSet(QStringLiteral("help-all")))
        return print(HelpText(arguments, true));
    if (parser.isSet(QStringLiteral("help")))
        return print(HelpText(arguments, false));

    const QStringList positional = parser.positionalArguments();
    for (const QString& argument : positional) {
        // Qt counts as positional both a lone "-" and everything after "--", so "-- --baud"
        // arrives here as "--baud". Whether "--" was given decides the message.
        if (argument.startsWith(u'-')) {
            if (arguments.contains(QStringLiteral("--")))
                return fail(QStringLiteral("选项不能放在 -- 之后：%1").arg(argument));
            return fail(QStringLiteral("未知选项：%1").arg(argument));
        }
    }
    if (positional.size() > 1)
        return fail(QStringLiteral("多余的参数：%1").arg(positional.at(1)));
    result.Options.Document = positional.value(0);

    if (const QString wrong = CheckValues(parser, result.Options); !wrong.isEmpty())
        return fail(wrong);
    // Set after all the checks, so "--list --baud abc" is an error and not a listing.
    if (parser.isSet(ListName))
        result.What = Action::List;
    return result;
}

QString CCommandLine::FormatPortListing(const QList<SystemPortInfo>& ports)
{
    // Every port ends its own line, and one without a description gets no tab. No ports give an
    // empty text.
    QString listing;
    for (const SystemPortInfo& port : ports) {
        listing += port.Name;
        if (const QString description = FormatPortDescription(port); !description.isEmpty())
            listing += u'\t' + description;
        listing += u'\n';
    }
    return listing;
}
