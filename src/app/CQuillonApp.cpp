#include "app/CQuillonApp.h"

#include "config/CAppConfig.h"
#include "log/CLogFile.h"
#include "serial/CCommLink.h"

// Placeholder: services only, until the window set lands.
CQuillonApp::CQuillonApp(int& argc, char** argv, QString appFolder)
    : QApplication(argc, argv)
    , AppFolder(std::move(appFolder))
{
}

CQuillonApp::~CQuillonApp()
{
    ExitInstance();
}

CQuillonApp* CQuillonApp::Instance()
{
    return static_cast<CQuillonApp*>(QCoreApplication::instance());
}

bool CQuillonApp::InitInstance()
{
    CreateServices();
    return true;
}

int CQuillonApp::ExitInstance()
{
    CommLink.reset();
    Config.reset();
    LogFile.reset();
    return 0;
}

void CQuillonApp::CreateServices()
{
    LogFile = std::make_unique<CLogFile>(AppFolder);
    LogFile->Init();
    Config = std::make_unique<CAppConfig>(AppFolder.isEmpty() ? QString() : AppFolder + QStringLiteral("/config.xml"));
    CommLink = std::make_unique<CCommLink>();
}

void OpenPort() {}
void ClosePort() {}
void SendText(const QString&) {}
void RememberSendText(const QString&) {}
