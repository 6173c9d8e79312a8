// LD_PRELOAD library for the serial engine's line tests: gives pty slaves
// modem lines and breaks (ModemShimEmulation.h) and records what is written
// to them, so that the order of writes and line changes can be seen. The
// test reaches the shared state through QuillonModemShimState.
#include "CNextSymbol.h"
#include "ModemShimEmulation.h"

#include <cerrno>
#include <cstdarg>

namespace
{
constinit const CNextSymbol<int(int, unsigned long, ...)> RealIoctl("ioctl");
constinit const CNextSymbol<ssize_t(int, const void*, size_t)> RealWrite("write");
}  // namespace

extern "C" ModemShim::State* QuillonModemShimState()
{
    return &ModemShim::SharedState();
}

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    const int callerErrno = errno;
    return ModemShim::Emulate(fd, request, arg, RealIoctl(fd, request, arg), callerErrno);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    const ssize_t written = RealWrite(fd, data, size);
    if (written > 0) {
        const int callerErrno = errno;
        if (ModemShim::IsEmulated(fd))
            ModemShim::Record(ModemShim::Request::Write, std::uint32_t(written));
        errno = callerErrno;
    }
    return written;
}
