#include "serial/CSerialDevice.h"

#include "serial/CDeviceEvent.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

// The event wait and the reads share one overlapped record, whose event is
// the I/O event the worker waits on. Writes use a record and event of their
// own: a WaitCommEvent may still be pending when a write starts, and one
// record cannot carry two operations at once.
struct CSerialDevice::Native
{
    HANDLE Port = INVALID_HANDLE_VALUE;
    OVERLAPPED Overlapped{};
    OVERLAPPED WriteOverlapped{};
    // WaitCommEvent's output; written by the system when the wait completes.
    DWORD EventsSeen = 0;
    bool EventWaitPending = false;
    DCB Kept{};
    // The output lines as the DCB and the last SetDtr or SetRts left them:
    // Windows cannot read them back.
    LineLevel Dtr = LineLevel::Unknown;
    LineLevel Rts = LineLevel::Unknown;
    SerialTimeouts Timeouts;
    SerialOpenFailure OpenFailure;
    long LastError = 0;

    Native()
    {
        Overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        WriteOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!Overlapped.hEvent || !WriteOverlapped.hEvent)
            std::abort();
    }

    ~Native()
    {
        CloseHandle(Overlapped.hEvent);
        CloseHandle(WriteOverlapped.hEvent);
    }

    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    // Keeps the system's code for the call that just failed; passes result on.
    template <typename Result>
    Result Fail(Result result)
    {
        LastError = static_cast<long>(GetLastError());
        return result;
    }

    bool EventWaitOutstanding() const { return EventWaitPending && !HasOverlappedIoCompleted(&Overlapped); }
};

// The layer's codes are the Win32 values, passed through unchanged.
static_assert(PurgeTxAbort == PURGE_TXABORT && PurgeRxAbort == PURGE_RXABORT && PurgeTxClear == PURGE_TXCLEAR
              && PurgeRxClear == PURGE_RXCLEAR);
static_assert(EventRxChar == EV_RXCHAR && EventCts == EV_CTS && EventDsr == EV_DSR && EventRlsd == EV_RLSD
              && EventRing == EV_RING);
static_assert(RtsControlDisable == RTS_CONTROL_DISABLE && RtsControlEnable == RTS_CONTROL_ENABLE
              && RtsControlHandshake == RTS_CONTROL_HANDSHAKE && RtsControlToggle == RTS_CONTROL_TOGGLE);
static_assert(NOPARITY == 0 && ODDPARITY == 1 && EVENPARITY == 2 && MARKPARITY == 3 && SPACEPARITY == 4);
static_assert(ONESTOPBIT == 0 && ONE5STOPBITS == 1 && TWOSTOPBITS == 2);

namespace
{
HANDLE ToHandle(const CDeviceEvent& event)
{
    return reinterpret_cast<HANDLE>(event.NativeHandle());
}

// Every operation starts at file position zero.
void Rewind(OVERLAPPED& overlapped)
{
    overlapped.Offset = 0;
    overlapped.OffsetHigh = 0;
}

// The level a line has under a DCB's control code; Unknown while the port
// drives it itself (handshake, toggle).
LineLevel LevelUnder(DWORD control)
{
    switch (control) {
    case DTR_CONTROL_DISABLE:  // RTS_CONTROL_DISABLE
        return LineLevel::Low;
    case DTR_CONTROL_ENABLE:  // RTS_CONTROL_ENABLE
        return LineLevel::High;
    default:
        return LineLevel::Unknown;
    }
}

LineLevel Level(DWORD status, DWORD bit)
{
    return (status & bit) ? LineLevel::High : LineLevel::Low;
}

// Flow control in the DCB's terms. Explicit modes also end DSR/DTR
// handshaking, which no mode offered here uses and which would hold the
// output back as surely.
void ApplyFlow(DCB& dcb, FlowControl flow)
{
    if (flow == FlowControl::Untouched)
        return;
    dcb.fOutxCtsFlow = flow == FlowControl::RtsCts;
    dcb.fOutxDsrFlow = FALSE;
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE)
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
    const bool xonXoff = flow == FlowControl::XonXoff;
    dcb.fOutX = xonXoff;
    dcb.fInX = xonXoff;
    if (xonXoff) {
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
    }
}

// CTS holding the output back is what makes RTS/CTS; the RTS handshake that
// goes with it is not always reported back (Wine reports RTS enabled).
FlowControl FlowOf(const DCB& dcb)
{
    if (dcb.fOutxCtsFlow)
        return FlowControl::RtsCts;
    if (dcb.fOutX && dcb.fInX)
        return FlowControl::XonXoff;
    return FlowControl::None;
}

DWORD ClampSize(std::size_t size)
{
    return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

// A completed write may leave its bytes in the driver's output queue (Wine
// completes it once the tty took them). The next write begins with an output
// purge, which would drop them, so a write ends only when the queue is empty,
// the write timeouts have passed, or cancel is set.
SerialIoResult WaitDrained(HANDLE port, const CDeviceEvent& cancel, DWORD baud, ULONGLONG deadline)
{
    for (;;) {
        DWORD errors = 0;
        COMSTAT comStat{};
        if (!ClearCommError(port, &errors, &comStat) || comStat.cbOutQue == 0)
            return SerialIoResult::Done;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return SerialIoResult::Done;
        // About the time the queue takes to leave, in slices of at most 50 ms.
        const ULONGLONG estimate = baud ? static_cast<ULONGLONG>(comStat.cbOutQue) * 11000 / baud : 50;
        const DWORD slice = static_cast<DWORD>(std::clamp<ULONGLONG>(std::min(estimate, deadline - now), 1, 50));
        if (WaitForSingleObject(ToHandle(cancel), slice) == WAIT_OBJECT_0)
            return SerialIoResult::Cancelled;
    }
}
}  // namespace

CSerialDevice::CSerialDevice()
    : State(std::make_unique<Native>())
{}

CSerialDevice::~CSerialDevice()
{
    Close();
}

SerialOpenError OpenErrorFromSystemCode(long code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return SerialOpenError::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
        return SerialOpenError::NoSuchDevice;
    // A port is opened for exclusive use: another program's handle on it
    // makes the open fail with access denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return SerialOpenError::Busy;
    case ERROR_PRIVILEGE_NOT_HELD:
        return SerialOpenError::AccessDenied;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return SerialOpenError::NotSerialPort;
    default:
        return SerialOpenError::Other;
    }
}

bool CSerialDevice::Open(const std::u16string& name)
{
    Close();
    std::wstring path = L"\\\\.\\";
    path.append(name.begin(), name.end());
    State->Port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    State->OpenFailure = {};
    State->Dtr = LineLevel::Unknown;
    State->Rts = LineLevel::Unknown;
    if (State->Port == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        State->OpenFailure.SystemCode = static_cast<long>(code);
        State->OpenFailure.Error = OpenErrorFromSystemCode(static_cast<long>(code));
    }
    ResetEvent(State->Overlapped.hEvent);
    ResetEvent(State->WriteOverlapped.hEvent);
    State->EventWaitPending = false;
    return State->Port != INVALID_HANDLE_VALUE;
}

const SerialOpenFailure& CSerialDevice::GetOpenFailure() const
{
    return State->OpenFailure;
}

bool CSerialDevice::Exists(const std::u16string& name)
{
    // Present ports have an MS-DOS device name (COM3 -> \Device\Serial2).
    const std::wstring device(name.begin(), name.end());
    wchar_t target[512];
    return !device.empty() && QueryDosDeviceW(device.c_str(), target, 512) != 0;
}

bool CSerialDevice::IsOpen() const
{
    return State->Port != INVALID_HANDLE_VALUE;
}

void CSerialDevice::Close()
{
    if (State->Port == INVALID_HANDLE_VALUE)
        return;
    // Let a pending event wait finish before the handle goes, so that no late
    // completion lands in the record after a reopen; then clear the I/O event
    // so the worker is not woken by the cancellation. Changing the event mask
    // completes the wait everywhere (Wine polls for the wait in a thread of
    // its own that CancelIoEx does not reach); the wait for it is bounded so
    // that closing can never hang.
    if (State->EventWaitOutstanding()) {
        SetCommMask(State->Port, 0);
        CancelIoEx(State->Port, &State->Overlapped);
        WaitForSingleObject(State->Overlapped.hEvent, 2000);
    }
    State->EventWaitPending = false;
    ResetEvent(State->Overlapped.hEvent);
    // Closing a port waits for its unsent output to leave; at a low rate
    // that can take many seconds, so it is dropped first.
    PurgeComm(State->Port, PURGE_TXABORT | PURGE_TXCLEAR);
    CloseHandle(State->Port);
    State->Port = INVALID_HANDLE_VALUE;
}

bool CSerialDevice::SetTimeouts(const SerialTimeouts& timeouts)
{
    COMMTIMEOUTS native{};
    native.ReadIntervalTimeout = timeouts.ReadIntervalTimeout;
    native.ReadTotalTimeoutMultiplier = timeouts.ReadTotalTimeoutMultiplier;
    native.ReadTotalTimeoutConstant = timeouts.ReadTotalTimeoutConstant;
    native.WriteTotalTimeoutMultiplier = timeouts.WriteTotalTimeoutMultiplier;
    native.WriteTotalTimeoutConstant = timeouts.WriteTotalTimeoutConstant;
    if (!IsOpen() || !SetCommTimeouts(State->Port, &native))
        return false;
    State->Timeouts = timeouts;
    return true;
}

bool CSerialDevice::SetEventMask(std::uint32_t mask)
{
    return IsOpen() && SetCommMask(State->Port, mask);
}

bool CSerialDevice::GetEventMask(std::uint32_t& mask)
{
    DWORD native = 0;
    if (!IsOpen() || !GetCommMask(State->Port, &native))
        return false;
    mask = native;
    return true;
}

bool CSerialDevice::GetLineState(SerialLineState& state)
{
    if (!IsOpen())
        return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(State->Port, &dcb))
        return false;
    State->Kept = dcb;
    state.BaudRate = dcb.BaudRate;
    state.ByteSize = dcb.ByteSize;
    state.Parity = dcb.Parity;
    state.StopBits = dcb.StopBits;
    state.RtsControl = static_cast<std::uint8_t>(dcb.fRtsControl);
    state.Flow = FlowOf(dcb);
    State->Dtr = LevelUnder(dcb.fDtrControl);
    State->Rts = LevelUnder(dcb.fRtsControl);
    return true;
}

bool CSerialDevice::SetLineState(const SerialLineState& state)
{
    if (!IsOpen())
        return false;
    DCB dcb = State->Kept;
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = state.BaudRate;
    dcb.ByteSize = state.ByteSize;
    dcb.Parity = state.Parity;
    dcb.StopBits = state.StopBits;
    dcb.fRtsControl = state.RtsControl & 3u;
    ApplyFlow(dcb, state.Flow);
    if (!SetCommState(State->Port, &dcb))
        return false;
    State->Kept = dcb;
    State->Dtr = LevelUnder(dcb.fDtrControl);
    State->Rts = LevelUnder(dcb.fRtsControl);
    return true;
}

bool CSerialDevice::Purge(std::uint32_t flags)
{
    return IsOpen() && PurgeComm(State->Port, flags);
}

SerialEventWait CSerialDevice::StartEventWait()
{
    if (!IsOpen())
        return SerialEventWait::Failed;
    // A wait started before a write may still be outstanding; it will signal
    // the I/O event when it completes, so it stands for the new one. If it
    // completed during the write, it is reported now: a new wait would reset
    // the I/O event, and EV_RXCHAR does not fire again for bytes already queued.
    if (State->EventWaitPending) {
        if (!HasOverlappedIoCompleted(&State->Overlapped))
            return SerialEventWait::Pending;
        State->EventWaitPending = false;
        return SerialEventWait::Completed;
    }
    Rewind(State->Overlapped);
    State->EventsSeen = 0;
    State->EventWaitPending = false;
    if (WaitCommEvent(State->Port, &State->EventsSeen, &State->Overlapped))
        return SerialEventWait::Completed;
    if (GetLastError() != ERROR_IO_PENDING)
        return SerialEventWait::Failed;
    State->EventWaitPending = true;
    return SerialEventWait::Pending;
}

SerialWaitSlot CSerialDevice::WaitForEvents(const CDeviceEvent& shutdown, const CDeviceEvent* write,
                                            std::chrono::milliseconds timeout)
{
    const HANDLE handles[3] = {ToHandle(shutdown), State->Overlapped.hEvent, write ? ToHandle(*write) : nullptr};
    const DWORD wait =
        timeout.count() < 0 ? INFINITE : static_cast<DWORD>(std::min<long long>(timeout.count(), INFINITE - 1));
    switch (WaitForMultipleObjects(write ? 3 : 2, handles, FALSE, wait)) {
    case WAIT_OBJECT_0:
        return SerialWaitSlot::Shutdown;
    case WAIT_OBJECT_0 + 1:
        return SerialWaitSlot::Io;
    case WAIT_OBJECT_0 + 2:
        return SerialWaitSlot::Write;
    case WAIT_TIMEOUT:
        return SerialWaitSlot::Timeout;
    default:
        return State->Fail(SerialWaitSlot::Failed);
    }
}

// The event wait completes when an input line changes (EventModemLines).
const std::chrono::milliseconds CSerialDevice::ModemLinePollPeriod{0};

bool CSerialDevice::GetModemLines(SerialLines& lines)
{
    const bool breakOn = lines.Out.Break;
    lines = {};
    lines.Out.Break = breakOn;
    DWORD status = 0;
    if (!IsOpen() || !GetCommModemStatus(State->Port, &status))
        return false;
    lines.In.Cts = Level(status, MS_CTS_ON);
    lines.In.Dsr = Level(status, MS_DSR_ON);
    lines.In.Dcd = Level(status, MS_RLSD_ON);
    lines.In.Ri = Level(status, MS_RING_ON);
    lines.Out.Dtr = State->Dtr;
    lines.Out.Rts = State->Rts;
    return true;
}

bool CSerialDevice::SetDtr(bool raise)
{
    if (!IsOpen() || !EscapeCommFunction(State->Port, raise ? SETDTR : CLRDTR))
        return false;
    State->Dtr = raise ? LineLevel::High : LineLevel::Low;
    return true;
}

bool CSerialDevice::SetRts(bool raise)
{
    if (!IsOpen() || !EscapeCommFunction(State->Port, raise ? SETRTS : CLRRTS))
        return false;
    State->Rts = raise ? LineLevel::High : LineLevel::Low;
    return true;
}

bool CSerialDevice::SetBreak(bool on)
{
    return IsOpen() && (on ? SetCommBreak(State->Port) : ClearCommBreak(State->Port));
}

bool CSerialDevice::GetStatus(SerialStatus& status)
{
    DWORD errors = 0;
    COMSTAT comStat{};
    State->LastError = 0;
    if (!IsOpen())
        return false;
    if (!ClearCommError(State->Port, &errors, &comStat))
        return State->Fail(false);
    status.Errors = errors;
    status.InQueue = comStat.cbInQue;
    status.OutQueue = comStat.cbOutQue;
    return true;
}

long CSerialDevice::GetLastSystemCode() const
{
    return State->LastError;
}

SerialIoResult CSerialDevice::Read(std::uint8_t* buffer, std::size_t size, std::size_t& read)
{
    read = 0;
    State->LastError = 0;
    if (!IsOpen())
        return SerialIoResult::Failed;
    // Only what is already queued is read, so the read completes at once
    // instead of waiting out the read timeouts for more.
    DWORD errors = 0;
    COMSTAT comStat{};
    if (!ClearCommError(State->Port, &errors, &comStat))
        return State->Fail(SerialIoResult::EndOfFile);
    const DWORD wanted = std::min(ClampSize(size), comStat.cbInQue);
    if (wanted == 0 || State->EventWaitOutstanding())
        return SerialIoResult::Done;

    State->EventWaitPending = false;
    Rewind(State->Overlapped);
    DWORD got = 0;
    if (!ReadFile(State->Port, buffer, wanted, nullptr, &State->Overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING)
            return State->Fail(SerialIoResult::Failed);
        if (!GetOverlappedResult(State->Port, &State->Overlapped, &got, TRUE))
            return State->Fail(SerialIoResult::CompletionFailed);
    } else if (!GetOverlappedResult(State->Port, &State->Overlapped, &got, FALSE)) {
        return State->Fail(SerialIoResult::Failed);
    }
    read = got;
    return SerialIoResult::Done;
}

SerialIoResult CSerialDevice::Write(const std::uint8_t* data, std::size_t size, std::size_t& written,
                                    const CDeviceEvent& cancel, bool drain)
{
    written = 0;
    State->LastError = 0;
    if (!IsOpen())
        return SerialIoResult::Failed;
    OVERLAPPED& overlapped = State->WriteOverlapped;
    Rewind(overlapped);
    const DWORD length = ClampSize(size);
    const SerialTimeouts& timeouts = State->Timeouts;
    const bool bounded = timeouts.WriteTotalTimeoutConstant || timeouts.WriteTotalTimeoutMultiplier;
    const ULONGLONG deadline = bounded ? GetTickCount64() + timeouts.WriteTotalTimeoutConstant
                                             + static_cast<ULONGLONG>(timeouts.WriteTotalTimeoutMultiplier) * length
                                       : ~0ull;
    DWORD done = 0;
    if (WriteFile(State->Port, data, length, nullptr, &overlapped)) {
        GetOverlappedResult(State->Port, &overlapped, &done, FALSE);
        written = done;
        return drain ? WaitDrained(State->Port, cancel, State->Kept.BaudRate, deadline) : SerialIoResult::Done;
    }
    if (GetLastError() != ERROR_IO_PENDING)
        return State->Fail(SerialIoResult::Failed);

    const HANDLE handles[2] = {ToHandle(cancel), overlapped.hEvent};
    const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) {
        if (!GetOverlappedResult(State->Port, &overlapped, &done, FALSE))
            return State->Fail(SerialIoResult::CompletionFailed);
        written = done;
        return drain ? WaitDrained(State->Port, cancel, State->Kept.BaudRate, deadline) : SerialIoResult::Done;
    }
    // Cancelled (or the wait failed): the record must be free again before
    // the next write, so wait for the cancellation to land.
    const long waitError = woken == WAIT_FAILED ? static_cast<long>(GetLastError()) : 0;
    CancelIoEx(State->Port, &overlapped);
    const bool completed = GetOverlappedResult(State->Port, &overlapped, &done, TRUE);
    written = done;
    if (completed && done == length)
        return SerialIoResult::Done;
    if (woken == WAIT_OBJECT_0)
        return SerialIoResult::Cancelled;
    State->LastError = waitError;
    return SerialIoResult::CompletionFailed;
}
