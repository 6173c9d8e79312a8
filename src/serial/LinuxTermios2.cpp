// <asm/termbits.h> defines its own struct termios, so this file must never
// see <termios.h>.
#include "serial/LinuxTermios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

// Copies tty settings between the kernel's termios2 and KernelTermios, one function each way; a
// failed read leaves settings untouched.
bool GetKernelTermios(int fd, KernelTermios& settings)
{
    termios2 raw{};
    if (ioctl(fd, TCGETS2, &raw) != 0)
        return false;
    settings.IFlag = raw.c_iflag;
    settings.OFlag = raw.c_oflag;
    settings.CFlag = raw.c_cflag;
    settings.LFlag = raw.c_lflag;
    settings.Line = raw.c_line;
    // The kernel's array is shorter: where NCCS is 19, as on x86, entries 19 to 31 stay zero.
    std::fill(std::begin(settings.Cc), std::end(settings.Cc), 0);
    std::copy_n(raw.c_cc, std::min<std::size_t>(NCCS, sizeof settings.Cc), settings.Cc);
    settings.InSpeed = raw.c_ispeed;
    settings.OutSpeed = raw.c_ospeed;
    return true;
}

bool SetKernelTermios(int fd, const KernelTermios& settings)
{
    termios2 raw{};
    raw.c_iflag = settings.IFlag;
    raw.c_oflag = settings.OFlag;
    raw.c_cflag = settings.CFlag;
    raw.c_lflag = settings.LFlag;
    raw.c_line = settings.Line;
    std::copy_n(settings.Cc, std::min<std::size_t>(NCCS, sizeof settings.Cc), raw.c_cc);
    // Old rate codes must go first, for both output and shifted input bits: on x86, B9600 (octal
    // 15) ORed with BOTHER (octal 10000) would read as B3000000 (octal 10015).
    raw.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    raw.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    raw.c_ispeed = settings.InSpeed;
    raw.c_ospeed = settings.OutSpeed;
    int result;
    // A signal can interrupt the call, so only other errors end the loop unsuccessfully.
    do
        result = ioctl(fd, TCSETS2, &raw);
    while (result != 0 && errno == EINTR);
    return result == 0;
}
