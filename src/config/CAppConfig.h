#pragma once

#include "config/CommSetting.h"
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
    // Entries among the 50 newest send strings that were left out, oldest
    // first, so that the file stays within what the loader reads.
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
    // What the start has to tell the user, one line for the status bar; empty
    // when the file loaded or was missing and the run may write it.
    QString GetStartNotice() const;

private:
    void Load();
    void KeepRefusedFile();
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
    bool EnterChar = true;
    bool LogReceived = false;
    bool HexDisplay = false;
    bool Timestamps = false;
    QString Encoding = DefaultEncoding();
    bool HexSend = false;

    static QString DefaultEncoding() { return QStringLiteral("Latin-1"); }
};
