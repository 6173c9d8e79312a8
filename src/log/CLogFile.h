#pragma once

#include <QString>

#include <functional>

class QDateTime;

// Makes sure the log folder exists in the settings folder and names this
// run's log file.
class CLogFile
{
public:
    using MessageBoxHandler = std::function<void(const QString& text)>;

    // appFolder defaults to the settings folder (GetSettingsFolder).
    explicit CLogFile(QString appFolder = {});

    bool Init();

    const QString& GetLogFilePath() const { return LogFilePath; }
    const QString& GetLogFolder() const { return LogFolder; }

    // This run's log file name for a start at the given local time.
    static QString MakeLogFileName(const QDateTime& time);

    // How the folder error is shown; the application installs a message box,
    // tests a recorder. Without a handler the text goes to standard error.
    static void SetMessageBoxHandler(MessageBoxHandler handler);

private:
    QString AppFolder;
    QString LogFilePath;
    QString LogFolder;
};
