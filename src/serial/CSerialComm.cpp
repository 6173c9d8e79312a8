#include "serial/CSerialComm.h"

#include "serial/ISerialOwner.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace
{
// How often a worker held back by its owner looks again; short enough that
// shutdown and queued writes are served at once as far as anyone can tell.
constexpr std::chrono::milliseconds BacklogPollInterval{5};

constexpr const char* ReadFailed = "ReadFile()";
constexpr const char* ReadCompletionFailed = "GetOverlappedResults() in ReadFile()";
constexpr const char* WriteFailed = "WriteFile()";
constexpr const char* WriteCompletionFailed = "GetOverlappedResults() in WriteFile()";
}  // namespace

CSerialComm::CSerialComm() = default;

CSerialComm::~CSerialComm()
{
    Close();
}

bool CSerialComm::Open(const CommParams& params, ISerialOwner* owner)
{
    // Two open requests back to back must not leave two workers on one port.
    StopWorker();
    ShutdownEvent.Reset();
    WriteEvent.Reset();
    {
        // What was queued when the device went away goes out first.
        std::lock_guard queue(QueueLock);
        if (!PendingCommands.empty())
            WriteEvent.Set();
    }
    Owner = owner;
    WritePiece = WritePieceSize(params.BaudRate);
    ReceivedCount = 0;
    SentCount = 0;

    std::lock_guard lock(Lock);
    OpenFailure = {};
    // A rate no port has never reaches the device.
    if (params.BaudRate == 0 || params.BaudRate > CommParams::MaxBaudRate) {
        CloseDevice();
        OpenFailure.Error = SerialOpenError::BaudRateRejected;
        OpenFailure.RequestedBaudRate = params.BaudRate;
        return false;
    }
    if (!OpenDevice(params.Port)) {
        OpenFailure = Device.GetOpenFailure();
        // So that the worker started next ends at once.
        CloseDevice();
        return false;
    }
    return ConfigureDevice(params);
}

SerialOpenFailure CSerialComm::GetOpenFailure() const
{
    return OpenFailure;
}

bool CSerialComm::OpenDevice(const std::u16string& name)
{
    std::lock_guard lock(Lock);
    const bool opened = Device.Open(name);
    PortOpen = opened;
    return opened;
}

bool CSerialComm::IsCloseEnough(std::uint32_t deviceRate, std::uint32_t askedRate)
{
    const std::uint64_t difference = deviceRate > askedRate ? deviceRate - askedRate : askedRate - deviceRate;
    return difference * 100 <= std::uint64_t(askedRate) * BaudRateTolerancePercent;
}

bool CSerialComm::ConfigureDevice(const CommParams& params)
{
    std::lock_guard lock(Lock);
    SerialLineState state;
    // A device without line settings is no serial port.
    if (!Device.SetTimeouts(PortTimeouts) || !Device.SetEventMask(EventRxChar) || !Device.GetLineState(state)) {
        CloseDevice();
        OpenFailure.Error = SerialOpenError::NotSerialPort;
        return false;
    }
    const SerialLineState own = state;
    state.ByteSize = params.DataBits;
    state.Parity = params.Parity;
    state.BaudRate = params.BaudRate;
    state.StopBits = params.StopBits;
    state.RtsControl = params.Flow == FlowControl::RtsCts ? RtsControlHandshake : RtsControlEnable;
    state.Flow = params.Flow;
    if (!Device.SetLineState(state)) {
        const SerialOpenError refused = FindRefusedSetting(own, state);
        CloseDevice();
        OpenFailure.Error = refused;
        if (refused == SerialOpenError::BaudRateRejected)
            OpenFailure.RequestedBaudRate = params.BaudRate;
        return false;
    }

    // A port may take a rate it cannot make and set another, or drop a flow
    // control it lacks, and say so only when asked.
    SerialLineState back;
    std::uint32_t rate = params.BaudRate;
    if (Device.GetLineState(back)) {
        rate = back.BaudRate;
        const bool flowKept = params.Flow == FlowControl::Untouched || back.Flow == params.Flow;
        if (!IsCloseEnough(rate, params.BaudRate) || !flowKept) {
            CloseDevice();
            if (!flowKept) {
                OpenFailure.Error = SerialOpenError::FlowRejected;
            } else {
                OpenFailure.Error = SerialOpenError::BaudRateRejected;
                OpenFailure.RequestedBaudRate = params.BaudRate;
                OpenFailure.DeviceBaudRate = rate;
            }
            return false;
        }
    }
    DeviceBaudRate = rate;

    // Where the input lines cannot be read (a pty) they stay unknown, and
    // the port works as well without them.
    SerialLines lines;
    LinesReadable = Device.GetModemLines(lines);
    if (LinesReadable && LineEventsSignalled() && !Device.SetEventMask(EventRxChar | EventModemLines)) {
        LinesReadable = false;
        Device.SetEventMask(EventRxChar);
    }
    {
        std::lock_guard guard(LinesLock);
        Lines = lines;
    }
    OpenFailure = {};
    Device.Purge(PurgeAll);
    return true;
}

SerialOpenError CSerialComm::FindRefusedSetting(const SerialLineState& own, const SerialLineState& wanted)
{
    SerialLineState probe = wanted;
    probe.BaudRate = own.BaudRate;
    if (own.BaudRate != wanted.BaudRate && Device.SetLineState(probe))
        return SerialOpenError::BaudRateRejected;
    probe = wanted;
    probe.Flow = FlowControl::Untouched;
    probe.RtsControl = RtsControlEnable;
    if (wanted.Flow != FlowControl::Untouched && Device.SetLineState(probe))
        return SerialOpenError::FlowRejected;
    return SerialOpenError::SettingsRejected;
}

std::size_t CSerialComm::Close()
{
    CloseDevice();
    std::lock_guard queue(QueueLock);
    const std::size_t dropped =
        std::count_if(PendingCommands.begin(), PendingCommands.end(),
                      [](const PortCommand& command) { return command.What == PortCommand::Kind::Write; });
    PendingCommands.clear();
    WritesDone = WritesQueued;
    PendingWriteBytes = 0;
    FrontWritten = 0;
    FrontInFlight = 0;
    FrontWriting = false;
    WriteEvent.Reset();
    return dropped;
}

void CSerialComm::CloseDevice()
{
    StopWorker();
    {
        std::lock_guard lock(Lock);
        Device.Close();
        PortOpen = false;
    }
    {
        std::lock_guard guard(LinesLock);
        Lines = {};
    }
    DeviceBaudRate = 0;
    // A worker started after this point ends at once.
    ShutdownEvent.Set();
}

bool CSerialComm::IsOpen() const
{
    return PortOpen.load();
}

void CSerialComm::StopWorker()
{
    if (!Worker.joinable())
        return;
    // The worker watches this event in every wait, a write included.
    ShutdownEvent.Set();
    Worker.join();
}

void CSerialComm::StartWorker()
{
    if (Worker.joinable()) {
        if (WorkerRunning)
            return;
        Worker.join();
    }
    {
        // The worker's first step, taken here so that bytes arriving once
        // StartWorker has returned are never purged.
        std::lock_guard lock(Lock);
        if (Device.IsOpen())
            Device.Purge(PurgeAll);
    }
    WorkerRunning = true;
    Worker = std::thread(&CSerialComm::WorkerProc, this);
}

std::uint64_t CSerialComm::QueueWrite(std::string bytes, bool report)
{
    PortCommand command;
    command.Bytes = std::move(bytes);
    command.Report = report;
    return QueueCommand(std::move(command));
}

bool CSerialComm::QueueSetDtr(bool raise)
{
    PortCommand command;
    command.What = PortCommand::Kind::Dtr;
    command.Raise = raise;
    return QueueLineCommand(std::move(command));
}

bool CSerialComm::QueueSetRts(bool raise)
{
    PortCommand command;
    command.What = PortCommand::Kind::Rts;
    command.Raise = raise;
    return QueueLineCommand(std::move(command));
}

bool CSerialComm::QueueBreak(std::chrono::milliseconds duration)
{
    PortCommand command;
    command.What = PortCommand::Kind::Break;
    command.Duration = std::clamp(duration, std::chrono::milliseconds(1), MaxLineStepTime);
    return QueueLineCommand(std::move(command));
}

bool CSerialComm::QueuePulseReset(std::chrono::milliseconds lowTime)
{
    PortCommand command;
    command.What = PortCommand::Kind::Pulse;
    command.Duration = std::clamp(lowTime, std::chrono::milliseconds(1), MaxLineStepTime);
    return QueueLineCommand(std::move(command));
}

bool CSerialComm::QueueLineCommand(PortCommand command)
{
    if (!IsOpen())
        return false;
    QueueCommand(std::move(command));
    return true;
}

std::uint64_t CSerialComm::QueueCommand(PortCommand command)
{
    std::lock_guard queue(QueueLock);
    if (command.What == PortCommand::Kind::Write) {
        command.Ticket = ++WritesQueued;
        PendingWriteBytes += command.Bytes.size();
    }
    const std::uint64_t ticket = command.Ticket;
    PendingCommands.push_back(std::move(command));
    WriteEvent.Set();
    return ticket;
}

std::size_t CSerialComm::DiscardPendingWrites()
{
    std::lock_guard queue(QueueLock);
    const std::size_t before = PendingWriteBytes;
    const std::size_t inFlight = FrontWriting ? FrontInFlight : 0;
    std::deque<PortCommand> kept;
    for (PortCommand& command : PendingCommands) {
        if (command.What != PortCommand::Kind::Write) {
            // A line operation the user asked for is no byte of the text
            // being dropped.
            kept.push_back(std::move(command));
        } else if (kept.empty() && FrontWriting && &command == &PendingCommands.front()) {
            // The piece on its way finishes; the rest of its text goes with
            // the others.
            command.Bytes.resize(FrontWritten + FrontInFlight);
            kept.push_back(std::move(command));
        }
    }
    PendingCommands = std::move(kept);
    if (!FrontWriting)
        FrontWritten = 0;
    PendingWriteBytes = inFlight;
    UpdateWritesDone();
    return before - inFlight;
}

void CSerialComm::UpdateWritesDone()
{
    // Writes are over in the order they were queued, dropped ones included.
    const auto text = std::find_if(PendingCommands.begin(), PendingCommands.end(),
                                   [](const PortCommand& command) { return command.What == PortCommand::Kind::Write; });
    WritesDone = text == PendingCommands.end() ? WritesQueued : text->Ticket - 1;
}

void CSerialComm::PopFront()
{
    PendingCommands.pop_front();
    FrontWritten = 0;
    UpdateWritesDone();
    if (PendingCommands.empty())
        WriteEvent.Reset();
}

SerialLines CSerialComm::GetLines() const
{
    std::lock_guard guard(LinesLock);
    return Lines;
}

SerialByteCounts CSerialComm::GetByteCounts() const
{
    return {ReceivedCount.load(), SentCount.load()};
}

bool CSerialComm::IsSlowStream(std::size_t received, std::chrono::nanoseconds sincePreviousRead)
{
    // Slow enough to wait for when, at the rate it came, a hold-off would
    // gather under HoldOffBelowBytes. Small reads alone say nothing: a
    // reader that keeps up with a flood finds little at each read.
    return received * std::uint64_t(std::chrono::nanoseconds(HoldOffTime).count())
           < HoldOffBelowBytes * std::uint64_t(std::max<std::int64_t>(sincePreviousRead.count(), 0));
}

void CSerialComm::WorkerProc()
{
    auto previousRead = Clock::now();
    Step = TimedStep::None;
    NextLinePoll = previousRead + CSerialDevice::ModemLinePollPeriod;
    if (PortOpen)
        PostLines();
    for (;;) {
        ServeDue();
        IoFailure queryFailure;
        bool nothingWaiting = false;
        {
            std::lock_guard lock(Lock);
            if (Device.StartEventWait() == SerialEventWait::Completed) {
                SerialStatus status;
                if (!Device.GetStatus(status))
                    queryFailure = {ReadFailed, Device.GetLastSystemCode()};
                else
                    nothingWaiting = status.InQueue == 0;
            }
        }
        if (queryFailure) {
            EndWithDeviceGone(queryFailure);
            return;
        }
        // The wait may have ended for a line rather than for bytes; and a
        // line that moved after the last look but before the wait began
        // raises no event (Wine's emulation keeps no history of them).
        if (LineEventsSignalled())
            RefreshLines(false);
        if (nothingWaiting)
            continue;
        // While a timed step runs, what is queued waits for its end.
        const CDeviceEvent* commands = Step == TimedStep::None ? &WriteEvent : nullptr;
        switch (Device.WaitForEvents(ShutdownEvent, commands, NextWait())) {
        case SerialWaitSlot::Shutdown:
            EndWorker();
            return;
        case SerialWaitSlot::Io: {
            std::uint32_t mask = 0;
            {
                std::lock_guard lock(Lock);
                Device.GetEventMask(mask);
            }
            if (mask & EventRxChar) {
                bool heldBack = false;
                std::size_t received = 0;
                if (const IoFailure failure = ReceiveBytes(heldBack, received)) {
                    EndWithDeviceGone(failure);
                    return;
                }
                if (LineEventsSignalled())
                    RefreshLines(false);
                if (heldBack && !WaitWhileBacklogged())
                    return;
                if (received > 0) {
                    const auto now = Clock::now();
                    const bool slow = IsSlowStream(received, now - previousRead);
                    previousRead = now;
                    if (!heldBack && slow && !HoldOff())
                        return;
                }
            }
            break;
        }
        case SerialWaitSlot::Write:
            if (!ServeCommand())
                return;
            break;
        case SerialWaitSlot::Timeout:
            break;
        case SerialWaitSlot::Failed:
            // Waiting again would fail again at once.
            EndWithDeviceGone({ReadFailed, Device.GetLastSystemCode()});
            return;
        }
    }
}

void CSerialComm::EndWorker()
{
    // A break left on would hold the line down after the port is closed.
    if (Step == TimedStep::Break) {
        std::lock_guard lock(Lock);
        Device.SetBreak(false);
    }
    Step = TimedStep::None;
    WorkerRunning = false;
}

bool CSerialComm::PollsLines() const
{
    return LinesReadable && CSerialDevice::ModemLinePollPeriod.count() > 0;
}

bool CSerialComm::LineEventsSignalled() const
{
    return LinesReadable && CSerialDevice::ModemLinePollPeriod.count() == 0;
}

std::chrono::milliseconds CSerialComm::NextWait() const
{
    std::optional<Clock::time_point> wake;
    if (Step != TimedStep::None)
        wake = StepDue;
    if (PollsLines())
        wake = wake ? std::min(*wake, NextLinePoll) : NextLinePoll;
    if (!wake)
        return std::chrono::milliseconds(-1);
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now()), std::chrono::milliseconds(0));
}

void CSerialComm::ServeDue()
{
    const auto now = Clock::now();
    if (Step != TimedStep::None && now >= StepDue)
        FinishTimedStep();
    if (PollsLines() && now >= NextLinePoll) {
        RefreshLines(false);
        // From now, not from when it was due: a worker held up for a while
        // looks once, not once for every period it missed.
        NextLinePoll = now + CSerialDevice::ModemLinePollPeriod;
    }
}

void CSerialComm::FinishTimedStep()
{
    {
        std::lock_guard lock(Lock);
        if (Step == TimedStep::Break) {
            Device.SetBreak(false);
        } else {
            Device.SetDtr(true);
            Device.SetRts(true);
        }
    }
    const bool breakEnded = Step == TimedStep::Break;
    if (breakEnded) {
        std::lock_guard guard(LinesLock);
        Lines.Out.Break = false;
    }
    Step = TimedStep::None;
    RefreshLines(breakEnded);
}

void CSerialComm::RefreshLines(bool changed)
{
    SerialLines fresh = GetLines();
    {
        std::lock_guard lock(Lock);
        Device.GetModemLines(fresh);
    }
    {
        std::lock_guard guard(LinesLock);
        if (fresh == Lines && !changed)
            return;
        Lines = fresh;
    }
    if (Owner)
        Owner->PostLinesChanged(fresh);
}

void CSerialComm::PostLines()
{
    if (Owner)
        Owner->PostLinesChanged(GetLines());
}

bool CSerialComm::IsOwnerBacklogged() const
{
    return Owner && Owner->IsBacklogged();
}

bool CSerialComm::WaitWhileBacklogged()
{
    for (;;) {
        // Nothing here waits for the owner's thread: Close, on that thread,
        // joins this one.
        while (IsOwnerBacklogged()) {
            if (ShutdownEvent.IsSet()) {
                EndWorker();
                return false;
            }
            ServeDue();
            if (CommandWaiting()) {
                if (!ServeCommand())
                    return false;
            } else {
                std::this_thread::sleep_for(BacklogPollInterval);
            }
        }
        // The bytes left waiting raise no new receive event (Win32 signals
        // EV_RXCHAR for new bytes only), so they are read now.
        bool heldBack = false;
        std::size_t received = 0;
        if (const IoFailure failure = ReceiveBytes(heldBack, received)) {
            EndWithDeviceGone(failure);
            return false;
        }
        if (!heldBack)
            return true;
    }
}

bool CSerialComm::HoldOff()
{
    // A driver hands on a slow stream a few bytes at a time, and reading each
    // piece as it comes would wake this thread hundreds of times a second.
    // The owner shows what arrived only every few tens of milliseconds, so
    // letting a slow stream gather for a moment delays nothing it shows.
    if (Step != TimedStep::None) {
        // Queued requests wait for the step, which must end on time.
        const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(StepDue - Clock::now());
        if (ShutdownEvent.Wait(std::clamp(untilDue, std::chrono::milliseconds(0), HoldOffTime))) {
            EndWorker();
            return false;
        }
        return true;
    }
    switch (CDeviceEvent::WaitForEither(ShutdownEvent, WriteEvent, HoldOffTime)) {
    case 0:
        EndWorker();
        return false;
    case 1:
        return ServeCommand();
    default:
        return true;
    }
}

bool CSerialComm::CommandWaiting() const
{
    return Step == TimedStep::None && WriteEvent.IsSet();
}

bool CSerialComm::ServeCommand()
{
    if (Step != TimedStep::None)
        return true;
    std::optional<PortCommand> command;
    std::string piece;
    bool begun = false;
    bool last = true;
    {
        std::lock_guard queue(QueueLock);
        if (PendingCommands.empty()) {
            WriteEvent.Reset();
            return true;
        }
        PortCommand& front = PendingCommands.front();
        if (front.What == PortCommand::Kind::Write) {
            begun = FrontWritten > 0;
            piece = front.Bytes.substr(FrontWritten, WritePiece);
            // The text's end waits until it has left; a piece before it only
            // until the driver has taken it, so the port never idles between.
            last = FrontWritten + piece.size() >= front.Bytes.size();
            FrontInFlight = piece.size();
            FrontWriting = true;
        } else {
            command = std::move(front);
            PopFront();
        }
    }
    if (!command) {
        bool deviceGone = false;
        std::optional<std::string> written;
        const IoFailure failure = WriteBytes(piece, begun, last, deviceGone, written);
        // Told before anything read after the write's end.
        if (written && !written->empty() && Owner)
            Owner->PostWritten(reinterpret_cast<const std::uint8_t*>(written->data()), written->size());
        if (deviceGone) {
            EndWithDeviceGone(failure);
            return false;
        }
        if (failure && Owner)
            Owner->PostError(failure.Operation, failure.SystemCode);
        return true;
    }
    bool breakStarted = false;
    switch (command->What) {
    case PortCommand::Kind::Write:
        break;
    case PortCommand::Kind::Dtr:
    case PortCommand::Kind::Rts: {
        std::lock_guard lock(Lock);
        if (command->What == PortCommand::Kind::Dtr)
            Device.SetDtr(command->Raise);
        else
            Device.SetRts(command->Raise);
        break;
    }
    case PortCommand::Kind::Break: {
        {
            std::lock_guard lock(Lock);
            breakStarted = Device.SetBreak(true);
        }
        if (breakStarted) {
            std::lock_guard guard(LinesLock);
            Lines.Out.Break = true;
            Step = TimedStep::Break;
            StepDue = Clock::now() + command->Duration;
        }
        break;
    }
    case PortCommand::Kind::Pulse: {
        {
            std::lock_guard lock(Lock);
            Device.SetDtr(false);
            Device.SetRts(false);
        }
        Step = TimedStep::Pulse;
        StepDue = Clock::now() + command->Duration;
        break;
    }
    }
    // A device that cannot read its lines back reports them unknown; nothing
    // else comes of a line it refused.
    RefreshLines(breakStarted);
    return true;
}

CSerialComm::IoFailure CSerialComm::ReceiveBytes(bool& heldBack, std::size_t& total)
{
    heldBack = false;
    total = 0;
    for (;;) {
        // A device that never pauses must not keep Close waiting.
        if (ShutdownEvent.IsSet())
            return {};
        SerialStatus status;
        {
            std::lock_guard lock(Lock);
            // A device that cannot be asked, or that reports end of file, is
            // gone; going round again would spin.
            if (!Device.GetStatus(status))
                return {ReadFailed, Device.GetLastSystemCode()};
        }
        if (status.InQueue == 0)
            return {};
        // Nor may it flood an owner that cannot keep up. The owner is asked
        // only with bytes to hand it, never after the last one handed over.
        if (IsOwnerBacklogged()) {
            heldBack = true;
            return {};
        }
        std::size_t received = 0;
        SerialIoResult result;
        long code = 0;
        {
            std::lock_guard lock(Lock);
            result = Device.Read(ReadBuffer.data(), std::min<std::size_t>(status.InQueue, ReadBuffer.size()), received);
            code = Device.GetLastSystemCode();
        }
        switch (result) {
        case SerialIoResult::Done:
            break;
        case SerialIoResult::CompletionFailed:
            return {ReadCompletionFailed, code};
        default:
            return {ReadFailed, code};
        }
        if (received == 0)
            return {};
        total += received;
        ReceivedCount += received;
        if (Owner)
            Owner->PostRxBytes(ReadBuffer.data(), received);
        // Everything counted has been read, so whatever is there now came
        // after the wait that woke this read and raises the next one at
        // once; asking again here would cost a round of calls on every
        // arrival.
        if (received == status.InQueue)
            return {};
    }
}

CSerialComm::IoFailure CSerialComm::WriteBytes(const std::string& piece, bool begun, bool last, bool& deviceGone,
                                               std::optional<std::string>& written)
{
    IoFailure failure;
    std::size_t count = 0;
    bool cancelled = false;
    {
        std::lock_guard lock(Lock);
        // Only the output side: bytes received and not yet read stay.
        if (!begun)
            Device.Purge(PurgeTxAbort | PurgeTxClear);
        const SerialIoResult result =
            Device.Write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), count, ShutdownEvent, last);
        failure.SystemCode = Device.GetLastSystemCode();
        switch (result) {
        case SerialIoResult::Done:
            break;
        case SerialIoResult::Cancelled:
            // Only a close cancels a write; the text stays queued for Close
            // to count.
            cancelled = true;
            break;
        case SerialIoResult::CompletionFailed:
            failure.Operation = WriteCompletionFailed;
            break;
        default:
            failure.Operation = WriteFailed;
            break;
        }
        if (failure) {
            SerialStatus status;
            deviceGone = !Device.GetStatus(status);
        }
    }
    SentCount += count;

    // A text cut short while this piece was on its way ends with it, though
    // the piece went without waiting to leave: it must leave before whatever
    // follows purges the output or changes a line.
    if (!failure && !cancelled && !last && FrontTextEndsAt(piece.size())) {
        std::lock_guard lock(Lock);
        static const std::uint8_t nothing = 0;
        std::size_t none = 0;
        Device.Write(&nothing, 0, none, ShutdownEvent, true);
    }

    std::lock_guard queue(QueueLock);
    FrontInFlight = 0;
    FrontWriting = false;
    if (cancelled || PendingCommands.empty() || PendingCommands.front().What != PortCommand::Kind::Write)
        return {};
    const std::string& front = PendingCommands.front().Bytes;
    if (!failure) {
        FrontWritten += piece.size();
        PendingWriteBytes -= piece.size();
        if (FrontWritten < front.size())
            return {};
    } else if (deviceGone && !begun && count == 0) {
        // None of it left before the device went: it goes first once the
        // port is open again.
        return failure;
    } else {
        PendingWriteBytes -= front.size() - FrontWritten;
    }
    // Written whole, or cut short by a failure.
    if (PendingCommands.front().Report) {
        std::string& bytes = PendingCommands.front().Bytes;
        bytes.resize(failure ? FrontWritten + std::min(count, piece.size()) : bytes.size());
        written = std::move(bytes);
    }
    PopFront();
    return failure;
}

bool CSerialComm::FrontTextEndsAt(std::size_t pieceSize)
{
    std::lock_guard queue(QueueLock);
    return !PendingCommands.empty() && PendingCommands.front().What == PortCommand::Kind::Write
           && FrontWritten + pieceSize >= PendingCommands.front().Bytes.size();
}

void CSerialComm::EndWithDeviceGone(const IoFailure& failure)
{
    {
        std::lock_guard lock(Lock);
        Device.Close();
        PortOpen = false;
    }
    {
        std::lock_guard guard(LinesLock);
        Lines = {};
    }
    DeviceBaudRate = 0;
    Step = TimedStep::None;
    if (Owner) {
        Owner->PostError(failure.Operation, failure.SystemCode);
        Owner->PostPortStateChanged();
    }
    WorkerRunning = false;
}
