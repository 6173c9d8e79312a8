#include "app/CPortSession.h"

#include "app/CFrameSerialOwner.h"
#include "app/CRxRingBuffer.h"
#include "app/CUserMessageEvent.h"
#include "app/OpenFailureText.h"
#include "config/CAppConfig.h"
#include "serial/CCommLink.h"
#include "view/CQuillonView.h"

#include <QTimer>

#include <algorithm>

CPortSession::CPortSession(CAppConfig& config, CCommLink& link, CFrameSerialOwner& owner, CRxRingBuffer& rxBuffer,
                           QObject* window)
    : Config(config)
    , Link(link)
    , Owner(owner)
    , RxBuffer(rxBuffer)
    , Window(window)
{
    ReopenTimer = new QTimer(this);
    ReopenTimer->setInterval(ReopenPollPeriod);
    connect(ReopenTimer, &QTimer::timeout, this, &CPortSession::OnReopenTimer);
}

CPortSession::~CPortSession()
{
    Owner.Detach(Window);
}

void CPortSession::SetView(CQuillonView* view)
{
    if (View)
        disconnect(View, nullptr, this, nullptr);
    View = view;
    if (!view)
        return;
    // While the view's timer runs, its receive steps take the bytes waiting
    // for the window, which is then not woken for each read.
    connect(view, &CQuillonView::receiveStepDue, this, &CPortSession::OnRxChar);
    connect(view, &CQuillonView::timerStopped, this, [this] { Owner.SetPulled(false); });
}

bool CPortSession::IsOpen() const
{
    return Link.IsOpen();
}

bool CPortSession::IsWaitingForDevice() const
{
    return ReopenTimer->isActive();
}

bool CPortSession::OpenPort()
{
    OpenRefusal.clear();
    if (Link.IsOpen())
        return false;
    CommParams params;
    if (!Config.GetCommParams(params, &OpenRefusal)) {
        // A rate that is none is never handed to the port.
        OpenRefusal = QStringLiteral("无法打开 %1：%2").arg(Config.GetCommSetting().Port, OpenRefusal);
        return false;
    }
    Owner.Attach(Window);
    return Link.Open(params, &Owner);
}

void CPortSession::OnPortOpenClose(qintptr lParam)
{
    if (lParam == 1) {
        // An open asked for with other settings ends the wait for the old
        // port's device; with the same ones the wait goes on if it fails.
        if (Config.GetCommSetting() != ReopenSetting)
            StopReopen();
        const bool openedNow = OpenPort();
        const bool open = Link.IsOpen();
        ExpectOpen = open;
        if (open)
            StopReopen();
        QString note;
        if (!open)
            note = OpenRefusal.isEmpty() ? OpenFailureText(Config.GetCommSetting().Port, Link.GetOpenFailure())
                                         : OpenRefusal;
        SetPortNote(note);
        if (openedNow && open)
            emit opened();
    } else {
        Link.Close();
        ExpectOpen = false;
        StopReopen();
        SetPortNote({});
        ShowLines({});
        emit closed();
    }
    CUserMessageEvent::Post(Window, WM_PORT_STATE_CHANGED, 0, 0);
}

void CPortSession::OnPortStateChanged()
{
    const bool open = Link.IsOpen();
    if (!open && ExpectOpen) {
        // Nobody asked for this close: the device went away.
        ExpectOpen = false;
        StartReopen();
    }
    if (!open)
        ShowLines({});
    emit stateChanged(open);
}

void CPortSession::OnLinesChanged()
{
    const SerialLines lines = Owner.TakeLines();
    // News from before a close is no longer true.
    if (Link.IsOpen())
        ShowLines(lines);
}

void CPortSession::ShowLines(const SerialLines& lines)
{
    const SerialLines before = Lines;
    Lines = lines;
    if (lines.In != before.In)
        emit inputLinesChanged(lines.In);
    if (lines.Out != before.Out)
        emit outputLinesChanged(lines.Out);
}

bool CPortSession::SetDtr(bool raise)
{
    return Link.SetDtr(raise);
}

bool CPortSession::SetRts(bool raise)
{
    return Link.SetRts(raise);
}

bool CPortSession::SendBreak(std::chrono::milliseconds duration)
{
    return Link.SendBreak(duration);
}

bool CPortSession::PulseReset(std::chrono::milliseconds lowTime)
{
    return Link.PulseReset(lowTime);
}

SerialByteCounts CPortSession::GetByteCounts() const
{
    return Link.GetByteCounts();
}

std::uint32_t CPortSession::GetBaudRate() const
{
    return Link.GetBaudRate();
}

void CPortSession::SetPortNote(const QString& note)
{
    PortNote = note;
    emit noteChanged(note);
}

void CPortSession::StartReopen()
{
    ReopenSetting = Config.GetCommSetting();
    ReopenTimer->start();
    SetPortNote(QStringLiteral("%1 的设备已断开，重新接入后将自动打开").arg(ReopenSetting.Port));
    emit lost(ReopenSetting.Port);
}

void CPortSession::StopReopen()
{
    ReopenTimer->stop();
    ReopenSetting = CommSetting{};
}

void CPortSession::OnReopenTimer()
{
    if (Link.IsOpen() || Config.GetCommSetting() != ReopenSetting) {
        StopReopen();
        return;
    }
    const QString port = ReopenSetting.Port;
    if (!CCommLink::DeviceExists(port.toStdU16String()))
        return;
    // The device may show up before it can be opened (its permissions are
    // set a moment later): a failed try is not news, the next tick tries again.
    OpenPort();
    if (!Link.IsOpen())
        return;
    StopReopen();
    ExpectOpen = true;
    SetPortNote({});
    emit reopened(port);
    CUserMessageEvent::Post(Window, WM_PORT_STATE_CHANGED, 0, 0);
}

void CPortSession::OnRxChar()
{
    // What the last turn left goes first; the new bytes follow it.
    RxIncoming.erase(RxIncoming.begin(), RxIncoming.begin() + static_cast<std::ptrdiff_t>(RxIncomingPos));
    RxIncomingPos = 0;
    Owner.TakeRxBytes(RxIncoming);

    std::size_t moved = 0;
    while (RxIncomingPos < RxIncoming.size() && moved < RxTurnBytes) {
        const std::size_t chunk = std::min(RxIncoming.size() - RxIncomingPos, RxTurnBytes - moved);
        const int stored = RxBuffer.Push(RxIncoming.data() + RxIncomingPos, static_cast<int>(chunk));
        RxIncomingPos += static_cast<std::size_t>(stored);
        moved += static_cast<std::size_t>(stored);
        Owner.RxBytesHandled(static_cast<std::size_t>(stored));
        if (static_cast<std::size_t>(stored) < chunk) {
            // The buffer is full before the view's next tick: what waits in
            // it is shown now rather than dropped. Without a view the rest
            // waits, and the backlog holds the worker back.
            if (!View)
                return;
            View->ReceiveStep();
        }
    }
    if (View) {
        if (moved > 0)
            View->WakeTimer();
        Owner.SetPulled(View->IsTimerRunning());
    }
    if (RxIncomingPos < RxIncoming.size())
        CUserMessageEvent::Post(Window, WM_RX_CHAR);
}
