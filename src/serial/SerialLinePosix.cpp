#include "serial/SerialLinePosix.h"

#include <termios.h>

namespace
{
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
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000) {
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
} // namespace

std::string PortDevicePath(const std::u16string& name)
{
    if (!name.empty() && name.front() == u'/')
        return ToUtf8(name);
    if (unsigned number = ComPortNumber(name))
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + ToUtf8(name);
}

bool BuildLineSettings(const KernelTermios& current, const SerialLineState& state, KernelTermios& out)
{
    if (state.ByteSize < 5 || state.ByteSize > 8 || state.Parity > 4 || state.StopBits > 2
        || state.BaudRate == 0)
        return false;
    if (state.StopBits == 1 && state.ByteSize != 5)
        return false;
    if (state.StopBits == 2 && state.ByteSize == 5)
        return false;

    out = current;
    // A Windows port has no line discipline: no echo, no line editing, no
    // character translation and no in-band flow control (a fresh Linux tty
    // reports XON/XOFF on, which would swallow the bytes 0x11 and 0x13).
    out.IFlag &= ~static_cast<std::uint32_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR
                                             | ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL);
    out.OFlag &= ~static_cast<std::uint32_t>(OPOST);
    out.LFlag &= ~static_cast<std::uint32_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT
                                             | ECHOKE | ICANON | ISIG | IEXTEN | TOSTOP);
    out.Cc[VMIN] = 1;
    out.Cc[VTIME] = 0;

    std::uint32_t cflag = out.CFlag & ~static_cast<std::uint32_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    static constexpr std::uint32_t sizes[] = {CS5, CS6, CS7, CS8};
    cflag |= sizes[state.ByteSize - 5];
    switch (state.Parity) {
    case 1: cflag |= PARENB | PARODD; break;
    case 2: cflag |= PARENB; break;
    case 3: cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // With 5 data bits a UART sends 1.5 stop bits for CSTOPB.
    if (state.StopBits != 0)
        cflag |= CSTOPB;
    cflag |= CREAD | CLOCAL;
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
    case CS5: state.ByteSize = 5; break;
    case CS6: state.ByteSize = 6; break;
    case CS7: state.ByteSize = 7; break;
    default: state.ByteSize = 8; break;
    }
    if (!(settings.CFlag & PARENB))
        state.Parity = 0;
    else if (settings.CFlag & CMSPAR)
        state.Parity = (settings.CFlag & PARODD) ? 3 : 4;
    else
        state.Parity = (settings.CFlag & PARODD) ? 1 : 2;
    if (settings.CFlag & CSTOPB)
        state.StopBits = state.ByteSize == 5 ? 1 : 2;
    state.RtsControl = (settings.CFlag & CRTSCTS) ? RtsControlHandshake : RtsControlEnable;
    return state;
}
