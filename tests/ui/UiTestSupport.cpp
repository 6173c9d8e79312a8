/*
 * Starts the whole program, or just its services, for a window test and drives it. The pty variant
 * builds a configuration around the far end's path and goes through RunWholeProgram, which writes
 * the file, constructs the application, adds the watcher and only then initialises. The test
 * callback runs while all of these are alive, and its result becomes the exit code. Settle and
 * RunUntilExit are the two ways to let the event loop work in between.
 */
#include "UiTestSupport.h"

#include "CDialogWatcher.h"
#include "CPtyPeer.h"

#include <QApplication>
#include <QDomElement>
#include <QFile>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>

// Members are built in the order the struct declares them, so Config is ready when Capture
// receives it.
CTestServices::CTestServices(const QString& folder)
    : Folder(folder)
    , Config(folder + QStringLiteral("/config.xml"))
    , Capture(Config, folder + QStringLiteral("/received.log"))
{}

void Settle(QObject* receiver)
{
    // Queued calls run in the order posted, so a round's marker comes after what was already
    // waiting for receiver; what those handlers post falls to the next round, up to five deep.
    for (int round = 0; round < 5; ++round) {
        bool done = false;
        QMetaObject::invokeMethod(
            receiver, [&done] { done = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    }
}

int RunUntilExit(CQuillonApp& app)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &app, [&app] { app.exit(99); });
    guard.start(30000);
    const int code = app.Run();
    guard.stop();
    const int exitCode = app.ExitInstance();
    // -1 marks two codes that disagree, such as 0 from the loop and 1 from ExitInstance.
    return code == exitCode ? code : -1;
}

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& local)
{
    // Qt reports the buttons held after the event, so none on release, while button names the one
    // that caused it, so none on a move.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

int RunWholeProgram(int& argc, char** argv, const QString& folder, const QString& configXml,
                    const std::function<int(CQuillonApp&, CDialogWatcher&)>& run)
{
    return RunWholeProgram(argc, argv, folder, configXml, CommandLineOptions{}, run);
}

int RunWholeProgram(int& argc, char** argv, const QString& folder, const QString& configXml,
                    const CommandLineOptions& options, const std::function<int(CQuillonApp&, CDialogWatcher&)>& run)
{
    QFile config(folder + QStringLiteral("/config.xml"));
    const QByteArray bytes = configXml.toUtf8();
    if (!config.open(QIODevice::WriteOnly) || config.write(bytes) != bytes.size())
        return 1;
    config.close();

    CQuillonApp app(argc, argv, folder);
    app.SetCommandLineOptions(options);
    // Needs qApp, so it follows app; being destroyed before app, it also never outlives it.
    CDialogWatcher watcher;
    if (!app.InitInstance())
        return 1;
    return run(app, watcher);
}

// Both values are inserted without escaping, so they must already be valid inside an XML
// attribute.
QString PortConfigXml(const QString& port, const QString& storedSendString)
{
    return QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n"
                          "<Application>\n"
                          "  <SerialPort><Item ID=\"1\" Port=\"%1\" BaudRate=\"9600\" DataBits=\"8\" "
                          "Parity=\"None\" StopBits=\"1\"/></SerialPort>\n"
                          "  <Options><Item ID=\"1\" EnterChar=\"True\"/></Options>\n"
                          "  <Send><Item ID=\"1\" SendString=\"%2\"/></Send>\n"
                          "</Application>\n")
        .arg(port, storedSendString);
}

int RunWholeProgramOnPty(int& argc, char** argv, const QString& storedSendString,
                         const std::function<int(CQuillonApp&, CDialogWatcher&, CPtyPeer&, const QString&)>& run)
{
    // Declared outside the program's run, so pty and folder last until the application has been
    // destroyed.
    CPtyPeer farEnd;
    if (!farEnd.IsOpen()) {
        qCritical("no pty available");
        return 1;
    }
    QTemporaryDir folder;
    const QString config = PortConfigXml(farEnd.Path, storedSendString);
    return RunWholeProgram(argc, argv, folder.path(), config, [&](CQuillonApp& app, CDialogWatcher& watcher) {
        return run(app, watcher, farEnd, folder.path());
    });
}

QStringList StoredSendStrings(const QDomElement& root)
{
    QStringList stored;
    // Without a Send element the first item is null and the list stays empty.
    for (QDomElement item = root.firstChildElement(QStringLiteral("Send")).firstChildElement(); !item.isNull();
         item = item.nextSiblingElement())
        stored << item.attribute(QStringLiteral("SendString"));
    return stored;
}
