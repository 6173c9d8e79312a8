#include "app/CQuillonApp.h"

#include "app/CExitSignals.h"
#include "app/CFrameSerialOwner.h"
#include "app/CMainFrame.h"
#include "config/CAppConfig.h"
#include "config/SettingsFolder.h"
#include "config/SharedText.h"
#include "dialogs/CDlgAbout.h"
#include "log/CCaptureFile.h"
#include "log/CLogFile.h"
#include "serial/CCommLink.h"
#include "view/CQuillonView.h"

#include <QDialog>
#include <QDir>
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
    // First, so that a session ending during start-up still saves on the
    // first turn of the event loop.
    ExitSignals = new CExitSignals(this);
    connect(ExitSignals, &CExitSignals::exitRequested, this, &CQuillonApp::OnExitRequested);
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
    Config.reset();
    LogFile.reset();
    return ExitCode;
}

void CQuillonApp::OnExitRequested()
{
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

namespace
{
QString CaptureFailureText(CCaptureFile::Failure failure, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (failure) {
    case CCaptureFile::Failure::CannotCreate:
        return QStringLiteral("无法创建日志文件 %1，已停止记录接收数据").arg(file);
    case CCaptureFile::Failure::CannotWrite:
        return QStringLiteral("写入日志文件 %1 失败（磁盘已满或设备出错），已停止记录接收数据").arg(file);
    case CCaptureFile::Failure::DiskTooSlow:
        return QStringLiteral("日志文件 %1 的写入跟不上接收速度，已停止记录接收数据").arg(file);
    case CCaptureFile::Failure::None:
        break;
    }
    return {};
}
}  // namespace

void CaptureReceived(const QString& text)
{
    CQuillonApp* app = CQuillonApp::Instance();
    if (!app || !app->Config || !app->LogFile)
        return;
    if (!text.isEmpty() && app->Config->GetLogReceived()) {
        if (!app->Capture)
            app->Capture = std::make_unique<CCaptureFile>(app->LogFile->GetLogFilePath());
        // The pane shows byte b as U+00b: Latin-1 gives the bytes back.
        const QByteArray bytes = text.toLatin1();
        app->Capture->Append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        app->Capture->Flush();
    }
    if (!app->Capture)
        return;
    const CCaptureFile::Failure failure = app->Capture->TakeFailure();
    if (failure == CCaptureFile::Failure::None)
        return;
    if (auto* frame = qobject_cast<CMainFrame*>(app->GetMainWnd()))
        frame->SetIdleText(CaptureFailureText(failure, app->Capture->GetPath()));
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
