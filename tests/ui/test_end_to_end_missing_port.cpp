// The whole program started with a port that cannot be opened: the stored
// one, or (built with QUILLON_PORT_FROM_COMMAND_LINE) one given on the
// command line in place of a stored one, which is then kept at exit.
#include "CDialogWatcher.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CPortSession.h"
#include "app/CQuillonApp.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommSetting.h"
#include "serial/CCommLink.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestMissingPort : public QObject
{
    Q_OBJECT

public:
    TestMissingPort(CQuillonApp& app, CDialogWatcher& watcher, QString folder, QString port)
        : App(app)
        , Watcher(watcher)
        , Folder(std::move(folder))
        , Port(std::move(port))
    {}

private slots:
    void startUpShowsClosedStateAndTheDialogOnce();
    void exitStillWritesTheSettings();

private:
    CQuillonApp& App;
    CDialogWatcher& Watcher;
    QString Folder;
    QString Port;
};

void TestMissingPort::startUpShowsClosedStateAndTheDialogOnce()
{
    auto* frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(frame);
    QCOMPARE(frame->windowTitle(), QStringLiteral("Quillon"));
    QVERIFY(frame->windowState() & Qt::WindowMaximized);
    QVERIFY(QDir(Folder + QStringLiteral("/log")).exists());

    QTRY_COMPARE_WITH_TIMEOUT(Watcher.Shown, 1, 20000);
    Settle(frame);
    QCOMPARE(Watcher.Shown, 1);
    const QString closed = Port + QStringLiteral(" 115200-8-Even-1  未连接");
    QCOMPARE(Watcher.StatusWhileShowing, closed);
    QCOMPARE(frame->GetStatusText(), closed);
    QVERIFY(!App.GetCommLink()->IsOpen());
    // Why, in pane 0 and at the bottom of the dialog.
    const QString why = Port + QStringLiteral("：找不到该设备（未接入或名称有误）");
    QCOMPARE(Watcher.IdleTextWhileShowing, QStringLiteral("无法打开 ") + why);
    QCOMPARE(Watcher.NoteWhileShowing, Watcher.IdleTextWhileShowing);
    QCOMPARE(frame->GetIdleText(), Watcher.IdleTextWhileShowing);
    // No device was open, so none is waited for.
    QVERIFY(!frame->GetSession().IsWaitingForDevice());
}

void TestMissingPort::exitStillWritesTheSettings()
{
    App.GetMainWnd()->close();
    App.ExitInstance();

    QFile file(Folder + QStringLiteral("/config.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement item =
        document.documentElement().firstChildElement(QStringLiteral("SerialPort")).firstChildElement();
    QCOMPARE(item.attribute(QStringLiteral("Port")), Port);
    QCOMPARE(item.attribute(QStringLiteral("BaudRate")), QStringLiteral("115200"));
    QCOMPARE(item.attribute(QStringLiteral("Parity")), QStringLiteral("Even"));
}

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    const QString port = folder.path() + QStringLiteral("/gone");
    const QString stored = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>"
                                          "<Application><SerialPort><Item ID=\"1\" Port=\"%1\" BaudRate=\"%2\" "
                                          "DataBits=\"8\" Parity=\"%3\" StopBits=\"1\"/></SerialPort></Application>");
    CommandLineOptions options;
#ifdef QUILLON_PORT_FROM_COMMAND_LINE
    // quillon --port <gone> --baud 115200 --parity even
    const QString config = stored.arg(QStringLiteral("COM1"), QStringLiteral("9600"), QStringLiteral("None"));
    options.Port = port;
    options.BaudRate = QStringLiteral("115200");
    options.Parity = QStringLiteral("Even");
#else
    const QString config = stored.arg(port, QStringLiteral("115200"), QStringLiteral("Even"));
#endif
    // The watcher ends every settings dialog as soon as it shows, noting the
    // status line the user sees at that moment.
    return RunWholeProgram(argc, argv, folder.path(), config, options, [&](CQuillonApp& app, CDialogWatcher& watcher) {
        TestMissingPort test(app, watcher, folder.path(), port);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "test_end_to_end_missing_port.moc"
