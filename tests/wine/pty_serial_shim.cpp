// LD_PRELOAD library for the Wine tests: makes a pty slave behave like a
// serial port in the two ways Wine relies on.
// - A pty has no modem lines, so the modem-line ioctls fail on it with ENOTTY;
//   Wine polls them while a WaitCommEvent is pending and cancels the wait when
//   they fail. They are answered as a port with all lines up would. A hung-up
//   pty still fails them (EIO), so a closed far end stays visible to Wine.
// - A port's written bytes are on the wire once the write has drained; a
//   pty's wait in the other side's input until the kernel moves them, and
//   flushing the slave's output (PurgeComm's TX flags) drops them there. So
//   an output flush on a pty slave discards nothing, as on a drained port.
// When QUILLON_SHIM_FLUSH_LOG names a file, every flush of a pty slave adds
// a line to it ("out", "in" or "both"), for the tests to see the flushes.
// When QUILLON_SHIM_WRITE_ERRNO holds an errno value, every write to a pty
// slave fails with it, as a driver that refuses a write would.
#include "CNextSymbol.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace
{

std::atomic<int> ModemLines{TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR};

constinit const CNextSymbol<int(int, unsigned long, ...)> RealIoctl("ioctl");
constinit const CNextSymbol<int(int, int)> RealTcflush("tcflush");
constinit const CNextSymbol<ssize_t(int, const void*, size_t)> RealWrite("write");

bool IsModemRequest(unsigned long request)
{
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

// Unix 98 pty slaves have majors 136 to 143.
bool IsPtySlave(int fd)
{
    struct stat st
    {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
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

    const int savedErrno = errno;
    const int result = RealIoctl(fd, request, arg);
    if (result != -1 || errno != ENOTTY || !IsModemRequest(request) || !IsPtySlave(fd))
        return result;

    int* value = static_cast<int*>(arg);
    switch (request) {
    case TIOCMGET:
        *value = ModemLines.load();
        break;
    case TIOCMSET:
        ModemLines.store(*value);
        break;
    case TIOCMBIS:
        ModemLines.fetch_or(*value);
        break;
    case TIOCMBIC:
        ModemLines.fetch_and(~*value);
        break;
    }
    errno = savedErrno;
    return 0;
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
    return RealWrite(fd, data, size);
}
