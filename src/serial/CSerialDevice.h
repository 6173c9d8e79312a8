#pragma once

#include "serial/FlowControl.h"
#include "serial/SerialLines.h"
#include "serial/SerialOpenError.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CDeviceEvent;

// Read and write timeouts in milliseconds (COMMTIMEOUTS).
struct SerialTimeouts
{
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

// RTS control codes of the device control block (RTS_CONTROL_*).
enum SerialRtsControl : std::uint8_t
{
    RtsControlDisable = 0,
    RtsControlEnable = 1,
    RtsControlHandshake = 2,
    RtsControlToggle = 3,
};

// The fields of the device control block (DCB) that the engine changes. The
// rest of the port's state (DTR, parity checking, and flow control while Flow
// is Untouched) is kept by the device from GetLineState and written back
// unchanged by SetLineState.
struct SerialLineState
{
    std::uint32_t BaudRate = 0;
    std::uint8_t ByteSize = 8;  // 5 to 8
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    std::uint8_t RtsControl = RtsControlEnable;
    // GetLineState reports what the port has (None, RtsCts or XonXoff);
    // SetLineState sets it, or, when Untouched, leaves the port's own.
    FlowControl Flow = FlowControl::Untouched;
};

// What ClearCommError returns: the error flags it cleared (CE_*) and the
// COMSTAT queue counts.
struct SerialStatus
{
    std::uint32_t Errors = 0;
    std::uint32_t InQueue = 0;   // bytes received and not yet read
    std::uint32_t OutQueue = 0;  // bytes written and not yet sent
};

// PurgeComm flags, with their Win32 values.
enum SerialPurge : std::uint32_t
{
    PurgeTxAbort = 0x0001,
    PurgeRxAbort = 0x0002,
    PurgeTxClear = 0x0004,
    PurgeRxClear = 0x0008,
    PurgeAll = PurgeTxAbort | PurgeRxAbort | PurgeTxClear | PurgeRxClear,
};

// Event mask bits (EV_*).
enum SerialEventMask : std::uint32_t
{
    EventRxChar = 0x0001,
    EventCts = 0x0008,
    EventDsr = 0x0010,
    EventRlsd = 0x0020,
    EventRing = 0x0100,
    EventModemLines = EventCts | EventDsr | EventRlsd | EventRing,
};

// How WaitCommEvent on the device's overlapped record started.
enum class SerialEventWait
{
    Completed,  // an event is already there (returned TRUE)
    Pending,    // the device's I/O event will be signalled (ERROR_IO_PENDING)
    Failed,     // any other error
};

// Which of WaitForMultipleObjects({shutdown, io, write}, FALSE, timeout)'s
// slots woke the caller; the lowest signalled slot wins.
enum class SerialWaitSlot
{
    Shutdown,
    Io,
    Write,
    Timeout,
    Failed,
};

// The outcome of a read or of a write with its completion wait.
enum class SerialIoResult
{
    Done,              // completed; the byte count may be short (timeout)
    Failed,            // ReadFile/WriteFile failed with an error other than ERROR_IO_PENDING
    CompletionFailed,  // GetOverlappedResult failed on the pending operation
    EndOfFile,         // the device has gone away (no more data will ever come)
    Cancelled,         // the cancel event was signalled during the write; CancelIo
};

// One serial port, opened exclusively for overlapped I/O. The device owns the
// one overlapped record (and its manual-reset I/O event) shared by the event
// wait, every read and every write, and the port's full line state.
//
// Not thread-safe: the caller makes one call at a time (the engine's lock and
// worker life cycle see to that).
class CSerialDevice
{
public:
    CSerialDevice();
    // Closes the port if it is open.
    ~CSerialDevice();

    CSerialDevice(const CSerialDevice&) = delete;
    CSerialDevice& operator=(const CSerialDevice&) = delete;

    // CreateFileW("\\.\" + name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
    // OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr); resets the I/O event.
    // Closes a port already open first. False when the port is missing or
    // held by someone else; GetOpenFailure then tells why.
    bool Open(const std::u16string& name);
    // Why the last Open failed (Error None after a successful one).
    const SerialOpenFailure& GetOpenFailure() const;
    // Whether a device by that name is present, without opening it: cheap
    // enough to ask a few times a second.
    static bool Exists(const std::u16string& name);
    // PortHandle != INVALID_HANDLE_VALUE.
    bool IsOpen() const;
    // CloseHandle; harmless when closed.
    void Close();

    // SetCommTimeouts.
    bool SetTimeouts(const SerialTimeouts& timeouts);
    // SetCommMask.
    bool SetEventMask(std::uint32_t mask);
    // GetCommMask.
    bool GetEventMask(std::uint32_t& mask);
    // GetCommState: reports the five fields and keeps the whole DCB.
    bool GetLineState(SerialLineState& state);
    // SetCommState with the kept DCB, its five fields replaced by state's.
    // False when the port rejects the combination.
    bool SetLineState(const SerialLineState& state);
    // PurgeComm with SerialPurge flags.
    bool Purge(std::uint32_t flags);

    // WaitCommEvent with the device's overlapped record.
    SerialEventWait StartEventWait();
    // WaitForMultipleObjects({shutdown, io, write}, FALSE, timeout), io being
    // the device's I/O event (on POSIX: the port readable or hung up). Without
    // write only shutdown and io are watched; a negative timeout waits for
    // ever.
    SerialWaitSlot WaitForEvents(const CDeviceEvent& shutdown, const CDeviceEvent* write,
                                 std::chrono::milliseconds timeout);

    // How often the caller asks GetModemLines for changes of the input
    // lines; zero where the event mask's line events (EventModemLines)
    // complete the event wait when they change.
    static const std::chrono::milliseconds ModemLinePollPeriod;
    // The modem lines as the device reports them (TIOCMGET; GetCommModemStatus
    // for the input lines, and on Windows, which cannot read the output lines
    // back, the levels that the DCB and the last SetDtr or SetRts gave them).
    // False, with every line Unknown, when the device cannot tell its input
    // lines. Break is left alone.
    bool GetModemLines(SerialLines& lines);
    // EscapeCommFunction SETDTR/CLRDTR (TIOCMBIS/TIOCMBIC).
    bool SetDtr(bool raise);
    // EscapeCommFunction SETRTS/CLRRTS (TIOCMBIS/TIOCMBIC).
    bool SetRts(bool raise);
    // SetCommBreak/ClearCommBreak (TIOCSBRK/TIOCCBRK).
    bool SetBreak(bool on);
    // ClearCommError. False when the device can no longer be queried (gone).
    bool GetStatus(SerialStatus& status);
    // The system's code (errno on POSIX, GetLastError on Windows) for the
    // last failed GetStatus, Read, Write or WaitForEvents; 0 when the
    // failure came with none.
    long GetLastSystemCode() const;

    // ReadFile of up to size bytes, then GetOverlappedResult(TRUE) when pending.
    SerialIoResult Read(std::uint8_t* buffer, std::size_t size, std::size_t& read);
    // WriteFile of size bytes, then, when pending, wait for the I/O event or
    // cancel (WaitForMultipleObjects); on cancel CancelIo and report
    // Cancelled, else GetOverlappedResult. Bounded by the write timeouts.
    // With drain, returns once the bytes have left the port; without, once
    // the driver has taken them (a piece of a longer text, more to follow).
    SerialIoResult Write(const std::uint8_t* data, std::size_t size, std::size_t& written, const CDeviceEvent& cancel,
                         bool drain = true);

private:
    // The platform's handle, overlapped record, I/O event and kept DCB.
    struct Native;
    std::unique_ptr<Native> State;
};
