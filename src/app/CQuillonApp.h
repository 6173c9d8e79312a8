#pragma once

#include "app/CCommandLine.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CAppConfig;
class CCommLink;
class CExitSignals;
class CFrameSerialOwner;
class CLogFile;
class CQtTranslations;
class CReceiveCapture;
class CUiLanguage;

// The one application object: owns the log, the settings and the serial
// connection, builds the main window, handing each window the services it
// uses, and tears everything down in order.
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

    // What the command line asks of this run; read by InitInstance.
    void SetCommandLineOptions(const CommandLineOptions& options) { Options = options; }

    // Creates the services, puts the command line's settings in place of the
    // stored ones, and builds the window set; false ends the program.
    bool InitInstance();
    // Runs the event loop until the program ends; returns its exit code.
    int Run();
    // Destroys the main window if it is still there, then the connection,
    // then the settings, saving them first: a save that fails is said in a
    // message box, or, when a signal ended the program, on standard error and
    // in the system log. Then the log. Safe to call twice. Returns the exit
    // code the event loop ended with (0 when it never ran).
    int ExitInstance();
    // Called once by InitInstance: log, settings, connection, in that order,
    // and the capture of received bytes to the log.
    void CreateServices();

    // The services; null before CreateServices and after ExitInstance.
    CLogFile* GetLogFile() const { return LogFile.get(); }
    CAppConfig* GetConfig() const { return Config.get(); }
    CCommLink* GetCommLink() const { return CommLink.get(); }
    CReceiveCapture* GetCapture() const { return Capture.get(); }

    const QString& GetAppFolder() const { return AppFolder; }
    // The main window, which receives the program's posted messages.
    QWidget* GetMainWnd() const { return MainWnd; }
    void SetMainWnd(QWidget* window) { MainWnd = window; }

    // How the serial worker reaches the main window.
    CFrameSerialOwner& GetSerialOwner() { return *SerialOwner; }
    // Qt's own texts, in the language of the program's.
    CQtTranslations& GetQtTranslations() { return *QtTranslations; }
    // The language of the program's texts: Chinese until CreateServices
    // has read the settings, then theirs.
    CUiLanguage& GetUiLanguage() { return *Language; }

    // SIGTERM, SIGHUP or SIGINT: leaves as the user would, by closing the
    // dialogs and the main window, so that the event loop ends and
    // ExitInstance saves the settings.
    void OnExitRequested();
    // Whether a signal is ending the program: nobody may be left to read a
    // message box.
    bool IsEndedBySignal() const { return EndedBySignal; }

private:
    void SaveSettings();

    std::unique_ptr<CQtTranslations> QtTranslations;
    std::unique_ptr<CUiLanguage> Language;
    std::unique_ptr<CLogFile> LogFile;
    std::unique_ptr<CAppConfig> Config;
    std::unique_ptr<CCommLink> CommLink;
    std::unique_ptr<CReceiveCapture> Capture;

    QString AppFolder;
    CommandLineOptions Options;
    bool EndedBySignal = false;
    int ExitCode = 0;
    CExitSignals* ExitSignals = nullptr;
    QPointer<QWidget> MainWnd;
};
