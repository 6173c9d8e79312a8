/*
 * Turns a port name into a device path, tells without opening it whether that path is a tty, and
 * converts between kernel terminal settings and Windows-style line fields. The device check asks
 * sysfs first and the kernel's driver list second, and lets a character device through unconfirmed
 * only when neither answers and /sys/dev/char is absent. BuildLineSettings edits a copy of the
 * current settings and ReadLineSettings decodes such settings, so neither touches a device. No
 * state is kept between calls.
 */
#include "serial/SerialLinePosix.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// Appends code as one to four UTF-8 bytes, the lead byte holding the top bits and each later byte
// six more: 0x20AC becomes E2 82 AC. It checks nothing, so ToUtf8 must keep surrogates and values
// above 0x10FFFF away from it.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // A high surrogate counts only with a low one right behind it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A half without its partner falls to the next branch and
        // becomes U+FFFD.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// The n of "COMn", or 0 when the name is not of that form.
unsigned ComPortNumber(const std::u16string& name)
{
    // Twelve characters leave at most nine digits, and 999999999 fits in 32 bits, so the sum below
    // cannot overflow.
    if (name.size() < 4 || name.size() > 12)
        return 0;
    const char16_t* prefix = u"COM";
    for (int i = 0; i < 3; ++i) {
        char16_t c = name[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != prefix[i])
            return 0;
    }
    unsigned number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return 0;
        number = number * 10 + static_cast<unsigned>(name[i] - u'0');
    }
    return number;
}

enum class Answer
{
    Yes,
    No,
    Unknown
};

// What sysfs says of the device's subsystem; Unknown when the device has no
// entry there or sysfs is missing.
Answer SysfsSaysTty(unsigned major, unsigned minor)
{
    const std::string entry = "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor);
    char target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. Only the
    // last part of the link counts: a target ending in "/class/tty" yields "tty".
    const ssize_t length = readlink((entry + "/subsystem").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return Answer::Unknown;
    const std::string subsystem(target, static_cast<std::size_t>(length));
    const std::size_t slash = subsystem.rfind('/');
    return subsystem.substr(slash == std::string::npos ? 0 : slash + 1) == "tty" ? Answer::Yes : Answer::No;
}

// Whether the kernel's list of tty drivers holds the device number; Unknown
// when the list cannot be read. Each line ends in: major, minor or range of
// minors ("0-1048575"), type.
Answer TtyDriversList(unsigned major, unsigned minor)
{
    std::ifstream drivers("/proc/tty/drivers");
    if (!drivers)
        return Answer::Unknown;
    std::string line;
    while (std::getline(drivers, line)) {
        std::istringstream fields(line);
        std::string name, path, majorText, minors;
        if (!(fields >> name >> path >> majorText >> minors))
            continue;
        unsigned driverMajor = 0, first = 0, last = 0;
        if (std::sscanf(majorText.c_str(), "%u", &driverMajor) != 1)
            continue;
        // A single minor such as "64" converts one number and stands for the range 64 to 64;
        // "0-1048575" converts both.
        const int ranges = std::sscanf(minors.c_str(), "%u-%u", &first, &last);
        if (ranges < 1)
            continue;
        if (ranges == 1)
            last = first;
        if (driverMajor == major && minor >= first && minor <= last)
            return Answer::Yes;
    }
    return Answer::No;
}
}  // namespace

bool IsTtyDevice(const std::string& path, dev_t& device)
{
    struct stat status
    {};
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    // Set before the tty question is settled, so device is filled in even for a character device
    // that is then refused.
    device = status.st_rdev;
    const unsigned major = ::major(status.st_rdev);
    const unsigned minor = ::minor(status.st_rdev);
    switch (SysfsSaysTty(major, minor)) {
    case Answer::Yes:
        return true;
    case Answer::No:
        return false;
    case Answer::Unknown:
        break;
    }
    switch (TtyDriversList(major, minor)) {
    case Answer::Yes:
        return true;
    case Answer::No:
        return false;
    case Answer::Unknown:
        break;
    }
    // Neither sysfs nor procfs: the tty check after opening is all there is.
    struct stat sysfs
    {};
    // When sysfs is there but had no entry, and the driver list could not be read, the answer is
    // no.
    return stat("/sys/dev/char", &sysfs) != 0;
}

std::string PortDevicePath(const std::u16string& name)
{
    if (!name.empty() && name.front() == u'/')
        return ToUtf8(name);
    // COM1 becomes /dev/ttyS0. COM0 yields 0, the same as no match, and so ends up as /dev/COM0
    // instead of wrapping below zero.
    if (unsigned number = ComPortNumber(name))
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + ToUtf8(name);
}

bool BuildLineSettings(const KernelTermios& current, const SerialLineState& state, KernelTermios& out)
{
    // All checks come before out is written, so a rejected state leaves it as it was. The
    // data-bits table below depends on them too: ByteSize minus 5 must lie in 0 to 3.
    if (state.ByteSize < 5 || state.ByteSize > 8 || state.Parity > 4 || state.StopBits > 2 || state.BaudRate == 0
        || state.Flow > FlowControl::XonXoff)
        return false;
    if (state.StopBits == 1 && state.ByteSize != 5)
        return false;
    if (state.StopBits == 2 && state.ByteSize == 5)
        return false;

    out = current;
    // A Windows port has no line discipline: no echo, no line editing, no
    // character translation and no in-band flow control (a fresh Linux tty
    // reports XON/XOFF on, which would swallow the bytes 0x11 and 0x13).
    out.IFlag &= ~static_cast<std::uint32_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON
                                             | IXOFF | IXANY | IMAXBEL);
    out.OFlag &= ~static_cast<std::uint32_t>(OPOST);
    out.LFlag &= ~static_cast<std::uint32_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ICANON | ISIG
                                             | IEXTEN | TOSTOP);
    out.Cc[VMIN] = 1;
    out.Cc[VTIME] = 0;

    // Cleared first because the size, parity and stop-bit steps below only add bits; leftovers of
    // the former settings would mix in.
    std::uint32_t cflag = out.CFlag & ~static_cast<std::uint32_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    static constexpr std::uint32_t sizes[] = {CS5, CS6, CS7, CS8};
    cflag |= sizes[state.ByteSize - 5];
    // Codes 1 to 4 are odd, even, mark and space. CMSPAR makes the parity bit constant, with
    // PARODD choosing mark (1) over space (0).
    switch (state.Parity) {
    case 1:
        cflag |= PARENB | PARODD;
        break;
    case 2:
        cflag |= PARENB;
        break;
    case 3:
        cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 4:
        cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // With 5 data bits a UART sends 1.5 stop bits for CSTOPB.
    if (state.StopBits != 0)
        cflag |= CSTOPB;
    // A Windows port opens, reads and writes whatever the carrier-detect line
    // says; without CLOCAL a tty would hang up or block when it drops.
    cflag |= CREAD | CLOCAL;
    // Has to follow the masking of IFlag above, which switched IXON and IXOFF off: XonXoff turns
    // them on again. Untouched keeps the CRTSCTS bit copied from current.
    switch (state.Flow) {
    case FlowControl::Untouched:
        break;
    case FlowControl::None:
        cflag &= ~static_cast<std::uint32_t>(CRTSCTS);
        break;
    case FlowControl::RtsCts:
        cflag |= CRTSCTS;
        break;
    case FlowControl::XonXoff:
        cflag &= ~static_cast<std::uint32_t>(CRTSCTS);
        out.IFlag |= IXON | IXOFF;
        out.Cc[VSTART] = 0x11;
        out.Cc[VSTOP] = 0x13;
        break;
    }
    out.CFlag = cflag;

    out.InSpeed = state.BaudRate;
    out.OutSpeed = state.BaudRate;
    return true;
}

SerialLineState ReadLineSettings(const KernelTermios& settings)
{
    SerialLineState state;
    state.BaudRate = settings.OutSpeed;
    switch (settings.CFlag & CSIZE) {
    case CS5:
        state.ByteSize = 5;
        break;
    case CS6:
        state.ByteSize = 6;
        break;
    case CS7:
        state.ByteSize = 7;
        break;
    default:
        state.ByteSize = 8;
        break;
    }
    if (!(settings.CFlag & PARENB))
        state.Parity = 0;
    else if (settings.CFlag & CMSPAR)
        state.Parity = (settings.CFlag & PARODD) ? 3 : 4;
    else
        state.Parity = (settings.CFlag & PARODD) ? 1 : 2;
    // CSTOPB means 1.5 stop bits (code 1) with 5 data bits and 2 (code 2) otherwise, so ByteSize
    // must be decoded first.
    if (settings.CFlag & CSTOPB)
        state.StopBits = state.ByteSize == 5 ? 1 : 2;
    state.RtsControl = (settings.CFlag & CRTSCTS) ? RtsControlHandshake : RtsControlEnable;
    constexpr std::uint32_t xonXoff = IXON | IXOFF;
    // Hardware flow control wins when both kinds are on, and XON/XOFF counts only with both
    // directions set: IXON alone reads as None.
    if (settings.CFlag & CRTSCTS)
        state.Flow = FlowControl::RtsCts;
    else if ((settings.IFlag & xonXoff) == xonXoff)
        state.Flow = FlowControl::XonXoff;
    else
        state.Flow = FlowControl::None;
    return state;
}
