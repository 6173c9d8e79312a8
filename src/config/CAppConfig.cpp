/*
 * Turns config.xml into settings held in memory and back again. The constructor takes the lock,
 * learns from it whether this run may write, and then loads; a refused file, or one whose command
 * list was cut, is first kept under a .bad name. After that the getters and setters work on
 * members alone. Save builds a fresh document from those members, drops send history entries until
 * the loader's own check accepts the bytes, and writes the result; the destructor calls it when
 * nobody else has. Document is filled only while a load or a save is running.
 */
#include "config/CAppConfig.h"

#include "config/CSettingsLock.h"
#include "config/CXmlWrapper.h"
#include "config/ExactText.h"
#include "config/PlotConfig.h"
#include "config/SettingsFolder.h"
#include "config/SharedText.h"
#include "config/TextCompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <climits>

namespace
{

// These names are the file format: Load looks them up and BuildDocument writes them, so a renamed
// one makes the setting in existing files read as missing.
const QString RootName = QStringLiteral("Application");
const QString SerialPortName = QStringLiteral("SerialPort");
const QString OptionsName = QStringLiteral("Options");
const QString SendName = QStringLiteral("Send");
const QString CommandsName = QStringLiteral("Commands");
const QString ItemName = QStringLiteral("Item");
const QString IdName = QStringLiteral("ID");
const QString PortName = QStringLiteral("Port");
const QString BaudRateName = QStringLiteral("BaudRate");
const QString DataBitsName = QStringLiteral("DataBits");
const QString ParityName = QStringLiteral("Parity");
const QString StopBitsName = QStringLiteral("StopBits");
const QString FlowControlAttribute = QStringLiteral("FlowControl");
const QString EnterCharName = QStringLiteral("EnterChar");
const QString SendEndingName = QStringLiteral("SendEnding");
const QString HexEndingName = QStringLiteral("HexEnding");
const QString LogReceivedName = QStringLiteral("LogReceived");
const QString SendStringName = QStringLiteral("SendString");
const QString SendStringUtf16Name = QStringLiteral("SendStringUtf16");
const QString HexDisplayName = QStringLiteral("HexDisplay");
const QString TimestampsName = QStringLiteral("Timestamps");
const QString ShowSentName = QStringLiteral("ShowSent");
const QString AnsiSequencesName = QStringLiteral("AnsiSequences");
const QString EncodingName = QStringLiteral("Encoding");
const QString HexSendName = QStringLiteral("HexSend");
const QString PaneFontSizeName = QStringLiteral("PaneFontSize");
const QString ClearAfterSendName = QStringLiteral("ClearAfterSend");
const QString PeriodicIntervalName = QStringLiteral("PeriodicInterval");
const QString LanguageName = QStringLiteral("Language");

// The two limits differ on purpose of use: loading accepts IDs up to 100, saving keeps 50 entries.
// A file with entries 1 to 80 loads whole and shrinks to the 50 newest at the next save.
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
        // Clamped after each digit to 2147483648, one past INT_MAX, so a long run of digits cannot
        // overflow value and the magnitude of INT_MIN still fits. "-99999999999" stops at
        // 2147483648 and is negated to exactly INT_MIN; without the sign the same digits end as
        // INT_MAX.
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

// Comments and processing instructions in a hand-edited file are notes for
// the reader; wherever the loader looks for an element it passes over them.
bool IsNote(const QDomNode& node)
{
    return node.isComment() || node.isProcessingInstruction();
}

QDomNode NextPastNotes(QDomNode node)
{
    // A null node is neither kind of note, so the loop ends there and null goes back to the caller
    // as the end of the siblings.
    while (IsNote(node))
        node = node.nextSibling();
    return node;
}

QDomNode FirstChildPastNotes(const QDomNode& parent)
{
    return NextPastNotes(parent.firstChild());
}

QDomNode NextSiblingPastNotes(const QDomNode& node)
{
    return NextPastNotes(node.nextSibling());
}

// The first child with that name that is not a note (a processing
// instruction is named by its target).
QDomNode FindChildPastNotes(const QDomNode& parent, const QString& name)
{
    for (QDomNode node = FirstChildPastNotes(parent); !node.isNull(); node = NextSiblingPastNotes(node)) {
        if (node.nodeName() == name)
            return node;
    }
    return {};
}

}  // namespace

// ConfigPath is declared before Lock, so the lock is built from the finished path, whether given
// or defaulted.
CAppConfig::CAppConfig(QString configPath)
    : ConfigPath(configPath.isEmpty() ? GetSettingsFolder() + QStringLiteral("/config.xml") : std::move(configPath))
    , Lock(std::make_unique<CSettingsLock>(ConfigPath))
{
    // Must be set before Load: the two functions that keep a copy of the file leave the disk alone
    // when it is true.
    ReadOnly = Lock->GetState() == CSettingsLock::State::HeldElsewhere;
    Load();
}

// Defined here because the unique_ptr members need CSettingsLock and CXmlWrapper as complete
// types. The result of this save is dropped, so a caller that wants to report a failure has to
// call Save itself.
CAppConfig::~CAppConfig()
{
    if (!SaveCalled)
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

// All fields are filled whatever the outcome, and problem, when given, is overwritten on success
// too. A baud rate of 0 from StrToBaudRate is what makes the setting unusable.
bool CAppConfig::GetCommParams(CommParams& params, QString* problem) const
{
    params.Port = Setting.Port.toStdU16String();
    params.BaudRate = StrToBaudRate(Setting.BaudRate);
    params.DataBits = StrToDataBits(Setting.DataBits);
    params.Parity = StrToParity(Setting.Parity);
    params.StopBits = StrToStopBits(Setting.StopBits);
    params.Flow = Setting.Flow;
    if (problem)
        *problem = BaudRateProblem(Setting.BaudRate);
    return params.BaudRate != 0;
}

QString CAppConfig::GetPortSummary() const
{
    // Uses the stored texts, not the converted numbers: port ttyS0 with 9600, 8, N and 1 gives
    // "ttyS0 9600-8-N-1". The single call with all arguments matters, as it does not substitute
    // again inside a text already inserted, such as a port name containing "%2".
    QString summary = QStringLiteral("%1 %2-%3-%4-%5")
                          .arg(Setting.Port, Setting.BaudRate, Setting.DataBits, Setting.Parity, Setting.StopBits);
    // No flow control, chosen or left as the port has it, is not news.
    if (Setting.Flow == FlowControl::RtsCts || Setting.Flow == FlowControl::XonXoff)
        summary += QLatin1Char(' ') + FlowControlText(Setting.Flow);
    return summary;
}

bool CAppConfig::GetEnterChar() const
{
    return SendEnding != LineEnding::None;
}

void CAppConfig::SetEnterChar(bool enterChar)
{
    SendEnding = enterChar ? LineEnding::Cr : LineEnding::None;
}

bool CAppConfig::GetLogReceived() const
{
    return LogReceived;
}

void CAppConfig::SetLogReceived(bool logReceived)
{
    LogReceived = logReceived;
}

void CAppConfig::SetPaneFontSize(int points)
{
    // A value out of range becomes the default, not the nearest limit: 100 gives 9, not 96. Load
    // depends on this, because ToInt turns an empty text into 0, which is below the minimum.
    PaneFontSize = points >= MinPaneFontSize && points <= MaxPaneFontSize ? points : DefaultPaneFontSize;
}

void CAppConfig::SetPeriodicInterval(int ms)
{
    // Same rule as the font size: 5 gives 1000, not 10.
    const bool inRange = ms >= MinPeriodicInterval && ms <= MaxPeriodicInterval;
    PeriodicInterval = inRange ? ms : DefaultPeriodicInterval;
}

void CAppConfig::AddSendString(QString text)
{
    // A repeated text changes nothing, not even its place, so the list is in order of first use.
    // Save goes by that order when it keeps the last entries.
    for (const QString& entry : SendStrings) {
        if (IsSameText(entry, text))
            return;
    }
    SendStrings.append(std::move(text));
}

bool CAppConfig::GetSendStrings(QStringList& strings) const
{
    // The caller's list is replaced even when the answer is false; it is then empty.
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
    // Missing and unreadable files both end here with the settings at their initial values. The
    // isFile test tells them apart: without a file, Loaded stays Missing and there is nothing to
    // keep.
    if (!Document->HasDoc() || root.isNull()) {
        Document.reset();
        if (QFileInfo(ConfigPath).isFile()) {
            Loaded = LoadOutcome::Refused;
            KeepRefusedFile();
        }
        return;
    }
    Loaded = LoadOutcome::Loaded;

    // The values sit on the first element inside SerialPort, whatever its name. No check is needed
    // in between: a missing SerialPort gives a null node, whose first child is null again.
    const QDomNode serialItem = FirstChildPastNotes(FindChildPastNotes(root, SerialPortName));
    if (!serialItem.isNull()) {
        Setting.Port = CXmlWrapper::GetAttribute(serialItem, PortName);
        Setting.BaudRate = CXmlWrapper::GetAttribute(serialItem, BaudRateName);
        Setting.DataBits = CXmlWrapper::GetAttribute(serialItem, DataBitsName);
        Setting.Parity = CXmlWrapper::GetAttribute(serialItem, ParityName);
        Setting.StopBits = CXmlWrapper::GetAttribute(serialItem, StopBitsName);
        // Files written before it existed lack it: the port's own is kept.
        Setting.Flow = StrToFlowControl(CXmlWrapper::GetAttribute(serialItem, FlowControlAttribute));
    }

    const QDomNode optionsItem = FirstChildPastNotes(FindChildPastNotes(root, OptionsName));
    if (!optionsItem.isNull()) {
        // EnterChar decides whether there is an ending, as it always has (an
        // older program may have turned it off and kept SendEnding); a
        // SendEnding that names none, or no known ending, leaves it CR.
        SendEnding = LineEnding::None;
        // Without an options element SendEnding keeps its initial CR; with one, the reset above
        // means that EnterChar has to be on for any ending to be sent.
        if (StrToBool(CXmlWrapper::GetAttribute(optionsItem, EnterCharName))) {
            const std::optional<LineEnding> ending =
                LineEndingFromName(CXmlWrapper::GetAttribute(optionsItem, SendEndingName));
            SendEnding = ending && *ending != LineEnding::None ? *ending : LineEnding::Cr;
        }
        HexEnding =
            LineEndingFromName(CXmlWrapper::GetAttribute(optionsItem, HexEndingName)).value_or(LineEnding::None);
        // Files written before this option existed lack it: off.
        LogReceived = StrToBool(CXmlWrapper::GetAttribute(optionsItem, LogReceivedName));
        HexDisplay = StrToBool(CXmlWrapper::GetAttribute(optionsItem, HexDisplayName));
        Timestamps = StrToBool(CXmlWrapper::GetAttribute(optionsItem, TimestampsName));
        HexSend = StrToBool(CXmlWrapper::GetAttribute(optionsItem, HexSendName));
        ShowSent = StrToBool(CXmlWrapper::GetAttribute(optionsItem, ShowSentName));
        ClearAfterSend = StrToBool(CXmlWrapper::GetAttribute(optionsItem, ClearAfterSendName));
        // Goes through the setter so that a hand-edited value gets the same range check as one set
        // by the program.
        SetPeriodicInterval(ToInt(CXmlWrapper::GetAttribute(optionsItem, PeriodicIntervalName)));
        // Blank text leaves the default in place. Other text is taken without a check against the
        // known names, so code that uses it must cope with an unknown one.
        const QString encoding = CXmlWrapper::GetAttribute(optionsItem, EncodingName);
        if (!encoding.trimmed().isEmpty())
            Encoding = encoding;
        // Missing or out of range: the default.
        SetPaneFontSize(ToInt(CXmlWrapper::GetAttribute(optionsItem, PaneFontSizeName)));
        const QString ansi = CXmlWrapper::GetAttribute(optionsItem, AnsiSequencesName);
        if (!ansi.trimmed().isEmpty())
            AnsiSequences = ansi;
        Language = UiLanguageFromName(CXmlWrapper::GetAttribute(optionsItem, LanguageName));
    }

    const QDomNode send = FindChildPastNotes(root, SendName);
    for (QDomNode item = FirstChildPastNotes(send); !item.isNull(); item = NextSiblingPastNotes(item)) {
        const int id = ToInt(CXmlWrapper::GetAttribute(item, IdName));
        // Ends the list rather than skipping the entry: IDs 1, 2, 0, 4 load two strings. An ID
        // without digits reads as 0 and ends it too. Order and repeats are not checked.
        if (id < 1 || id > MaxSendId)
            break;
        SendStrings.append(GetExactAttribute(item, SendStringName, SendStringUtf16Name));
    }
    Plot = LoadPlotSettings(*Document, root);

    CommandsLeftOut = Commands.Read(FindChildPastNotes(root, CommandsName));
    // Has to happen during the start, while config.xml still holds all the commands; the next save
    // writes the shortened list.
    if (CommandsLeftOut > 0)
        KeepFileWithCommandsLeftOut();

    // Everything needed is now in members. Save does not edit this document but starts from an
    // empty one, so a new setting has to be added both here and in BuildDocument to survive a run.
    Document.reset();
}

// The exit would write the defaults over a file the start refused: it is
// moved aside first. Where it cannot be, it stays, and so must the run.
void CAppConfig::KeepRefusedFile()
{
    // This run will not save, so the file is in no danger from it, and it is in use by the run
    // that holds the lock.
    if (ReadOnly)
        return;
    const QString copy = ConfigPath + QStringLiteral(".bad");
    // QFile renames onto no existing file.
    QFile::remove(copy);
    if (QFile::rename(ConfigPath, copy))
        RefusedCopyPath = copy;
    else
        ReadOnly = true;
}

// The exit writes only the commands that were read: the file with all of
// them is kept beside it, in the place of a refused file.
void CAppConfig::KeepFileWithCommandsLeftOut()
{
    if (ReadOnly)
        return;
    // The .bad name can be shared with KeepRefusedFile because a refused file makes Load return
    // before any commands are read, so one start uses it for one purpose at most.
    const QString copy = ConfigPath + QStringLiteral(".bad");
    QFile::remove(copy);
    // Copied, not renamed, because the file was read and stays in use. A failed copy leaves the
    // path empty, and the notice then mentions no copy; the run stays writable.
    if (QFile::copy(ConfigPath, copy))
        CommandsCopyPath = copy;
}

// Collects up to three kinds of message and joins them into one line: the settings are held by
// another run, the file was refused, commands were left out. The last two exclude each other,
// since a refused file has no commands read from it.
QString CAppConfig::GetStartNotice() const
{
    const QString file = QDir::toNativeSeparators(ConfigPath);
    QStringList notices;
    // Asks the lock instead of ReadOnly, which is also true after a failed rename; that case has a
    // text of its own below.
    const bool heldElsewhere = Lock->GetState() == CSettingsLock::State::HeldElsewhere;
    if (heldElsewhere) {
        QString holder = QCoreApplication::translate("CAppConfig", "另一个 Quillon");
        // Without a process number the general wording for the holder stands alone.
        if (Lock->GetHolderPid() > 0) {
            const QString& host = Lock->GetHolderHost();
            // The condition is the whole "empty or equal" test: a lock that names no host is
            // described like one held on this computer, with the process number alone.
            holder += host.isEmpty() || host == QSysInfo::machineHostName()
                          ? QCoreApplication::translate("CAppConfig", "（进程 %1）").arg(Lock->GetHolderPid())
                          : QCoreApplication::translate("CAppConfig", "（计算机 %1 上的进程 %2）")
                                .arg(host)
                                .arg(Lock->GetHolderPid());
        }
        notices.append(QCoreApplication::translate("CAppConfig", "设置为只读：%1正在使用 %2，本次的更改不会保存")
                           .arg(holder, file));
    }
    if (Loaded == LoadOutcome::Refused) {
        // Three cases: the file was moved aside; another run holds the settings, so no move was
        // tried and the notice above already says read-only; or the move failed, and this text
        // must itself say that changes will not be saved.
        if (!RefusedCopyPath.isEmpty()) {
            notices.append(
                QCoreApplication::translate("CAppConfig", "无法读取设置文件 %1，已改名保存为 %2；本次使用默认设置")
                    .arg(file, QDir::toNativeSeparators(RefusedCopyPath)));
        } else if (heldElsewhere) {
            notices.append(
                QCoreApplication::translate("CAppConfig", "无法读取设置文件 %1，本次使用默认设置").arg(file));
        } else {
            notices.append(
                QCoreApplication::translate(
                    "CAppConfig", "无法读取设置文件 %1，也无法改名保存；本次使用默认设置，设置为只读，更改不会保存")
                    .arg(file));
        }
    }
    if (CommandsLeftOut > 0) {
        QString notice = QCoreApplication::translate(
                             "CAppConfig", "命令列表有 %1 条命令超出上限（最多 %2 条，名称最多 %3 个字符，内容最多 %4 "
                                           "个字符），未载入")
                             .arg(CommandsLeftOut)
                             .arg(CCommandList::MaxCommands)
                             .arg(CCommandList::MaxNameLength)
                             .arg(CCommandList::MaxTextLength);
        if (!CommandsCopyPath.isEmpty())
            notice += QCoreApplication::translate("CAppConfig", "，原文件已另存为 %1")
                          .arg(QDir::toNativeSeparators(CommandsCopyPath));
        notices.append(notice);
    }
    // With no notices this gives an empty string, the sign that there is nothing to tell.
    return notices.join(QCoreApplication::translate("CAppConfig", "；"));
}

// Fills Document from the members, or leaves it null when no document or root could be made, which
// Save checks. Values equal to their default are mostly left out, so Load's fallback for a missing
// attribute has to agree with the default tested here.
void CAppConfig::BuildDocument(qsizetype first)
{
    Document = std::make_unique<CXmlWrapper>();
    CXmlWrapper& doc = *Document;
    if (!doc.HasDoc() || !doc.CreateRoot(RootName)) {
        Document.reset();
        return;
    }
    const QDomNode root = doc.GetRoot();

    QDomNode serialPort = doc.CreateNode(SerialPortName, CXmlWrapper::ElementNode);
    // A QDomNode is a handle to a shared node, so the element can be put into the tree first and
    // given its children afterwards.
    doc.AppendChild(root, serialPort);
    QDomNode serialItem = doc.CreateNode(ItemName, CXmlWrapper::ElementNode);
    doc.SetAttribute(serialItem, IdName, 1);
    doc.SetAttribute(serialItem, PortName, Setting.Port);
    doc.SetAttribute(serialItem, BaudRateName, Setting.BaudRate);
    doc.SetAttribute(serialItem, DataBitsName, Setting.DataBits);
    doc.SetAttribute(serialItem, ParityName, Setting.Parity);
    doc.SetAttribute(serialItem, StopBitsName, Setting.StopBits);
    // Untouched is expressed by leaving the attribute out, which Load reads back as keeping the
    // port's own.
    if (Setting.Flow != FlowControl::Untouched)
        doc.SetAttribute(serialItem, FlowControlAttribute, FlowControlName(Setting.Flow));
    doc.AppendChild(serialPort, serialItem);

    QDomNode options = doc.CreateNode(OptionsName, CXmlWrapper::ElementNode);
    doc.AppendChild(root, options);
    QDomNode optionsItem = doc.CreateNode(ItemName, CXmlWrapper::ElementNode);
    doc.SetAttribute(optionsItem, IdName, 1);
    doc.SetAttribute(optionsItem, EnterCharName, GetEnterChar() ? SharedText::True : SharedText::False);
    // EnterChar alone says CR or none.
    if (SendEnding == LineEnding::Lf || SendEnding == LineEnding::CrLf)
        doc.SetAttribute(optionsItem, SendEndingName, LineEndingName(SendEnding));
    if (HexEnding != LineEnding::None)
        doc.SetAttribute(optionsItem, HexEndingName, LineEndingName(HexEnding));
    // Written only when on: a file that lacks it reads as off, by this
    // program and by older ones alike.
    if (LogReceived)
        doc.SetAttribute(optionsItem, LogReceivedName, SharedText::True);
    if (HexDisplay)
        doc.SetAttribute(optionsItem, HexDisplayName, SharedText::True);
    if (Timestamps)
        doc.SetAttribute(optionsItem, TimestampsName, SharedText::True);
    // A blank name is left out as well, since Load would replace it by the default anyway.
    if (!IsSameText(Encoding, DefaultEncoding()) && !Encoding.trimmed().isEmpty())
        doc.SetAttribute(optionsItem, EncodingName, Encoding);
    if (HexSend)
        doc.SetAttribute(optionsItem, HexSendName, SharedText::True);
    if (ShowSent)
        doc.SetAttribute(optionsItem, ShowSentName, SharedText::True);
    if (PaneFontSize != DefaultPaneFontSize)
        doc.SetAttribute(optionsItem, PaneFontSizeName, PaneFontSize);
    if (!IsSameText(AnsiSequences, DefaultAnsiSequences()) && !AnsiSequences.trimmed().isEmpty())
        doc.SetAttribute(optionsItem, AnsiSequencesName, AnsiSequences);
    if (ClearAfterSend)
        doc.SetAttribute(optionsItem, ClearAfterSendName, SharedText::True);
    if (PeriodicInterval != DefaultPeriodicInterval)
        doc.SetAttribute(optionsItem, PeriodicIntervalName, PeriodicInterval);
    if (Language != UiLanguage::Chinese)
        doc.SetAttribute(optionsItem, LanguageName, UiLanguageName(Language));
    doc.AppendChild(options, optionsItem);

    QDomNode send = doc.CreateNode(SendName, CXmlWrapper::ElementNode);
    doc.AppendChild(root, send);
    for (qsizetype i = first; i < SendStrings.size(); ++i) {
        QDomNode item = doc.CreateNode(ItemName, CXmlWrapper::ElementNode);
        // IDs count from 1 whatever first is, which keeps them in the range Load accepts. With 80
        // strings and first 30, string 30 gets ID 1 and string 79 gets ID 50.
        doc.SetAttribute(item, IdName, int(i - first + 1));
        // SendString stays what an older program reads.
        SetExactAttribute(doc, item, SendStringName, SendStringUtf16Name, SendStrings[i]);
        doc.AppendChild(send, item);
    }

    SavePlotSettings(doc, root, Plot);
    Commands.Write(doc, root);
}

ConfigSaveResult CAppConfig::Save()
{
    // Set before anything can fail, so the destructor does not repeat a save that failed or was
    // refused as read-only.
    SaveCalled = true;
    ConfigSaveResult result;
    if (ReadOnly) {
        result.Result = ConfigSaveResult::Outcome::NotWritten;
        return result;
    }
    const QString file = QDir::toNativeSeparators(ConfigPath);
    // Drops the half-used document, records the reason and returns the result, so that each
    // failing step can leave with a single return.
    const auto fail = [&](const QString& reason) {
        Document.reset();
        result.Result = ConfigSaveResult::Outcome::Failed;
        result.Reason = QCoreApplication::translate("CAppConfig", "无法保存设置到 %1：%2").arg(file, reason);
        return result;
    };

    // The 50 newest, fewer when they would make a file the next start
    // refuses (its size cap): whole entries are left out, oldest first, so
    // that every entry kept sends what it sent.
    const qsizetype count = SendStrings.size();
    // An index, not a count: with 73 strings it is 23, and strings 23 to 72 are written.
    const qsizetype newest = count > MaxSavedSendStrings ? count - MaxSavedSendStrings : 0;
    BuildDocument(newest);
    if (!Document)
        return fail(QCoreApplication::translate("CAppConfig", "无法建立文档"));
    QDomNode send = Document->FindChild(Document->GetRoot(), SendName);
    // An entry that could not be kept even alone (a pasted line of millions
    // of characters) is left out by itself first; leaving out older ones for
    // it would empty the history and still not keep it.
    int tooLong = 0;
    {
        // The entries are gathered first because a removed node loses its link to the next
        // sibling, and because the room must be known before any entry is judged.
        QList<QDomNode> items;
        qint64 itemBytes = 0;
        for (QDomNode item = send.firstChild(); !item.isNull(); item = item.nextSibling()) {
            items.append(item);
            itemBytes += Document->ToBytes(item).size();
        }
        // What remains for entries once the rest of the document is counted. Were the limit 1000
        // bytes, the document 1300 and its entries 900 together, the rest would take 400 and leave
        // 600: an entry of 700 goes, one of 500 stays for now.
        const qint64 room = CXmlWrapper::MaxFileSize - (Document->ToBytes().size() - itemBytes);
        for (QDomNode& item : items) {
            if (Document->ToBytes(item).size() > room) {
                send.removeChild(item);
                ++tooLong;
            }
        }
    }
    // Closes the gaps that removed entries leave, so the IDs again run from 1 without a break.
    const auto numberItems = [&] {
        int id = 0;
        for (QDomNode item = send.firstChild(); !item.isNull(); item = item.nextSibling())
            Document->SetAttribute(item, IdName, ++id);
    };
    if (tooLong > 0)
        numberItems();
    // From here on this is newest plus the number of entries dropped, not the index of the oldest
    // one kept, as a too long entry may have come from the middle. Send therefore always holds
    // count - first entries: with count 80, newest 30 and 2 too long, first is 32 and 48 remain.
    qsizetype first = newest + tooLong;
    for (;;) {
        const QByteArray bytes = Document->ToBytes();
        if (CXmlWrapper::IsLoadable(bytes))
            break;
        // No entries are left to drop, so the other settings alone are too much. Failing here
        // leaves config.xml as it was.
        if (first == count)
            return fail(QCoreApplication::translate("CAppConfig", "内容超出启动时可读取的上限"));
        // Leave out as many of the oldest as make up the excess; the IDs
        // then counted again never lengthen the entries that stay.
        qint64 excess = bytes.size() - CXmlWrapper::MaxFileSize;
        // Runs at least once even when excess is not positive, so each round of the outer loop
        // drops an entry and the loop must end. An excess of 250 with entries of 100 bytes drops
        // three: 150, 50, -50. The outer loop then checks the real bytes again.
        do {
            QDomNode oldest = send.firstChild();
            excess -= Document->ToBytes(oldest).size();
            send.removeChild(oldest);
            ++first;
        } while (excess > 0 && first < count);
        numberItems();
    }
    // Strings beyond the 50 newest are not counted: with newest 30, 2 too long and 3 dropped for
    // size, first is 35 and the result 5.
    result.SendStringsLeftOut = int(first - newest);

    const bool written = Document->SaveFileAs(ConfigPath);
    // Read before the reset below, which destroys the object that holds the error.
    const QString error = Document->GetSaveError();
    Document.reset();
    if (!written)
        return fail(error);
    return result;
}
