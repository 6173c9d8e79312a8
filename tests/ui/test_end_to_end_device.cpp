// The whole program against the simulated device (tests/sim): commands and
// their replies, the capture of every received byte to the run's log file,
// and the device going away and coming back.
#include "CDialogWatcher.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CPortSession.h"
#include "app/CQuillonApp.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommSetting.h"
#include "dialogs/CSeparatorComboBox.h"
#include "log/CLogFile.h"
#include "serial/CCommLink.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{
const QString Summary = QStringLiteral(" 115200-8-None-1  ");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestDevice : public QObject
{
    Q_OBJECT

public:
    TestDevice(CQuillonApp& app, CDialogWatcher& watcher, QProcess& device, QString folder, QString link)
        : App(app)
        , Seen(watcher)
        , Device(device)
        , Folder(std::move(folder))
        , Link(std::move(link))
    {}

private slots:
    void initTestCase();
    void startUpOpensTheDevice();
    void deviceAnswersCommandsWithTheirReplies();
    void telemetryStreamReachesTheCaptureFile();
    void deviceComingBackIsReopenedAndTheDialogCloses();
    void changedSettingsEndTheWaitForTheDevice();
    void linesQueuedAsTheDeviceGoesArriveAfterItComesBack();
    void captureHoldsEveryByteTheDeviceSent();

private:
    void Send(const QString& text);
    QString LogFilePath() const;
    // Waits until the device reports a line of its standard output that
    // starts with start.
    bool DeviceSays(const QByteArray& start, int timeout);

    CQuillonApp& App;
    CDialogWatcher& Seen;
    QProcess& Device;
    QString Folder;
    QString Link;
    QByteArray DeviceOutput;
    CMainFrame* Frame = nullptr;
    CQuillonView* View = nullptr;
};

void TestDevice::Send(const QString& text)
{
    QLineEdit* edit = View->GetSendEdit();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QString TestDevice::LogFilePath() const
{
    return App.GetLogFile() ? App.GetLogFile()->GetLogFilePath() : QString();
}

bool TestDevice::DeviceSays(const QByteArray& start, int timeout)
{
    return QTest::qWaitFor(
        [&] {
            // The device was started before the event loop existed: its
            // output is read by waiting for it here.
            Device.waitForReadyRead(10);
            DeviceOutput += Device.readAllStandardOutput();
            for (const QByteArray& line : DeviceOutput.split('\n')) {
                if (line.startsWith(start))
                    return true;
            }
            return false;
        },
        timeout);
}

void TestDevice::initTestCase()
{
    Frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(Frame);
    View = Frame->GetView();
    QVERIFY(View);
}

void TestDevice::startUpOpensTheDevice()
{
    QTRY_COMPARE_WITH_TIMEOUT(Frame->GetStatusText(), Link + Summary + QStringLiteral("已连接"), 20000);
    Settle(Frame);
    QCOMPARE(Seen.Shown, 0);
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("就绪"));
    // Capture is on, but nothing has been received: no file yet.
    QVERIFY(!LogFilePath().isEmpty());
    QVERIFY(!QFile::exists(LogFilePath()));
}

void TestDevice::deviceAnswersCommandsWithTheirReplies()
{
    struct Exchange
    {
        QString Command;
        QString Reply;  // as the pane shows it
    };
    const Exchange exchanges[] = {
        {QStringLiteral("AT"), QStringLiteral("OK\n")},
        {QStringLiteral("ATI"), QStringLiteral("Quillon simulated modem, firmware 1.0\nOK\n")},
        {QStringLiteral("AT+CSQ"), QStringLiteral("+CSQ: 18,99\nOK\n")},
        {QStringLiteral("at+cgmm"), QStringLiteral("SIM-1\nOK\n")},
        {QStringLiteral("AT+NOSUCH"), QStringLiteral("ERROR\n")},
        {QStringLiteral("hello, device"), QStringLiteral("hello, device\n")},
    };
    View->OnClearReceive();
    QString shown;
    for (const Exchange& exchange : exchanges) {
        Send(exchange.Command);
        shown += exchange.Reply;
        QTRY_COMPARE_WITH_TIMEOUT(View->GetReceivePane()->toPlainText(), shown, 20000);
    }
    // The file was made with the first byte received.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(LogFilePath()), 20000);
}

void TestDevice::telemetryStreamReachesTheCaptureFile()
{
    View->OnClearReceive();
    Send(QStringLiteral("AT+STREAM=1000"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(LogFilePath()).count("$TLM,") >= 1000, 60000);
    Send(QStringLiteral("AT+STOP"));
    // The device's last words are the OK to the stop; nothing streams after.
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(LogFilePath()).endsWith("OK\r\n"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(View->GetReceivePane()->toPlainText().endsWith(QStringLiteral("\nOK\n")), 60000);
    const QByteArray captured = ReadAll(LogFilePath());
    QVERIFY(captured.startsWith("OK\r\nQuillon simulated modem"));
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("就绪"));
}

void TestDevice::deviceComingBackIsReopenedAndTheDialogCloses()
{
    int result = -1;
    QString noteWhileGone;
    bool waitingWhileGone = false;
    Seen.OnShown = [&](CDlgCommSetting* dialog) {
        waitingWhileGone = Frame->GetSession().IsWaitingForDevice();
        connect(dialog, &QDialog::finished, dialog, [&](int code) { result = code; });
        // Should the device never come back, the test still ends.
        QTimer::singleShot(30000, dialog, &QDialog::reject);
    };
    const int dialogsBefore = Seen.Shown;
    const int boxesBefore = int(Seen.MessageBoxes.size());
    Send(QStringLiteral("AT+UNPLUG=1"));
    QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Accepted), 40000);
    Seen.OnShown = nullptr;
    Settle(Frame);
    noteWhileGone = Seen.NoteWhileShowing;

    QVERIFY(DeviceSays("unplugged", 20000));
    QVERIFY(DeviceSays("plugged " + QFile::symLinkTarget(Link).toLocal8Bit(), 20000));
    QCOMPARE(Seen.Shown, dialogsBefore + 1);
    QCOMPARE(Seen.StatusWhileShowing, Link + Summary + QStringLiteral("未连接"));
    QCOMPARE(noteWhileGone, Link + QStringLiteral(" 的设备已断开，重新接入后将自动打开"));
    QCOMPARE(Seen.IdleTextWhileShowing, noteWhileGone);
    QVERIFY(waitingWhileGone);
    // The engine still reports the failed read once, as for any lost device.
    QCOMPARE(int(Seen.MessageBoxes.size()), boxesBefore + 1);

    QVERIFY(App.GetCommLink()->IsOpen());
    QVERIFY(!Frame->GetSession().IsWaitingForDevice());
    QCOMPARE(Frame->GetStatusText(), Link + Summary + QStringLiteral("已连接"));
    QCOMPARE(Frame->GetIdleText(), Link + QStringLiteral(" 的设备已重新接入，串口已自动打开"));

    // The new device answers.
    View->OnClearReceive();
    Send(QStringLiteral("AT"));
    QTRY_COMPARE_WITH_TIMEOUT(View->GetReceivePane()->toPlainText(), QStringLiteral("OK\n"), 20000);
}

void TestDevice::changedSettingsEndTheWaitForTheDevice()
{
    struct
    {
        QString Note;
        bool Waiting = true;
        bool Open = true;
    } seen;
    int result = -1;
    DeviceOutput.clear();
    // The system lists the device's link, so that the dialog shows the
    // stored settings selected.
    CDlgCommSetting::SetPortSource([this] {
        SystemPortInfo port;
        port.Name = Link;
        return QList<SystemPortInfo>{port};
    });
    Seen.OnShown = [&](CDlgCommSetting* dialog) {
        connect(dialog, &QDialog::finished, dialog, [&](int code) { result = code; });
        QTimer::singleShot(0, dialog, [&, dialog] {
            // The user picks another rate and opens while the device is away.
            QComboBox* baud = dialog->GetBaudRateCombo();
            baud->setCurrentIndex(baud->findText(QStringLiteral("9600")));
            QTest::mouseClick(dialog->GetOpenCloseButton(), Qt::LeftButton);
            Settle(Frame);
            seen.Note = dialog->GetNoteLabel()->text();
            seen.Waiting = Frame->GetSession().IsWaitingForDevice();
            // The device comes back and stays a while: nothing reopens it.
            if (DeviceSays("plugged ", 20000))
                QTest::qWait(4 * CPortSession::ReopenPollPeriod);
            Settle(Frame);
            seen.Open = App.GetCommLink()->IsOpen();
            dialog->reject();
        });
    };
    Send(QStringLiteral("AT+UNPLUG=1"));
    QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Rejected), 40000);
    Seen.OnShown = nullptr;
    CDlgCommSetting::SetPortSource({});
    Settle(Frame);

    QCOMPARE(seen.Note, QStringLiteral("无法打开 ") + Link + QStringLiteral("：找不到该设备（未接入或名称有误）"));
    QVERIFY(!seen.Waiting);
    QVERIFY(!seen.Open);
    QVERIFY(!Frame->GetSession().IsWaitingForDevice());

    // Opened by hand with the new settings, it works.
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(Frame->GetStatusText(), Link + QStringLiteral(" 9600-8-None-1  已连接"), 20000);
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("就绪"));
    View->OnClearReceive();
    Send(QStringLiteral("ATI"));
    QTRY_VERIFY_WITH_TIMEOUT(View->GetReceivePane()->toPlainText().endsWith(QStringLiteral("OK\n")), 20000);
}

// Enter pressed a hundred times just as the device is pulled out: the port
// reopens by itself once it is back, and every line reaches it, in order;
// while it is away the queue holds them and its panel shows them.
void TestDevice::linesQueuedAsTheDeviceGoesArriveAfterItComesBack()
{
    int result = -1;
    qsizetype waitingWhileAway = 0;
    bool away = false;
    Seen.OnShown = [&](CDlgCommSetting* dialog) {
        away = Frame->GetSession().IsWaitingForDevice();
        waitingWhileAway = View->GetSendQueue().Waiting().size();
        connect(dialog, &QDialog::finished, dialog, [&](int code) { result = code; });
        QTimer::singleShot(30000, dialog, &QDialog::reject);
    };
    DeviceOutput.clear();
    const qsizetype sentBefore = ReadAll(Folder + QStringLiteral("/device-sent.bin")).size();
    Send(QStringLiteral("AT+UNPLUG=1"));
    for (int i = 0; i < 100; ++i)
        Send(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')));
    QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Accepted), 40000);
    Seen.OnShown = nullptr;
    QVERIFY(DeviceSays("unplugged", 20000));
    QVERIFY(away);
    QVERIFY2(waitingWhileAway > 50, qPrintable(QString::number(waitingWhileAway)));

    // Each line echoed once by the device, in the order sent.
    const QRegularExpression echo(QStringLiteral("L(\\d{3})\r\n"));
    QList<int> echoed;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QString sent =
                QString::fromLatin1(ReadAll(Folder + QStringLiteral("/device-sent.bin")).mid(sentBefore));
            echoed.clear();
            for (const QRegularExpressionMatch& match : echo.globalMatch(sent))
                echoed << match.captured(1).toInt();
            return echoed.size() >= 100;
        }(),
        60000);
    QList<int> expected;
    for (int i = 0; i < 100; ++i)
        expected << i;
    QCOMPARE(echoed, expected);
    QVERIFY(View->GetSendQueue().Waiting().isEmpty());
    QVERIFY(Frame->GetStatusText().endsWith(QStringLiteral("已连接")));
    // The last echo is in the pane too, so the run's capture is whole.
    QTRY_VERIFY_WITH_TIMEOUT(View->GetReceivePane()->toPlainText().endsWith(QStringLiteral("L099\n")), 20000);
}

void TestDevice::captureHoldsEveryByteTheDeviceSent()
{
    const QString log = LogFilePath();
    Frame->close();
    App.ExitInstance();
    Device.terminate();
    QVERIFY(Device.waitForFinished(20000));

    const QByteArray sent = ReadAll(Folder + QStringLiteral("/device-sent.bin"));
    const QByteArray captured = ReadAll(log);
    QVERIFY(sent.count("$TLM,") >= 1000);
    QCOMPARE(captured.size(), sent.size());
    QVERIFY2(captured == sent, "bytes lost, changed or reordered on the way to the log file");
    // One file for the run, in the log folder.
    QCOMPARE(QDir(Folder + QStringLiteral("/log")).entryList(QDir::Files).size(), 1);
}

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    const QString link = folder.path() + QStringLiteral("/ttySIM0");
    QProcess device;
    device.start(QStringLiteral(QUILLON_SIM_DEVICE), {QStringLiteral("--link"), link, QStringLiteral("--transcript"),
                                                      folder.path() + QStringLiteral("/device-sent.bin")});
    if (!device.waitForReadyRead(20000) || !device.readLine().startsWith("ready ")) {
        qCritical("the simulated device did not start");
        return 1;
    }
    const QString config =
        QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n"
                       "<Application>\n"
                       "  <SerialPort><Item ID=\"1\" Port=\"%1\" BaudRate=\"115200\" DataBits=\"8\" "
                       "Parity=\"None\" StopBits=\"1\"/></SerialPort>\n"
                       "  <Options><Item ID=\"1\" EnterChar=\"True\" LogReceived=\"True\"/></Options>\n"
                       "</Application>\n")
            .arg(link);
    const int status =
        RunWholeProgram(argc, argv, folder.path(), config, [&](CQuillonApp& app, CDialogWatcher& watcher) {
            TestDevice test(app, watcher, device, folder.path(), link);
            return QTest::qExec(&test, argc, argv);
        });
    if (device.state() != QProcess::NotRunning) {
        device.terminate();
        device.waitForFinished(20000);
    }
    return status;
}

#include "test_end_to_end_device.moc"
