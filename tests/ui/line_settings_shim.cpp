// Loaded into the program under test with LD_PRELOAD: a pty keeps no parity
// (Linux clears PARENB and forces CS8 on every change of its settings), so
// what the program asks of a port is noted here before it is passed on. Each
// TCSETS2 request appends one line to the file named by QUILLON_LINE_LOG:
//   <device> <c_cflag in hex> <input speed> <output speed>
// <asm/termbits.h> defines its own struct termios: no <termios.h> here.
#include "../serial/CNextSymbol.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constinit const CNextSymbol<int(int, unsigned long, ...)> RealIoctl("ioctl");

void Note(int fd, const termios2& settings)
{
    const char* log = std::getenv("QUILLON_LINE_LOG");
    if (!log)
        return;
    char device[256] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), device, sizeof device - 1) < 0)
        return;
    char line[512];
    const int size = std::snprintf(line, sizeof line, "%s %x %u %u\n", device, settings.c_cflag, settings.c_ispeed,
                                   settings.c_ospeed);
    const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0)
        return;
    [[maybe_unused]] const ssize_t written = write(out, line, static_cast<size_t>(size));
    close(out);
}
}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if ((request == TCSETS2 || request == TCSETSW2 || request == TCSETSF2) && argument)
        Note(fd, *static_cast<const termios2*>(argument));
    return RealIoctl(fd, request, argument);
}
