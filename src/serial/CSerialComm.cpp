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
        if (!PendingWrites.empty())
            WriteEvent.Set();
    }
    Owner = owner;
    WritePiece = WritePieceSize(params.BaudRate);

    std::lock_guard lock(Lock);
    OpenFailure = {};
    if (!OpenDevice(params.Port)) {
        OpenFailure = Device.GetOpenFailure();
        // So that the worker started next ends at once.
        CloseDevice();
        return false;
    }
    return ConfigureDevice(params.BaudRate, params.DataBits, params.Parity, params.StopBits);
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

bool CSerialComm::ConfigureDevice(std::uint32_t baud, std::uint8_t dataBits, std::uint8_t parity, std::uint8_t stopBits)
{
    std::lock_guard lock(Lock);
    SerialLineState state;
    const bool configured =
        Device.SetTimeouts(PortTimeouts) && Device.SetEventMask(EventRxChar) && Device.GetLineState(state);
    // A device without line settings is no serial port; a port that refuses
    // the ones asked for is one.
    OpenFailure.Error = configured ? SerialOpenError::SettingsRejected : SerialOpenError::NotSerialPort;
    if (configured) {
        state.ByteSize = dataBits;
        state.Parity = parity;
        state.BaudRate = baud;
        state.StopBits = stopBits;
        state.RtsControl = RtsControlEnable;
    }
    if (!configured || !Device.SetLineState(state)) {
        CloseDevice();
        return false;
    }
    OpenFailure = {};
    Device.Purge(PurgeAll);
    return true;
}

std::size_t CSerialComm::Close()
{
    CloseDevice();
    std::lock_guard queue(QueueLock);
    const std::size_t dropped = PendingWrites.size();
    PendingWrites.clear();
    WritesDone = WritesQueued;
    PendingWriteBytes = 0;
    FrontWritten = 0;
    FrontInFlight = 0;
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

std::uint64_t CSerialComm::QueueWrite(std::string bytes)
{
    std::lock_guard queue(QueueLock);
    PendingWriteBytes += bytes.size();
    PendingWrites.push_back({++WritesQueued, std::move(bytes)});
    WriteEvent.Set();
    return WritesQueued;
}

std::size_t CSerialComm::DiscardPendingWrites()
{
    std::lock_guard queue(QueueLock);
    const std::size_t before = PendingWriteBytes;
    // The piece on its way finishes; the rest of its text goes with the others.
    std::optional<PendingWrite> inFlight;
    if (FrontInFlight > 0) {
        inFlight = std::move(PendingWrites.front());
        inFlight->Bytes.resize(FrontWritten + FrontInFlight);
    }
    PendingWrites.clear();
    if (inFlight)
        PendingWrites.push_back(std::move(*inFlight));
    else
        FrontWritten = 0;
    PendingWriteBytes = FrontInFlight;
    UpdateWritesDone();
    return before - FrontInFlight;
}

void CSerialComm::UpdateWritesDone()
{
    // Writes are over in the order they were queued, dropped ones included.
    WritesDone = PendingWrites.empty() ? WritesQueued : PendingWrites.front().Ticket - 1;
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
    auto previousRead = std::chrono::steady_clock::now();
    for (;;) {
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
        if (nothingWaiting)
            continue;
        switch (Device.WaitForEvents(ShutdownEvent, WriteEvent)) {
        case SerialWaitSlot::Shutdown:
            WorkerRunning = false;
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
                if (heldBack && !WaitWhileBacklogged())
                    return;
                if (received > 0) {
                    const auto now = std::chrono::steady_clock::now();
                    const bool slow = IsSlowStream(received, now - previousRead);
                    previousRead = now;
                    if (!heldBack && slow && !HoldOff())
                        return;
                }
            }
            break;
        }
        case SerialWaitSlot::Write:
            if (!ServeWrite())
                return;
            break;
        case SerialWaitSlot::Failed:
            // Waiting again would fail again at once.
            EndWithDeviceGone({ReadFailed, Device.GetLastSystemCode()});
            return;
        }
    }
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
                WorkerRunning = false;
                return false;
            }
            if (WriteEvent.IsSet()) {
                if (!ServeWrite())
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
    switch (CDeviceEvent::WaitForEither(ShutdownEvent, WriteEvent, HoldOffTime)) {
    case 0:
        WorkerRunning = false;
        return false;
    case 1:
        return ServeWrite();
    default:
        return true;
    }
}

bool CSerialComm::ServeWrite()
{
    bool deviceGone = false;
    const IoFailure failure = WriteBytes(deviceGone);
    if (deviceGone) {
        EndWithDeviceGone(failure);
        return false;
    }
    if (failure && Owner)
        Owner->PostError(failure.Operation, failure.SystemCode);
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

CSerialComm::IoFailure CSerialComm::WriteBytes(bool& deviceGone)
{
    std::string piece;
    bool begun = false;
    bool last = true;
    {
        std::lock_guard queue(QueueLock);
        if (PendingWrites.empty()) {
            WriteEvent.Reset();
            return {};
        }
        const std::string& front = PendingWrites.front().Bytes;
        begun = FrontWritten > 0;
        piece = front.substr(FrontWritten, WritePiece);
        // The text's end waits until it has left; a piece before it only
        // until the driver has taken it, so the port never idles between.
        last = FrontWritten + piece.size() >= front.size();
        FrontInFlight = piece.size();
    }

    IoFailure failure;
    std::size_t written = 0;
    bool cancelled = false;
    {
        std::lock_guard lock(Lock);
        // Only the output side: bytes received and not yet read stay.
        if (!begun)
            Device.Purge(PurgeTxAbort | PurgeTxClear);
        const SerialIoResult result = Device.Write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(),
                                                   written, ShutdownEvent, last);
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

    std::lock_guard queue(QueueLock);
    FrontInFlight = 0;
    if (cancelled || PendingWrites.empty())
        return {};
    if (!failure) {
        FrontWritten += piece.size();
        PendingWriteBytes -= piece.size();
        if (FrontWritten < PendingWrites.front().Bytes.size())
            return {};
    } else if (deviceGone && !begun && written == 0) {
        // None of it left before the device went: it goes first once the
        // port is open again.
        return failure;
    } else {
        PendingWriteBytes -= PendingWrites.front().Bytes.size() - FrontWritten;
    }
    // Written whole, or cut short by a failure.
    PendingWrites.pop_front();
    FrontWritten = 0;
    UpdateWritesDone();
    if (PendingWrites.empty())
        WriteEvent.Reset();
    return failure;
}

void CSerialComm::EndWithDeviceGone(const IoFailure& failure)
{
    {
        std::lock_guard lock(Lock);
        Device.Close();
        PortOpen = false;
    }
    if (Owner) {
        Owner->PostError(failure.Operation, failure.SystemCode);
        Owner->PostPortStateChanged();
    }
    WorkerRunning = false;
}
