#pragma once

// The emulation of modem lines and breaks on pty slaves, for the LD_PRELOAD
// shims that define ioctl and write (tests/serial/modem_line_shim.cpp for the
// engine's tests, tests/wine/pty_serial_shim.cpp under Wine). The state is
// described in ModemShimState.h.

#include "ModemShimState.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace ModemShim
{
static_assert(Dtr == TIOCM_DTR && Rts == TIOCM_RTS && Cts == TIOCM_CTS && Dcd == TIOCM_CAR && Ri == TIOCM_RNG
              && Dsr == TIOCM_DSR);

inline std::atomic_ref<std::uint32_t> Field(std::uint32_t& field)
{
    return std::atomic_ref<std::uint32_t>(field);
}

// First values: every line up, as a port with a device attached and ready.
inline void SetUpOnce(State& state)
{
    std::uint32_t expected = 0;
    if (!Field(state.Magic).compare_exchange_strong(expected, 1))
        return;
    Field(state.Emulating).store(1);
    Field(state.Inputs).store(Cts | Dsr | Dcd);
    Field(state.Outputs).store(Dtr | Rts);
    Field(state.Magic).store(State::SetUp);
}

// The file QUILLON_SHIM_MODEM_STATE names, mapped (made and set up by the
// first process to map it); without one, or when it cannot be mapped, this
// process's own state.
inline State& SharedState()
{
    static State* const state = [] {
        State* mapped = nullptr;
        if (const char* path = std::getenv("QUILLON_SHIM_MODEM_STATE"); path && *path) {
            const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            struct stat status
            {};
            if (fd >= 0 && fstat(fd, &status) == 0
                && (status.st_size >= off_t(sizeof(State)) || ftruncate(fd, sizeof(State)) == 0)) {
                void* memory = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                if (memory != MAP_FAILED)
                    mapped = static_cast<State*>(memory);
            }
            if (fd >= 0)
                close(fd);
        }
        if (!mapped)
            mapped = new State{};
        SetUpOnce(*mapped);
        return mapped;
    }();
    return *state;
}

// The N of /dev/pts/N that fd is open on, or -1.
inline long PtyNumber(int fd)
{
    struct stat status
    {};
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return -1;
    // Unix 98 pty slaves have majors 136 to 143, 256 minors each.
    const unsigned major = ::major(status.st_rdev);
    if (major < 136 || major > 143)
        return -1;
    return long(major - 136) * 256 + long(::minor(status.st_rdev));
}

inline bool IsEmulated(int fd)
{
    State& state = SharedState();
    if (Field(state.Emulating).load() == 0)
        return false;
    const long number = PtyNumber(fd);
    const std::uint32_t only = Field(state.Pty).load();
    return number >= 0 && (only == 0 || std::uint32_t(number) + 1 == only);
}

inline void Record(Request what, std::uint32_t value)
{
    State& state = SharedState();
    const std::uint32_t index = Field(state.EventCount).fetch_add(1);
    if (index >= State::Capacity)
        return;
    Event& event = state.Events[index];
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    event.What = what;
    event.Value = value;
    event.Nanoseconds = std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
    Field(event.Ready).store(1, std::memory_order_release);
}

inline void SetOutputs(std::uint32_t next)
{
    next &= OutputLines;
    const std::uint32_t before = Field(SharedState().Outputs).exchange(next);
    if ((before ^ next) & Dtr)
        Record((next & Dtr) ? Request::DtrOn : Request::DtrOff, next);
    if ((before ^ next) & Rts)
        Record((next & Rts) ? Request::RtsOn : Request::RtsOff, next);
}

inline bool IsLineRequest(unsigned long request)
{
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC
           || request == TIOCSBRK || request == TIOCCBRK;
}

// ioctl on a pty slave, with the kernel's answer (result, and errno when it
// failed) already in hand: a line request the kernel refused for want of
// lines (ENOTTY, EINVAL), or a break it ignored, is answered from the state,
// with errno as it was before the call (callerErrno). A hung-up pty's
// failure (EIO) stands, as on a port whose device is gone.
inline int Emulate(int fd, unsigned long request, void* arg, int result, int callerErrno)
{
    if (!IsLineRequest(request) || (result != 0 && errno != ENOTTY && errno != EINVAL) || !IsEmulated(fd))
        return result;
    errno = callerErrno;
    State& state = SharedState();
    const std::uint32_t value = arg && request != TIOCSBRK && request != TIOCCBRK ? *static_cast<int*>(arg) : 0;
    switch (request) {
    case TIOCMGET:
        *static_cast<int*>(arg) = int(Field(state.Inputs).load() | Field(state.Outputs).load());
        break;
    case TIOCMSET:
        SetOutputs(value);
        break;
    case TIOCMBIS:
        SetOutputs(Field(state.Outputs).load() | value);
        break;
    case TIOCMBIC:
        SetOutputs(Field(state.Outputs).load() & ~value);
        break;
    case TIOCSBRK:
        Record(Request::BreakOn, 0);
        break;
    case TIOCCBRK:
        Record(Request::BreakOff, 0);
        break;
    default:
        break;
    }
    return 0;
}
}  // namespace ModemShim
