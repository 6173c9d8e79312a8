// LD_PRELOAD library for the Wine tests: makes a pty slave behave like a
// serial port in the ways Wine relies on.
// - A pty has no modem lines, so the modem-line ioctls fail on it with ENOTTY;
//   Wine polls them while a WaitCommEvent is pending and cancels the wait when
//   they fail. They are answered from the emulated lines of
//   tests/serial/ModemShimEmulation.h, which start all up and record every
//   change and break (in the file QUILLON_SHIM_MODEM_STATE names, where the
//   Windows test reads the record and sets the input lines). A hung-up pty
//   still fails them (EIO), so a closed far end stays visible to Wine.
// - A port's written bytes are on the wire once the write has drained; a
//   pty's wait in the other side's input until the kernel moves them, and
//   flushing the slave's output (PurgeComm's TX flags) drops them there. So
//   an output flush on a pty slave discards nothing, as on a drained port.
// When QUILLON_SHIM_FLUSH_LOG names a file, every flush of a pty slave adds
// a line to it ("out", "in" or "both"), for the tests to see the flushes.
// When QUILLON_SHIM_WRITE_ERRNO holds an errno value, every write to a pty
// slave fails with it, as a driver that refuses a write would.
#include "CNextSymbol.h"
#include "ModemShimEmulation.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace
{

constinit const CNextSymbol<int(int, unsigned long, ...)> RealIoctl("ioctl");
constinit const CNextSymbol<int(int, int)> RealTcflush("tcflush");
constinit const CNextSymbol<ssize_t(int, const void*, size_t)> RealWrite("write");

bool IsPtySlave(int fd)
{
    return ModemShim::PtyNumber(fd) >= 0;
}

// The errno that writes to a pty slave fail with; 0 when they do not.
int WriteErrno()
{
    static const int code = [] {
        const char* text = std::getenv("QUILLON_SHIM_WRITE_ERRNO");
        return text ? std::atoi(text) : 0;
    }();
    return code;
}

void RecordFlush(int queue)
{
    const char* log = std::getenv("QUILLON_SHIM_FLUSH_LOG");
    if (!log || !*log)
        return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char* line = queue == TCOFLUSH ? "out\n" : queue == TCIFLUSH ? "in\n" : "both\n";
    const ssize_t written = RealWrite(fd, line, std::strlen(line));
    (void)written;
    close(fd);
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    const int callerErrno = errno;
    return ModemShim::Emulate(fd, request, arg, RealIoctl(fd, request, arg), callerErrno);
}

extern "C" int tcflush(int fd, int queue)
{
    const bool ptySlave = IsPtySlave(fd);
    if (ptySlave)
        RecordFlush(queue);
    if ((queue == TCOFLUSH || queue == TCIOFLUSH) && ptySlave) {
        if (queue == TCOFLUSH)
            return 0;
        queue = TCIFLUSH;
    }
    return RealTcflush(fd, queue);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    if (const int code = WriteErrno(); code != 0 && IsPtySlave(fd)) {
        errno = code;
        return -1;
    }
    const ssize_t written = RealWrite(fd, data, size);
    if (written > 0) {
        const int callerErrno = errno;
        if (ModemShim::IsEmulated(fd))
            ModemShim::Record(ModemShim::Request::Write, std::uint32_t(written));
        errno = callerErrno;
    }
    return written;
}
