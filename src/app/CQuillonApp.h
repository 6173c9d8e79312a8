#pragma once

#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CAppConfig;
class CCommLink;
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
    // Destroys the main window if it is still there, then the connection,
    // then the settings (which save), then the log. Safe to call twice.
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

    std::unique_ptr<CLogFile> LogFile;
    std::unique_ptr<CAppConfig> Config;
    std::unique_ptr<CCommLink> CommLink;

private:
    QString AppFolder;
    QPointer<QWidget> MainWnd;
};

// The application module's free functions; UI thread only.
// Opens the port with the stored settings and starts the worker. A request
// while the port is open changes nothing: the connection has one worker.
void OpenPort();
// Closes the port; returns once the worker has ended.
void ClosePort();
// Hands the text to the connection; each UTF-16 unit goes out as its low byte.
void SendText(const QString& text);
// Hands the bytes to the connection as they are.
void SendBytes(const QByteArray& bytes);
// Adds the text to the stored send history.
void RememberSendText(const QString& text);
