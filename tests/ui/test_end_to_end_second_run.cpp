// What the whole program's start has to say about its settings file, in its
// status bar for the whole run: another run of the program (a process of its
// own, started first on the same folder) holds the file, so this run's
// changes are not saved and its exit leaves the file alone; or (built with
// QUILLON_REFUSED_FILE) the file could not be read and was kept aside.
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "config/CAppConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace
{
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestSecondRun : public QObject
{
    Q_OBJECT

public:
    TestSecondRun(CQuillonApp& app, QString folder, qint64 firstRun)
        : App(app)
        , Folder(std::move(folder))
        , FirstRun(firstRun)
    {}

private slots:
    void startSaysWhatBecameOfTheSettingsFile();

private:
    CQuillonApp& App;
    QString Folder;
    qint64 FirstRun;
};

void TestSecondRun::startSaysWhatBecameOfTheSettingsFile()
{
    auto* frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(frame);
    // The port opens: its news does not hide the notice, which stays.
    QTRY_VERIFY_WITH_TIMEOUT(frame->GetStatusText().endsWith(QStringLiteral("已连接")), 20000);
    Settle(frame);
    const QString config = QDir::toNativeSeparators(Folder + QStringLiteral("/config.xml"));
#ifdef QUILLON_REFUSED_FILE
    QCOMPARE(frame->GetStartNotice(),
             QStringLiteral("无法读取设置文件 %1，已改名保存为 %1.bad；本次使用默认设置").arg(config));
    QCOMPARE(ReadAll(config + QStringLiteral(".bad")), QByteArray("not a settings file"));
    QVERIFY(!App.GetConfig()->IsReadOnly());
#else
    QCOMPARE(frame->GetStartNotice(),
             QStringLiteral("设置为只读：另一个 Quillon（进程 %1）正在使用 %2，本次的更改不会保存")
                 .arg(FirstRun)
                 .arg(config));
    QVERIFY(App.GetConfig()->IsReadOnly());
#endif
    QCOMPARE(frame->GetIdleText(), QStringLiteral("就绪"));

    const QByteArray before = ReadAll(config);
    App.GetConfig()->AddSendString(QStringLiteral("sent by the second run"));
    frame->close();
    App.ExitInstance();
    const QByteArray after = ReadAll(config);
#ifdef QUILLON_REFUSED_FILE
    QVERIFY(after.contains("sent by the second run"));
#else
    QCOMPARE(after, before);
#endif
}

int main(int argc, char** argv)
{
    CPtyPeer farEnd;
    QTemporaryDir folder;
    const QString config = PortConfigXml(farEnd.Path, QStringLiteral("stored"));
    QProcess firstRun;
#ifdef QUILLON_REFUSED_FILE
    const QString written = QStringLiteral("not a settings file");
#else
    // The program itself, copied into the folder so that it keeps its
    // settings there, started first on the same file.
    const QString written = config;
    QFile file(folder.filePath(QStringLiteral("config.xml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) <= 0)
        return 1;
    file.close();
    const QString copy = folder.filePath(QStringLiteral("quillon"));
    if (!QFile::copy(QStringLiteral(QUILLON_PROGRAM), copy))
        return 1;
    // On a port of its own: the pty is this run's.
    firstRun.start(copy, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--port"),
                          folder.filePath(QStringLiteral("no-such-port"))});
    const QString lock = folder.filePath(QStringLiteral("config.xml.lock"));
    if (!QTest::qWaitFor([&] { return QFile::exists(lock); }, 20000)) {
        qCritical("the first run did not take the settings");
        return 1;
    }
#endif
    const int status = RunWholeProgram(argc, argv, folder.path(), written, [&](CQuillonApp& app, CDialogWatcher&) {
        TestSecondRun test(app, folder.path(), firstRun.processId());
        return QTest::qExec(&test, argc, argv);
    });
    if (firstRun.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(firstRun.processId()), SIGTERM);
        firstRun.waitForFinished(20000);
    }
    return status;
}

#include "test_end_to_end_second_run.moc"
