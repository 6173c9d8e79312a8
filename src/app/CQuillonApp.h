#pragma once

#include <QApplication>
#include <QString>

#include <memory>

class CAppConfig;
class CCommLink;
class CLogFile;
class QWidget;

// The one application object: owns the log, the settings and the serial
// connection, builds the main window and tears everything down in order.
class CQuillonApp : public QApplication
{
    Q_OBJECT

public:
    // appFolder is where config.xml and the log folder live; empty means the
    // executable's folder.
    CQuillonApp(int& argc, char** argv, QString appFolder = {});
    ~CQuillonApp() override;

    static CQuillonApp* Instance();

    // Creates the services and the window set; false ends the program.
    bool InitInstance();
    // Destroys the connection, then the settings (which save), then the log.
    int ExitInstance();
    // Called once by InitInstance: log, settings, connection, in that order.
    void CreateServices();

    const QString& GetAppFolder() const { return AppFolder; }
    // The main window, which receives the program's posted messages.
    QWidget* GetMainWnd() const { return MainWnd; }
    void SetMainWnd(QWidget* window) { MainWnd = window; }

    std::unique_ptr<CLogFile> LogFile;
    std::unique_ptr<CAppConfig> Config;
    std::unique_ptr<CCommLink> CommLink;

private:
    QString AppFolder;
    QWidget* MainWnd = nullptr;
};

// The application module's free functions; UI thread only.
void OpenPort();
void ClosePort();
void SendText(const QString& text);
void RememberSendText(const QString& text);
