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

namespace
{
QString LostNote(const QString& port)
{
    return CPortSession::tr("%1 的设备已断开，重新接入后将自动打开").arg(port);
}
}  // namespace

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
    Transfer = std::make_unique<CFileTransfer>(link.GetEngine());
    connect(Transfer.get(), &CFileTransfer::finished, this, &CPortSession::OnTransferFinished);
}

CPortSession::~CPortSession()
{
    Owner.Detach(Window);
    // Quietly: nobody is left to be told.
    Transfer->blockSignals(true);
    Transfer->Abort(tr("程序退出"));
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
    connect(view, &CQuillonView::receiveStepDue, this, &CPortSession::ReceiveTurn);
    connect(view, &CQuillonView::timerStopped, this, [this] { Owner.SetPulled(false); });
    view->SetSendHeld(Transfer->IsRunning());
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
    OpenRefusal = nullptr;
    if (Link.IsOpen())
        return false;
    CommParams params;
    if (!Config.GetCommParams(params)) {
        // A rate that is none is never handed to the port.
        const CommSetting setting = Config.GetCommSetting();
        OpenRefusal = [setting] { return tr("无法打开 %1：%2").arg(setting.Port, BaudRateProblem(setting.BaudRate)); };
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
        NoteText note;
        // While the device is away (a send asks to open the port), its
        // absence is the loss already told, not news of its own.
        if (!open) {
            const QString port = IsWaitingForDevice() ? ReopenSetting.Port : Config.GetCommSetting().Port;
            const SerialOpenFailure failure = Link.GetOpenFailure();
            note = IsWaitingForDevice() ? NoteText([port] { return LostNote(port); })
                   : OpenRefusal        ? OpenRefusal
                                        : NoteText([port, failure] { return OpenFailureText(port, failure); });
        }
        SetPortNote(note);
        if (open)
            ResumeSending();
        if (openedNow && open)
            emit opened();
    } else {
        Transfer->Abort(tr("串口已关闭"));
        const std::size_t dropped = CloseForExit();
        SetPortNote(dropped > 0
                        ? NoteText([dropped] { return tr("串口已关闭，%1 条未发送完的字符串已丢弃").arg(dropped); })
                        : NoteText());
        ShowLines({});
        emit closed();
    }
    CUserMessageEvent::Post(Window, WM_PORT_STATE_CHANGED, 0, 0);
}

std::size_t CPortSession::CloseForExit()
{
    ExpectOpen = false;
    StopReopen();
    std::size_t dropped = Link.Close();
    if (View)
        dropped += View->DropSendQueue();
    return dropped;
}

void CPortSession::ResumeSending()
{
    if (View)
        View->WakeTimer();
}

void CPortSession::OnPortStateChanged()
{
    const bool open = Link.IsOpen();
    if (!open && ExpectOpen) {
        // Nobody asked for this close: the device went away.
        ExpectOpen = false;
        Transfer->Abort(tr("串口的设备已断开"));
        StartReopen();
    }
    if (!open) {
        Transfer->Abort(tr("串口已关闭"));
        ShowLines({});
    }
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

void CPortSession::SetPortNote(NoteText text)
{
    PortNoteText = std::move(text);
    PortNote = PortNoteText ? PortNoteText() : QString();
    emit noteChanged(PortNote);
}

void CPortSession::RetranslateNote()
{
    if (PortNoteText)
        PortNote = PortNoteText();
}

void CPortSession::StartReopen()
{
    ReopenSetting = Config.GetCommSetting();
    ReopenTimer->start();
    const QString port = ReopenSetting.Port;
    SetPortNote([port] { return LostNote(port); });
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
    ResumeSending();
    emit reopened(port);
    CUserMessageEvent::Post(Window, WM_PORT_STATE_CHANGED, 0, 0);
}

void CPortSession::OnRxChar()
{
    Owner.WakeArrived();
    ReceiveTurn();
}

void CPortSession::ReceiveTurn()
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
    for (SentEcho& echo : RxSent)
        echo.Offset = std::max<qint64>(0, echo.Offset - consumed);
    if (Transfer->TakesReceivedBytes())
        PassToTransfer();
    else
        Owner.TakeRxBytes(RxIncoming, RxArrivals, &RxSent);

    QElapsedTimer turn;
    turn.start();
    std::size_t moved = 0;
    std::size_t arrival = 0;
    std::size_t sent = 0;
    // Written bytes go in before the received byte they came before.
    auto pushSent = [&] {
        while (sent < RxSent.size() && RxSent[sent].Offset <= static_cast<qint64>(RxIncomingPos))
            RxBuffer.PushSent(std::move(RxSent[sent++]));
    };
    while (RxIncomingPos < RxIncoming.size() && moved < RxTurnBytes && !turn.hasExpired(RxTurnMsecs)) {
        pushSent();
        // Pushed a run of one arrival at a time, so that the time goes with it.
        while (arrival + 1 < RxArrivals.size() && RxArrivals[arrival + 1].Offset <= static_cast<qint64>(RxIncomingPos))
            ++arrival;
        std::size_t runEnd = RxIncoming.size();
        if (arrival + 1 < RxArrivals.size())
            runEnd = static_cast<std::size_t>(RxArrivals[arrival + 1].Offset);
        if (sent < RxSent.size())
            runEnd = std::min(runEnd, static_cast<std::size_t>(RxSent[sent].Offset));
        const qint64 time = arrival < RxArrivals.size() ? RxArrivals[arrival].Time : -1;
        const std::size_t chunk = std::min(runEnd - RxIncomingPos, RxTurnBytes - moved);
        const int stored = RxBuffer.Push(RxIncoming.data() + RxIncomingPos, static_cast<int>(chunk), time);
        if (stored > 0)
            emit received(QByteArrayView(RxIncoming.data() + RxIncomingPos, stored));
        RxIncomingPos += static_cast<std::size_t>(stored);
        moved += static_cast<std::size_t>(stored);
        Owner.RxBytesHandled(static_cast<std::size_t>(stored));
        if (static_cast<std::size_t>(stored) < chunk) {
            // The buffer is full before the view's next tick: what waits in
            // it is shown now rather than dropped. Without a view the rest
            // waits, and the backlog holds the worker back.
            if (!View) {
                RxSent.erase(RxSent.begin(), RxSent.begin() + static_cast<std::ptrdiff_t>(sent));
                return;
            }
            View->ReceiveStep();
        }
    }
    pushSent();
    RxSent.erase(RxSent.begin(), RxSent.begin() + static_cast<std::ptrdiff_t>(sent));
    if (View && (moved > 0 || sent > 0))
        View->WakeTimer();
    UpdatePull();
    if (RxIncomingPos < RxIncoming.size())
        Owner.RequestWake();
}

void CPortSession::UpdatePull()
{
    // A protocol's receiver waits for each answer: its bytes are taken as
    // they come, not on the view's schedule.
    if (View)
        Owner.SetPulled(View->IsTimerRunning() && !Transfer->TakesReceivedBytes());
}

void CPortSession::PassToTransfer()
{
    TransferIncoming.clear();
    TransferArrivals.clear();
    TransferSent.clear();
    Owner.TakeRxBytes(TransferIncoming, TransferArrivals, &TransferSent);
    // Strings sent meanwhile are shown after the received bytes still on
    // their way to the view; the protocol's answers are not shown.
    for (SentEcho& echo : TransferSent) {
        echo.Offset = static_cast<qint64>(RxIncoming.size());
        RxSent.push_back(std::move(echo));
    }
    Owner.RxBytesHandled(TransferIncoming.size());
    Transfer->OnReceived(TransferIncoming.data(), TransferIncoming.size());
}

bool CPortSession::StartFileSend(CFileTransfer::Kind kind, const QString& path, QString& error)
{
    if (!Link.IsOpen()) {
        error = tr("串口未打开，无法发送文件。");
        return false;
    }
    CommParams params;
    Config.GetCommParams(params);
    if (!Transfer->Start(kind, path, params.BaudRate, error))
        return false;
    if (View)
        View->SetSendHeld(true);
    UpdatePull();
    return true;
}

void CPortSession::OnTransferFinished()
{
    if (View)
        View->SetSendHeld(false);
    UpdatePull();
    // Bytes that came for the protocol after it ended are the view's.
    Owner.RequestWake();
}
