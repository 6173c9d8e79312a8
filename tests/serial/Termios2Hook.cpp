// <asm/termbits.h> defines its own struct termios: no <termios.h> here.
#include "Termios2Hook.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

Termios2Hook TermiosHook;

namespace
{
// False while Device is 0, without calling fstat, so an idle hook leaves errno alone.
bool IsHooked(int fd)
{
    const dev_t device = TermiosHook.Device.load();
    struct stat status
    {};
    return device != 0 && fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}
}  // namespace

int HookTermios2Before(int fd, unsigned long request, void* arg)
{
    if (request != TCSETS2 || !IsHooked(fd))
        return 0;
    auto* settings = static_cast<termios2*>(arg);
    // A RefusedRate of 0 switches the refusal off rather than refusing rate 0.
    if (TermiosHook.RefusedRate.load() != 0 && settings->c_ospeed == TermiosHook.RefusedRate.load()) {
        errno = EINVAL;
        return -1;
    }
    // Clears the flag in the caller's own struct, before the kernel reads it.
    if (TermiosHook.NoHardwareFlow.load())
        settings->c_cflag &= ~CRTSCTS;
    return 0;
}

void HookTermios2After(int fd, unsigned long request, void* arg)
{
    if (request != TCGETS2 || !IsHooked(fd))
        return;
    auto* settings = static_cast<termios2*>(arg);
    // The output rate alone is compared, but both are replaced: asked 1000 and taken 900 reports
    // 900 in each direction.
    if (TermiosHook.AskedRate.load() != 0 && settings->c_ospeed == TermiosHook.AskedRate.load()) {
        settings->c_ospeed = TermiosHook.TakenRate.load();
        settings->c_ispeed = TermiosHook.TakenRate.load();
    }
}
