#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "CRecorderWindow.h"
#include "CSilentOwner.h"
#include "UiTestSupport.h"

#include "app/CRxRingBuffer.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "serial/CCommLink.h"
#include "view/CCommandSequence.h"
#include "view/CEditEx.h"
#include "view/CPeriodicSend.h"
#include "view/CQuillonView.h"
#include "view/CSplitterControl.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace
{

// A view of 800 by 500 pixels in a recording window.
struct Host
{
    explicit Host(CTestServices& services, bool initialUpdate = true)
    {
        window.resize(800, 500);
        view = new CQuillonView(rx, services.Config, services.Link, services.Capture, &window);
        view->setGeometry(0, 0, 800, 500);
        if (initialUpdate)
            view->OnInitialUpdate();
        window.show();
    }

    // Delivers what was posted to the window so far.
    QList<PostedMessage> Deliver()
    {
        QCoreApplication::sendPostedEvents(&window);
        return window.Messages;
    }

    void Push(const QByteArray& bytes)
    {
        rx.Push(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
    }

    CRxRingBuffer rx;
    CRecorderWindow window;
    CQuillonView* view = nullptr;
};

// Rectangles compared by their edges, right and bottom exclusive.
QString Edges(const QRect& r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height());
}

}  // namespace

class TestView : public QObject
{
    Q_OBJECT

public:
    explicit TestView(CTestServices& services)
        : S(services)
    {}

private slots:
    void cleanup();

    void layoutExample();
    void receivedTextSplitAtCr_data();
    void receivedTextSplitAtCr();
    void deviceLinesShowOnePerLine_data();
    void deviceLinesShowOnePerLine();
    void receiveStepShowsEverythingWaitingInOneUpdate();
    void paneKeepsNewestLines();
    void displayModesShowThePaneAgain();
    void tickPacing();
    void timerSleepsWhileNothingWaits();
    void sendWhileClosedOnlyAsksToOpen();
    void sendPathAndHistory();
    void upAndDownWalkTheHistory();
    void promptSaysWhenTheLineIsHex();
    void periodicSendSkipsWhileItsWriteIsPending();
    void commandSequenceWaitsForEachWriteToEnd();
    void periodicSendEndsWithThePortAndRefusesABadLine();
    void editCommands();
    void contextMenu();
    void splitterDragMovesLayout();

private:
    CTestServices& S;
};

void TestView::cleanup()
{
    S.Link.Close();
    S.Config.ClearSendStrings();
    S.Config.SetEnterChar(true);
    S.Config.SetClearAfterSend(false);
}

void TestView::layoutExample()
{
    const auto layout = CQuillonView::ComputeLayout(CQuillonView::Ltrb(-1, -1, 801, 501), 0);
    QCOMPARE(Edges(layout.ReceivePane), QStringLiteral("(0, -1, 800, 401)"));
    QCOMPARE(Edges(layout.Splitter), QStringLiteral("(0, 402, 800, 405)"));
    QCOMPARE(layout.MinPos, 39);
    QCOMPARE(layout.MaxPos, 401);
    QCOMPARE(Edges(layout.GroupBox), QStringLiteral("(0, 406, 800, 501)"));
    QCOMPARE(Edges(layout.QueuePanel), QStringLiteral("(599, 421, 799, 499)"));
    QCOMPARE(Edges(layout.SendButton), QStringLiteral("(497, 421, 597, 444)"));
    QCOMPARE(Edges(layout.Prompt), QStringLiteral("(1, 427, 136, 442)"));
    QCOMPARE(Edges(layout.SendEdit), QStringLiteral("(136, 421, 494, 444)"));
    // The history list ends under the send edit; the periodic send takes the
    // column under the send button, its count only where it fits.
    QCOMPARE(Edges(layout.HistoryList), QStringLiteral("(1, 449, 494, 499)"));
    QCOMPARE(Edges(layout.PeriodicCheck), QStringLiteral("(497, 449, 597, 467)"));
    QCOMPARE(Edges(layout.PeriodicPeriod), QStringLiteral("(497, 471, 597, 493)"));
    QVERIFY(!layout.PeriodicSkippedFits);
    const auto taller = CQuillonView::ComputeLayout(CQuillonView::Ltrb(-1, -1, 801, 701), 0);
    QCOMPARE(Edges(taller.PeriodicSkipped), QStringLiteral("(497, 657, 597, 672)"));
    QVERIFY(taller.PeriodicSkippedFits);
    // K is a fifth of the height but at most 160.
    QCOMPARE(Edges(CQuillonView::ComputeLayout(CQuillonView::Ltrb(-1, -1, 1001, 1001), 0).ReceivePane),
             QStringLiteral("(0, -1, 1000, 841)"));

    // A resize before the initial update moves nothing.
    Host early(S, false);
    const QRect before = early.view->GetDlgItem(CQuillonView::IdSendButton)->geometry();
    early.view->resize(900, 600);
    QCOMPARE(early.view->GetDlgItem(CQuillonView::IdSendButton)->geometry(), before);

    // The real view of 800 by 500 lies one pixel inside that window rectangle.
    Host host(S);
    auto edges = [&](int id) { return Edges(host.view->GetDlgItem(id)->geometry()); };
    QCOMPARE(edges(CQuillonView::IdReceivePane), QStringLiteral("(0, -1, 800, 401)"));
    QCOMPARE(edges(CQuillonView::IdSplitter), QStringLiteral("(0, 402, 800, 405)"));
    QCOMPARE(edges(CQuillonView::IdInputGroup), QStringLiteral("(0, 406, 800, 501)"));
    QCOMPARE(edges(CQuillonView::IdQueuePanel), QStringLiteral("(599, 421, 799, 499)"));
    QCOMPARE(Edges(host.view->GetQueuePanelRect()), QStringLiteral("(599, 421, 799, 499)"));
    QCOMPARE(edges(CQuillonView::IdSendButton), QStringLiteral("(497, 421, 597, 444)"));
    QCOMPARE(edges(CQuillonView::IdPrompt), QStringLiteral("(1, 427, 136, 442)"));
    QCOMPARE(edges(CQuillonView::IdSendEdit), QStringLiteral("(136, 421, 494, 444)"));
    QCOMPARE(edges(CQuillonView::IdHistoryList), QStringLiteral("(1, 449, 494, 499)"));
    QCOMPARE(edges(CQuillonView::IdPeriodicCheck), QStringLiteral("(497, 449, 597, 467)"));
    QCOMPARE(edges(CQuillonView::IdPeriodicPeriod), QStringLiteral("(497, 471, 597, 493)"));
    QVERIFY(host.view->GetDlgItem(CQuillonView::IdPeriodicSkipped)->isHidden());
    QCOMPARE(host.view->GetSplitter()->MinPos, 39);
    QCOMPARE(host.view->GetSplitter()->MaxPos, 401);
    QVERIFY(host.view->GetDlgItem(CQuillonView::IdSpareFrame)->isHidden());

    QCOMPARE(qobject_cast<QGroupBox*>(host.view->GetDlgItem(CQuillonView::IdInputGroup))->title(),
             QStringLiteral("输入"));
    QCOMPARE(qobject_cast<QLabel*>(host.view->GetDlgItem(CQuillonView::IdPrompt))->text(),
             QStringLiteral("请输入要发送的字符："));
    QCOMPARE(qobject_cast<QPushButton*>(host.view->GetDlgItem(CQuillonView::IdSendButton))->text(),
             QStringLiteral("发送"));
    QVERIFY(host.view->GetReceivePane()->isReadOnly());
    QCOMPARE(host.view->GetReceivePane()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(host.view->GetReceivePane()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// What the pane shows of one drained text, split at CR, and the part-line
// state it leaves.
void TestView::receivedTextSplitAtCr_data()
{
    QTest::addColumn<bool>("partialBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("partialAfter");

    QTest::newRow("line") << false << "AB\r"
                          << "AB\n"
                          << false;
    QTest::newRow("CR LF then part") << false << "AB\r\nCD"
                                     << "AB\nCD" << true;
    QTest::newRow("in a line") << true << "EF\r\n"
                               << "EF\n"
                               << true;
    QTest::newRow("no CR LF added while in a line") << true << "G\rH\rI"
                                                    << "G\nH\nI" << true;
    QTest::newRow("part line") << false << "XY"
                               << "XY" << true;
    QTest::newRow("NUL hides nothing") << false << QString::fromUtf16(u"A\0B\rC", 5) << "A^@B\nC" << true;
}

void TestView::receivedTextSplitAtCr()
{
    QFETCH(bool, partialBefore);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, partialAfter);

    Host host(S, false);
    bool partial = partialBefore;
    host.view->ShowReceivedText(text, partial);
    QCOMPARE(host.view->GetReceivePane()->toPlainText(), shown);
    QCOMPARE(partial, partialAfter);
}

void TestView::deviceLinesShowOnePerLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n\r\nfour\r\n") << "one\ntwo\n\nfour\n";
    QTest::newRow("CR") << QByteArray("one\rtwo\r\rfour\r") << "one\ntwo\n\nfour\n";
    QTest::newRow("LF") << QByteArray("one\ntwo\n\nfour\n") << "one\ntwo\n\nfour\n";
    QTest::newRow("NUL and other controls")
        << QByteArray("a\0b\x1b[0m\t\x7f\r\n\x85\xe9", 13) << QString::fromUtf8("a^@b^[[0m\t^?\n<85>é");
}

void TestView::deviceLinesShowOnePerLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    // However the bytes fall into receive steps, the pane shows the same.
    for (const int chunk : {1, 2, 3, 5, int(bytes.size())}) {
        Host host(S, false);
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            host.Push(bytes.mid(at, chunk));
            host.view->ReceiveStep();
        }
        QCOMPARE(host.view->GetReceivePane()->toPlainText(), shown);
    }
}

void TestView::receiveStepShowsEverythingWaitingInOneUpdate()
{
    Host host(S, false);
    QByteArray bytes;
    QString shown;
    for (int line = 0; bytes.size() < CRxRingBuffer::Capacity - 100; ++line) {
        const QByteArray text = QByteArray::number(line).rightJustified(60, '.');
        bytes += text + "\r\n";
        shown += QString::fromLatin1(text) + u'\n';
    }
    host.Push(bytes);

    QSignalSpy changes(host.view->GetReceivePane(), &CEditEx::textChanged);
    host.view->ReceiveStep();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(host.view->GetReceivePane()->toPlainText(), shown);
    QString rest;
    QCOMPARE(host.rx.Drain(rest), 0);

    // The pane follows its end.
    const QScrollBar* bar = host.view->GetReceivePane()->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

void TestView::paneKeepsNewestLines()
{
    Host host(S, false);
    const int lines = CQuillonView::PaneLines + 50;
    QString text;
    for (int line = 0; line < lines; ++line)
        text += QString::number(line) + QStringLiteral("\r\n");
    host.view->AppendToReceivePane(text);

    const CEditEx* pane = host.view->GetReceivePane();
    QCOMPARE(pane->LineCount(), CQuillonView::PaneLines + 1);
    QCOMPARE(pane->LineText(0), QStringLiteral("50"));
    QCOMPARE(pane->LineText(pane->LineCount() - 2), QString::number(lines - 1));

    // Still bounded after the pane was cleared.
    host.view->OnClearReceive();
    host.view->AppendToReceivePane(text);
    QCOMPARE(pane->LineCount(), CQuillonView::PaneLines + 1);
}

// A mode change shows the whole pane again, from the bytes behind its
// lines, and what arrives next goes on in the new mode. Capture is not
// touched by it.
void TestView::displayModesShowThePaneAgain()
{
    Host host(S, false);
    CEditEx* pane = host.view->GetReceivePane();
    auto step = [&](const QByteArray& bytes) {
        host.Push(bytes);
        host.view->ReceiveStep();
    };

    step("text\r\nmid");
    QCOMPARE(pane->toPlainText(), QStringLiteral("text\nmid"));
    QVERIFY(host.view->GetPartialLine());

    host.view->SetDisplayMode({true, false, TextEncoding::Latin1});
    QCOMPARE(pane->toPlainText(), QStringLiteral("74 65 78 74 0D 0A \n6D 69 64 "));
    step(QByteArray("\x01\r", 2));
    step("\n");
    QCOMPARE(pane->toPlainText(), QStringLiteral("74 65 78 74 0D 0A \n6D 69 64 01 0D 0A \n"));

    host.view->SetDisplayMode({false, false, TextEncoding::Utf8});
    QCOMPARE(pane->toPlainText(), QStringLiteral("text\nmid^A\n"));
    step("\xE4\xB8");
    step("\xAD\xE6\x96\x87\r\n");
    QCOMPARE(pane->toPlainText(), QStringLiteral("text\nmid^A\n中文\n"));
    host.view->SetDisplayMode({false, false, TextEncoding::Latin1});
    QCOMPARE(pane->toPlainText(), QString::fromUtf8("text\nmid^A\n\u00E4\u00B8\u00AD\u00E6<96><87>\n"));
    QVERIFY(host.view->GetDisplayMode().IsDefault());

    // Every line gets the stamp of its first byte's arrival.
    host.view->SetDisplayMode({false, true, TextEncoding::Latin1});
    const QRegularExpression stamped(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] (.*)$"));
    QStringList lines = pane->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(stamped.match(lines[0]).captured(1), QStringLiteral("text"));
    QCOMPARE(stamped.match(lines[1]).captured(1), QStringLiteral("mid^A"));
    QCOMPARE(lines[3], QString());

    // Clearing the pane drops its bytes too: nothing comes back.
    host.view->OnClearReceive();
    step("a\rb");
    host.view->SetDisplayMode({false, true, TextEncoding::Utf8});
    lines = pane->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(stamped.match(lines[0]).captured(1), QStringLiteral("a"));
    QCOMPARE(stamped.match(lines[1]).captured(1), QStringLiteral("b"));
}

void TestView::tickPacing()
{
    CPtyPeer peer;
    QVERIFY(peer.IsOpen());
    // Outlives the port's worker, which the cleanup stops.
    static CSilentOwner owner;
    CommParams params;
    params.Port = peer.Path.toStdU16String();
    QVERIFY(S.Link.Open(params, &owner));
    Host host(S, false);
    CQuillonView* view = host.view;
    host.Push("AB");
    for (const char* text : {"first", "second", "third"})
        view->GetSendQueue().PushBack(QString::fromLatin1(text), text);

    auto tick = [view] {
        view->OnTimer();
        QCoreApplication::sendPostedEvents(view, WM_VIEW_TICK);
    };

    // Timer events while a tick waits are dropped: five events, one tick.
    for (int i = 0; i < 5; ++i)
        view->OnTimer();
    QCoreApplication::sendPostedEvents(view, WM_VIEW_TICK);
    tick();
    QVERIFY(view->GetReceivePane()->toPlainText().isEmpty());
    QCOMPARE(view->GetSendQueue().Waiting().size(), 3);

    // Both steps run on the third tick, then on every third.
    tick();
    QCOMPARE(view->GetReceivePane()->toPlainText(), QStringLiteral("AB"));
    QCOMPARE(view->GetSendQueue().Waiting(), (QStringList{"second", "third"}));
    tick();
    tick();
    QCOMPARE(view->GetSendQueue().Waiting().size(), 2);
    tick();
    QCOMPARE(view->GetSendQueue().Waiting(), QStringList{"third"});
    for (int i = 0; i < 3; ++i)
        tick();
    QVERIFY(view->GetSendQueue().Waiting().isEmpty());
    QCOMPARE(peer.Read(16), QByteArray("firstsecondthird"));

    // While the port is not open, strings wait rather than being handed to
    // nobody.
    S.Link.Close();
    view->GetSendQueue().PushBack(QStringLiteral("held"), "held");
    for (int i = 0; i < 6; ++i)
        tick();
    QCOMPARE(view->GetSendQueue().Waiting(), QStringList{"held"});
    QCOMPARE(view->DropSendQueue(), std::size_t(1));
    QVERIFY(view->GetSendQueue().Waiting().isEmpty());
}

void TestView::timerSleepsWhileNothingWaits()
{
    Host host(S);
    CQuillonView* view = host.view;
    QTRY_VERIFY(!view->IsTimerRunning());

    // Received bytes wake it; they are shown at the next receive step, and
    // with nothing left the timer sleeps again.
    host.Push("wake\r\n");
    view->WakeTimer();
    QVERIFY(view->IsTimerRunning());
    QTRY_COMPARE(view->GetReceivePane()->toPlainText(), QStringLiteral("wake\n"));
    QTRY_VERIFY(!view->IsTimerRunning());
}

void TestView::sendWhileClosedOnlyAsksToOpen()
{
    CAppConfig& config = S.Config;
    config.AddSendString(QStringLiteral("stored"));
    Host host(S);
    host.view->GetSendEdit()->setText(QStringLiteral("hello"));

    host.view->OnSend();
    const QList<PostedMessage> posted = host.Deliver();
    QCOMPARE(posted.size(), qsizetype(1));
    QCOMPARE(posted[0].Message, int(WM_PORT_OPEN_CLOSE));
    QCOMPARE(posted[0].WParam, quintptr(0));
    QCOMPARE(posted[0].LParam, qintptr(1));

    QCOMPARE(host.view->GetSendEdit()->text(), QStringLiteral("hello"));
    QCOMPARE(host.view->GetHistoryList()->count(), 1);
    QStringList stored;
    config.GetSendStrings(stored);
    QCOMPARE(stored, QStringList{"stored"});
    QVERIFY(host.view->GetSendQueue().Waiting().isEmpty());
}

void TestView::sendPathAndHistory()
{
    CAppConfig& config = S.Config;
    config.AddSendString(QStringLiteral("stored"));

    CPtyPeer peer;
    QVERIFY(peer.IsOpen());
    // Outlives the port's worker, which the cleanup stops.
    static CSilentOwner owner;
    CommParams params;
    params.Port = peer.Path.toStdU16String();
    QVERIFY(S.Link.Open(params, &owner));

    Host host(S);
    CQuillonView* view = host.view;
    QLineEdit* edit = view->GetSendEdit();
    QListWidget* history = view->GetHistoryList();
    auto entries = [history] {
        QStringList texts;
        for (int row = 0; row < history->count(); ++row)
            texts << history->item(row)->text();
        return texts;
    };
    auto storedStrings = [&config] {
        QStringList strings;
        config.GetSendStrings(strings);
        return strings;
    };
    QCOMPARE(entries(), QStringList{"stored"});

    // No event is processed until the checks of the queue are done, so the
    // view's timer sends nothing before.
    edit->setText(QStringLiteral("abc"));
    view->OnSend();
    edit->setText(QStringLiteral(" ABC "));
    view->OnSend();
    edit->clear();
    view->OnSend();
    config.SetEnterChar(false);
    edit->setText(QStringLiteral("xyz"));
    QTest::keyClick(edit, Qt::Key_Return);
    config.SetEnterChar(true);

    // The history list keeps every non-empty send; the stored history keeps
    // one of texts equal but for case and surrounding blanks.
    QCOMPARE(entries(), (QStringList{"stored", "abc", " ABC ", "xyz"}));
    QCOMPARE(storedStrings(), (QStringList{"stored", "abc", "xyz"}));
    QCOMPARE(edit->text(), QStringLiteral("xyz"));
    QCOMPARE(view->GetSendQueue().Waiting(), (QStringList{"abc\r", " ABC \r", "\r", "xyz"}));

    // Choosing an entry puts it in the send edit; Enter in the list sends it.
    history->setCurrentRow(0);
    QCOMPARE(edit->text(), QStringLiteral("stored"));
    QTest::keyClick(history, Qt::Key_Enter);
    QCOMPARE(view->GetSendQueue().Waiting().last(), QStringLiteral("stored\r"));

    // Enter on the focused "发送" button sends, as its click does.
    auto* sendButton = qobject_cast<QPushButton*>(view->GetDlgItem(CQuillonView::IdSendButton));
    QVERIFY(sendButton);
    edit->setText(QStringLiteral("go"));
    QTest::keyClick(sendButton, Qt::Key_Return);
    QCOMPARE(view->GetSendQueue().Waiting().last(), QStringLiteral("go\r"));
    QCOMPARE(edit->text(), QStringLiteral("go"));

    // With "发送后清空" on, a send empties the line.
    config.SetClearAfterSend(true);
    edit->setText(QStringLiteral("gone"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(view->GetSendQueue().Waiting().last(), QStringLiteral("gone\r"));

    // Clearing the history leaves the queue alone.
    view->OnClearSend();
    QCOMPARE(history->count(), 0);
    QVERIFY(storedStrings().isEmpty());
    QCOMPARE(view->GetSendQueue().Waiting().size(), 7);

    // The view's timer hands them to the port one by one, in order.
    const QByteArray expected("abc\r ABC \r\rxyzstored\rgo\rgone\r");
    QCOMPARE(peer.Read(expected.size()), expected);
    QVERIFY(view->GetSendQueue().Waiting().isEmpty());
    QVERIFY(host.Deliver().empty());
}

void TestView::upAndDownWalkTheHistory()
{
    Host host(S);
    CQuillonView* view = host.view;
    QLineEdit* edit = view->GetSendEdit();
    QListWidget* history = view->GetHistoryList();
    for (const char* entry : {"one", "two", "two", "three"})
        view->AddToHistoryList(QString::fromLatin1(entry));
    edit->setText(QStringLiteral("draft"));
    auto press = [edit](Qt::Key key) {
        QTest::keyClick(edit, key);
        return edit->text();
    };

    // Up goes back from the newest, passing over an entry equal to the one
    // shown; the list selects the entry shown.
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("three"));
    QCOMPARE(history->currentRow(), 3);
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("two"));
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("one"));
    QCOMPARE(history->currentRow(), 0);
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("one"));
    // Down comes forward, and past the newest brings back the typed text.
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("two"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("three"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("draft"));
    QVERIFY(history->selectedItems().isEmpty());
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("draft"));

    // Typing ends the walk: the next Up starts from the newest again, and
    // Down brings back the text as typed.
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("three"));
    QTest::keyClicks(edit, QStringLiteral("!"));
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("three"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("three!"));

    // With an empty history the keys change nothing.
    view->OnClearSend();
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("three!"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("three!"));
}

void TestView::promptSaysWhenTheLineIsHex()
{
    Host host(S);
    CQuillonView* view = host.view;
    auto* prompt = qobject_cast<QLabel*>(view->GetDlgItem(CQuillonView::IdPrompt));
    QVERIFY(prompt);
    view->SetHexSend(true);
    QCOMPARE(prompt->text(), QStringLiteral("请输入十六进制字节："));
    QVERIFY(view->GetSendEdit()->accessibleName().contains(QStringLiteral("十六进制")));
    QVERIFY(!view->GetSendEdit()->placeholderText().isEmpty());
    view->SetHexSend(false);
    QCOMPARE(prompt->text(), QStringLiteral("请输入要发送的字符："));
    QVERIFY(!view->GetSendEdit()->accessibleName().contains(QStringLiteral("十六进制")));
    QVERIFY(view->GetSendEdit()->placeholderText().isEmpty());
}

namespace
{
// The periodic send's controls of a view.
struct PeriodicControls
{
    explicit PeriodicControls(CQuillonView* view)
        : Check(qobject_cast<QCheckBox*>(view->GetDlgItem(CQuillonView::IdPeriodicCheck)))
        , Period(qobject_cast<QSpinBox*>(view->GetDlgItem(CQuillonView::IdPeriodicPeriod)))
        , Skipped(qobject_cast<QLabel*>(view->GetDlgItem(CQuillonView::IdPeriodicSkipped)))
    {}
    QCheckBox* Check;
    QSpinBox* Period;
    QLabel* Skipped;
};

// Opens the test's link on peer's pty.
bool OpenOn(CCommLink& link, const CPtyPeer& peer)
{
    // Outlives the port's worker, which the cleanup stops.
    static CSilentOwner owner;
    CommParams params;
    params.Port = peer.Path.toStdU16String();
    return link.Open(params, &owner);
}
}  // namespace

void TestView::periodicSendSkipsWhileItsWriteIsPending()
{
    CPtyPeer peer;
    QVERIFY(OpenOn(S.Link, peer));
    Host host(S);
    CQuillonView* view = host.view;
    PeriodicControls periodic(view);
    QVERIFY(periodic.Check && periodic.Period && periodic.Skipped);
    QVERIFY(periodic.Check->isEnabled());
    QCOMPARE(periodic.Period->minimum(), 10);
    QCOMPARE(periodic.Period->maximum(), 3600000);

    // Lines far longer than a pty holds, with nobody reading: the second or
    // third write cannot finish, and the sends after it are skipped.
    const QString line(30000, u'x');
    view->GetSendEdit()->setText(line);
    periodic.Period->setValue(10);
    QCOMPARE(S.Config.GetPeriodicInterval(), 10);
    periodic.Check->click();
    QVERIFY(periodic.Check->isChecked());
    QTRY_VERIFY(view->GetPeriodicSend().GetSkipped() >= 20);
    const qint64 sent = view->GetPeriodicSend().GetSent();
    QVERIFY2(sent <= 4, qPrintable(QString::number(sent)));
    QCOMPARE(periodic.Skipped->text(), QStringLiteral("已跳过 %1 次").arg(view->GetPeriodicSend().GetSkipped()));
    periodic.Check->click();
    QVERIFY(!view->GetPeriodicSend().IsRunning());

    // Each send went out whole, with the send line's ending, none twice:
    // nothing piled up behind the one that waited.
    const QByteArray one = line.toLatin1() + '\r';
    const qint64 total = view->GetPeriodicSend().GetSent() * one.size();
    const QByteArray received = peer.Read(total);
    QCOMPARE(received.size(), total);
    QCOMPARE(received, one.repeated(view->GetPeriodicSend().GetSent()));
    QTest::qWait(100);
    QVERIFY(peer.ReadAvailable().isEmpty());

    // With the far end reading, short lines go out every period.
    view->GetSendEdit()->setText(QStringLiteral("ping"));
    periodic.Period->setValue(20);
    periodic.Check->click();
    QCOMPARE(periodic.Skipped->text(), QStringLiteral("已跳过 0 次"));
    QByteArray pings;
    QTRY_VERIFY((pings += peer.ReadAvailable()).size() >= 10 * 5);
    periodic.Check->click();
    QVERIFY(pings.startsWith("ping\rping\r"));
}

void TestView::commandSequenceWaitsForEachWriteToEnd()
{
    CPtyPeer peer;
    QVERIFY(OpenOn(S.Link, peer));
    CCommandSequence sequence(S.Link);
    QList<int> sent;
    int finished = 0;
    connect(&sequence, &CCommandSequence::stepSent, &sequence, [&](int index, int) { sent << index; });
    connect(&sequence, &CCommandSequence::finished, &sequence, [&] { ++finished; });

    // A step far longer than a pty holds, with nobody reading: the next one,
    // though due at once, waits for its write to end, and nothing piles up.
    const QByteArray first(30000, 'a');
    const QByteArray second("b\r");
    const QByteArray third(30000, 'c');
    sequence.Start({{first, 0, 0}, {second, 0, 1}, {third, 0, 2}}, false);
    QVERIFY(sequence.IsRunning());
    QTRY_COMPARE(sent, QList<int>{0});
    QTest::qWait(300);
    QCOMPARE(sent, QList<int>{0});

    // Read, the rest follows, each whole and in order, and it ends by itself.
    const QByteArray all = first + second + third;
    QCOMPARE(peer.Read(all.size()), all);
    QTRY_COMPARE(finished, 1);
    QCOMPARE(sent, (QList<int>{0, 1, 2}));
    QVERIFY(!sequence.IsRunning());

    // Stopped, nothing more goes out.
    sequence.Start({{second, 0, 0}, {second, 200, 1}}, true);
    QTRY_COMPARE(sent.size(), 4);
    sequence.Stop();
    QTest::qWait(400);
    QCOMPARE(sent.size(), 4);
    QCOMPARE(peer.ReadAvailable(), second);
    QCOMPARE(finished, 1);
}

void TestView::periodicSendEndsWithThePortAndRefusesABadLine()
{
    CPtyPeer peer;
    QVERIFY(OpenOn(S.Link, peer));
    Host host(S);
    CQuillonView* view = host.view;
    PeriodicControls periodic(view);
    view->GetSendEdit()->setText(QStringLiteral("tick"));
    periodic.Period->setValue(30);

    // The port closed under it: the next period finds it closed and unticks.
    periodic.Check->click();
    QVERIFY(view->GetPeriodicSend().IsRunning());
    S.Link.Close();
    QTRY_VERIFY(!periodic.Check->isChecked());
    QVERIFY(!view->GetPeriodicSend().IsRunning());

    // Told that the port closed, it unticks at once and is offered again
    // only when the port opens.
    QVERIFY(OpenOn(S.Link, peer));
    view->OnPortStateChanged(true);
    periodic.Period->setValue(3600000);
    periodic.Check->click();
    QVERIFY(periodic.Check->isChecked());
    S.Link.Close();
    view->OnPortStateChanged(false);
    QVERIFY(!periodic.Check->isChecked());
    QVERIFY(!periodic.Check->isEnabled());
    QVERIFY(!view->GetPeriodicSend().IsRunning());

    // A line that cannot be sent is refused when ticked, with a message,
    // and nothing goes out.
    QVERIFY(OpenOn(S.Link, peer));
    peer.ReadAvailable();
    view->OnPortStateChanged(true);
    CDialogWatcher watcher;
    view->SetHexSend(true);
    view->GetSendEdit()->setText(QStringLiteral("4"));
    periodic.Check->click();
    QVERIFY(!periodic.Check->isChecked());
    QCOMPARE(watcher.MessageBoxes.size(), 1);
    QVERIFY(watcher.MessageBoxes[0].contains(QStringLiteral("无法定时发送")));

    // A line that goes bad while it runs ends it, with a message.
    view->GetSendEdit()->setText(QStringLiteral("41 42"));
    periodic.Period->setValue(30);
    periodic.Check->click();
    QVERIFY(periodic.Check->isChecked());
    view->GetSendEdit()->setText(QStringLiteral("41 4"));
    QTRY_VERIFY(!periodic.Check->isChecked());
    QCOMPARE(watcher.MessageBoxes.size(), 2);
    QVERIFY(watcher.MessageBoxes[1].contains(QStringLiteral("定时发送已停止")));
    view->SetHexSend(false);
    // Hex lines get no ending unless the hex ending says so.
    QCOMPARE(peer.Read(2), QByteArray("AB"));
}

void TestView::editCommands()
{
    Host host(S, false);
    CQuillonView* view = host.view;
    CEditEx* pane = view->GetReceivePane();
    QSignalSpy editState(view, &CQuillonView::editStateChanged);
    QVERIFY(!view->CanCopy());
    QVERIFY(!view->CanSelectAll());

    host.Push("first\r\nsecond\r\nthi");
    view->ReceiveStep();
    QVERIFY(view->GetPartialLine());
    QVERIFY(view->CanSelectAll());
    QVERIFY(!editState.isEmpty());

    // Copy gives what the user sees, one newline per line, from the pane
    // even while the send edit has the focus.
    pane->SetSelection(2, 9);
    QVERIFY(view->CanCopy());
    view->GetSendEdit()->setFocus();
    view->OnEditCopy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("rst\nsec"));

    view->OnEditSelectAll();
    QCOMPARE(pane->SelectionStart(), 0);
    QCOMPARE(pane->SelectionEnd(), pane->TextLength());

    // Clearing keeps the part-line state of the text that was there.
    view->OnClearReceive();
    QVERIFY(!view->CanSelectAll());
    QVERIFY(view->GetPartialLine());
    host.Push("rd\r\nnext");
    view->ReceiveStep();
    QCOMPARE(pane->toPlainText(), QStringLiteral("rd\nnext"));
}

void TestView::contextMenu()
{
    CAppConfig& config = S.Config;
    config.AddSendString(QStringLiteral("one"));
    Host host(S);
    host.view->GetSendQueue().PushBack(QStringLiteral("waiting"), "waiting");

    QMenu menu;
    host.view->FillContextMenu(menu);
    const QList<QAction*> actions = menu.actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0]->text(), QStringLiteral("串口配置"));
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(actions[2]->text(), QStringLiteral("清空发送"));

    actions[0]->trigger();
    const QList<PostedMessage> posted = host.Deliver();
    QCOMPARE(posted.size(), qsizetype(1));
    QCOMPARE(posted[0].Message, int(WM_SHOW_COMM_SETTING));

    actions[2]->trigger();
    QCOMPARE(host.view->GetHistoryList()->count(), 0);
    QStringList stored;
    QVERIFY(!config.GetSendStrings(stored));
    QCOMPARE(host.view->GetSendQueue().Waiting(), QStringList{"waiting"});
}

void TestView::splitterDragMovesLayout()
{
    Host host(S);
    CQuillonView* view = host.view;
    CSplitterControl* bar = view->GetSplitter();
    auto inBar = [&](int y) { return bar->mapFrom(view, QPoint(300, y)); };

    // Up to y 100 of the view: the bar's centre was 403.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(5, 0));
    SendMouse(bar, QEvent::MouseMove, inBar(100));
    const QRubberBand* line = view->findChild<QRubberBand*>();
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->geometry().center().y(), 100);
    SendMouse(bar, QEvent::MouseButtonRelease, inBar(100));
    QVERIFY(!line->isVisible());
    QCOMPARE(view->GetSplitterOffset(), 100 - 403);
    QCOMPARE(Edges(view->GetReceivePane()->geometry()), QStringLiteral("(0, -1, 800, 98)"));
    QCOMPARE(Edges(bar->geometry()), QStringLiteral("(0, 99, 800, 102)"));
    QCOMPARE(view->GetDlgItem(CQuillonView::IdInputGroup)->geometry().top(), 103);

    // Far below the range: the bar stops at MaxPos, 401.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(5, 1));
    SendMouse(bar, QEvent::MouseMove, inBar(1000));
    SendMouse(bar, QEvent::MouseButtonRelease, inBar(1000));
    QCOMPARE(view->GetSplitterOffset(), 100 - 403 + 401 - 100);
    QCOMPARE(view->GetReceivePane()->geometry().bottom() + 1, 401 - 2);

    // A resize keeps the offset as it is.
    view->resize(900, 700);
    QCOMPARE(view->GetSplitterOffset(), -2);
    QCOMPARE(view->GetReceivePane()->geometry().bottom() + 1, 701 - 140 - 2);
}

int main(int argc, char** argv)
{
    return RunWithServices<TestView>(argc, argv);
}

#include "test_view.moc"
