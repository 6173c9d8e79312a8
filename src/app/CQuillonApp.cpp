#include "app/CQuillonApp.h"

#include "app/CFrameSerialOwner.h"
#include "app/CMainFrame.h"
#include "config/CAppConfig.h"
#include "config/SettingsFolder.h"
#include "config/SharedText.h"
#include "dialogs/CDlgAbout.h"
#include "log/CLogFile.h"
#include "serial/CCommLink.h"
#include "view/CQuillonView.h"

#include <QIcon>
#include <QMessageBox>

// Resources live in the static UI library; the linker keeps them only when
// asked to by name. Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(quillon);
}

CQuillonApp::CQuillonApp(int& argc, char** argv, QString appFolder)
    : QApplication(argc, argv)
    , SerialOwner(std::make_unique<CFrameSerialOwner>())
    , AppFolder(appFolder.isEmpty() ? GetSettingsFolder() : std::move(appFolder))
{
    InitResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillon.png")));
    // Ties the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral(QUILLON_APP_ID));
}

CQuillonApp::~CQuillonApp()
{
    ExitInstance();
}

CQuillonApp* CQuillonApp::Instance()
{
    return qobject_cast<CQuillonApp*>(QCoreApplication::instance());
}

bool CQuillonApp::InitInstance()
{
    CLogFile::SetMessageBoxHandler([](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, SharedText::ProductName, text, QMessageBox::Ok);
        box.exec();
    });
    CreateServices();

    // The frame posts itself the open request as it is built; the event loop
    // carries it out once the window is up.
    auto* frame = new CMainFrame;
    SetMainWnd(frame);
    auto* view = new CQuillonView(frame->GetRxBuffer(), frame);
    frame->SetView(view);
    view->OnInitialUpdate();

    frame->setWindowTitle(SharedText::ProductName);
    frame->showMaximized();
    return true;
}

int CQuillonApp::ExitInstance()
{
    // The window goes first: nothing may post to it or read the services
    // while they are torn down.
    delete MainWnd.data();
    CommLink.reset();
    Config.reset();
    LogFile.reset();
    return 0;
}

void CQuillonApp::CreateServices()
{
    LogFile = std::make_unique<CLogFile>(AppFolder);
    LogFile->Init();
    Config = std::make_unique<CAppConfig>(AppFolder + QStringLiteral("/config.xml"));
    CommLink = std::make_unique<CCommLink>();
}

void CQuillonApp::OnAppAbout()
{
    CDlgAbout dialog(GetMainWnd());
    dialog.exec();
}

void OpenPort()
{
    CQuillonApp* app = CQuillonApp::Instance();
    if (!app || !app->Config || !app->CommLink)
        return;
    if (app->CommLink->IsOpen())
        return;
    CommParams params;
    app->Config->GetCommParams(params);
    app->GetSerialOwner().Attach(app->GetMainWnd());
    app->CommLink->Open(params, &app->GetSerialOwner());
}

void ClosePort()
{
    CQuillonApp* app = CQuillonApp::Instance();
    if (app && app->CommLink)
        app->CommLink->Close();
}

void SendText(const QString& text)
{
    CQuillonApp* app = CQuillonApp::Instance();
    if (app && app->CommLink)
        app->CommLink->Send(text.toStdU16String());
}

void SendBytes(const QByteArray& bytes)
{
    CQuillonApp* app = CQuillonApp::Instance();
    if (app && app->CommLink)
        app->CommLink->SendBytes(bytes.toStdString());
}

void RememberSendText(const QString& text)
{
    CQuillonApp* app = CQuillonApp::Instance();
    if (app && app->Config)
        app->Config->AddSendString(text);
}
