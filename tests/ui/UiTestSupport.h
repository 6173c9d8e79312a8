#pragma once

// Helpers shared by the window tests.
#include "app/CQuillonApp.h"

#include <QEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

class CDialogWatcher;
class CPtyPeer;
class QDomElement;
class QObject;
class QPoint;
class QWidget;

// Lets every posted event, and the events their handlers post in turn, run.
void Settle(QObject* receiver);

// A left-button press, move or release at local, sent straight to widget.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& local);

// A test program's main for the whole program: writes configXml as the
// settings file in folder, starts the program there as the user would, with a
// dialog watcher in place before its first window shows, and hands both to
// run, which runs the tests (with argc and argv as the application left
// them). Non-zero when any step or test failed.
int RunWholeProgram(int& argc, char** argv, const QString& folder, const QString& configXml,
                    const std::function<int(CQuillonApp&, CDialogWatcher&)>& run);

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

template <typename Test>
int RunTest(int argc, char** argv)
{
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// A test program's main: the test objects run in turn over an application
// whose services (log, settings, connection) keep their files in a fresh
// folder. Non-zero when any of them failed.
template <typename... Tests>
int RunWithServices(int argc, char** argv)
{
    QTemporaryDir folder;
    CQuillonApp app(argc, argv, folder.path());
    app.CreateServices();
    int status = 0;
    ((status |= RunTest<Tests>(argc, argv)), ...);
    return status;
}
