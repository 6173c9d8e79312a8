#pragma once

// What the device tests' own ioctl does to the termios2 requests of one tty,
// to play a driver that refuses a rate, sets another one than asked, or has
// no hardware flow control. Kept apart because <asm/termbits.h>, which
// defines termios2, cannot live beside <termios.h>.

#include <sys/types.h>

#include <atomic>
#include <cstdint>

struct Termios2Hook
{
    // The tty the hook acts on; 0: none.
    std::atomic<dev_t> Device{0};
    // TCSETS2 with this output rate fails with EINVAL.
    std::atomic<std::uint32_t> RefusedRate{0};
    // After TCSETS2 with AskedRate, TCGETS2 reports TakenRate instead.
    std::atomic<std::uint32_t> AskedRate{0};
    std::atomic<std::uint32_t> TakenRate{0};
    // TCSETS2 drops CRTSCTS, as a driver without hardware flow control does.
    std::atomic<bool> NoHardwareFlow{false};
};

extern Termios2Hook TermiosHook;

// Before the real ioctl: -1 (errno set) when the hook refuses the request,
// else 0; may change what is set.
int HookTermios2Before(int fd, unsigned long request, void* arg);
// After a real ioctl that succeeded: may change what is reported.
void HookTermios2After(int fd, unsigned long request, void* arg);
