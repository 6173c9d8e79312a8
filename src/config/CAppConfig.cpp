#include "config/CAppConfig.h"

#include "config/CXmlWrapper.h"
#include "config/PlotConfig.h"
#include "config/SettingsFolder.h"
#include "config/SharedText.h"
#include "config/TextCompare.h"

#include <climits>

namespace
{

const QString RootName = QStringLiteral("Application");
const QString SerialPortName = QStringLiteral("SerialPort");
const QString OptionsName = QStringLiteral("Options");
const QString SendName = QStringLiteral("Send");
const QString ItemName = QStringLiteral("Item");
const QString IdName = QStringLiteral("ID");
const QString PortName = QStringLiteral("Port");
const QString BaudRateName = QStringLiteral("BaudRate");
const QString DataBitsName = QStringLiteral("DataBits");
const QString ParityName = QStringLiteral("Parity");
const QString StopBitsName = QStringLiteral("StopBits");
const QString EnterCharName = QStringLiteral("EnterChar");
const QString LogReceivedName = QStringLiteral("LogReceived");
const QString SendStringName = QStringLiteral("SendString");
const QString HexDisplayName = QStringLiteral("HexDisplay");
const QString TimestampsName = QStringLiteral("Timestamps");
const QString EncodingName = QStringLiteral("Encoding");
const QString HexSendName = QStringLiteral("HexSend");

constexpr int MaxSavedSendStrings = 50;
constexpr int MaxSendId = 100;

// Decimal like strtol: leading white space, an optional sign, then digits up
// to the first non-digit; no digits gives 0, overflow clamps to the int range.
int ToInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

CAppConfig::CAppConfig(QString configPath)
    : ConfigPath(configPath.isEmpty() ? GetSettingsFolder() + QStringLiteral("/config.xml") : std::move(configPath))
{
    Load();
}

CAppConfig::~CAppConfig()
{
    Save();
}

CommSetting CAppConfig::GetCommSetting() const
{
    return Setting;
}

void CAppConfig::SetCommSetting(CommSetting setting)
{
    Setting = std::move(setting);
}

void CAppConfig::GetCommParams(CommParams& params) const
{
    params.Port = Setting.Port.toStdU16String();
    params.BaudRate = StrToBaudRate(Setting.BaudRate);
    params.DataBits = StrToDataBits(Setting.DataBits);
    params.Parity = StrToParity(Setting.Parity);
    params.StopBits = StrToStopBits(Setting.StopBits);
}

QString CAppConfig::GetPortSummary() const
{
    return QStringLiteral("%1 %2-%3-%4-%5")
        .arg(Setting.Port, Setting.BaudRate, Setting.DataBits, Setting.Parity, Setting.StopBits);
}

bool CAppConfig::GetEnterChar() const
{
    return EnterChar;
}

void CAppConfig::SetEnterChar(bool enterChar)
{
    EnterChar = enterChar;
}

bool CAppConfig::GetLogReceived() const
{
    return LogReceived;
}

void CAppConfig::SetLogReceived(bool logReceived)
{
    LogReceived = logReceived;
}

void CAppConfig::AddSendString(QString text)
{
    for (const QString& entry : SendStrings) {
        if (IsSameText(entry, text))
            return;
    }
    SendStrings.append(std::move(text));
}

bool CAppConfig::GetSendStrings(QStringList& strings) const
{
    strings = SendStrings;
    return !strings.isEmpty();
}

void CAppConfig::ClearSendStrings()
{
    SendStrings.clear();
}

void CAppConfig::Load()
{
    Document = std::make_unique<CXmlWrapper>(ConfigPath);
    const QDomNode root = Document->GetRoot();
    if (!Document->HasDoc() || root.isNull()) {
        Document.reset();
        return;
    }

    const QDomNode serialPort = Document->FindChild(root, SerialPortName);
    const QDomNode serialItem = serialPort.firstChild();
    if (!serialItem.isNull()) {
        Setting.Port = CXmlWrapper::GetAttribute(serialItem, PortName);
        Setting.BaudRate = CXmlWrapper::GetAttribute(serialItem, BaudRateName);
        Setting.DataBits = CXmlWrapper::GetAttribute(serialItem, DataBitsName);
        Setting.Parity = CXmlWrapper::GetAttribute(serialItem, ParityName);
        Setting.StopBits = CXmlWrapper::GetAttribute(serialItem, StopBitsName);
    }

    const QDomNode optionsItem = Document->FindChild(root, OptionsName).firstChild();
    if (!optionsItem.isNull()) {
        EnterChar = StrToBool(CXmlWrapper::GetAttribute(optionsItem, EnterCharName));
        // Files written before this option existed lack it: off.
        LogReceived = StrToBool(CXmlWrapper::GetAttribute(optionsItem, LogReceivedName));
        HexDisplay = StrToBool(CXmlWrapper::GetAttribute(optionsItem, HexDisplayName));
        Timestamps = StrToBool(CXmlWrapper::GetAttribute(optionsItem, TimestampsName));
        HexSend = StrToBool(CXmlWrapper::GetAttribute(optionsItem, HexSendName));
        const QString encoding = CXmlWrapper::GetAttribute(optionsItem, EncodingName);
        if (!encoding.trimmed().isEmpty())
            Encoding = encoding;
    }

    const QDomNode send = Document->FindChild(root, SendName);
    for (QDomNode item = send.firstChild(); !item.isNull(); item = item.nextSibling()) {
        const int id = ToInt(CXmlWrapper::GetAttribute(item, IdName));
        if (id < 1 || id > MaxSendId)
            break;
        SendStrings.append(CXmlWrapper::GetAttribute(item, SendStringName));
    }
    Plot = LoadPlotSettings(*Document, root);

    Document.reset();
}

void CAppConfig::Save()
{
    Document = std::make_unique<CXmlWrapper>();
    CXmlWrapper& doc = *Document;
    if (!doc.HasDoc() || !doc.CreateRoot(RootName)) {
        Document.reset();
        return;
    }
    const QDomNode root = doc.GetRoot();

    QDomNode serialPort = doc.CreateNode(SerialPortName, CXmlWrapper::ElementNode);
    doc.AppendChild(root, serialPort);
    QDomNode serialItem = doc.CreateNode(ItemName, CXmlWrapper::ElementNode);
    doc.SetAttribute(serialItem, IdName, 1);
    doc.SetAttribute(serialItem, PortName, Setting.Port);
    doc.SetAttribute(serialItem, BaudRateName, Setting.BaudRate);
    doc.SetAttribute(serialItem, DataBitsName, Setting.DataBits);
    doc.SetAttribute(serialItem, ParityName, Setting.Parity);
    doc.SetAttribute(serialItem, StopBitsName, Setting.StopBits);
    doc.AppendChild(serialPort, serialItem);

    QDomNode options = doc.CreateNode(OptionsName, CXmlWrapper::ElementNode);
    doc.AppendChild(root, options);
    QDomNode optionsItem = doc.CreateNode(ItemName, CXmlWrapper::ElementNode);
    doc.SetAttribute(optionsItem, IdName, 1);
    doc.SetAttribute(optionsItem, EnterCharName, EnterChar ? SharedText::True : SharedText::False);
    // Written only when on: a file that lacks it reads as off, by this
    // program and by older ones alike.
    if (LogReceived)
        doc.SetAttribute(optionsItem, LogReceivedName, SharedText::True);
    if (HexDisplay)
        doc.SetAttribute(optionsItem, HexDisplayName, SharedText::True);
    if (Timestamps)
        doc.SetAttribute(optionsItem, TimestampsName, SharedText::True);
    if (!IsSameText(Encoding, DefaultEncoding()) && !Encoding.trimmed().isEmpty())
        doc.SetAttribute(optionsItem, EncodingName, Encoding);
    if (HexSend)
        doc.SetAttribute(optionsItem, HexSendName, SharedText::True);
    doc.AppendChild(options, optionsItem);

    QDomNode send = doc.CreateNode(SendName, CXmlWrapper::ElementNode);
    doc.AppendChild(root, send);
    const qsizetype count = SendStrings.size();
    const qsizetype first = count > MaxSavedSendStrings ? count - MaxSavedSendStrings : 0;
    for (qsizetype i = first; i < count; ++i) {
        QDomNode item = doc.CreateNode(ItemName, CXmlWrapper::ElementNode);
        doc.SetAttribute(item, IdName, int(i - first + 1));
        doc.SetAttribute(item, SendStringName, SendStrings[i]);
        doc.AppendChild(send, item);
    }

    SavePlotSettings(doc, root, Plot);

    doc.SaveFileAs(ConfigPath);
    Document.reset();
}
