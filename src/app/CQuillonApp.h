#pragma once

#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CAppConfig;
class CCaptureFile;
class CCommLink;
class CExitSignals;
class CFrameSerialOwner;
class CLogFile;

// The one application object: owns the log, the settings and the serial
// connection, builds the main window and tears everything down in order.
class CQuillonApp : public QApplication
{
    Q_OBJECT

    // Declared before the services so that it outlives the connection, whose
    // worker thread reports through it.
    std::unique_ptr<CFrameSerialOwner> SerialOwner;

public:
    // appFolder is where config.xml and the log folder live; empty means the
    // settings folder (GetSettingsFolder), decided here at start.
    CQuillonApp(int& argc, char** argv, QString appFolder = {});
    ~CQuillonApp() override;

    static CQuillonApp* Instance();

    // Creates the services and the window set; false ends the program.
    bool InitInstance();
    // Runs the event loop until the program ends; returns its exit code.
    int Run();
    // Destroys the main window if it is still there, then the connection,
    // then the settings (which save), then the log. Safe to call twice.
    // Returns the exit code the event loop ended with (0 when it never ran).
    int ExitInstance();
    // Called once by InitInstance: log, settings, connection, in that order.
    void CreateServices();

    const QString& GetAppFolder() const { return AppFolder; }
    // The main window, which receives the program's posted messages.
    QWidget* GetMainWnd() const { return MainWnd; }
    void SetMainWnd(QWidget* window) { MainWnd = window; }

    // How the serial worker reaches the main window (OpenPort attaches it).
    CFrameSerialOwner& GetSerialOwner() { return *SerialOwner; }

    // Command 57664: the About box, run modally.
    void OnAppAbout();
    // SIGTERM, SIGHUP or SIGINT: leaves as the user would, by closing the
    // dialogs and the main window, so that the event loop ends and
    // ExitInstance saves the settings.
    void OnExitRequested();

    std::unique_ptr<CLogFile> LogFile;
    std::unique_ptr<CAppConfig> Config;
    std::unique_ptr<CCommLink> CommLink;
    // Received bytes on their way to the run's log file; made for the first
    // bytes received while the option is on, kept for the rest of the run.
    std::unique_ptr<CCaptureFile> Capture;

private:
    QString AppFolder;
    int ExitCode = 0;
    CExitSignals* ExitSignals = nullptr;
    QPointer<QWidget> MainWnd;
};

// The application module's free functions; UI thread only.
// Opens the port with the stored settings and starts the worker. A request
// while the port is open changes nothing: the connection has one worker.
void OpenPort();
// Closes the port; returns once the worker has ended.
void ClosePort();
// Every receive step's drained bytes, one character per byte (Latin-1), in
// order, even when there are none: appended to the run's log file while the
// option is on, handed to the disk, and a capture failure reported once.
void CaptureReceived(const QString& text);
// Hands the bytes to the connection as they are.
void SendBytes(const QByteArray& bytes);
// Adds the text to the stored send history.
void RememberSendText(const QString& text);
