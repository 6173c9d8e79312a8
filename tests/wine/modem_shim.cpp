// LD_PRELOAD library for the Wine tests. A pty has no modem lines, so the
// modem-line ioctls fail on it with ENOTTY; Wine polls them while a
// WaitCommEvent is pending and cancels the wait when they fail. This answers
// them for ptys as a real port with all lines up would. A hung-up pty still
// fails them (EIO), so a closed far end stays visible to Wine.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace {

using IoctlFn = int (*)(int, unsigned long, ...);

std::atomic<int> ModemLines{TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR};

IoctlFn RealIoctl()
{
    static const IoctlFn fn = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
    return fn;
}

bool IsModemRequest(unsigned long request)
{
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

// Unix 98 pty slaves have majors 136 to 143.
bool IsPtySlave(int fd)
{
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);

    IoctlFn real = RealIoctl();
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int savedErrno = errno;
    const int result = real(fd, request, arg);
    if (result != -1 || errno != ENOTTY || !IsModemRequest(request) || !IsPtySlave(fd))
        return result;

    int* value = static_cast<int*>(arg);
    switch (request) {
    case TIOCMGET: *value = ModemLines.load(); break;
    case TIOCMSET: ModemLines.store(*value); break;
    case TIOCMBIS: ModemLines.fetch_or(*value); break;
    case TIOCMBIC: ModemLines.fetch_and(~*value); break;
    }
    errno = savedErrno;
    return 0;
}
