#pragma once

#include "config/CommSetting.h"
#include "serial/CommParams.h"

#include <QString>
#include <QStringList>

#include <memory>

class CXmlWrapper;

// The application's settings: the serial setting as texts, the EnterChar
// option and the send history. Loads config.xml when constructed and saves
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
};
