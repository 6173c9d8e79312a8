// The line as the main frame lets the user drive and watch it, on a pty: the
// 工具 menu's DTR, RTS, break and reset, the toolbar's toggles, the status
// bar's CTS, DSR, DCD and RI and its byte counters, and a typed port and rate
// in the settings dialog. ctest runs it twice: with the modem-line shim of
// tests/serial/modem_line_shim.cpp preloaded, which gives the pty modem lines
// and records their changes, and without it, where the pty cannot tell its
// lines and the cases that need them are skipped.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "ModemShimState.h"
#include "UiTestSupport.h"

#include "app/CLineControls.h"
#include "app/CLineStatus.h"
#include "app/CMainFrame.h"
#include "app/CPortSession.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommSetting.h"
#include "dialogs/CSeparatorComboBox.h"
#include "view/CQuillonView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <dlfcn.h>

#include <atomic>
#include <memory>

namespace
{
using Request = ModemShim::Request;

// The state holds plain integers that the shim may change while the test reads them. As long as
// one side uses atomic_ref on a field, the other accesses to it must do so too.
std::atomic_ref<std::uint32_t> Field(std::uint32_t& field)
{
    return std::atomic_ref<std::uint32_t>(field);
}

ModemShim::State* ShimState()
{
    using Getter = ModemShim::State* (*)();
    // The symbol is looked up among the libraries loaded at run time, so the test links without
    // the shim. When it is not preloaded, dlsym() gives null, and so does this function.
    const auto getter = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "QuillonModemShimState"));
    return getter ? getter() : nullptr;
}

struct Recorded
{
    Request What;
    qint64 Milliseconds;
};

// The four commands that act on the line; the cases go through them to check that they are enabled
// just while the port is open.
const int Commands[] = {CMainFrame::ID_TOOLS_DTR, CMainFrame::ID_TOOLS_RTS, CMainFrame::ID_TOOLS_SEND_BREAK,
                        CMainFrame::ID_TOOLS_RESET_DEVICE};
}  // namespace

class TestLineControls : public QObject
{
    Q_OBJECT

public:
    explicit TestLineControls(CTestServices& services)
        : S(services)
    {}

private slots:
    // QTest calls init() before and cleanup() after each case, so each gets its own pty, watcher
    // and frame, while the services behind S are shared by all cases.
    void init();
    void cleanup();

    void commandsAreGreyedAndLinesHiddenWhileClosed();
    void dtrRtsBreakAndResetReachTheLinesInOrder();
    void inputLinesShowOnOffAndToScreenReaders();
    void linesThePortCannotTellShowUnknownAndTheyStillWork();
    void countersCountResetByClickAndMenuAndStartAgainOnOpen();
    void typedPortAndRateOpenAndARateThatIsNoneIsRefusedWithItsReason();

private:
    // Opens the frame on the pty; the shim, when there is one, emulates its
    // lines with DTR and RTS up and the device's CTS, DSR and DCD up.
    void OpenFrame();
    QList<Recorded> Events() const;
    void ClearEvents() const;
    // These three shorthands go through Frame, so a case must have made it before using them.
    QLabel* LinePane(int line) const { return Frame->GetLineStatus()->GetLinePane(line); }
    QLabel* CountsPane() const { return Frame->GetLineStatus()->GetCountsPane(); }
    QAction* Action(int command) const { return Frame->GetAction(command); }

    CTestServices& S;
    std::unique_ptr<CDialogWatcher> Watcher;
    std::unique_ptr<CPtyPeer> Peer;
    // Null when the shim is not preloaded; it is looked up once for the whole test object and not
    // owned.
    ModemShim::State* Shim = ShimState();
    // Made by each case and deleted in cleanup(), also when the case failed halfway.
    CMainFrame* Frame = nullptr;
};

void TestLineControls::init()
{
    Peer = std::make_unique<CPtyPeer>();
    QVERIFY(Peer->IsOpen());
    if (Shim) {
        const qsizetype slash = Peer->Path.lastIndexOf(u'/');
        // The pty is told by its number plus one, because 0 stands for no pty: "/dev/pts/7" is
        // stored as 8, and "/dev/pts/0" as 1.
        Field(Shim->Pty).store(Peer->Path.mid(slash + 1).toUInt() + 1);
        Field(Shim->Outputs).store(ModemShim::Dtr | ModemShim::Rts);
        // RI is left out and so starts down, which gives the case on input lines one line that is
        // off from the start.
        Field(Shim->Inputs).store(ModemShim::Cts | ModemShim::Dsr | ModemShim::Dcd);
        // Set anew for each case, as the case on lines that cannot be told turns it off.
        Field(Shim->Emulating).store(1);
    }
    Watcher = std::make_unique<CDialogWatcher>();
}

void TestLineControls::cleanup()
{
    // The frame goes first because it uses the link, then the link is closed, and only then does
    // the far end go, so that the link does not see its device vanish while open.
    delete Frame;
    Frame = nullptr;
    S.Link.Close();
    Watcher.reset();
    Peer.reset();
    if (Shim)
        Field(Shim->Pty).store(0);
}

void TestLineControls::OpenFrame()
{
    CommSetting setting;
    setting.Port = Peer->Path;
    setting.BaudRate = QStringLiteral("115200");
    // The setting must be stored before the frame is made: nothing below asks for the port to be
    // opened, the frame does that itself from the configuration.
    S.Config.SetCommSetting(setting);
    Frame = new CMainFrame(S.Config, S.Link, S.SerialOwner);
    // The view takes what is received, so that the port keeps reading.
    Frame->SetView(new CQuillonView(Frame->GetRxBuffer(), S.Config, S.Link, S.Capture, Frame));
    Frame->show();
    QTRY_VERIFY_WITH_TIMEOUT(S.Link.IsOpen(), 20000);
    Settle(Frame);
}

QList<Recorded> TestLineControls::Events() const
{
    QList<Recorded> events;
    // The count is cut to the size of the array, so that a larger one cannot lead past its end.
    const std::uint32_t count = std::min(Field(Shim->EventCount).load(), ModemShim::State::Capacity);
    for (std::uint32_t i = 0; i < count; ++i) {
        ModemShim::Event& event = Shim->Events[i];
        // An event may be counted before it is filled in. Reading stops at the first that is not
        // ready, so the result has no gaps, and a later call picks up the rest; the acquire keeps
        // the event's fields from being read before its flag.
        if (Field(event.Ready).load(std::memory_order_acquire) == 0)
            break;
        // Writes are recorded as well but left out, since only changes of the lines are compared.
        // Times are cut to whole milliseconds, 250,999,999 ns giving 250.
        if (event.What != Request::Write)
            events.append({event.What, qint64(event.Nanoseconds / 1000000)});
    }
    return events;
}

void TestLineControls::ClearEvents() const
{
    // The flags are cleared before the count. With the count at 0 and an old flag still set, the
    // next event's slot could be read as ready while it holds the earlier event.
    for (ModemShim::Event& event : Shim->Events)
        Field(event.Ready).store(0);
    Field(Shim->EventCount).store(0);
}

void TestLineControls::commandsAreGreyedAndLinesHiddenWhileClosed()
{
    CommSetting setting;
    // A path inside the test's own folder where no device exists, so opening fails on any machine.
    setting.Port = S.Folder + QStringLiteral("/no-such-port");
    S.Config.SetCommSetting(setting);
    Frame = new CMainFrame(S.Config, S.Link, S.SerialOwner);
    Frame->show();
    Settle(Frame);
    QVERIFY(!S.Link.IsOpen());

    // The 工具 menu: its two items, then the line's four after a separator.
    QMenu* tools = Frame->menuBar()->actions()[3]->menu();
    QStringList texts;
    for (const QAction* action : tools->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The whole list is compared, so an added, missing or moved item or separator fails here.
    QCOMPARE(texts, QStringList({"选项(&O)", "十六进制发送", "-", "DTR", "RTS", "发送 Break", "复位设备"}));
    for (int command : Commands) {
        QVERIFY(!Action(command)->isEnabled());
        QVERIFY(!Action(command)->statusTip().isEmpty());
    }
    // Without a port there is no state to show, so neither is ticked; the ticks appear once the
    // port is open.
    QVERIFY(Action(CMainFrame::ID_TOOLS_DTR)->isCheckable() && !Action(CMainFrame::ID_TOOLS_DTR)->isChecked());
    QVERIFY(Action(CMainFrame::ID_TOOLS_RTS)->isCheckable() && !Action(CMainFrame::ID_TOOLS_RTS)->isChecked());

    // The toolbar's toggles show their names, greyed too.
    for (int command : {CMainFrame::ID_TOOLS_DTR, CMainFrame::ID_TOOLS_RTS}) {
        auto* button = qobject_cast<QToolButton*>(Frame->GetToolBar()->widgetForAction(Action(command)));
        QVERIFY(button);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QVERIFY(button->isCheckable() && !button->isEnabled());
    }

    // Nothing of the line in the status bar until the port opens.
    for (int line = 0; line < 4; ++line)
        QVERIFY(LinePane(line)->isHidden());
    // isHidden() is true only when the pane itself is hidden, whereas isVisible() would also be
    // false because of a hidden parent.
    QVERIFY(CountsPane()->isHidden());
    QVERIFY(Action(CMainFrame::ID_EDIT_RESET_COUNTERS));
    QCOMPARE(Action(CMainFrame::ID_EDIT_RESET_COUNTERS)->text(), QStringLiteral("计数清零"));
}

void TestLineControls::dtrRtsBreakAndResetReachTheLinesInOrder()
{
    // Without the shim nothing records the lines, so there would be no events to compare.
    if (!Shim)
        QSKIP("needs the modem-line shim");
    OpenFrame();
    QAction* dtr = Action(CMainFrame::ID_TOOLS_DTR);
    QAction* rts = Action(CMainFrame::ID_TOOLS_RTS);
    for (int command : Commands)
        QVERIFY(Action(command)->isEnabled());
    // The ticks follow the port's report, which comes some time after the opening, hence the wait.
    QTRY_VERIFY(dtr->isChecked() && rts->isChecked());

    // Cleared only now, when the changes made by opening the port are over, so that they are not
    // among the ten events counted below.
    ClearEvents();
    dtr->trigger();
    QVERIFY(!dtr->isChecked());
    // The tick changes at once but the line only when the port has done the work, so this waits.
    // Both outputs were up, and without DTR just the RTS bit is left.
    QTRY_COMPARE(Field(Shim->Outputs).load(), ModemShim::Rts);
    // The toolbar's toggle is the same command.
    Frame->GetToolBar()->widgetForAction(rts)->setFocus();
    QTest::mouseClick(Frame->GetToolBar()->widgetForAction(rts), Qt::LeftButton);
    QTRY_COMPARE(Field(Shim->Outputs).load(), 0u);
    // The ticks follow the port's report and stay put.
    QTest::qWait(150);
    QVERIFY(!dtr->isChecked() && !rts->isChecked());

    // Four commands are given without waiting in between, so they have to be queued and carried
    // out one after the other, the break ending before the reset begins.
    dtr->trigger();
    rts->trigger();
    QVERIFY(dtr->isChecked() && rts->isChecked());
    Action(CMainFrame::ID_TOOLS_SEND_BREAK)->trigger();
    Action(CMainFrame::ID_TOOLS_RESET_DEVICE)->trigger();
    // Ten events: four single changes of DTR and RTS, two for the break and four for the reset,
    // which lowers both lines and raises them again.
    QTRY_COMPARE_WITH_TIMEOUT(Events().size(), 10, 20000);
    const QList<Recorded> events = Events();
    const QList<Request> expected = {Request::DtrOff,  Request::RtsOff,   Request::DtrOn,  Request::RtsOn,
                                     Request::BreakOn, Request::BreakOff, Request::DtrOff, Request::RtsOff,
                                     Request::DtrOn,   Request::RtsOn};
    QList<Request> kinds;
    for (const Recorded& event : events)
        kinds << event.What;
    QCOMPARE(kinds, expected);
    // A 250 ms break, a 100 ms pulse (lower bounds only: the machine may be busy).
    QVERIFY2(events[5].Milliseconds - events[4].Milliseconds >= 240, "break too short");
    // Event 7 is RTS going down, the last to fall, and event 8 is DTR coming up, the first to
    // rise, so this is the time during which both are down. The 90 leaves some slack below 100.
    QVERIFY2(events[8].Milliseconds - events[7].Milliseconds >= 90, "pulse too short");
    // The reset's pulse must not leave the commands unticked, since both lines end up again.
    QTRY_VERIFY(dtr->isChecked() && rts->isChecked());
    QVERIFY(S.Link.IsOpen());
}

void TestLineControls::inputLinesShowOnOffAndToScreenReaders()
{
    if (!Shim)
        QSKIP("needs the modem-line shim");
    OpenFrame();
    const QStringList names = {"CTS", "DSR", "DCD", "RI"};
    // In the same order as the names and the panes, so that one index serves all three.
    const std::uint32_t bits[] = {ModemShim::Cts, ModemShim::Dsr, ModemShim::Dcd, ModemShim::Ri};
    for (int line = 0; line < 4; ++line) {
        QVERIFY(LinePane(line)->isVisible());
        // init() raises CTS, DSR and DCD, the first three, and leaves RI down.
        const bool up = line < 3;
        QTRY_COMPARE(LinePane(line)->accessibleName(), names[line] + (up ? " 开" : " 关"));
        // The state shows in the shape of the mark and is spelled out in the accessible name, so
        // it does not depend on colour.
        QCOMPARE(LinePane(line)->text(), (up ? "●" : "○") + names[line]);
        QVERIFY(LinePane(line)->toolTip().endsWith(up ? "：开" : "：关"));
    }
    // Each line alone, and all at once.
    for (int line = 0; line < 4; ++line) {
        // The store replaces the whole set, so the line raised before falls as the next one rises.
        // All four panes are checked each time, which would reveal two of them swapped.
        Field(Shim->Inputs).store(bits[line]);
        for (int other = 0; other < 4; ++other)
            QTRY_COMPARE(LinePane(other)->accessibleName(), names[other] + (other == line ? " 开" : " 关"));
    }
    Field(Shim->Inputs).store(ModemShim::InputLines);
    for (int line = 0; line < 4; ++line)
        QTRY_COMPARE(LinePane(line)->accessibleName(), names[line] + " 开");

    // Closed, the lines leave the status bar.
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
    Settle(Frame);
    for (int line = 0; line < 4; ++line)
        QVERIFY(LinePane(line)->isHidden());
    for (int command : Commands)
        QVERIFY(!Action(command)->isEnabled());
}

void TestLineControls::linesThePortCannotTellShowUnknownAndTheyStillWork()
{
    // With the shim loaded, its emulation is turned off so that the pty answers for itself, and
    // this case tests the same thing in both runs.
    if (Shim)
        Field(Shim->Emulating).store(0);
    OpenFrame();
    for (int line = 0; line < 4; ++line) {
        QVERIFY(LinePane(line)->isVisible());
        QVERIFY(LinePane(line)->accessibleName().endsWith(QStringLiteral(" 未知")));
        QVERIFY(LinePane(line)->text().startsWith(u'?'));
    }
    // The menu shows what was asked; asking changes nothing else.
    QAction* dtr = Action(CMainFrame::ID_TOOLS_DTR);
    QVERIFY(dtr->isChecked() && Action(CMainFrame::ID_TOOLS_RTS)->isChecked());
    dtr->trigger();
    Action(CMainFrame::ID_TOOLS_SEND_BREAK)->trigger();
    Action(CMainFrame::ID_TOOLS_RESET_DEVICE)->trigger();
    Peer->Write("still here");
    // "still here" is ten bytes long; their arrival shows that the port still reads after the
    // commands it could not carry out in full.
    QTRY_VERIFY_WITH_TIMEOUT(S.Link.GetByteCounts().Received == 10, 20000);
    // Longer than the 250 ms break and the 100 ms pulse together, so an error from either would
    // have come up by now.
    QTest::qWait(400);
    Settle(Frame);
    QVERIFY(S.Link.IsOpen());
    // One trigger took the tick away; the reset ends by raising both lines, so DTR is asked for
    // again and ticked.
    QVERIFY(dtr->isChecked());
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("就绪"));
    QVERIFY(Watcher->MessageBoxes.isEmpty());
}

void TestLineControls::countersCountResetByClickAndMenuAndStartAgainOnOpen()
{
    OpenFrame();
    QVERIFY(CountsPane()->isVisible());
    QCOMPARE(CountsPane()->text(), QStringLiteral("收 0  发 0"));

    QByteArray lines;
    // 12,345 times ten bytes and the "x" make 123,451 received. The 1,001 sent checks that the
    // group after the separator keeps its leading zeros.
    for (int i = 0; i < 12345; ++i)
        lines += "0123456789";
    Peer->Write(lines + "x");
    QVERIFY(S.Link.SendBytes(std::string(1001, 'y')));
    QTRY_COMPARE_WITH_TIMEOUT(CountsPane()->text(), QStringLiteral("收 123,451  发 1,001"), 20000);
    QCOMPARE(CountsPane()->accessibleName(), CountsPane()->text());
    QCOMPARE(Peer->Read(1001).size(), 1001);

    QTest::mouseClick(CountsPane(), Qt::LeftButton);
    // Compared without waiting: the reset has to show at once and not at the next reading of the
    // counters. The three bytes that follow are then counted from zero.
    QCOMPARE(CountsPane()->text(), QStringLiteral("收 0  发 0"));
    Peer->Write("abc");
    QTRY_COMPARE(CountsPane()->text(), QStringLiteral("收 3  发 0"));
    Action(CMainFrame::ID_EDIT_RESET_COUNTERS)->trigger();
    QCOMPARE(CountsPane()->text(), QStringLiteral("收 0  发 0"));
    QVERIFY(S.Link.SendBytes("hi"));
    QTRY_COMPARE(CountsPane()->text(), QStringLiteral("收 0  发 2"));

    // An idle port's counters are read seldom; bytes bring the moving pace
    // back, and bytes sent past the view are still counted.
    CLineStatus* status = Frame->GetLineStatus();
    // The period gets longer only after a quiet spell, so it is waited for before the single byte
    // that has to shorten it again.
    QTRY_COMPARE_WITH_TIMEOUT(status->GetCountsPeriod(), CLineStatus::IdleCountsPeriod, 5000);
    Peer->Write("z");
    QTRY_COMPARE(CountsPane()->text(), QStringLiteral("收 1  发 2"));
    QCOMPARE(status->GetCountsPeriod(), CLineStatus::MovingCountsPeriod);
    QTRY_COMPARE_WITH_TIMEOUT(status->GetCountsPeriod(), CLineStatus::IdleCountsPeriod, 5000);
    // Handed straight to the link, so only the next slow reading can notice the three bytes; with
    // the two sent before they make 5.
    QVERIFY(S.Link.SendBytes("abc"));
    QTRY_COMPARE_WITH_TIMEOUT(CountsPane()->text(), QStringLiteral("收 1  发 5"), 5000);
    Action(CMainFrame::ID_EDIT_RESET_COUNTERS)->trigger();
    QCOMPARE(CountsPane()->text(), QStringLiteral("收 0  发 0"));
    QVERIFY(S.Link.SendBytes("hi"));
    QTRY_COMPARE(CountsPane()->text(), QStringLiteral("收 0  发 2"));

    // They stay after the close, and start from nothing at the next open.
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
    Settle(Frame);
    // Unlike the line panes, the counters stay visible after the close, with their last values.
    QVERIFY(CountsPane()->isVisible());
    QCOMPARE(CountsPane()->text(), QStringLiteral("收 0  发 2"));
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
    Settle(Frame);
    QVERIFY(S.Link.IsOpen());
    // The reset belongs to the opening, not to the close, so the 2 still shown a moment ago is
    // gone only now.
    QCOMPARE(CountsPane()->text(), QStringLiteral("收 0  发 0"));
}

void TestLineControls::typedPortAndRateOpenAndARateThatIsNoneIsRefusedWithItsReason()
{
    CommSetting setting;
    // With a port that does not exist the frame's own attempt to open fails, and it brings up the
    // settings dialog without any command being given.
    setting.Port = S.Folder + QStringLiteral("/no-such-port");
    S.Config.SetCommSetting(setting);
    QString note;
    QString idle;
    // Differs from both Rejected, 0, and Accepted, 1, so the wait below can tell that the dialog
    // has not finished.
    int result = -1;
    Watcher->OnShown = [&](CDlgCommSetting* dialog) {
        connect(dialog, &QDialog::finished, dialog, [&](int code) { result = code; });
        // The typing starts once the handler has returned. The dialog pointer is captured by value
        // because the parameter it comes from is gone by then; the locals of the case live on
        // until it ends.
        QTimer::singleShot(0, dialog, [&, dialog] {
            QLineEdit* port = dialog->GetPortCombo()->lineEdit();
            port->setFocus();
            port->selectAll();
            QTest::keyClicks(port, Peer->Path);
            QLineEdit* rate = dialog->GetBaudRateCombo()->lineEdit();
            rate->setFocus();
            rate->selectAll();
            // Two capital letters O in place of the zeros: it looks like 921600 but is not a
            // number.
            QTest::keyClicks(rate, QStringLiteral("9216OO"));
            QTest::keyClick(rate, Qt::Key_Return);
            Settle(Frame);
            // A hidden label counts as no note, so text left in it cannot pass for a message the
            // user sees.
            note = dialog->GetNoteLabel()->isVisible() ? dialog->GetNoteLabel()->text() : QString();
            // Read before the second try, because a successful opening puts the ready text back in
            // its place.
            idle = Frame->GetIdleText();
            // The same dialog takes the corrected rate, which shows that the refusal left it open
            // with the port still typed in.
            rate->selectAll();
            QTest::keyClicks(rate, QStringLiteral("921600"));
            QTest::keyClick(rate, Qt::Key_Return);
        });
    };
    Frame = new CMainFrame(S.Config, S.Link, S.SerialOwner);
    Frame->show();
    QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Accepted), 20000);
    // The handler refers to locals of this case, so it must not stay set after the case returns.
    Watcher->OnShown = nullptr;
    Settle(Frame);

    const QString why = QStringLiteral("无法打开 %1：波特率“9216OO”不是 1 到 2147483647 之间的整数").arg(Peer->Path);
    // The note in the dialog and the status bar have to give the same sentence, with the rate
    // quoted as it was typed.
    QCOMPARE(note, why);
    QCOMPARE(idle, why);
    QVERIFY(S.Link.IsOpen());
    QCOMPARE(Frame->GetSession().GetBaudRate(), 921600u);
    QCOMPARE(Frame->GetStatusText(), QStringLiteral("%1 921600-8-None-1  已连接").arg(Peer->Path));
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("就绪"));
}

int main(int argc, char** argv)
{
    // The test class is given as a type and is constructed with the shared services, which its
    // constructor takes.
    return RunWithServices<TestLineControls>(argc, argv);
}

#include "test_line_controls.moc"
