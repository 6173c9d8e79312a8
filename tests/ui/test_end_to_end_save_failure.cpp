// The whole program leaves while config.xml cannot be written (a folder
// stands where the file should be): by its main window being closed, the
// reason is said in a message box; by a signal (built with
// QUILLON_EXIT_SIGNAL set to its number), with nobody left to read a box,
// on standard error and in the system log.
#include "CDialogWatcher.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>

#ifndef QUILLON_EXIT_SIGNAL
#define QUILLON_EXIT_SIGNAL 0
#endif

namespace
{
// What this process handed to syslog.
QStringList SystemLogLines;
}  // namespace

extern "C" void syslog(int, const char* format, ...)
{
    char line[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    SystemLogLines << QString::fromUtf8(line);
}

class TestSaveFailure : public QObject
{
    Q_OBJECT

public:
    TestSaveFailure(CQuillonApp& app, CDialogWatcher& watcher, QString folder)
        : App(app)
        , Watcher(watcher)
        , Folder(std::move(folder))
    {}

private slots:
    void failedSaveAtExitIsSaid();

private:
    CQuillonApp& App;
    CDialogWatcher& Watcher;
    QString Folder;
};

void TestSaveFailure::failedSaveAtExitIsSaid()
{
    auto* frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(frame);
    QTRY_VERIFY_WITH_TIMEOUT(frame->GetStatusText().endsWith(QStringLiteral("未连接")), 20000);
    Settle(frame);
    const QString config = Folder + QStringLiteral("/config.xml");
    QVERIFY(QFile::remove(config));
    QVERIFY(QDir().mkdir(config));

    // Standard error into a file for the rest of the run.
    QTemporaryFile errors;
    QVERIFY(errors.open());
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    QVERIFY(dup2(errors.handle(), STDERR_FILENO) >= 0);

    const int boxesBefore = int(Watcher.MessageBoxes.size());
    if (QUILLON_EXIT_SIGNAL)
        QTimer::singleShot(0, &App, [] { std::raise(QUILLON_EXIT_SIGNAL); });
    else
        QTimer::singleShot(0, frame, &QWidget::close);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &App, [this] { App.exit(99); });
    guard.start(30000);
    const int code = App.Run();
    guard.stop();
    App.ExitInstance();

    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    QCOMPARE(code, 0);
    QVERIFY(QFileInfo(config).isDir());

    const QString prefix = QStringLiteral("无法保存设置到 %1：").arg(config);
    const QStringList boxes = Watcher.MessageBoxes.mid(boxesBefore);
    QFile errorFile(errors.fileName());
    QVERIFY(errorFile.open(QIODevice::ReadOnly));
    const QString written = QString::fromLocal8Bit(errorFile.readAll());
    if (QUILLON_EXIT_SIGNAL) {
        QCOMPARE(boxes, QStringList());
        QVERIFY2(written.startsWith(QStringLiteral("quillon: ") + prefix) && written.endsWith(u'\n'),
                 qPrintable(written));
        QCOMPARE(SystemLogLines.size(), 1);
        QCOMPARE(QStringLiteral("quillon: ") + SystemLogLines.first() + u'\n', written);
    } else {
        QCOMPARE(boxes.size(), 1);
        const QString expected = QStringLiteral("%1|Quillon|").arg(int(QMessageBox::Critical)) + prefix;
        QVERIFY2(boxes.first().startsWith(expected), qPrintable(boxes.first()));
        QCOMPARE(written, QString());
        QCOMPARE(SystemLogLines, QStringList());
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    const QString config = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>"
                                          "<Application><SerialPort><Item ID=\"1\" Port=\"%1\"/></SerialPort>"
                                          "</Application>")
                               .arg(folder.path() + QStringLiteral("/no-such-port"));
    return RunWholeProgram(argc, argv, folder.path(), config, [&](CQuillonApp& app, CDialogWatcher& watcher) {
        TestSaveFailure test(app, watcher, folder.path());
        // QtTest's crash handler would take the signals the program handles.
        QStringList arguments = app.arguments();
        arguments << QStringLiteral("-nocrashhandler");
        return QTest::qExec(&test, arguments);
    });
}

#include "test_end_to_end_save_failure.moc"
