#include "serial/CSerialDevice.h"

#include "serial/CDeviceEvent.h"
#include "serial/DeviceAccessPosix.h"
#include "serial/DeviceHolderPosix.h"
#include "serial/SerialLinePosix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

struct CSerialDevice::Native
{
    int Fd = -1;
    KernelTermios Kept;
    SerialTimeouts Timeouts;
    std::uint32_t EventMask = 0;
    SerialOpenFailure OpenFailure;
    long LastError = 0;
};

namespace
{
using Clock = std::chrono::steady_clock;

constexpr short HangUp = POLLHUP | POLLERR | POLLNVAL;

// poll tells of a hang-up without an errno. A hung-up tty answers reads with
// end of file and every other call with EIO, so that is its code.
int HangUpCode(short revents)
{
    return (revents & POLLNVAL) ? EBADF : EIO;
}

int Descriptor(const CDeviceEvent& event)
{
    return static_cast<int>(event.NativeHandle());
}

// Milliseconds left before deadline for poll; -1 without a deadline.
int PollTimeout(const Clock::time_point* deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

enum class Readiness
{
    Ready,
    Cancelled,
    TimedOut,
    Broken
};

// Waits until fd accepts output, cancel is set or the deadline passes. When
// Broken, code is the system's code for it.
Readiness WaitWritable(int fd, int cancel, const Clock::time_point* deadline, long& code)
{
    for (;;) {
        pollfd entries[2] = {{cancel, POLLIN, 0}, {fd, POLLOUT, 0}};
        const int result = poll(entries, 2, PollTimeout(deadline));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return Readiness::Broken;
        }
        if (entries[0].revents)
            return Readiness::Cancelled;
        if (entries[1].revents & HangUp) {
            code = HangUpCode(entries[1].revents);
            return Readiness::Broken;
        }
        if (entries[1].revents & POLLOUT)
            return Readiness::Ready;
        if (deadline && Clock::now() >= *deadline)
            return Readiness::TimedOut;
    }
}

// A Windows write completes once the bytes have left; a tty write returns when
// they are queued. Waiting for the queue to empty keeps the purge before the
// next write from discarding what this one handed over. When the wait
// fails, code is the system's code for it.
SerialIoResult WaitDrained(int fd, const KernelTermios& line, int cancel, const Clock::time_point* deadline, long& code)
{
    // Bits a byte takes on the line: start, data, parity, stop. Sleeping no
    // longer than the queue takes keeps back-to-back writes (a file being
    // sent) at the line's full speed.
    const SerialLineState frame = ReadLineSettings(line);
    const long long halfBits = 2 * (1 + frame.ByteSize + (frame.Parity ? 1 : 0)) + 2 + frame.StopBits;
    const std::uint32_t baud = line.OutSpeed;
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return SerialIoResult::Done;
        // About the time the queue takes to leave, in slices of at most 50 ms.
        const long long estimate = baud ? static_cast<long long>(queued) * halfBits * 500 / baud : 50;
        int slice = static_cast<int>(std::clamp<long long>(estimate, 1, 50));
        if (deadline) {
            const int left = PollTimeout(deadline);
            if (left == 0)
                return SerialIoResult::Done;
            slice = std::min(slice, left);
        }
        pollfd entry{cancel, POLLIN, 0};
        const int result = poll(&entry, 1, slice);
        if (result > 0)
            return SerialIoResult::Cancelled;
        if (result < 0 && errno != EINTR) {
            code = errno;
            return SerialIoResult::CompletionFailed;
        }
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
    case 0:
        return SerialOpenError::None;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return SerialOpenError::NoSuchDevice;
    case EACCES:
    case EPERM:
    case EROFS:
        return SerialOpenError::AccessDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return SerialOpenError::Busy;
    case ENOTTY:
    case EISDIR:
        return SerialOpenError::NotSerialPort;
    default:
        return SerialOpenError::Other;
    }
}

bool CSerialDevice::Open(const std::u16string& name)
{
    Close();
    const std::string path = PortDevicePath(name);
    SerialOpenFailure& failure = State->OpenFailure;
    failure = {};
    const auto fail = [&](int code) {
        failure.SystemCode = code;
        failure.Error = OpenErrorFromSystemCode(code);
        if (failure.Error == SerialOpenError::Busy)
            FindDeviceHolder(path, failure.HolderName, failure.HolderPid);
        else if (failure.Error == SerialOpenError::AccessDenied)
            DescribeDeviceAccess(path, failure);
        return false;
    };
    // The name is free text: only a tty is opened, since opening some other
    // devices already acts on them.
    struct stat entry
    {};
    if (stat(path.c_str(), &entry) != 0)
        return fail(errno);
    dev_t device = 0;
    if (!IsTtyDevice(path, device))
        return fail(ENOTTY);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat opened
    {};
    const bool same = fstat(fd, &opened) == 0 && S_ISCHR(opened.st_mode) && opened.st_rdev == device;
    // TIOCEXCL keeps other openers out but not root; the advisory lock stops
    // a second open by us, by root, and by programs that honour such locks.
    int code = 0;
    if (!same || !isatty(fd))
        code = ENOTTY;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
        code = errno;
    if (code != 0) {
        close(fd);
        return fail(code);
    }
    State->Fd = fd;
    State->EventMask = 0;
    return true;
}

const SerialOpenFailure& CSerialDevice::GetOpenFailure() const
{
    return State->OpenFailure;
}

bool CSerialDevice::Exists(const std::u16string& name)
{
    struct stat entry
    {};
    return stat(PortDevicePath(name).c_str(), &entry) == 0;
}

bool CSerialDevice::IsOpen() const
{
    return State->Fd >= 0;
}

void CSerialDevice::Close()
{
    if (State->Fd < 0)
        return;
    // close() waits until the output queue has drained, for up to the port's
    // closing wait (30 s by default): what is still unsent is dropped first.
    Purge(PurgeTxAbort | PurgeTxClear);
    // The exclusive flag belongs to the tty, not to our descriptor: a pty
    // keeps it after we close unless it is cleared.
    ioctl(State->Fd, TIOCNXCL);
    close(State->Fd);
    State->Fd = -1;
}

bool CSerialDevice::SetTimeouts(const SerialTimeouts& timeouts)
{
    if (State->Fd < 0)
        return false;
    State->Timeouts = timeouts;
    return true;
}

bool CSerialDevice::SetEventMask(std::uint32_t mask)
{
    if (State->Fd < 0)
        return false;
    State->EventMask = mask;
    return true;
}

bool CSerialDevice::GetEventMask(std::uint32_t& mask)
{
    if (State->Fd < 0)
        return false;
    mask = State->EventMask;
    return true;
}

bool CSerialDevice::GetLineState(SerialLineState& state)
{
    if (State->Fd < 0 || !GetKernelTermios(State->Fd, State->Kept))
        return false;
    state = ReadLineSettings(State->Kept);
    int lines = 0;
    if (state.RtsControl != RtsControlHandshake && ioctl(State->Fd, TIOCMGET, &lines) == 0)
        state.RtsControl = (lines & TIOCM_RTS) ? RtsControlEnable : RtsControlDisable;
    return true;
}

bool CSerialDevice::SetLineState(const SerialLineState& state)
{
    KernelTermios settings;
    if (State->Fd < 0 || !BuildLineSettings(State->Kept, state, settings) || !SetKernelTermios(State->Fd, settings))
        return false;
    State->Kept = settings;

    int rts = TIOCM_RTS;
    const bool raise = state.RtsControl == RtsControlEnable || state.RtsControl == RtsControlHandshake;
    // A pty has no modem lines (ENOTTY); such a device still works.
    if (ioctl(State->Fd, raise ? TIOCMBIS : TIOCMBIC, &rts) != 0 && errno != ENOTTY && errno != EINVAL)
        return false;
    return true;
}

bool CSerialDevice::Purge(std::uint32_t flags)
{
    if (State->Fd < 0)
        return false;
    // Reads and writes never stay pending here, so the abort flags have
    // nothing to act on.
    const bool input = flags & PurgeRxClear;
    // Only bytes the port still holds back: a write that completed has left,
    // and on a pty the tty layer's flush would reach into the far side's
    // input and drop bytes already handed over.
    int unsent = 0;
    const bool output = (flags & PurgeTxClear) && (ioctl(State->Fd, TIOCOUTQ, &unsent) != 0 || unsent > 0);
    if (!input && !output)
        return true;
    return tcflush(State->Fd, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH) == 0;
}

SerialEventWait CSerialDevice::StartEventWait()
{
    // Readiness is watched by WaitForEvents itself.
    return State->Fd < 0 ? SerialEventWait::Failed : SerialEventWait::Pending;
}

SerialWaitSlot CSerialDevice::WaitForEvents(const CDeviceEvent& shutdown, const CDeviceEvent* write,
                                            std::chrono::milliseconds timeout)
{
    const short portEvents = (State->EventMask & EventRxChar) ? POLLIN : 0;
    pollfd entries[3] = {
        {Descriptor(shutdown), POLLIN, 0},
        {State->Fd, portEvents, 0},
        {write ? Descriptor(*write) : -1, POLLIN, 0},
    };
    const Clock::time_point end = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    for (;;) {
        const int result = poll(entries, 3, timeout.count() < 0 ? -1 : PollTimeout(&end));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            State->LastError = errno;
            return SerialWaitSlot::Failed;
        }
        // A hung-up port polls readable for ever; it is reported as I/O so
        // that the caller finds out and stops rather than spinning.
        if (entries[0].revents)
            return SerialWaitSlot::Shutdown;
        if (entries[1].revents)
            return SerialWaitSlot::Io;
        if (entries[2].revents)
            return SerialWaitSlot::Write;
        if (timeout.count() >= 0 && Clock::now() >= end)
            return SerialWaitSlot::Timeout;
    }
}

// A tty tells its modem lines only when asked; asked this often, a change
// reaches the owner well within a tenth of a second, and an idle port costs
// twenty cheap calls a second. (TIOCMIWAIT would wake on the change itself,
// but it blocks a thread of its own for as long as the port is open.)
const std::chrono::milliseconds CSerialDevice::ModemLinePollPeriod{50};

namespace
{
LineLevel Level(int lines, int bit)
{
    return (lines & bit) ? LineLevel::High : LineLevel::Low;
}

bool ChangeModemLine(int fd, int bit, bool raise)
{
    return fd >= 0 && ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}
}  // namespace

bool CSerialDevice::GetModemLines(SerialLines& lines)
{
    const bool breakOn = lines.Out.Break;
    lines = {};
    lines.Out.Break = breakOn;
    int bits = 0;
    // A pty has no modem lines: ENOTTY (EINVAL on some systems).
    if (State->Fd < 0 || ioctl(State->Fd, TIOCMGET, &bits) != 0)
        return false;
    lines.In.Cts = Level(bits, TIOCM_CTS);
    lines.In.Dsr = Level(bits, TIOCM_DSR);
    lines.In.Dcd = Level(bits, TIOCM_CAR);
    lines.In.Ri = Level(bits, TIOCM_RNG);
    lines.Out.Dtr = Level(bits, TIOCM_DTR);
    lines.Out.Rts = Level(bits, TIOCM_RTS);
    return true;
}

bool CSerialDevice::SetDtr(bool raise)
{
    return ChangeModemLine(State->Fd, TIOCM_DTR, raise);
}

bool CSerialDevice::SetRts(bool raise)
{
    return ChangeModemLine(State->Fd, TIOCM_RTS, raise);
}

bool CSerialDevice::SetBreak(bool on)
{
    return State->Fd >= 0 && ioctl(State->Fd, on ? TIOCSBRK : TIOCCBRK, 0) == 0;
}

bool CSerialDevice::GetStatus(SerialStatus& status)
{
    State->LastError = 0;
    if (State->Fd < 0)
        return false;
    pollfd entry{State->Fd, 0, 0};
    if (poll(&entry, 1, 0) < 0) {
        State->LastError = errno;
        return false;
    }
    if (entry.revents & HangUp) {
        State->LastError = HangUpCode(entry.revents);
        return false;
    }
    int input = 0;
    int output = 0;
    if (ioctl(State->Fd, TIOCINQ, &input) != 0) {
        State->LastError = errno;
        return false;
    }
    if (ioctl(State->Fd, TIOCOUTQ, &output) != 0)
        output = 0;
    status.Errors = 0;
    status.InQueue = static_cast<std::uint32_t>(std::max(input, 0));
    status.OutQueue = static_cast<std::uint32_t>(std::max(output, 0));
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
    if (size == 0)
        return SerialIoResult::Done;
    for (;;) {
        const ssize_t result = ::read(State->Fd, buffer, size);
        if (result > 0) {
            read = static_cast<std::size_t>(result);
            return SerialIoResult::Done;
        }
        if (result == 0) {
            // End of file on a tty: it hung up.
            State->LastError = EIO;
            return SerialIoResult::EndOfFile;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return SerialIoResult::Done;
        State->LastError = errno;
        return SerialIoResult::Failed;
    }
}

SerialIoResult CSerialDevice::Write(const std::uint8_t* data, std::size_t size, std::size_t& written,
                                    const CDeviceEvent& cancel, bool drain)
{
    written = 0;
    State->LastError = 0;
    if (State->Fd < 0)
        return SerialIoResult::Failed;
    const SerialTimeouts& timeouts = State->Timeouts;
    Clock::time_point limit;
    const Clock::time_point* deadline = nullptr;
    if (timeouts.WriteTotalTimeoutMultiplier || timeouts.WriteTotalTimeoutConstant) {
        const auto total = std::chrono::milliseconds(static_cast<long long>(timeouts.WriteTotalTimeoutMultiplier)
                                                         * static_cast<long long>(size)
                                                     + timeouts.WriteTotalTimeoutConstant);
        limit = Clock::now() + total;
        deadline = &limit;
    }

    bool waited = false;
    while (written < size) {
        const ssize_t result = ::write(State->Fd, data + written, size - written);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            State->LastError = errno;
            return waited ? SerialIoResult::CompletionFailed : SerialIoResult::Failed;
        }
        waited = true;
        switch (WaitWritable(State->Fd, Descriptor(cancel), deadline, State->LastError)) {
        case Readiness::Ready:
            break;
        case Readiness::Cancelled:
            return SerialIoResult::Cancelled;
        case Readiness::TimedOut:
            return SerialIoResult::Done;
        case Readiness::Broken:
            return SerialIoResult::CompletionFailed;
        }
    }
    return drain ? WaitDrained(State->Fd, State->Kept, Descriptor(cancel), deadline, State->LastError)
                 : SerialIoResult::Done;
}
