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

namespace
{
std::uint64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}
}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    const int callerErrno = errno;
    ModemShim::State& state = ModemShim::SharedState();
    if (request == TIOCOUTQ && ModemShim::Field(state.OutQueueHoldMs).load() && ModemShim::IsEmulated(fd)) {
        const bool held = NowNs() < std::atomic_ref<std::uint64_t>(state.OutQueueUntilNs).load();
        *static_cast<int*>(arg) = held ? int(ModemShim::Field(state.OutQueueBytes).load()) : 0;
        return 0;
    }
    return ModemShim::Emulate(fd, request, arg, RealIoctl(fd, request, arg), callerErrno);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    const ssize_t written = RealWrite(fd, data, size);
    if (written > 0) {
        const int callerErrno = errno;
        if (ModemShim::IsEmulated(fd)) {
            ModemShim::Record(ModemShim::Request::Write, std::uint32_t(written));
            ModemShim::State& state = ModemShim::SharedState();
            if (const std::uint32_t hold = ModemShim::Field(state.OutQueueHoldMs).load()) {
                ModemShim::Field(state.OutQueueBytes).store(std::uint32_t(written));
                std::atomic_ref<std::uint64_t>(state.OutQueueUntilNs).store(NowNs() + hold * 1'000'000ull);
            }
        }
        errno = callerErrno;
    }
    return written;
}
