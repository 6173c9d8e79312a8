#include "app/CPortSession.h"

#include "app/CFrameSerialOwner.h"
#include "app/CRxRingBuffer.h"
#include "app/CUserMessageEvent.h"
#include "app/OpenFailureText.h"
#include "config/CAppConfig.h"
#include "serial/CCommLink.h"
#include "view/CQuillonView.h"

#include <QElapsedTimer>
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
    if (Link.IsOpen())
        return false;
    CommParams params;
    Config.GetCommParams(params);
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
            note = OpenFailureText(Config.GetCommSetting().Port, Link.GetOpenFailure());
        SetPortNote(note);
        if (openedNow && open)
            emit opened();
    } else {
        Link.Close();
        ExpectOpen = false;
        StopReopen();
        SetPortNote({});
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
    emit stateChanged(open);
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
    const auto consumed = static_cast<qint64>(RxIncomingPos);
    RxIncoming.erase(RxIncoming.begin(), RxIncoming.begin() + static_cast<std::ptrdiff_t>(RxIncomingPos));
    RxIncomingPos = 0;
    // The arrival that covers the first byte left stays, moved to its start.
    std::size_t gone = 0;
    while (gone + 1 < RxArrivals.size() && RxArrivals[gone + 1].Offset <= consumed)
        ++gone;
    RxArrivals.erase(RxArrivals.begin(), RxArrivals.begin() + static_cast<std::ptrdiff_t>(gone));
    for (RxArrival& arrival : RxArrivals)
        arrival.Offset = std::max<qint64>(0, arrival.Offset - consumed);
    if (RxIncoming.empty())
        RxArrivals.clear();
    Owner.TakeRxBytes(RxIncoming, RxArrivals);

    QElapsedTimer turn;
    turn.start();
    std::size_t moved = 0;
    std::size_t arrival = 0;
    while (RxIncomingPos < RxIncoming.size() && moved < RxTurnBytes && !turn.hasExpired(RxTurnMsecs)) {
        // Pushed a run of one arrival at a time, so that the time goes with it.
        while (arrival + 1 < RxArrivals.size() && RxArrivals[arrival + 1].Offset <= static_cast<qint64>(RxIncomingPos))
            ++arrival;
        std::size_t runEnd = RxIncoming.size();
        if (arrival + 1 < RxArrivals.size())
            runEnd = static_cast<std::size_t>(RxArrivals[arrival + 1].Offset);
        const qint64 time = arrival < RxArrivals.size() ? RxArrivals[arrival].Time : -1;
        const std::size_t chunk = std::min(runEnd - RxIncomingPos, RxTurnBytes - moved);
        const int stored = RxBuffer.Push(RxIncoming.data() + RxIncomingPos, static_cast<int>(chunk), time);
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
        Owner.RequestWake();
}
