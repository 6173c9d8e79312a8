// The port's life through its session alone, with no window around it, on
// ptys reached through a link of their own as a USB adapter's name is: the
// open request, the device going away and coming back under the same name,
// and the close request.
#include "CPtyPeer.h"

#include "app/CFrameSerialOwner.h"
#include "app/CPortSession.h"
#include "app/CRxRingBuffer.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "serial/CCommLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

namespace
{
// Stands in for the main frame: hands the port's messages to the session.
class CSessionWindow : public QObject
{
public:
    CPortSession* Session = nullptr;
    // The failed operation of each serial error reported.
    QStringList FailedOperations;

protected:
    bool event(QEvent* event) override
    {
        switch (int(event->type())) {
        case WM_PORT_STATE_CHANGED:
            Session->OnPortStateChanged();
            return true;
        case WM_RX_CHAR:
            Session->OnRxChar();
            return true;
        case WM_SERIAL_ERROR:
            FailedOperations << static_cast<CUserMessageEvent*>(event)->Text();
            return true;
        case WM_LINES_CHANGED:
            Session->OnLinesChanged();
            return true;
        default:
            return QObject::event(event);
        }
    }
};

// A session as the program makes one, with its settings in a folder of
// their own and this window in the main frame's place.
struct CSessionRig
{
    CSessionRig()
        : Config(Folder.filePath(QStringLiteral("config.xml")))
        , Session(Config, Link, Owner, Rx, &Window)
    {
        Window.Session = &Session;
    }

    QTemporaryDir Folder;
    CAppConfig Config;
    CFrameSerialOwner Owner;
    CCommLink Link;
    CRxRingBuffer Rx;
    CSessionWindow Window;
    CPortSession Session;
};

// A device whose pty is reached through a link while it is plugged in;
// destroying it pulls it out.
struct CLinkedDevice
{
    explicit CLinkedDevice(QString link)
        : Link(std::move(link))
    {
        if (Pty.IsOpen())
            Linked = QFile::link(Pty.Path, Link);
    }
    ~CLinkedDevice() { QFile::remove(Link); }

    const QString Link;
    CPtyPeer Pty;
    bool Linked = false;
};
}  // namespace

class TestPortSession : public QObject
{
    Q_OBJECT

private slots:
    void deviceComingBackIsReopenedUnderItsName();
    void sendWhileTheDeviceIsAwaySaysItIsAway_data();
    void sendWhileTheDeviceIsAwaySaysItIsAway();
    void closeSaysHowManyStringsWereDropped();
    void linesReachTheWindowOnceForManyChangesAndAreForgottenOnClose();
    void baudTextThatIsNoRateIsNeverHandedToThePort();
};

void TestPortSession::deviceComingBackIsReopenedUnderItsName()
{
    CSessionRig rig;
    auto& [folder, config, owner, link, rx, window, session] = rig;

    QStringList news;
    connect(&session, &CPortSession::opened, [&] { news << QStringLiteral("opened"); });
    connect(&session, &CPortSession::closed, [&] { news << QStringLiteral("closed"); });
    connect(&session, &CPortSession::lost, [&](const QString& port) { news << QStringLiteral("lost ") + port; });
    connect(&session, &CPortSession::reopened,
            [&](const QString& port) { news << QStringLiteral("reopened ") + port; });
    connect(&session, &CPortSession::stateChanged,
            [&](bool open) { news << (open ? QStringLiteral("open") : QStringLiteral("not open")); });
    // Everything received so far, as the view would drain it.
    QString shown;
    auto received = [&] {
        QString text;
        while (rx.Drain(text) > 0)
            shown += text;
        return shown;
    };

    const QString port = folder.filePath(QStringLiteral("ttyDEVICE"));
    auto device = std::make_unique<CLinkedDevice>(port);
    QVERIFY(device->Linked);
    CommSetting setting;
    setting.Port = port;
    config.SetCommSetting(setting);

    session.OnPortOpenClose(1);
    QTRY_COMPARE(news, (QStringList{"opened", "open"}));
    QVERIFY(session.GetPortNote().isEmpty());
    device->Pty.Write("before\r\n");
    QTRY_COMPARE(received(), QStringLiteral("before\r\n"));

    // Pulled out: the port closes by itself and the session waits for it.
    device.reset();
    QTRY_VERIFY(session.IsWaitingForDevice());
    QCOMPARE(news, (QStringList{"opened", "open", "lost " + port, "not open"}));
    QCOMPARE(session.GetPortNote(), port + QStringLiteral(" 的设备已断开，重新接入后将自动打开"));
    QVERIFY(!link.IsOpen());

    // Plugged in again, as another pty under the same name: opened with the
    // same settings, and its bytes arrive.
    device = std::make_unique<CLinkedDevice>(port);
    QVERIFY(device->Linked);
    QTRY_COMPARE(news.size(), 6);
    QCOMPARE(news.mid(4), (QStringList{"reopened " + port, "open"}));
    QVERIFY(!session.IsWaitingForDevice());
    QVERIFY(session.GetPortNote().isEmpty());
    QVERIFY(link.IsOpen());
    device->Pty.Write("after\r\n");
    QTRY_COMPARE(received(), QStringLiteral("before\r\nafter\r\n"));

    // Closed by the user: nothing is waited for.
    session.OnPortOpenClose(0);
    QTRY_COMPARE(news.size(), 8);
    QCOMPARE(news.mid(6), (QStringList{"closed", "not open"}));
    QVERIFY(!session.IsWaitingForDevice());
    QVERIFY(session.GetPortNote().isEmpty());
    QVERIFY(!link.IsOpen());
}

// A device may go away while the port reads or while it writes; either way
// the session says so the same way and waits for it. A send while it is away
// asks for the port to be opened: that the device is missing then is the
// loss already told, not news of its own.
void TestPortSession::sendWhileTheDeviceIsAwaySaysItIsAway_data()
{
    QTest::addColumn<bool>("duringAWrite");
    QTest::newRow("lost while reading") << false;
    QTest::newRow("lost while writing") << true;
}

void TestPortSession::sendWhileTheDeviceIsAwaySaysItIsAway()
{
    QFETCH(bool, duringAWrite);
    CSessionRig rig;
    auto& [folder, config, owner, link, rx, window, session] = rig;

    const QString port = folder.filePath(QStringLiteral("ttyDEVICE"));
    auto device = std::make_unique<CLinkedDevice>(port);
    QVERIFY(device->Linked);
    CommSetting setting;
    setting.Port = port;
    config.SetCommSetting(setting);
    session.OnPortOpenClose(1);
    QTRY_VERIFY(link.IsOpen());
    if (duringAWrite) {
        // Far more than a pty holds, and nobody reads it: still being
        // written when the device goes.
        link.SendBytes(std::string(1 << 20, 'w'));
        QTest::qWait(100);
    } else {
        device->Pty.Write("x");
        QTRY_VERIFY(!rx.IsEmpty());
    }
    device.reset();
    QTRY_VERIFY(session.IsWaitingForDevice());
    const QString away = port + QStringLiteral(" 的设备已断开，重新接入后将自动打开");
    QCOMPARE(session.GetPortNote(), away);
    // The loss was found by the operation the case says.
    QCoreApplication::sendPostedEvents(&window);
    QCOMPARE(window.FailedOperations.size(), 1);
    QVERIFY2(window.FailedOperations[0].contains(duringAWrite ? u"WriteFile()" : u"ReadFile()"),
             qPrintable(window.FailedOperations[0]));

    session.OnPortOpenClose(1);
    QVERIFY(!link.IsOpen());
    QCOMPARE(session.GetPortNote(), away);
    QVERIFY(session.IsWaitingForDevice());
}

// Closing the port drops what was not yet written whole: the string cut
// short and those still waiting, counted in the note.
void TestPortSession::closeSaysHowManyStringsWereDropped()
{
    CSessionRig rig;
    auto& [folder, config, owner, link, rx, window, session] = rig;
    CPtyPeer device;
    CommSetting setting;
    setting.Port = device.Path;
    config.SetCommSetting(setting);
    session.OnPortOpenClose(1);
    QTRY_VERIFY(link.IsOpen());

    link.SendBytes(std::string(1 << 20, 'w'));
    link.SendBytes("second");
    link.SendBytes("third");
    QTest::qWait(100);
    session.OnPortOpenClose(0);
    QCOMPARE(session.GetPortNote(), QStringLiteral("串口已关闭，3 条未发送完的字符串已丢弃"));

    // Nothing waits after that: the next close drops nothing and says nothing.
    session.OnPortOpenClose(1);
    QTRY_VERIFY(link.IsOpen());
    QVERIFY(session.GetPortNote().isEmpty());
    session.OnPortOpenClose(0);
    QVERIFY(session.GetPortNote().isEmpty());
}

// The worker's reports of the modem lines, made here from a thread of the
// test's own as the worker would make them: the window is woken once for
// all the changes it has not taken yet, and the session tells what differs.
void TestPortSession::linesReachTheWindowOnceForManyChangesAndAreForgottenOnClose()
{
    CSessionRig rig;
    auto& [folder, config, owner, link, rx, window, session] = rig;
    QList<SerialInputLines> inputs;
    QList<SerialOutputLines> outputs;
    connect(&session, &CPortSession::inputLinesChanged, [&](const SerialInputLines& lines) { inputs << lines; });
    connect(&session, &CPortSession::outputLinesChanged, [&](const SerialOutputLines& lines) { outputs << lines; });

    QVERIFY(!session.SetDtr(true));
    QVERIFY(!session.SendBreak());
    CPtyPeer pty;
    CommSetting setting;
    setting.Port = pty.Path;
    config.SetCommSetting(setting);
    session.OnPortOpenClose(1);
    QVERIFY(link.IsOpen());
    // A pty cannot tell its lines: they stay unknown, and nothing is said.
    QTest::qWait(100);
    QVERIFY(inputs.isEmpty() && outputs.isEmpty());
    QCOMPARE(session.GetLines(), SerialLines{});

    SerialLines first;
    first.In.Cts = LineLevel::High;
    SerialLines last = first;
    last.In.Dsr = LineLevel::Low;
    last.Out.Dtr = LineLevel::High;
    std::thread([&] {
        owner.PostLinesChanged(first);
        owner.PostLinesChanged(last);
    }).join();
    QTRY_COMPARE(inputs.size(), 1);
    QCOMPARE(inputs[0], last.In);
    QCOMPARE(outputs, QList<SerialOutputLines>{last.Out});
    QCOMPARE(session.GetLines(), last);
    QTest::qWait(50);
    QCOMPARE(inputs.size(), 1);

    // Only what changed is told.
    SerialLines breaking = last;
    breaking.Out.Break = true;
    std::thread([&] { owner.PostLinesChanged(breaking); }).join();
    QTRY_COMPARE(outputs.size(), 2);
    QCOMPARE(inputs.size(), 1);
    QVERIFY(outputs[1].Break);

    QVERIFY(session.SetDtr(false));
    QVERIFY(session.SetRts(true));
    QVERIFY(session.SendBreak());
    QVERIFY(session.PulseReset());
    QCOMPARE(session.GetBaudRate(), 9600u);

    session.OnPortOpenClose(0);
    QCOMPARE(inputs.size(), 2);
    QCOMPARE(inputs.last(), SerialInputLines{});
    QCOMPARE(outputs.last(), SerialOutputLines{});
    QCOMPARE(session.GetLines(), SerialLines{});
    QCOMPARE(session.GetBaudRate(), 0u);
    // News from before the close changes nothing.
    std::thread([&] { owner.PostLinesChanged(last); }).join();
    QTest::qWait(50);
    QCOMPARE(session.GetLines(), SerialLines{});
}

void TestPortSession::baudTextThatIsNoRateIsNeverHandedToThePort()
{
    CSessionRig rig;
    auto& [folder, config, owner, link, rx, window, session] = rig;

    CPtyPeer pty;
    for (const QString& rate : {QStringLiteral("230400x"), QStringLiteral("0"), QString()}) {
        CommSetting setting;
        setting.Port = pty.Path;
        setting.BaudRate = rate;
        config.SetCommSetting(setting);
        session.OnPortOpenClose(1);
        QVERIFY(!link.IsOpen());
        QCOMPARE(session.GetPortNote(), QStringLiteral("无法打开 %1：%2").arg(pty.Path, BaudRateProblem(rate)));
    }

    // A rate off the list is a rate.
    CommSetting setting;
    setting.Port = pty.Path;
    setting.BaudRate = QStringLiteral("921600");
    config.SetCommSetting(setting);
    session.OnPortOpenClose(1);
    QVERIFY(link.IsOpen());
    QVERIFY(session.GetPortNote().isEmpty());
    QCOMPARE(session.GetBaudRate(), 921600u);
    session.OnPortOpenClose(0);
}

QTEST_GUILESS_MAIN(TestPortSession)

#include "test_port_session.moc"
