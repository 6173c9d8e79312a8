#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CAppConfig;
class CCaptureFile;

// Received bytes on their way to the run's log file while the option is on.
// The file is made for the first bytes received while the option is on and
// kept for the rest of the run; destroying the capture writes whatever was
// handed over before it returns.
class CReceiveCapture : public QObject
{
    Q_OBJECT

public:
    CReceiveCapture(const CAppConfig& config, QString logFilePath);
    ~CReceiveCapture() override;

    // Every receive step's drained bytes, one character per byte (Latin-1),
    // in order, even when there are none: appended to the log file while the
    // option is on and handed to the disk; a failure is reported once.
    void Capture(const QString& text);

signals:
    // Capturing has stopped for good; text says why, for the status bar.
    void failed(const QString& text);

private:
    const CAppConfig& Config;
    const QString LogFilePath;
    std::unique_ptr<CCaptureFile> File;
};
