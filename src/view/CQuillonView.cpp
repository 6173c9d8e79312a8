/*
 * Lays out the view's controls and moves data between them, the receive buffer and the port. A
 * timer posts one tick at a time; ticks advance two clocks, and when a clock is due, the waiting
 * bytes are drained into the capture and the pane, or one queued string goes to the link. A send
 * by hand is encoded and queued, while the periodic send uses the same encoding but goes to the
 * link directly. The timer sleeps when there is nothing to do, so new work has to wake it.
 * OnInitialUpdate must run before layout on resize and the timer take effect.
 */
#include "view/CQuillonView.h"

#include "app/CRxRingBuffer.h"
#include "app/CUserMessageEvent.h"
#include "app/CommandIds.h"
#include "config/CAppConfig.h"
#include "config/SharedText.h"
#include "log/CReceiveCapture.h"
#include "serial/CCommLink.h"
#include "view/CEditEx.h"
#include "view/CFindBar.h"
#include "view/CPaneSaver.h"
#include "view/CPaneZoom.h"
#include "view/CPeriodicSend.h"
#include "view/CSendEdit.h"
#include "view/CSendEncoder.h"
#include "view/CSendLineHistory.h"
#include "view/CSplitterControl.h"
#include "view/PaneFont.h"
#include "view/TextPreview.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// Right and bottom lie just outside the rectangle: (2, 3, 10, 8) is 8 wide and 5 high. Edges that
// cross, as in a very small window, give a size of 0 instead of a negative one.
QRect CQuillonView::Ltrb(int left, int top, int right, int bottom)
{
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

CQuillonView::Layout CQuillonView::ComputeLayout(const QRect& window, int offset)
{
    const int wl = window.left();
    const int wt = window.top();
    // Not window.right(), which in QRect is the last pixel inside, one less than the edge wanted
    // here.
    const int wr = window.left() + window.width();
    const int wb = window.top() + window.height();
    // The lower part takes a fifth of the height, but at most 160 pixels, reached at a height of
    // 800. For a view 600 high the window runs from -1 to 601, so k is 120 and, with offset 0, eb
    // is 481. A positive offset moves the divide down.
    const int k = std::min((wb - wt) / 5, 160);
    const int eb = wb + offset - k;

    Layout layout;
    layout.ReceivePane = Ltrb(wl + 1, wt, wr - 1, eb);
    layout.Splitter = QRect(wl + 1, eb + 1, std::max(0, (wr - 1) - (wl + 1)), 3);
    layout.MinPos = wt + 40;
    layout.MaxPos = wb - 100;
    layout.GroupBox = Ltrb(wl + 1, eb + 5, wr - 1, wb);
    layout.QueuePanel = Ltrb(wr - 202, eb + 20, wr - 2, wb - 2);

    // The input column, left of the queue panel; its top row is 23 high.
    const int cl = wl + 2;
    const int ct = eb + 20;
    const int cr = wr - 204;
    layout.SendButton = Ltrb(cr - 100, ct, cr, ct + 23);
    layout.Prompt = Ltrb(cl, ct + 6, cl + 135, ct + 21);
    layout.SendEdit = Ltrb(cl + 135, ct, cr - 103, ct + 23);
    // The history list ends under the send edit; the column under the send
    // button holds the periodic send.
    layout.HistoryList = Ltrb(cl, ct + 28, cr - 103, wb - 2);
    layout.PeriodicCheck = Ltrb(cr - 100, ct + 28, cr, ct + 46);
    layout.PeriodicPeriod = Ltrb(cr - 100, ct + 50, cr, ct + 72);
    layout.PeriodicSkipped = Ltrb(cr - 100, ct + 76, cr, ct + 91);
    // The label's bottom must stay 2 pixels inside the window. With wb at 601 and ct at 501 it
    // ends at 592 and fits; moved down by 8 it would end at 600, past 599, and is hidden by
    // LayoutControls.
    layout.PeriodicSkippedFits = ct + 91 <= wb - 2;
    return layout;
}

CQuillonView::CQuillonView(CRxRingBuffer& rxBuffer, CAppConfig& config, CCommLink& link, CReceiveCapture& capture,
                           QWidget* parent)
    : QWidget(parent)
    , RxBuffer(rxBuffer)
    , Config(config)
    , Link(link)
    , Capture(capture)
{
    // The form's font; SimSun's Latin letters are of one width, so the
    // receive pane takes a fixed-pitch font in its place.
    QFont formFont(QStringLiteral("SimSun"), 9);
    // Guides the choice of another family where SimSun is not installed.
    formFont.setStyleHint(QFont::SansSerif);
    setFont(formFont);

    // Created in the order they stack, the group box lowest.
    InputGroup = new QGroupBox(this);
    // A group frame whose top line runs through the middle of its title, as
    // the layout's 15 pixels between the box's top and its controls expect;
    // most styles start the frame below the title, hidden by the controls.
    InputGroup->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: 7px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }"));
    ReceivePane = new CEditEx(this);
    SendEdit = new CSendEdit(this);
    HistoryList = new QListWidget(this);
    SendButton = new QPushButton(this);
    Prompt = new QLabel(this);
    QueuePanel = new QWidget(this);
    SpareFrame = new QFrame(this);
    Splitter = new CSplitterControl(this);
    Timer = new QTimer(this);
    FindBar = new CFindBar(*ReceivePane, this);
    FindBar->hide();
    Saver = std::make_unique<CPaneSaver>(*ReceivePane, this);
    LineHistory = new CSendLineHistory(*SendEdit, *HistoryList, this);
    PeriodicCheck = new QCheckBox(this);
    PeriodicPeriod = new QSpinBox(this);
    PeriodicSkipped = new QLabel(this);
    // The line is read from the edit at each send, so the text, hex mode, encoding and line ending
    // are the ones in force at that moment.
    PeriodicSend = new CPeriodicSend(
        Link,
        [this](QByteArray& bytes, QString& error) { return EncodeSendLine(SendEdit->GetSendText(), bytes, error); },
        this);

    ReceivePane->setFont(MakePaneFont(CPaneZoom::DefaultSize));
    Zoom = new CPaneZoom(*ReceivePane, this);
    Zoom->SetPointSize(Config.GetPaneFontSize());
    // Connected after the stored size has been applied, so that loading it does not write it back
    // to the configuration.
    connect(Zoom, &CPaneZoom::pointSizeChanged, this, [this](int points) { Config.SetPaneFontSize(points); });
    ReceivePane->SetLimits(PaneLines, CEditEx::DefaultMaxCharacters);

    HistoryList->setSelectionMode(QAbstractItemView::SingleSelection);
    Prompt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SpareFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    SpareFrame->hide();

    SendEdit->installEventFilter(this);
    HistoryList->installEventFilter(this);
    SendButton->installEventFilter(this);
    QueuePanel->installEventFilter(this);

    connect(SendButton, &QPushButton::clicked, this, &CQuillonView::OnSend);
    connect(HistoryList, &QListWidget::itemSelectionChanged, this, &CQuillonView::OnHistorySelChange);
    // The range is set before valueChanged is connected: raising the minimum can move the box's
    // value, which would then be stored over the configured interval.
    PeriodicPeriod->setRange(CAppConfig::MinPeriodicInterval, CAppConfig::MaxPeriodicInterval);
    PeriodicPeriod->setSuffix(QStringLiteral(" ms"));
    PeriodicPeriod->setAccelerated(true);
    connect(PeriodicCheck, &QCheckBox::toggled, this, &CQuillonView::OnPeriodicToggled);
    connect(PeriodicPeriod, &QSpinBox::valueChanged, this, [this](int ms) {
        Config.SetPeriodicInterval(ms);
        PeriodicSend->SetPeriod(ms);
    });
    connect(PeriodicSend, &CPeriodicSend::stoppedItself, this, &CQuillonView::OnPeriodicStopped);
    connect(PeriodicSend, &CPeriodicSend::skippedChanged, this, &CQuillonView::ShowPeriodicSkipped);
    connect(Splitter, &CSplitterControl::splitterMoved, this, &CQuillonView::OnSplitterMoved);
    connect(Timer, &QTimer::timeout, this, &CQuillonView::OnTimer);
    connect(ReceivePane, &CEditEx::copyAvailable, this, &CQuillonView::editStateChanged);
    connect(ReceivePane, &CEditEx::textChanged, this, &CQuillonView::OnPaneTextChanged);
    // An open bar takes room from the pane, so opening or closing it needs a new layout.
    connect(FindBar, &CFindBar::openChanged, this, [this] {
        if (Initialized)
            LayoutControls(SplitterOffset);
    });
    RetranslateUi();
}

CQuillonView::~CQuillonView() = default;

// Runs at construction and again at each language change, so it has to cope with controls that
// hold no text yet and with a history already filled.
void CQuillonView::RetranslateUi()
{
    PeriodicCheck->setText(tr("定时发送"));
    HistoryList->setAccessibleName(tr("发送历史"));
    QueuePanel->setAccessibleName(tr("发送字符串等待队列"));
    PeriodicCheck->setToolTip(tr("勾选后按间隔反复发送输入框中的内容"));
    PeriodicPeriod->setAccessibleName(tr("定时发送间隔（毫秒）"));
    PeriodicPeriod->setToolTip(tr("定时发送的间隔，10 至 3600000 毫秒"));
    PeriodicSkipped->setAccessibleName(tr("定时发送跳过次数"));
    // The label is empty until a first start reports its count. Once filled it is written again in
    // the new language, which also replaces the plain tooltip set above by the one with the count.
    if (!PeriodicSkipped->text().isEmpty())
        ShowPeriodicSkipped(PeriodicSend->GetSkipped());
    // The mode stays as it is; the call renews the prompt, placeholder and accessible name that
    // depend on it.
    SetHexSend(HexSend);
    // A long entry's tooltip holds translated words, so it is made again from the full text kept
    // with the item.
    for (int row = 0; row < HistoryList->count(); ++row) {
        QListWidgetItem* item = HistoryList->item(row);
        const QString text = item->data(Qt::UserRole).toString();
        if (text.size() > HistoryShownLength)
            item->setToolTip(tr("共 %1 个字符").arg(CountText(text.size())));
    }
    QueuePanel->update();
    // Before OnInitialUpdate these two have no caption, and it sets them itself.
    if (Initialized) {
        InputGroup->setTitle(tr("输入"));
        SendButton->setText(tr("发送"));
    }
}

void CQuillonView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QWidget::changeEvent(event);
}

void CQuillonView::OnInitialUpdate()
{
    // Runs once: a second run would create the bar again and load the
    // history twice.
    if (Initialized)
        return;

    SplitterOffset = 0;
    Splitter->CreateBar(QRect(0, 0, 100, 5), this, IdSplitter);
    Splitter->MinPos = 0;
    Splitter->MaxPos = 800;
    LayoutControls(SplitterOffset);

    InputGroup->setTitle(tr("输入"));
    SendButton->setText(tr("发送"));
    SetHexSend(HexSend);

    PeriodicPeriod->setValue(Config.GetPeriodicInterval());
    // Brings the periodic check box in line with the port as it is now, since no change of state
    // may have been reported yet.
    OnPortStateChanged(Link.IsOpen());

    QStringList strings;
    Config.GetSendStrings(strings);
    // These strings come from the configuration, so they are only put in the list and not stored
    // again.
    for (const QString& text : std::as_const(strings))
        AppendHistoryEntry(text);

    SendEdit->setFocus();
    Timer->start(TickPeriod);
    // Set last: until here resizes, the find bar and WakeTimer leave the layout and the timer
    // alone.
    Initialized = true;
}

void CQuillonView::LayoutControls(int offset)
{
    SpareFrame->hide();
    // The window is taken one pixel larger on each side, which cancels the one-pixel margins of
    // ComputeLayout: the pane then reaches from 0 to the full width.
    const Layout layout = ComputeLayout(Ltrb(-1, -1, width() + 1, height() + 1), offset);
    QRect pane = layout.ReceivePane;
    // The find bar, while open, takes the top of the pane's place.
    if (!FindBar->isHidden()) {
        // The pane's top is at -1, just outside the view, so the bar starts at 0 to show whole.
        const int barTop = std::max(0, pane.top());
        // A pane lower than the bar's wanted height limits the bar, down to 0.
        const int barHeight = std::min(FindBar->sizeHint().height(), std::max(0, pane.bottom() - barTop));
        FindBar->setGeometry(pane.left(), barTop, pane.width(), barHeight);
        // Moves the top edge alone; the pane's bottom stays at the splitter.
        pane.setTop(barTop + barHeight);
    }
    ReceivePane->setGeometry(pane);
    Splitter->setGeometry(layout.Splitter);
    Splitter->MinPos = layout.MinPos;
    Splitter->MaxPos = layout.MaxPos;
    InputGroup->setGeometry(layout.GroupBox);
    QueuePanelRect = layout.QueuePanel;
    QueuePanel->setGeometry(QueuePanelRect);
    SendButton->setGeometry(layout.SendButton);
    Prompt->setGeometry(layout.Prompt);
    SendEdit->setGeometry(layout.SendEdit);
    HistoryList->setGeometry(layout.HistoryList);
    PeriodicCheck->setGeometry(layout.PeriodicCheck);
    PeriodicPeriod->setGeometry(layout.PeriodicPeriod);
    PeriodicSkipped->setGeometry(layout.PeriodicSkipped);
    PeriodicSkipped->setVisible(layout.PeriodicSkippedFits);
}

void CQuillonView::OnTimer()
{
    // Timer events that come while a tick waits are dropped, so ticks never
    // pile up behind a slow step.
    if (TickPending)
        return;
    TickPending = true;
    // Posted, not run here: event() passes it to OnViewTick, which clears TickPending when its
    // steps are done.
    CUserMessageEvent::Post(this, WM_VIEW_TICK);
}

void CQuillonView::OnViewTick()
{
    // The clocks add the nominal period for each tick handled, not measured time. Ticks dropped by
    // OnTimer therefore make a step later; they are not made up for.
    SendClock += TickPeriod;
    ReceiveClock += TickPeriod;
    if (ReceiveClock >= StepPeriod) {
        // Comes before the drain, so a directly connected slot runs while the waiting bytes are
        // still in the buffer.
        emit receiveStepDue();
        const qint64 shownBefore = ReceivedCount;
        ReceiveStep();
        ReceiveClock = 0;
        // Judged by received bytes alone: a step that showed only written bytes counts as having
        // shown nothing.
        LastStepShowedNothing = ReceivedCount == shownBefore;
    }
    if (SendClock >= StepPeriod) {
        SendStep();
        SendClock = 0;
    }
    // Cleared after both steps, so a timer event handled while they run does not post a second
    // tick.
    TickPending = false;
    // Sleeps once a receive step has found nothing: while bytes keep coming
    // the timer keeps running, rather than stopping after every step only
    // to be woken by the next bytes. Strings waiting for a port that is not
    // open, or for a file being sent, wait for the open or the file's end to
    // wake it.
    if (LastStepShowedNothing && RxBuffer.IsEmpty() && (SendQueue.IsEmpty() || SendHeld || !Link.IsOpen()))
        StopTimer();
}

// Safe to call for every new piece of work, as it does nothing while the timer runs. Before
// OnInitialUpdate it does nothing either, because that starts the timer itself.
void CQuillonView::WakeTimer()
{
    if (Initialized && !Timer->isActive()) {
        // Keeps the timer going until a receive step has run and found nothing; an old result
        // could stop it at the first tick.
        LastStepShowedNothing = false;
        Timer->start(TickPeriod);
    }
}

// The signal goes out only when a running timer is stopped, not on repeated calls.
void CQuillonView::StopTimer()
{
    if (!Timer->isActive())
        return;
    Timer->stop();
    emit timerStopped();
}

bool CQuillonView::IsTimerRunning() const
{
    return Timer->isActive();
}

void CQuillonView::ReceiveStep()
{
    // Everything waiting, not one drain's worth: at the fastest rates one
    // drain per step would fall behind and the buffer would drop bytes.
    ReceivedText.resize(0);
    ReceivedArrivals.clear();
    ReceivedSent.clear();
    for (;;) {
        const int drained = RxBuffer.Drain(DrainedChunk, &DrainedArrivals, &DrainedSent);
        // Offsets count from the start of their own chunk and are moved to count from the start of
        // the whole text: with 300 characters gathered, an arrival at 20 becomes 320.
        for (RxArrival arrival : DrainedArrivals) {
            arrival.Offset += ReceivedText.size();
            ReceivedArrivals.push_back(arrival);
        }
        // Written bytes shown among the received ones (显示发送数据).
        for (SentEcho& echo : DrainedSent) {
            echo.Offset += ReceivedText.size();
            ReceivedSent.push_back(std::move(echo));
        }
        // Checked after the lists are taken over, so written bytes that come with no received ones
        // are still shown.
        if (drained == 0)
            break;
        // Joined last, because the offsets above need the length before this chunk.
        ReceivedText += DrainedChunk;
    }
    // Only received bytes are captured and counted.
    Capture.Capture(ReceivedText);
    // Written bytes alone still go on to the pane, though they leave the count and PartialLine as
    // they were.
    if (ReceivedText.isEmpty() && ReceivedSent.empty())
        return;
    ReceivedCount += ReceivedText.size();
    if (!ReceivedText.isEmpty())
        PartialLine = !ReceivedText.endsWith(u'\r');
    ReceivePane->AppendReceived(ReceivedText, ReceivedArrivals, ReceivedSent);
    ReceivePane->ScrollToEnd();
}

// The link holds this setting and GetShowSent asks it, so there is no second copy here to keep in
// step.
void CQuillonView::SetShowSent(bool on)
{
    Link.SetReportWrites(on);
}

bool CQuillonView::GetShowSent() const
{
    return Link.GetReportWrites();
}

// The mode's encoding also applies to sending: EncodeSendLine takes it from the pane, so a change
// here alters the bytes of the next line sent.
void CQuillonView::SetDisplayMode(const ReceiveDisplayMode& mode)
{
    ReceivePane->SetDisplayMode(mode);
}

// Also selects the line ending, through GetSendLineEnding. The text in the edit is not converted,
// only read in the new way from the next send on; strings already queued keep their bytes.
void CQuillonView::SetHexSend(bool on)
{
    HexSend = on;
    Prompt->setText(on ? tr("请输入十六进制字节：") : tr("请输入要发送的字符："));
    SendEdit->setPlaceholderText(on ? tr("例如 01 03 00 0A") : QString());
    SendEdit->setAccessibleName(on ? tr("要发送的十六进制字节") : tr("要发送的字符"));
}

ReceiveDisplayMode CQuillonView::GetDisplayMode() const
{
    return ReceivePane->GetDisplayMode();
}

void CQuillonView::ShowReceivedText(const QString& text, bool& partialLine)
{
    // The pane reads CR, LF and their pairs itself, so the text goes to it
    // as received; the flag says whether it ended inside a line.
    if (!text.isEmpty())
        partialLine = !text.endsWith(u'\r');
    AppendToReceivePane(text);
}

void CQuillonView::AppendToReceivePane(const QString& text)
{
    // Any selection is dropped and the pane follows its end, unless the
    // find bar has just selected a match there.
    ReceivePane->AppendText(text);
    if (!FindBar->HoldsPane())
        ReceivePane->ScrollToEnd();
}

// Sends at most one string a step, which spaces queued strings out by the step period. The port
// and the hold are checked before the string is taken, so one that cannot go yet keeps its place
// in the queue.
void CQuillonView::SendStep()
{
    // A string handed to a port that is not open would be lost.
    if (SendHeld || !Link.IsOpen())
        return;
    QString text;
    QByteArray bytes;
    if (!SendQueue.PopFront(text, bytes))
        return;
    Link.SendBytes(bytes.toStdString());
    QueuePanel->update();
}

// Strings can still be queued while held. The timer may have gone to sleep in the meantime, so
// letting go wakes it if any are waiting.
void CQuillonView::SetSendHeld(bool held)
{
    SendHeld = held;
    if (!held && !SendQueue.IsEmpty())
        WakeTimer();
}

// Drops only what still waits here; strings already handed to the link are not called back.
// Returns how many were dropped.
std::size_t CQuillonView::DropSendQueue()
{
    const std::size_t dropped = SendQueue.Clear();
    QueuePanel->update();
    return dropped;
}

LineEnding CQuillonView::GetSendLineEnding() const
{
    return HexSend ? Config.GetHexEnding() : Config.GetSendEnding();
}

// Both OnSend and the periodic send come through here, so the same text gives the same bytes
// either way. False, with a message in error, when the text cannot be encoded.
bool CQuillonView::EncodeSendLine(const QString& text, QByteArray& bytes, QString& error) const
{
    return CSendEncoder::EncodeLine(text, HexSend, GetDisplayMode().Encoding, GetSendLineEnding(), bytes, error);
}

void CQuillonView::OnSend()
{
    if (!Link.IsOpen()) {
        // Nothing is queued while the port is closed: the top-level window gets a message instead,
        // and the text stays in the edit.
        CUserMessageEvent::Post(window(), WM_PORT_OPEN_CLOSE, 0, 1);
        return;
    }
    const QString text = SendEdit->GetSendText();
    QByteArray bytes;
    QString error;
    if (!EncodeSendLine(text, bytes, error)) {
        // Nothing is remembered or queued; the text stays for correcting.
        QMessageBox::warning(this, tr("无法发送"), error);
        return;
    }
    // An empty line is still queued, with its ending alone if there is one, but it is not worth a
    // place in the history.
    if (!text.isEmpty()) {
        AddToHistoryList(text);
        Config.AddSendString(text);
    }
    // The panel lists the text as typed, followed by its ending.
    QueueBytes(text + QString::fromLatin1(LineEndingBytes(GetSendLineEnding())), std::move(bytes));
    LineHistory->Reset();
    if (Config.GetClearAfterSend())
        SendEdit->SetSendText(QString());
}

// Unchecking the box stops a running periodic send, because its toggled signal leads to
// OnPeriodicToggled. Opening the port only enables the box and starts nothing.
void CQuillonView::OnPortStateChanged(bool open)
{
    if (!open)
        PeriodicCheck->setChecked(false);
    PeriodicCheck->setEnabled(open);
}

void CQuillonView::OnPeriodicToggled(bool on)
{
    if (!on) {
        PeriodicSend->Stop();
        return;
    }
    QString error;
    if (!PeriodicSend->Start(PeriodicPeriod->value(), error)) {
        // Unchecked before the message, which waits for the user, so the box does not look active
        // meanwhile. This calls OnPeriodicToggled again with false, which merely stops a timer
        // that is not running.
        PeriodicCheck->setChecked(false);
        QMessageBox::warning(this, tr("无法定时发送"), error);
    }
}

// The sending has already stopped when this is called; the box is only brought into line. An empty
// error means the port closed, which needs no message.
void CQuillonView::OnPeriodicStopped(const QString& error)
{
    PeriodicCheck->setChecked(false);
    if (!error.isEmpty())
        QMessageBox::warning(this, tr("定时发送已停止"), error);
}

void CQuillonView::ShowPeriodicSkipped(qint64 skipped)
{
    // Also where the label has no room: in the box's tooltip.
    const QString text = tr("已跳过 %1 次").arg(skipped);
    PeriodicSkipped->setText(text);
    PeriodicSkipped->setToolTip(tr("上一次定时发送尚未写完时，本次发送被跳过"));
    PeriodicCheck->setAccessibleDescription(text);
    PeriodicCheck->setToolTip(tr("勾选后按间隔反复发送输入框中的内容（%1）").arg(text));
}

// Shown is what the panel lists and bytes is what goes to the port; they are encoded before this
// call, so later changes of mode do not affect them.
void CQuillonView::QueueBytes(const QString& shown, QByteArray bytes)
{
    SendQueue.PushBack(shown, std::move(bytes));
    // With an empty queue the timer may have stopped, and without this the string would wait for
    // some other event.
    WakeTimer();
    QueuePanel->update();
}

// For a line just sent; strings loaded at the start use AppendHistoryEntry directly and do not
// scroll the list.
void CQuillonView::AddToHistoryList(const QString& text)
{
    AppendHistoryEntry(text);
    HistoryList->scrollToBottom();
}

// The row shows a shortened preview, while the full text is kept under Qt::UserRole. Anything that
// needs the text must read it there, as GetHistoryText does, and not from the row.
void CQuillonView::AppendHistoryEntry(const QString& text)
{
    auto* item = new QListWidgetItem(TextPreview(text, HistoryShownLength));
    item->setData(Qt::UserRole, text);
    if (text.size() > HistoryShownLength)
        item->setToolTip(tr("共 %1 个字符").arg(CountText(text.size())));
    HistoryList->addItem(item);
}

// A row outside the list has no item and gives an empty string.
QString CQuillonView::GetHistoryText(int row) const
{
    const QListWidgetItem* item = HistoryList->item(row);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Puts the chosen entry into the edit in full. An empty selection leaves the edit as it is, so
// what was typed is not lost.
void CQuillonView::OnHistorySelChange()
{
    const QList<QListWidgetItem*> selected = HistoryList->selectedItems();
    if (!selected.isEmpty())
        SendEdit->SetSendText(GetHistoryText(HistoryList->row(selected.first())));
}

void CQuillonView::FillContextMenu(QMenu& menu)
{
    // The request is posted to the top-level window, so it is handled from the event loop and not
    // inside the menu's own call.
    QAction* setting = menu.addAction(SharedText::CommSettingCaption(), this,
                                      [this] { CUserMessageEvent::Post(window(), WM_SHOW_COMM_SETTING); });
    setting->setData(ID_COMM_SETTING);
    menu.addSeparator();
    QAction* clear = menu.addAction(SharedText::ClearSend(), this, &CQuillonView::OnClearSend);
    clear->setData(ID_CLEAR_SEND);
}

bool CQuillonView::CanCopy() const
{
    return ReceivePane->hasSelection();
}

bool CQuillonView::CanSelectAll() const
{
    return ReceivePane->TextLength() > 0;
}

// Returns null for an unknown id. The find bar has no id and cannot be reached this way.
QWidget* CQuillonView::GetDlgItem(int id) const
{
    switch (id) {
    case IdReceivePane:
        return ReceivePane;
    case IdInputGroup:
        return InputGroup;
    case IdSendEdit:
        return SendEdit;
    case IdHistoryList:
        return HistoryList;
    case IdSendButton:
        return SendButton;
    case IdPrompt:
        return Prompt;
    case IdQueuePanel:
        return QueuePanel;
    case IdSpareFrame:
        return SpareFrame;
    case IdSplitter:
        return Splitter;
    case IdPeriodicCheck:
        return PeriodicCheck;
    case IdPeriodicPeriod:
        return PeriodicPeriod;
    case IdPeriodicSkipped:
        return PeriodicSkipped;
    default:
        return nullptr;
    }
}

void CQuillonView::OnEditCopy()
{
    ReceivePane->copy();
}

void CQuillonView::OnEditSelectAll()
{
    // With the focus on the pane, the keys pressed next go there and not to the send edit.
    ReceivePane->setFocus();
    ReceivePane->selectAll();
}

void CQuillonView::OnClearReceive()
{
    // PartialLine keeps its value: the next step goes on as if the text
    // were still there.
    ReceivePane->clear();
}

// Empties the list and the stored strings together, or the entries would be back at the next
// start. Strings waiting to be sent are not touched; DropSendQueue is for those.
void CQuillonView::OnClearSend()
{
    LineHistory->Reset();
    HistoryList->clear();
    Config.ClearSendStrings();
}

void CQuillonView::OnEditFind()
{
    FindBar->Open();
}

void CQuillonView::OnFindNext()
{
    FindBar->FindNext();
}

void CQuillonView::OnFindPrevious()
{
    FindBar->FindPrevious();
}

void CQuillonView::OnSaveReceive()
{
    Saver->SaveAll();
}

void CQuillonView::OnSaveSelection()
{
    Saver->SaveSelection();
}

// The result tells the caller whether there was an open bar to close.
bool CQuillonView::CloseFindBar()
{
    if (!FindBar->IsOpen())
        return false;
    FindBar->Close();
    return true;
}

bool CQuillonView::event(QEvent* event)
{
    if (event->type() == QEvent::Type(WM_VIEW_TICK)) {
        OnViewTick();
        return true;
    }
    return QWidget::event(event);
}

bool CQuillonView::eventFilter(QObject* watched, QEvent* event)
{
    // The panel is a plain widget whose content is drawn from here; returning true keeps its own
    // paint handler from running.
    if (watched == QueuePanel && event->type() == QEvent::Paint) {
        SendQueue.Draw(*QueuePanel);
        return true;
    }
    if ((watched == SendEdit || watched == HistoryList) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Modifiers are not looked at, so Shift+Enter sends too. The key is consumed and reaches
        // neither the edit nor the list.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnSend();
            return true;
        }
    }
    // A push button outside a dialog ignores Enter; a focused "发送" sends.
    if (watched == SendButton && event->type() == QEvent::KeyPress && SendButton->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key are passed over, so holding Enter clicks once.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            SendButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CQuillonView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Initialized)
        LayoutControls(SplitterOffset);
}

void CQuillonView::contextMenuEvent(QContextMenuEvent*)
{
    QMenu menu(this);
    FillContextMenu(menu);
    menu.exec(QCursor::pos());
}

void CQuillonView::closeEvent(QCloseEvent* event)
{
    StopTimer();
    QWidget::closeEvent(event);
}

// The moves add up to a distance from the default place: 30 and then -10 leaves the divide 20
// pixels below it. Later resizes use the same distance.
void CQuillonView::OnSplitterMoved(int delta)
{
    SplitterOffset += delta;
    LayoutControls(SplitterOffset);
}

void CQuillonView::OnPaneTextChanged()
{
    const bool hasText = CanSelectAll();
    // Text arrives all the time, but what can be selected changes only between empty and not
    // empty, so only that change is reported.
    if (hasText != PaneHadText) {
        PaneHadText = hasText;
        emit editStateChanged();
    }
}
