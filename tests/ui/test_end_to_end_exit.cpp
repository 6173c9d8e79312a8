// The whole program leaves while its port is open and bytes keep arriving:
// by its main window being closed, or (built with QUILLON_EXIT_SIGNAL set to
// a signal number) by that signal, as at logout, shutdown or Ctrl+C. Either
// way the event loop ends, the worker ends and the port closes before
// config.xml is written, and the file holds the run's settings and history.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "view/CQuillonView.h"

#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#ifndef QUILLON_EXIT_SIGNAL
#define QUILLON_EXIT_SIGNAL 0
#endif

namespace
{
const QString StoredSendString = QStringLiteral("hello");

// How many descriptors of this process are open on path.
int OpenCount(const std::string& path)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path && !error)
            ++count;
    }
    return count;
}

// Called with the target of every rename in this process: the settings file
// is saved by writing a new file and renaming it over the old one.
std::function<void(const char*)> OnRename;
}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    if (OnRename)
        OnRename(to);
    using RenameFn = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

class TestExit : public QObject
{
    Q_OBJECT

public:
    TestExit(CQuillonApp& app, CPtyPeer& farEnd, QString folder)
        : App(app)
        , Far(farEnd)
        , Folder(std::move(folder))
    {}

private slots:
    void leavingWhileReceivingSavesAfterThePortCloses();

private:
    CQuillonApp& App;
    CPtyPeer& Far;
    QString Folder;
};

void TestExit::leavingWhileReceivingSavesAfterThePortCloses()
{
    auto* frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(frame);
    QTRY_VERIFY_WITH_TIMEOUT(frame->GetStatusText().endsWith(QStringLiteral("已连接")), 20000);

    // One line sent this run, for the history.
    QLineEdit* edit = frame->GetView()->GetSendEdit();
    edit->setText(QStringLiteral("line one"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(Far.Read(9), QByteArray("line one\r"));

    // The device keeps sending; the far end gets ahead only as the program reads.
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::thread device([&] {
        const QByteArray line = QByteArray(62, 'r') + "\r\n";
        while (!stop) {
            const qsizetype n = Far.TryWrite(line);
            sent += n;
            if (n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto endDevice = qScopeGuard([&] {
        stop = true;
        device.join();
        OnRename = nullptr;
    });
    QTRY_VERIFY_WITH_TIMEOUT(sent > 200000, 30000);

    // At the moment config.xml is written: does the connection still exist,
    // and does anyone but the far end hold the port open?
    bool saved = false;
    bool connectionLeft = true;
    bool portOpen = true;
    const QByteArray configPath = QFile::encodeName(Folder + QStringLiteral("/config.xml"));
    const std::string portPath = Far.Path.toStdString();
    OnRename = [&](const char* to) {
        if (configPath != to)
            return;
        saved = true;
        connectionLeft = App.GetCommLink() != nullptr;
        portOpen = OpenCount(portPath) > 1;
    };

    if (QUILLON_EXIT_SIGNAL)
        QTimer::singleShot(0, &App, [] { std::raise(QUILLON_EXIT_SIGNAL); });
    else
        QTimer::singleShot(0, frame, &QWidget::close);
    const int code = RunUntilExit(App);
    QVERIFY(saved);
    QVERIFY(!connectionLeft);
    QVERIFY(!portOpen);
    QCOMPARE(code, 0);
    QVERIFY(!App.GetMainWnd());
    QVERIFY(!App.GetCommLink() && !App.GetConfig() && !App.GetLogFile());

    QFile file(Folder + QStringLiteral("/config.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement root = document.documentElement();
    const QDomElement port = root.firstChildElement(QStringLiteral("SerialPort")).firstChildElement();
    QCOMPARE(port.attribute(QStringLiteral("Port")), Far.Path);
    QCOMPARE(port.attribute(QStringLiteral("BaudRate")), QStringLiteral("9600"));
    const QDomElement options = root.firstChildElement(QStringLiteral("Options")).firstChildElement();
    QCOMPARE(options.attribute(QStringLiteral("EnterChar")), QStringLiteral("True"));
    QCOMPARE(StoredSendStrings(root), (QStringList{StoredSendString, QStringLiteral("line one")}));
}

int main(int argc, char** argv)
{
    return RunWholeProgramOnPty(argc, argv, StoredSendString,
                                [](CQuillonApp& app, CDialogWatcher&, CPtyPeer& farEnd, const QString& folder) {
                                    TestExit test(app, farEnd, folder);
                                    // QtTest's crash handler would take the signals the program handles.
                                    QStringList arguments = app.arguments();
                                    arguments << QStringLiteral("-nocrashhandler");
                                    return QTest::qExec(&test, arguments);
                                });
}

#include "test_end_to_end_exit.moc"
