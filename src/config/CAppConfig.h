#pragma once

#include "config/CCommandList.h"
#include "config/CommSetting.h"
#include "config/LineEnding.h"
#include "config/UiLanguage.h"
#include "plot/PlotSettings.h"
#include "serial/CommParams.h"

#include <QString>
#include <QStringList>

#include <memory>

class CSettingsLock;
class CXmlWrapper;

// How a save of config.xml went.
struct ConfigSaveResult
{
    enum class Outcome
    {
        Saved,
        NotWritten,  // a read-only run: the file was left as it was
        Failed,      // the file was left as it was
    };
    Outcome Result = Outcome::Saved;
    // When Failed: one line for the user naming the file and the reason.
    QString Reason;
    // Entries among the 50 newest send strings that were left out so that
    // the file stays within what the loader reads: any too long to be kept
    // even alone, then the oldest.
    int SendStringsLeftOut = 0;
};

// The application's settings: the serial setting as texts, the EnterChar
// option, the display and send options and the send history. Loads config.xml
// when constructed and saves it at exit; nothing in between touches the file.
// Of the runs started on one folder, only the first writes it.
class CAppConfig
{
public:
    // What the start found in config.xml.
    enum class LoadOutcome
    {
        Loaded,
        Missing,
        Refused,  // there, but not read: the defaults hold
    };

    // configPath defaults to config.xml in the settings folder (GetSettingsFolder).
    explicit CAppConfig(QString configPath = {});
    // Saves, unless Save was called.
    ~CAppConfig();

    CAppConfig(const CAppConfig&) = delete;
    CAppConfig& operator=(const CAppConfig&) = delete;

    CommSetting GetCommSetting() const;
    void SetCommSetting(CommSetting setting);
    // The numbers the port is opened with. False, with problem telling why
    // in one line for the user, when the setting holds no baud rate
    // (BaudRateProblem); params then must not be used.
    bool GetCommParams(CommParams& params, QString* problem = nullptr) const;
    QString GetPortSummary() const;

    // What follows a line of text (the send line's ending), and a line of
    // hex digits (none unless chosen). EnterChar in the file says whether the
    // text ending is sent, SendEnding which one when it is not CR, so that
    // older readers see EnterChar True whenever an ending goes out.
    LineEnding GetSendEnding() const { return SendEnding; }
    void SetSendEnding(LineEnding ending) { SendEnding = ending; }
    LineEnding GetHexEnding() const { return HexEnding; }
    void SetHexEnding(LineEnding ending) { HexEnding = ending; }
    // Whether a text line gets an ending; set, it makes the ending CR or none.
    bool GetEnterChar() const;
    void SetEnterChar(bool enterChar);
    // Whether received bytes are also appended to this run's log file.
    bool GetLogReceived() const;
    void SetLogReceived(bool logReceived);

    // How the receive pane shows bytes and how the send line becomes bytes.
    // Each is stored only while it differs from its default (off, and the
    // encoding "Latin-1"), so files of users who never change them stay as
    // they were.
    bool GetHexDisplay() const { return HexDisplay; }
    void SetHexDisplay(bool on) { HexDisplay = on; }
    bool GetTimestamps() const { return Timestamps; }
    void SetTimestamps(bool on) { Timestamps = on; }
    // The encoding's name: "Latin-1", "UTF-8" or "GB18030"; kept as read.
    QString GetEncoding() const { return Encoding; }
    void SetEncoding(const QString& name) { Encoding = name; }
    bool GetHexSend() const { return HexSend; }
    void SetHexSend(bool on) { HexSend = on; }
    // Whether what is sent shows in the receive pane among the received
    // lines (显示发送数据).
    bool GetShowSent() const { return ShowSent; }
    void SetShowSent(bool on) { ShowSent = on; }
    // What the receive pane does with ANSI sequences: "Raw" (shown as they
    // come), "Colour" or "Strip"; kept as read.
    QString GetAnsiSequences() const { return AnsiSequences; }
    void SetAnsiSequences(const QString& name) { AnsiSequences = name; }

    // The live plot's settings; kept in a "Plot" element only while they
    // differ from the defaults.
    const PlotSettings& GetPlotSettings() const { return Plot; }
    void SetPlotSettings(const PlotSettings& settings) { Plot = settings.Normalized(); }
    // The receive pane's font size in points, 4 to 96; stored only while it
    // differs from the default.
    static constexpr int DefaultPaneFontSize = 9;
    static constexpr int MinPaneFontSize = 4;
    static constexpr int MaxPaneFontSize = 96;
    int GetPaneFontSize() const { return PaneFontSize; }
    void SetPaneFontSize(int points);
    // Whether a send empties the send line (off: the text stays for sending
    // again). Stored only while on.
    bool GetClearAfterSend() const { return ClearAfterSend; }
    void SetClearAfterSend(bool on) { ClearAfterSend = on; }
    // The period of the periodic send, in ms; stored only while it differs
    // from the default. A stored value outside the range reads as the default.
    static constexpr int MinPeriodicInterval = 10;
    static constexpr int MaxPeriodicInterval = 3600000;
    static constexpr int DefaultPeriodicInterval = 1000;
    int GetPeriodicInterval() const { return PeriodicInterval; }
    void SetPeriodicInterval(int ms);

    // The language of the program's texts; stored only when it is not
    // Chinese, the language of a file without it.
    UiLanguage GetLanguage() const { return Language; }
    void SetLanguage(UiLanguage language) { Language = language; }

    // The saved commands and their panel.
    CCommandList& GetCommandList() { return Commands; }
    const CCommandList& GetCommandList() const { return Commands; }

    void AddSendString(QString text);
    bool GetSendStrings(QStringList& strings) const;
    void ClearSendStrings();

    const QString& GetConfigPath() const { return ConfigPath; }

    // Writes config.xml now and says how that went; a read-only run writes
    // nothing. Called at exit by whoever can tell the user of a failure.
    ConfigSaveResult Save();

    LoadOutcome GetLoadOutcome() const { return Loaded; }
    // Where a refused file was kept (config.xml.bad beside it, replacing an
    // older one) before anything could write over it; empty when it was not
    // refused, or could not be moved aside (the run is then read-only).
    const QString& GetRefusedCopyPath() const { return RefusedCopyPath; }
    // A read-only run keeps its changes in memory and leaves config.xml as
    // it found it: another run holds the settings of the folder (the first
    // to start does, until it ends), or a refused file could not be moved
    // aside.
    bool IsReadOnly() const { return ReadOnly; }
    // Commands the start left out of the command list, being beyond its caps;
    // the file as it was is kept in a copy (GetCommandsCopyPath) when it can be.
    int GetCommandsLeftOut() const { return CommandsLeftOut; }
    const QString& GetCommandsCopyPath() const { return CommandsCopyPath; }
    // What the start has to tell the user, one line for the status bar; empty
    // when the file loaded or was missing and the run may write it.
    QString GetStartNotice() const;

private:
    void Load();
    void KeepRefusedFile();
    void KeepFileWithCommandsLeftOut();
    // Builds the document with the send strings from index first on.
    void BuildDocument(qsizetype first);

    QString ConfigPath;
    // First, so that it is released last, after the save.
    std::unique_ptr<CSettingsLock> Lock;
    LoadOutcome Loaded = LoadOutcome::Missing;
    QString RefusedCopyPath;
    bool ReadOnly = false;
    bool SaveCalled = false;
    std::unique_ptr<CXmlWrapper> Document;
    CommSetting Setting;
    QStringList SendStrings;
    LineEnding SendEnding = LineEnding::Cr;
    LineEnding HexEnding = LineEnding::None;
    bool LogReceived = false;
    bool HexDisplay = false;
    bool Timestamps = false;
    QString Encoding = DefaultEncoding();
    bool HexSend = false;
    bool ShowSent = false;
    PlotSettings Plot;
    int PaneFontSize = DefaultPaneFontSize;
    QString AnsiSequences = DefaultAnsiSequences();
    bool ClearAfterSend = false;
    UiLanguage Language = UiLanguage::Chinese;
    int PeriodicInterval = DefaultPeriodicInterval;
    CCommandList Commands;
    int CommandsLeftOut = 0;
    QString CommandsCopyPath;

    static QString DefaultEncoding() { return QStringLiteral("Latin-1"); }
    static QString DefaultAnsiSequences() { return QStringLiteral("Raw"); }
};
