// The main frame on its own (no view): menus, toolbar, status bar, keys and
// the open/close/state conversation with the real connection and a port
// that does not exist.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CFrameSerialOwner.h"
#include "app/CMainFrame.h"
#include "app/CPortSession.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommSetting.h"
#include "dialogs/CSeparatorComboBox.h"
#include "serial/CCommLink.h"
#include "serial/CSerialDevice.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"
#include "view/TextEncoding.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <memory>

namespace
{
// Counts the events of one type that reach watched.
class CEventCounter : public QObject
{
public:
    // Keeps a reference to the caller's counter, so the counter variable has to outlive this
    // object. The tests declare both as locals, the variable first. The filter ends when this
    // object is destroyed.
    CEventCounter(QObject* watched, int type, int& count)
        : Type(type)
        , Count(count)
    {
        watched->installEventFilter(this);
    }

protected:
    // Counts an event when it is delivered, not when it is posted, so a test has to run the event
    // loop before it reads the count. Returning false lets the event go on to the watched object.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (int(event->type()) == Type)
            ++Count;
        return false;
    }

private:
    int Type;
    int& Count;
};
}  // namespace

// Each test gets a fresh frame and dialog watcher, while the settings, link, serial owner and
// capture come from the shared services. Creating the frame queues a request to open a missing
// port, which ends in the settings dialog. Tests that need the serial adapter attached therefore
// first wait for Watcher->Shown to reach 1, then call Settle() and only then measure anything.
class TestMainFrame : public QObject
{
    Q_OBJECT

public:
    explicit TestMainFrame(CTestServices& services)
        : S(services)
    {}

private slots:
    void init();
    void cleanup();

    void menusCarryTextsAndCommands();
    void toolbarPositionsTipsAndPrompts();
    void viewMenuTogglesBarsWithTicks();
    void displayAndSendOptionsTickAndReachTheSettings();
    void minimumTrackingSize();
    void missingPortShowsClosedStateAndOneDialog();
    void stateNewsGoesToTheShowingDialog();
    void whyThePortWouldNotOpenShowsUntilTheNextChange();
    void ctrlPAndFirstButtonOpenTheDialogOnceAtATime();
    void receivedRunsWakeTheFrameOnceAndArriveInOrder();
    void rxCharsBeyondTheBufferBeforeAnyTickAllReachThePane();
    void sentStringsKeepTheirPlaceAmongBytesBeyondTheBuffer();
    void aPullingFrameIsWokenOnlyByALargeBacklog();
    void aStepTakingTheBytesSendsNoSecondWake();
    void optionsAndAboutRunTheirDialogs();

private:
    QString MissingPort() const { return S.Folder + QStringLiteral("/no-such-port"); }
    // The frame has no parent; whoever calls this keeps the pointer in Frame, and cleanup()
    // deletes it.
    CMainFrame* MakeFrame() { return new CMainFrame(S.Config, S.Link, S.SerialOwner); }
    // Needs a live Frame: the view reads from that frame's receive buffer and is built with the
    // frame as its last argument. Replacing Frame means making a new view too.
    CQuillonView* MakeView() { return new CQuillonView(Frame->GetRxBuffer(), S.Config, S.Link, S.Capture, Frame); }
    // A view as the program builds it, once the open request has attached
    // the serial adapter to the frame.
    CQuillonView* StartViewOnOpenPort()
    {
        // The view is set on the frame before its initial update and before the event loop runs,
        // so it is in place when the open request is handled. The first dialog is the sign that
        // the request has been dealt with. Returns nullptr after 20 seconds without one, so
        // callers check the result.
        auto* view = MakeView();
        Frame->SetView(view);
        view->OnInitialUpdate();
        if (!QTest::qWaitFor([this] { return Watcher->Shown == 1; }, 20000))
            return nullptr;
        Settle(Frame);
        return view;
    }
    // Received bytes as the serial worker hands them over.
    void PostReceived(const QByteArray& bytes)
    {
        S.SerialOwner.PostRxBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    }

    CTestServices& S;
    std::unique_ptr<CDialogWatcher> Watcher;
    // Owned by hand, not by a smart pointer. A test may delete it and put another frame here, as
    // the settings test does.
    CMainFrame* Frame = nullptr;
};

// Runs before each test. The missing port goes into the settings before the frame is made, because
// the frame asks for the configured port at creation. The watcher exists first too, so that the
// dialog that follows is counted.
void TestMainFrame::init()
{
    CommSetting setting;
    setting.Port = MissingPort();
    S.Config.SetCommSetting(setting);
    Watcher = std::make_unique<CDialogWatcher>();
    Frame = MakeFrame();
    Frame->show();
}

// Runs after each test, also after a failed one. The frame goes while the watcher still exists,
// and the new watcher made by init() starts counting from zero.
void TestMainFrame::cleanup()
{
    delete Frame;
    Frame = nullptr;
    Watcher.reset();
}

// Compares the whole menu bar with a table, by position: a new, moved or removed entry needs the
// same change in the table. Separators are checked only for being separators, submenus for text
// and having a menu, and commands for text, number and status prompt.
void TestMainFrame::menusCarryTextsAndCommands()
{
    struct Item
    {
        const char* Text;
        int Command;  // 0: separator, -1: submenu
        const char* Prompt;
    };
    struct Menu
    {
        const char* Title;
        std::vector<Item> Items;
    };
    // The literals are UTF-8, hence the fromUtf8 calls below. The part after \t is the shortcut
    // shown at the right of the entry, and it belongs to the compared text.
    const Menu expected[] = {
        {"文件(&F)",
         {{"配置串口\tCtrl+P", 32771, "配置串口"},
          {"", 0, ""},
          {"保存接收区...\tCtrl+S", 32791, "将接收区显示的文字保存到文件"},
          {"保存选中内容...", 32792, "将接收区中选定的文字保存到文件"},
          {"", 0, ""},
          {"发送文件...", 32800, "把文件的内容原样发送到串口"},
          {"XMODEM 发送...", 32801, "用 XMODEM 协议（128 字节数据块）发送文件"},
          {"XMODEM-1K 发送...", 32802, "用 XMODEM-1K 协议（1024 字节数据块）发送文件"},
          {"YMODEM 发送...", 32803, "用 YMODEM 协议发送文件，连同文件名和大小"},
          {"取消文件发送", 32804, "停止正在发送的文件"},
          {"", 0, ""},
          {"退出(&X)", 57665, "退出应用程序；提示保存文档"}}},
        {"编辑(&E)",
         {{"复制(&C)\tCtrl+C", 57634, "复制选定内容并将其放到剪贴板上"},
          {"全选", 57642, "选定整个文档"},
          {"清空接收", 32772, ""},
          {"", 0, ""},
          {"清空发送", 32773, ""},
          {"", 0, ""},
          {"查找...\tCtrl+F", 57636, "在接收区中查找文字"},
          {"查找下一个\tF3", 57640, "查找下一个匹配"},
          {"查找上一个\tShift+F3", 32790, "查找上一个匹配"},
          {"", 0, ""},
          {"计数清零", 32864, "将状态栏的收发字节数清零"}}},
        {"视图(&V)",
         {{"工具栏(&T)", 59392, "显示或隐藏工具栏"},
          {"状态栏(&S)", 59393, "显示或隐藏状态栏"},
          {"命令列表", 32820, ""},
          {"", 0, ""},
          {"十六进制显示", 32775, ""},
          {"显示时间戳", 32776, ""},
          {"显示发送数据", 32870, ""},
          {"字符编码", -1, ""},
          {"ANSI 控制序列", -1, ""},
          {"", 0, ""},
          {"放大\tCtrl++", 32793, "放大接收区的字体"},
          {"缩小\tCtrl+-", 32794, "缩小接收区的字体"},
          {"恢复默认大小\tCtrl+0", 32795, "接收区的字体恢复默认大小"},
          {"", 0, ""},
          {"实时曲线", 32840, "在另一个窗口中画出接收行里的数值"},
          {"", 0, ""},
          {"界面语言 / Language", -1, ""}}},
        {"工具(&T)",
         {{"选项(&O)", 32774, ""},
          {"十六进制发送", 32780, ""},
          {"", 0, ""},
          {"DTR", 32860, "升高或降低 DTR 线"},
          {"RTS", 32861, "升高或降低 RTS 线"},
          {"发送 Break", 32862, "发送 250 毫秒的 Break"},
          {"复位设备", 32863, "DTR 和 RTS 降低 100 毫秒后再升高，复位带自动复位电路的板子"}}},
        {"帮助(&H)", {{"关于 Quillon(&A)...", 57664, "显示程序信息、版本号和版权"}}},
    };

    const QList<QAction*> menus = Frame->menuBar()->actions();
    // The sizes are compared before the loops because both lists are read with the same index.
    // QCOMPARE leaves the test on failure, so a shorter table is never read past its end.
    QCOMPARE(menus.size(), int(std::size(expected)));
    for (int m = 0; m < menus.size(); ++m) {
        QCOMPARE(menus[m]->text(), QString::fromUtf8(expected[m].Title));
        const QList<QAction*> items = menus[m]->menu()->actions();
        QCOMPARE(items.size(), int(expected[m].Items.size()));
        for (int i = 0; i < items.size(); ++i) {
            const Item& item = expected[m].Items[i];
            if (item.Command == 0) {
                QVERIFY(items[i]->isSeparator());
                continue;
            }
            if (item.Command == -1) {
                QCOMPARE(items[i]->text(), QString::fromUtf8(item.Text));
                // Only the presence of the submenu is checked here. The entries of the encoding
                // and ANSI submenus are compared in
                // displayAndSendOptionsTickAndReachTheSettings().
                QVERIFY(items[i]->menu());
                continue;
            }
            QCOMPARE(items[i]->text(), QString::fromUtf8(item.Text));
            QCOMPARE(items[i]->data().toInt(), item.Command);
            QCOMPARE(items[i]->statusTip(), QString::fromUtf8(item.Prompt));
        }
    }
}

// Walks the toolbar by position and sends each button the events a mouse would cause, so no real
// pointer is needed. A null Tip or Prompt in the table means that the button must change nothing,
// which is a check of its own and not a skipped one.
void TestMainFrame::toolbarPositionsTipsAndPrompts()
{
    struct Position
    {
        int Command;      // 0: separator
        const char* Tip;  // nullptr: no tooltip
        const char* Prompt;
    };
    const Position expected[] = {
        {32771, "配置串口", "配置串口"},
        {0, nullptr, nullptr},
        {57642, "全选", "选定整个文档"},
        {57634, "复制", "复制选定内容并将其放到剪贴板上"},
        {32772, nullptr, nullptr},
        {0, nullptr, nullptr},
        {32774, nullptr, nullptr},
        {0, nullptr, nullptr},
        {57664, "关于", "显示程序信息、版本号和版权"},
        {0, nullptr, nullptr},
        {32860, "DTR 线", "升高或降低 DTR 线"},
        {32861, "RTS 线", "升高或降低 RTS 线"},
    };

    QToolBar* bar = Frame->GetToolBar();
    QCOMPARE(bar->iconSize(), QSize(16, 15));
    const QList<QAction*> actions = bar->actions();
    QCOMPARE(actions.size(), int(std::size(expected)));
    // The idle text has to be there before the first hover, since each later step is compared with
    // it.
    QCOMPARE(Frame->GetPromptText(), QStringLiteral("就绪"));

    for (int i = 0; i < actions.size(); ++i) {
        const Position& position = expected[i];
        if (position.Command == 0) {
            QVERIFY(actions[i]->isSeparator());
            continue;
        }
        QCOMPARE(actions[i]->data().toInt(), position.Command);
        // The line toggles show their names instead of an icon.
        const bool lineToggle = position.Command == 32860 || position.Command == 32861;
        // The two sides must be equal: DTR and RTS must have no icon, and the other buttons must
        // have one.
        QCOMPARE(actions[i]->icon().isNull(), lineToggle);
        QWidget* button = bar->widgetForAction(actions[i]);
        QVERIFY(button);

        // Hovering shows the prompt in pane 0; leaving brings back the idle text.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
        // sendEvent delivers the event before it returns, so the prompt can be read on the next
        // line without running the event loop.
        QCoreApplication::sendEvent(button, &enter);
        QCOMPARE(Frame->GetPromptText(), position.Prompt ? QString::fromUtf8(position.Prompt) : QStringLiteral("就绪"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        QCOMPARE(Frame->GetPromptText(), QStringLiteral("就绪"));

        // A button without a tip of its own leaves whatever tip was showing.
        const QString earlier = QStringLiteral("earlier tip");
        // Puts a known tip on show first, so that a button without a tip can be told from one that
        // clears or replaces it. For command 32772 the text must still be "earlier tip"
        // afterwards, while for 57642 it must have become the button's own.
        QToolTip::showText(button->mapToGlobal(QPoint(2, 2)), earlier);
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(button, &help);
        QCOMPARE(QToolTip::text(), position.Tip ? QString::fromUtf8(position.Tip) : earlier);
    }
    // The tip is global to the application and would otherwise stay on show after this test.
    QToolTip::hideText();
}

void TestMainFrame::viewMenuTogglesBarsWithTicks()
{
    struct Toggle
    {
        int Command;
        QWidget* Bar;
    };
    // isVisible() is true only when the parent window is showing too, so these checks rely on
    // init() having shown the frame. Two triggers hide the bar and bring it back, with the tick
    // following both times.
    const Toggle toggles[] = {{CMainFrame::ID_VIEW_TOOLBAR, Frame->GetToolBar()},
                              {CMainFrame::ID_VIEW_STATUS_BAR, Frame->statusBar()}};
    for (const Toggle& toggle : toggles) {
        QAction* action = Frame->GetAction(toggle.Command);
        QVERIFY(action->isCheckable());
        QVERIFY(action->isChecked());
        QVERIFY(toggle.Bar->isVisible());
        action->trigger();
        QVERIFY(!toggle.Bar->isVisible());
        QVERIFY(!action->isChecked());
        action->trigger();
        QVERIFY(toggle.Bar->isVisible());
        QVERIFY(action->isChecked());
    }
}

// The encodings are exclusive; GB18030 is offered only where Qt converts it.
// Each option ticked goes into the settings at once, and a frame made later
// ticks what the settings hold.
void TestMainFrame::displayAndSendOptionsTickAndReachTheSettings()
{
    // The settings object is shared through the services, and init() sets only its CommSetting.
    // What this test ticks would stay in it for later tests, which is why the test ends by going
    // back to the defaults.
    CAppConfig* config = &S.Config;
    const int toggles[] = {CMainFrame::ID_VIEW_HEX_DISPLAY, CMainFrame::ID_VIEW_TIMESTAMPS,
                           CMainFrame::ID_TOOLS_HEX_SEND, CMainFrame::ID_VIEW_SHOW_SENT};
    for (int command : toggles) {
        QAction* action = Frame->GetAction(command);
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
    }

    QAction* latin1 = Frame->GetAction(CMainFrame::ID_ENCODING_LATIN1);
    QAction* utf8 = Frame->GetAction(CMainFrame::ID_ENCODING_UTF8);
    QAction* gb18030 = Frame->GetAction(CMainFrame::ID_ENCODING_GB18030);
    // GetAction gives a null pointer for an encoding that is not offered. The comparison works
    // both ways: the action must exist when Qt can convert GB18030 and must be absent when it
    // cannot.
    QCOMPARE(gb18030 != nullptr, IsEncodingAvailable(TextEncoding::Gb18030));
    QCOMPARE(latin1->text(), QStringLiteral("字节 (Latin-1)"));
    QCOMPARE(utf8->text(), QStringLiteral("UTF-8"));
    // The submenu is looked up by its text in all the menus; its exact position is covered by the
    // menu table test.
    QMenu* encodingMenu = nullptr;
    for (QAction* menu : Frame->menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            if (item->menu() && item->text() == QStringLiteral("字符编码"))
                encodingMenu = item->menu();
        }
    }
    QVERIFY(encodingMenu);
    // The submenu must hold exactly these actions in this order, with two entries where GB18030 is
    // not available.
    const QList<QAction*> offered = gb18030 ? QList<QAction*>{latin1, utf8, gb18030} : QList<QAction*>{latin1, utf8};
    QCOMPARE(encodingMenu->actions(), offered);
    QVERIFY(latin1->isChecked());

    // ANSI sequences: shown as they come until another choice is made.
    QMenu* ansiMenu = nullptr;
    for (QAction* menu : Frame->menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            if (item->menu() && item->text() == QStringLiteral("ANSI 控制序列"))
                ansiMenu = item->menu();
        }
    }
    QVERIFY(ansiMenu);
    QAction* ansiRaw = Frame->GetAction(CMainFrame::ID_ANSI_RAW);
    QAction* ansiColour = Frame->GetAction(CMainFrame::ID_ANSI_COLOUR);
    QAction* ansiStrip = Frame->GetAction(CMainFrame::ID_ANSI_STRIP);
    QCOMPARE(ansiMenu->actions(), (QList<QAction*>{ansiRaw, ansiColour, ansiStrip}));
    QCOMPARE(ansiRaw->text(), QStringLiteral("原样显示"));
    QCOMPARE(ansiColour->text(), QStringLiteral("显示颜色"));
    QCOMPARE(ansiStrip->text(), QStringLiteral("去除"));
    QVERIFY(ansiRaw->isChecked());
    // Strip is chosen before Colour so that the next step has to untick an entry that was picked
    // by hand, not just the default one.
    ansiStrip->trigger();
    QCOMPARE(config->GetAnsiSequences(), QStringLiteral("Strip"));
    ansiColour->trigger();
    QVERIFY(!ansiStrip->isChecked() && !ansiRaw->isChecked());
    QCOMPARE(config->GetAnsiSequences(), QStringLiteral("Colour"));

    Frame->GetAction(CMainFrame::ID_VIEW_HEX_DISPLAY)->trigger();
    Frame->GetAction(CMainFrame::ID_VIEW_TIMESTAMPS)->trigger();
    Frame->GetAction(CMainFrame::ID_TOOLS_HEX_SEND)->trigger();
    Frame->GetAction(CMainFrame::ID_VIEW_SHOW_SENT)->trigger();
    utf8->trigger();
    QVERIFY(!latin1->isChecked());
    QVERIFY(config->GetShowSent());
    QVERIFY(config->GetHexDisplay());
    QVERIFY(config->GetTimestamps());
    QVERIFY(config->GetHexSend());
    QCOMPARE(config->GetEncoding(), QStringLiteral("UTF-8"));
    // Where it is offered, GB18030 is the last encoding picked, so it is the one that the new
    // frame must tick. Elsewhere that is UTF-8.
    if (gb18030) {
        gb18030->trigger();
        QVERIFY(!utf8->isChecked());
        QCOMPARE(config->GetEncoding(), QStringLiteral("GB18030"));
    }

    // A frame made with these settings shows them ticked.
    delete Frame;
    // The new frame learns the choices only from the settings, as the old one is gone. The view is
    // made after it, because MakeView() uses the current Frame.
    Frame = MakeFrame();
    auto* view = MakeView();
    Frame->SetView(view);
    QVERIFY(Frame->GetAction(CMainFrame::ID_VIEW_HEX_DISPLAY)->isChecked());
    QVERIFY(Frame->GetAction(CMainFrame::ID_VIEW_TIMESTAMPS)->isChecked());
    QVERIFY(Frame->GetAction(CMainFrame::ID_TOOLS_HEX_SEND)->isChecked());
    QVERIFY(Frame->GetAction(CMainFrame::ID_VIEW_SHOW_SENT)->isChecked());
    QVERIFY(view->GetShowSent());
    QVERIFY(Frame->GetAction(gb18030 ? CMainFrame::ID_ENCODING_GB18030 : CMainFrame::ID_ENCODING_UTF8)->isChecked());
    QVERIFY(view->GetHexSend());
    const ReceiveDisplayMode mode = view->GetDisplayMode();
    QVERIFY(mode.Hex);
    QVERIFY(mode.Timestamps);
    // The enums are compared as int, which QCOMPARE can print on failure.
    QCOMPARE(int(mode.Encoding), int(gb18030 ? TextEncoding::Gb18030 : TextEncoding::Utf8));
    QCOMPARE(int(mode.Ansi), int(AnsiMode::Colour));
    QVERIFY(Frame->GetAction(CMainFrame::ID_ANSI_COLOUR)->isChecked());

    // Back to the defaults, which the settings then hold.
    Frame->GetAction(CMainFrame::ID_VIEW_HEX_DISPLAY)->trigger();
    // These four are independent toggles, all ticked at this point, so one more trigger unticks
    // each of them.
    Frame->GetAction(CMainFrame::ID_VIEW_TIMESTAMPS)->trigger();
    Frame->GetAction(CMainFrame::ID_TOOLS_HEX_SEND)->trigger();
    Frame->GetAction(CMainFrame::ID_VIEW_SHOW_SENT)->trigger();
    // Encoding and ANSI entries are exclusive choices: the default is picked directly, and that
    // unticks the one chosen before.
    Frame->GetAction(CMainFrame::ID_ENCODING_LATIN1)->trigger();
    Frame->GetAction(CMainFrame::ID_ANSI_RAW)->trigger();
    QVERIFY(view->GetDisplayMode().IsDefault());
    QCOMPARE(config->GetAnsiSequences(), QStringLiteral("Raw"));
    QVERIFY(!view->GetHexSend());
    QVERIFY(!config->GetHexDisplay() && !config->GetTimestamps() && !config->GetHexSend());
    QVERIFY(!config->GetShowSent() && !view->GetShowSent());
    QCOMPARE(config->GetEncoding(), QStringLiteral("Latin-1"));
}

// A size below the minimum is raised in both directions, from 300x200 to 800x550, while 1000x700
// is above it and is taken as it is.
void TestMainFrame::minimumTrackingSize()
{
    Frame->resize(300, 200);
    QCOMPARE(Frame->size(), QSize(800, 550));
    Frame->resize(1000, 700);
    QCOMPARE(Frame->size(), QSize(1000, 700));
}

void TestMainFrame::missingPortShowsClosedStateAndOneDialog()
{
    // The frame asked for the port at creation; it cannot be opened, so the
    // status says so and the settings dialog comes up by itself, once.
    QString statusWhileShowing;
    bool frameKnewTheDialog = false;
    // The handler puts its work in a zero timer, so it runs from the event loop once the dialog is
    // up. The dialog is the timer's context, so the call is dropped if the dialog goes first. It
    // is captured by value because the parameter is gone by then; the locals may be captured by
    // reference since the test waits below.
    Watcher->OnShown = [&](CDlgCommSetting* dialog) {
        QTimer::singleShot(0, dialog, [&, dialog] {
            // Both values are read before reject(), because the frame lets go of the dialog
            // pointer once the dialog has closed.
            statusWhileShowing = Frame->GetStatusText();
            frameKnewTheDialog = Frame->GetCommSettingDlg() == dialog;
            dialog->reject();
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(Watcher->Shown, 1, 20000);
    // Gives a second dialog the chance to come up. Without this, the check for exactly one on the
    // next line would prove little.
    Settle(Frame);
    QCOMPARE(Watcher->Shown, 1);
    QCOMPARE(statusWhileShowing, MissingPort() + QStringLiteral(" 9600-8-None-1  未连接"));
    QVERIFY(frameKnewTheDialog);
    QCOMPARE(Frame->GetCommSettingDlg(), nullptr);
    QVERIFY(!S.Link.IsOpen());
}

void TestMainFrame::stateNewsGoesToTheShowingDialog()
{
    // While the dialog shows, open and close requests that fail are reported
    // to it (it stays, lists enabled) and no second dialog comes up.
    QStringList buttonTexts;
    Watcher->OnShown = [&](CDlgCommSetting* dialog) {
        QTimer::singleShot(0, dialog, [&, dialog] {
            // The last argument is 1 to open and 0 to close. Both requests are handled inside
            // Settle(), which runs within the dialog's timer call, so the dialog is still showing
            // when the results arrive.
            CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
            CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
            Settle(Frame);
            // The button offers to open the port, which is how the dialog shows that it is closed.
            buttonTexts << dialog->GetOpenCloseButton()->text();
            buttonTexts << (dialog->GetPortCombo()->isEnabled() ? QStringLiteral("enabled")
                                                                : QStringLiteral("disabled"));
            dialog->reject();
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(Watcher->Shown, 1, 20000);
    Settle(Frame);
    QCOMPARE(Watcher->Shown, 1);
    QCOMPARE(buttonTexts, (QStringList{QStringLiteral("打开串口"), QStringLiteral("enabled")}));
    QVERIFY(Frame->GetStatusText().endsWith(QStringLiteral("  未连接")));
}

void TestMainFrame::whyThePortWouldNotOpenShowsUntilTheNextChange()
{
    // The pty is a port that really exists, so one path can serve both for the busy case and, once
    // released, for a successful open.
    CPtyPeer peer;
    QVERIFY(peer.IsOpen());
    // Another holder of the pty: this process, through a device of its own.
    auto holder = std::make_unique<CSerialDevice>();
    QVERIFY(holder->Open(peer.Path.toStdU16String()));
    // The holder is this very process, so the busy message must name the test program and its own
    // process number.
    const QString self = QString::number(QCoreApplication::applicationPid());

    struct Case
    {
        QString Port;
        QString Why;
    };
    // One case for each reason: no such device, a device that is not a serial port, and a port
    // already held. The pty comes last so that its path is still in the settings when the holder
    // lets go.
    const Case cases[] = {
        {MissingPort(), QStringLiteral("找不到该设备（未接入或名称有误）")},
        {QStringLiteral("/dev/null"), QStringLiteral("该设备不是串口")},
        {peer.Path, QStringLiteral("设备正被其他程序占用（test_main_frame，进程号 %1）").arg(self)},
    };
    QStringList idle, notes;
    QString idleAfterOpen;
    // -1 is neither Accepted nor Rejected, so the wait below cannot succeed before the dialog has
    // finished.
    int result = -1;
    Watcher->OnShown = [&](CDlgCommSetting* dialog) {
        connect(dialog, &QDialog::finished, dialog, [&](int code) { result = code; });
        QTimer::singleShot(0, dialog, [&, dialog] {
            CAppConfig& config = S.Config;
            for (const Case& c : cases) {
                // Starts from the current setting and changes only the port, so the other values
                // stay the same from case to case.
                CommSetting setting = config.GetCommSetting();
                setting.Port = c.Port;
                config.SetCommSetting(setting);
                CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
                Settle(Frame);
                idle << Frame->GetIdleText();
                // A hidden label is recorded as an empty string, so text left in a label that
                // nobody can see does not pass for a shown reason.
                notes << (dialog->GetNoteLabel()->isVisible() ? dialog->GetNoteLabel()->text() : QString());
            }
            // Freed, the port opens: the dialog closes and the reason is gone.
            holder.reset();
            // The settings still name the pty from the last case, so this request opens it. The
            // handler does not settle here but returns, and the wait for Accepted below sees the
            // dialog close.
            CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Accepted), 20000);
    // Closing the port later brings up a second dialog. With the handler still set, that dialog
    // would run all the cases again.
    Watcher->OnShown = nullptr;
    Settle(Frame);
    idleAfterOpen = Frame->GetIdleText();

    QStringList expected;
    for (const Case& c : cases)
        expected << QStringLiteral("无法打开 %1：%2").arg(c.Port, c.Why);
    QCOMPARE(idle, expected);
    QCOMPARE(notes, expected);
    QCOMPARE(idleAfterOpen, QStringLiteral("就绪"));
    QVERIFY(S.Link.IsOpen());
    // Closed by hand, nothing is waited for and nothing more is said.
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
    // The second dialog shows that the close request has been handled. It must come without a
    // note, since closing by hand is not a failure to open.
    QTRY_VERIFY_WITH_TIMEOUT(Watcher->Shown == 2, 20000);
    Settle(Frame);
    QVERIFY(!Frame->GetSession().IsWaitingForDevice());
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("就绪"));
    QCOMPARE(Watcher->NoteWhileShowing, QString());
}

void TestMainFrame::ctrlPAndFirstButtonOpenTheDialogOnceAtATime()
{
    // The dialog from the failed open at creation counts as the first, so the ones asked for below
    // are numbers 2, 3 and 4.
    QTRY_COMPARE_WITH_TIMEOUT(Watcher->Shown, 1, 20000);
    Settle(Frame);

    QTest::keyClick(Frame, Qt::Key_P, Qt::ControlModifier);
    Settle(Frame);
    QCOMPARE(Watcher->Shown, 2);

    auto* first =
        qobject_cast<QToolButton*>(Frame->GetToolBar()->widgetForAction(Frame->GetAction(CMainFrame::ID_COMM_SETTING)));
    QTest::mouseClick(first, Qt::LeftButton);
    Settle(Frame);
    QCOMPARE(Watcher->Shown, 3);

    // Two requests queued back to back give one dialog.
    CUserMessageEvent::Post(Frame, WM_SHOW_COMM_SETTING);
    CUserMessageEvent::Post(Frame, WM_SHOW_COMM_SETTING);
    Settle(Frame);
    // The count goes from 3 to 4, not 5: the second request gives no dialog of its own.
    QCOMPARE(Watcher->Shown, 4);
}

void TestMainFrame::receivedRunsWakeTheFrameOnceAndArriveInOrder()
{
    // The open request has attached the serial adapter to the frame.
    QTRY_COMPARE_WITH_TIMEOUT(Watcher->Shown, 1, 20000);
    Settle(Frame);

    int wakeUps = 0;
    // Installed only after the start has settled, so wakes from opening the port are not counted.
    CEventCounter counter(Frame, WM_RX_CHAR, wakeUps);
    CFrameSerialOwner& owner = S.SerialOwner;
    // Three runs of three bytes, with a NUL, bytes above 0x7F and a line end, to show that the
    // bytes pass unchanged and in order across run borders.
    const std::uint8_t runs[][3] = {{'A', 0x00, 0xC2}, {0xFF, '\r', '\n'}, {'B', 'C', 'D'}};
    for (const auto& run : runs)
        owner.PostRxBytes(run, sizeof run);
    // The event loop has not run since the posts, so all 3 x 3 = 9 bytes are still waiting in the
    // owner.
    QCOMPARE(owner.GetBacklog(), 9L);
    Settle(Frame);

    QCOMPARE(wakeUps, 1);
    QCOMPARE(owner.GetBacklog(), 0L);
    QString text;
    Frame->GetRxBuffer().Drain(text);
    // Each byte becomes one character, so 0xC2 arrives as U+00C2. The length 9 is given because
    // the NUL would otherwise end the string after "A".
    QCOMPARE(text, QString::fromUtf16(u"A\0\xC2\xFF\r\nBCD", 9));

    // Bytes that come after the frame took the last ones wake it again.
    owner.PostRxBytes(runs[2], 1);
    Settle(Frame);
    QCOMPARE(wakeUps, 2);
}

void TestMainFrame::aPullingFrameIsWokenOnlyByALargeBacklog()
{
    QTRY_COMPARE_WITH_TIMEOUT(Watcher->Shown, 1, 20000);
    Settle(Frame);

    int wakeUps = 0;
    CEventCounter counter(Frame, WM_RX_CHAR, wakeUps);
    CFrameSerialOwner& owner = S.SerialOwner;
    auto post = [this](const QByteArray& bytes) { PostReceived(bytes); };
    // Drain is called until it returns 0, so the receive buffer is empty afterwards. The capacity
    // check further down depends on that.
    auto drain = [this] {
        QString text;
        QString all;
        while (Frame->GetRxBuffer().Drain(text) > 0)
            all += text;
        return all;
    };

    // While pulled, runs wait for the frame to come for them.
    owner.SetPulled(true);
    post("one ");
    post("two ");
    Settle(Frame);
    QCOMPARE(wakeUps, 0);
    // 4 + 4 bytes, still in the owner because nothing woke the frame.
    QCOMPARE(owner.GetBacklog(), 8L);

    // Ending the pull with bytes waiting wakes the frame at once.
    owner.SetPulled(false);
    Settle(Frame);
    QCOMPARE(wakeUps, 1);
    QCOMPARE(drain(), QStringLiteral("one two "));
    // Ending the pull with nothing waiting must not wake the frame, so the count stays at 1.
    owner.SetPulled(false);
    Settle(Frame);
    QCOMPARE(wakeUps, 1);

    // A backlog of PullWakeBytes wakes it even while pulled.
    owner.SetPulled(true);
    // One byte short of the limit: this post must not wake the frame, and the single "y" after it
    // reaches the limit exactly.
    const QByteArray most(int(CFrameSerialOwner::PullWakeBytes) - 1, 'x');
    post(most);
    Settle(Frame);
    QCOMPARE(wakeUps, 1);
    post("y");
    Settle(Frame);
    QCOMPARE(wakeUps, 2);
    // Without a view, what the receive buffer cannot hold waits.
    QCOMPARE(owner.GetBacklog(), long(CFrameSerialOwner::PullWakeBytes) - CRxRingBuffer::Capacity);
    // The buffer was empty, so it took the first Capacity bytes, all of them 'x'. The "y" came
    // last and is still waiting in the owner.
    QCOMPARE(drain(), QString::fromLatin1(most.left(CRxRingBuffer::Capacity)));
    // The owner belongs to the shared services, so the pulling state is put back for whatever runs
    // next.
    owner.SetPulled(false);
}

void TestMainFrame::aStepTakingTheBytesSendsNoSecondWake()
{
    CQuillonView* view = StartViewOnOpenPort();
    QVERIFY(view);

    int wakeUps = 0;
    CEventCounter counter(Frame, WM_RX_CHAR, wakeUps);
    CFrameSerialOwner& owner = S.SerialOwner;
    // One run is exactly the limit, so each post is large enough on its own to ask for a wake.
    const QByteArray run(int(CFrameSerialOwner::PullWakeBytes), 'x');
    auto post = [this, &run] { PostReceived(run); };
    // In a flood the view's step comes for the bytes while a wake is on its
    // way; the bytes after it wait for that wake rather than queue another,
    // or every step would leave one more turn queued ahead of the timers.
    owner.SetPulled(true);
    post();
    emit view->receiveStepDue();
    post();
    // Delivers only the wakes queued for the frame and no timers or other events. The count is
    // thus the number of wakes that the two posts left in the queue.
    QCoreApplication::sendPostedEvents(Frame, WM_RX_CHAR);
    QCOMPARE(wakeUps, 1);
    Settle(Frame);
    QTRY_COMPARE_WITH_TIMEOUT(owner.GetBacklog(), 0L, 20000);

    // Once that wake has come, the next large backlog sends another.
    const int before = wakeUps;
    owner.SetPulled(true);
    post();
    QCoreApplication::sendPostedEvents(Frame, WM_RX_CHAR);
    QCOMPARE(wakeUps, before + 1);
    QTRY_COMPARE_WITH_TIMEOUT(owner.GetBacklog(), 0L, 20000);
}

void TestMainFrame::rxCharsBeyondTheBufferBeforeAnyTickAllReachThePane()
{
    CQuillonView* view = StartViewOnOpenPort();
    QVERIFY(view);

    // What a busy UI thread finds queued: far more than the receive buffer
    // holds, all ahead of the view's next tick.
    CFrameSerialOwner& owner = S.SerialOwner;
    QString expected;
    // Fills the receive buffer more than twice over, without any event being handled in between.
    // The numbered lines make a lost, doubled or swapped piece show up in the comparison.
    for (int line = 0; expected.size() < 2 * CRxRingBuffer::Capacity + 12345; ++line) {
        const QByteArray text = QByteArray::number(line).rightJustified(6, '0') + "\r\n";
        PostReceived(text);
        expected += QString::fromLatin1(text.left(6)) + QLatin1Char('\n');
    }
    const long posted = owner.GetBacklog();
    // Each line is posted as 8 bytes but shown as 7 characters, because CR LF becomes one line
    // end. Adding one per line end gives the bytes: 3 lines are 21 + 3 = 24.
    QCOMPARE(posted, long(expected.size() + expected.count(QLatin1Char('\n'))));

    Settle(Frame);
    QCOMPARE(owner.GetBacklog(), 0L);
    // An empty backlog means only that the owner has handed everything over; the pane may fill
    // later, so its text is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(view->GetReceivePane()->toPlainText(), expected, 20000);
}

// Writes reported among far more received bytes than the receive buffer
// holds, all ahead of the view's next tick: each shows where it came.
void TestMainFrame::sentStringsKeepTheirPlaceAmongBytesBeyondTheBuffer()
{
    CQuillonView* view = StartViewOnOpenPort();
    QVERIFY(view);

    CFrameSerialOwner& owner = S.SerialOwner;
    QString expected;
    for (int line = 0; expected.size() < 3 * CRxRingBuffer::Capacity; ++line) {
        if (line % 997 == 0) {
            const QByteArray sent = "cmd " + QByteArray::number(line) + '\r';
            owner.PostWritten(reinterpret_cast<const std::uint8_t*>(sent.constData()), std::size_t(sent.size()));
            // A write is shown as the mark, the text without its final CR, and a line end: "cmd
            // 997\r" gives the mark, then "cmd 997" on its own line.
            expected += CEditEx::SentMark();
            expected += QString::fromLatin1(sent.chopped(1)) + QLatin1Char('\n');
        }
        const QByteArray text = QByteArray::number(line).rightJustified(6, '0') + "\r\n";
        PostReceived(text);
        expected += QString::fromLatin1(text.left(6)) + QLatin1Char('\n');
    }
    Settle(Frame);
    QTRY_COMPARE_WITH_TIMEOUT(view->GetReceivePane()->toPlainText(), expected, 20000);
}

void TestMainFrame::optionsAndAboutRunTheirDialogs()
{
    Frame->GetAction(CMainFrame::ID_OPTIONS)->trigger();
    Frame->GetAction(CMainFrame::ID_APP_ABOUT)->trigger();
    // Read straight after the triggers with no waiting, so both dialogs have to be noted by the
    // time trigger() returns, in the order they were asked for.
    QCOMPARE(Watcher->OtherDialogs, (QStringList{QStringLiteral("CDlgOptions"), QStringLiteral("CDlgAbout")}));
}

// QTEST_MAIN would build the test object without arguments, but this class needs the services
// passed to its constructor.
int main(int argc, char** argv)
{
    return RunWithServices<TestMainFrame>(argc, argv);
}

#include "test_main_frame.moc"
