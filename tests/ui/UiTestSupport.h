#pragma once

// Helpers shared by the window tests.
#include "app/CCommandLine.h"
#include "app/CFrameSerialOwner.h"
#include "app/CQuillonApp.h"
#include "config/CAppConfig.h"
#include "log/CReceiveCapture.h"
#include "serial/CCommLink.h"

#include <QEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <type_traits>

class CDialogWatcher;
class CQuillonApp;
class CPtyPeer;
class QDomElement;
class QObject;
class QPoint;
class QWidget;

// Lets every posted event, and the events their handlers post in turn, run.
void Settle(QObject* receiver);

// Runs the program's event loop until it ends, as main would, and then its
// exit; 99 when it has not ended by itself within 30 s. The exit code.
int RunUntilExit(CQuillonApp& app);

// A left-button press, move or release at local, sent straight to widget.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& local);

// A test program's main for the whole program: writes configXml as the
// settings file in folder, starts the program there as the user would, with a
// dialog watcher in place before its first window shows, and hands both to
// run, which runs the tests (with argc and argv as the application left
// them). Non-zero when any step or test failed.
int RunWholeProgram(int& argc, char** argv, const QString& folder, const QString& configXml,
                    const std::function<int(CQuillonApp&, CDialogWatcher&)>& run);
// The same, started with options as its command line gave them.
int RunWholeProgram(int& argc, char** argv, const QString& folder, const QString& configXml,
                    const CommandLineOptions& options, const std::function<int(CQuillonApp&, CDialogWatcher&)>& run);

// A settings file that opens port at 9600 8-N-1 with EnterChar on and one
// stored send string.
QString PortConfigXml(const QString& port, const QString& storedSendString);

// RunWholeProgram with the program's port on a pty, whose far end run gets
// to play the device, and the settings of PortConfigXml in a fresh folder,
// which run gets too.
int RunWholeProgramOnPty(int& argc, char** argv, const QString& storedSendString,
                         const std::function<int(CQuillonApp&, CDialogWatcher&, CPtyPeer&, const QString&)>& run);

// The send strings a saved settings file holds, in its order; root is its
// document element.
QStringList StoredSendStrings(const QDomElement& root);

// The services the program hands its windows, for windows a test builds on
// their own: the settings on config.xml in folder, the connection with the
// serial owner that reaches the main window, and the capture of received
// bytes to a file in folder.
struct CTestServices
{
    explicit CTestServices(const QString& folder);

    const QString Folder;
    CAppConfig Config;
    // Outlives the connection, whose worker reports through it.
    CFrameSerialOwner SerialOwner;
    CCommLink Link;
    CReceiveCapture Capture;
};

// Runs one test object, given the services when it takes them.
template <typename Test>
int RunTest(int argc, char** argv, CTestServices& services)
{
    if constexpr (std::is_constructible_v<Test, CTestServices&>) {
        Test test(services);
        return QTest::qExec(&test, argc, argv);
    } else {
        Test test;
        return QTest::qExec(&test, argc, argv);
    }
}

// A test program's main: the test objects run in turn over the program's
// application object and one set of services whose files are kept in a
// fresh folder. Non-zero when any of them failed.
template <typename... Tests>
int RunWithServices(int argc, char** argv)
{
    QTemporaryDir folder;
    CQuillonApp app(argc, argv, folder.path());
    CTestServices services(folder.path());
    int status = 0;
    ((status |= RunTest<Tests>(argc, argv, services)), ...);
    return status;
}
