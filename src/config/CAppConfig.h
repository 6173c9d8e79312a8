#pragma once

#include "config/CommSetting.h"
#include "plot/PlotSettings.h"
#include "serial/CommParams.h"

#include <QString>
#include <QStringList>

#include <memory>

class CXmlWrapper;

// The application's settings: the serial setting as texts, the EnterChar
// option, the display and send options and the send history. Loads config.xml when constructed and saves
// it when destroyed; nothing in between touches the file.
class CAppConfig
{
public:
    // configPath defaults to config.xml in the settings folder (GetSettingsFolder).
    explicit CAppConfig(QString configPath = {});
    ~CAppConfig();

    CAppConfig(const CAppConfig&) = delete;
    CAppConfig& operator=(const CAppConfig&) = delete;

    CommSetting GetCommSetting() const;
    void SetCommSetting(CommSetting setting);
    void GetCommParams(CommParams& params) const;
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

    // The live plot's settings; kept in a "Plot" element only while they
    // differ from the defaults.
    const PlotSettings& GetPlotSettings() const { return Plot; }
    void SetPlotSettings(const PlotSettings& settings) { Plot = settings.Normalized(); }

    void AddSendString(QString text);
    bool GetSendStrings(QStringList& strings) const;
    void ClearSendStrings();

    const QString& GetConfigPath() const { return ConfigPath; }

private:
    void Load();
    void Save();

    QString ConfigPath;
    std::unique_ptr<CXmlWrapper> Document;
    CommSetting Setting;
    QStringList SendStrings;
    bool EnterChar = true;
    bool LogReceived = false;
    bool HexDisplay = false;
    bool Timestamps = false;
    QString Encoding = DefaultEncoding();
    bool HexSend = false;
    PlotSettings Plot;

    static QString DefaultEncoding() { return QStringLiteral("Latin-1"); }
};
