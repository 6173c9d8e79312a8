#include "app/CQuillonApp.h"

#include "app/CExitSignals.h"
#include "app/CFrameSerialOwner.h"
#include "app/CMainFrame.h"
#include "app/CQtTranslations.h"
#include "app/CUiLanguage.h"
#include "config/CAppConfig.h"
#include "config/SettingsFolder.h"
#include "config/SharedText.h"
#include "log/CLogFile.h"
#include "log/CReceiveCapture.h"
#include "log/SystemLog.h"
#include "serial/CCommLink.h"
#include "view/CCommandPanel.h"
#include "view/CQuillonView.h"

#include <QDialog>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

// Resources live in the static UI library; the linker keeps them only when
// asked to by name. Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(quillon);
}

CQuillonApp::CQuillonApp(int& argc, char** argv, QString appFolder)
    : QApplication(argc, argv)
    , SerialOwner(std::make_unique<CFrameSerialOwner>())
    , QtTranslations(std::make_unique<CQtTranslations>())
    , Language(std::make_unique<CUiLanguage>(*QtTranslations))
    , AppFolder(appFolder.isEmpty() ? GetSettingsFolder() : std::move(appFolder))
{
    InitResources();
    QtTranslations->SetLanguage(CQtTranslations::Chinese);
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillon.png")));
    // Ties the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral(QUILLON_APP_ID));
}

CQuillonApp::~CQuillonApp()
{
    ExitInstance();
}

bool CQuillonApp::InitInstance()
{
    // First, so that a session ending during start-up still saves on the
    // first turn of the event loop.
    ExitSignals = new CExitSignals(this);
    connect(ExitSignals, &CExitSignals::exitRequested, this, &CQuillonApp::OnExitRequested);
    CLogFile::SetMessageBoxHandler([](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, SharedText::ProductName, text, QMessageBox::Ok);
        box.exec();
    });
    CreateServices();
    // The command line's settings replace the stored ones as a change in the
    // settings dialog would: they are kept at exit, and a port that will not
    // open is handled as a stored one.
    if (Options.HasOverrides())
        Config->SetCommSetting(Options.ApplyTo(Config->GetCommSetting()));

    // The frame posts itself the open request as it is built; the event loop
    // carries it out once the window is up.
    auto* frame = new CMainFrame(*Config, *CommLink, *SerialOwner);
    connect(frame, &CMainFrame::languageChosen, this, [this](UiLanguage language) { Language->SetLanguage(language); });
    SetMainWnd(frame);
    // A settings file refused at start, or held by another run.
    frame->SetStartNotice(Config->GetStartNotice());
    auto* view = new CQuillonView(frame->GetRxBuffer(), *Config, *CommLink, *Capture, frame);
    frame->SetView(view);
    frame->SetCommandPanel(new CCommandPanel(*Config, *CommLink, *view, frame));
    connect(Capture.get(), &CReceiveCapture::failed, frame, &CMainFrame::SetIdleText);
    view->OnInitialUpdate();

    frame->setWindowTitle(SharedText::ProductName);
    frame->showMaximized();
    return true;
}

int CQuillonApp::Run()
{
    ExitCode = exec();
    return ExitCode;
}

int CQuillonApp::ExitInstance()
{
    // The window goes first: nothing may post to it or read the services
    // while they are torn down.
    delete MainWnd.data();
    CommLink.reset();
    // Whatever was handed over reaches the file before the program ends.
    Capture.reset();
    SaveSettings();
    Config.reset();
    LogFile.reset();
    return ExitCode;
}

void CQuillonApp::SaveSettings()
{
    if (!Config)
        return;
    const ConfigSaveResult saved = Config->Save();
    if (saved.Result != ConfigSaveResult::Outcome::Failed)
        return;
    if (EndedBySignal) {
        std::fprintf(stderr, "quillon: %s\n", saved.Reason.toLocal8Bit().constData());
        std::fflush(stderr);
        WriteSystemLog(saved.Reason);
        return;
    }
    QMessageBox box(QMessageBox::Critical, SharedText::ProductName, saved.Reason, QMessageBox::Ok);
    box.exec();
}

void CQuillonApp::OnExitRequested()
{
    EndedBySignal = true;
    const QWidgetList windows = topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (MainWnd)
        MainWnd->close();
    quit();
}

void CQuillonApp::CreateServices()
{
    LogFile = std::make_unique<CLogFile>(AppFolder);
    LogFile->Init();
    Config = std::make_unique<CAppConfig>(AppFolder + QStringLiteral("/config.xml"));
    Language->SetLanguage(Config->GetLanguage());
    CommLink = std::make_unique<CCommLink>();
    Capture = std::make_unique<CReceiveCapture>(*Config, LogFile->GetLogFilePath());
}
