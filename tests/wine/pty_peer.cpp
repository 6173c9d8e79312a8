// The Linux side of a Wine serial test: creates a pty pair, publishes its
// slave under a fixed path (a symlink that Wine's port mapping points at) and
// then plays one part:
//   stat          answers each '?' with "<rate> <stop bits>\n" as the pty sees them,
//                 and each '!' with its flow control, "<CRTSCTS> <IXON> <IXOFF>\n"
//                 (each 0 or 1)
//   echo          sends back every byte it receives
//   stream N      after the first received byte, sends N bytes of Pattern(i)
//   hangup N      the same, then closes the pty mid-stream and exits
//   relay         copies what the pty receives to standard output and what
//                 arrives on standard input to the pty, until both end
// The symlink appears only once the pty is ready, so a test waits for it.
// The peer keeps a slave descriptor of its own, so the pty does not hang up
// when the Windows program closes and reopens the port.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

unsigned char Pattern(long i)
{
    return static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "pty_peer: %s: %s\n", what, std::strerror(errno));
    std::exit(2);
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, -1);
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Blocks until at least one byte arrives; returns the count, 0 when the pty is gone.
ssize_t ReadSome(int fd, unsigned char* buffer, size_t size)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR)
            return 0;
        const ssize_t n = read(fd, buffer, size);
        if (n > 0)
            return n;
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return 0;
    }
}

void SetRaw(int fd)
{
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0)
        Fail("TCGETS2");
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (ioctl(fd, TCSETS2, &t) != 0)
        Fail("TCSETS2");
}

void AnswerStat(int master)
{
    unsigned char buffer[256];
    for (;;) {
        const ssize_t n = ReadSome(master, buffer, sizeof buffer);
        if (n == 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '?' && buffer[i] != '!')
                continue;
            termios2 t{};
            if (ioctl(master, TCGETS2, &t) != 0)
                Fail("TCGETS2");
            const auto bit = [](bool on) { return on ? '1' : '0'; };
            const std::string reply = buffer[i] == '?'
                                          ? std::to_string(t.c_ospeed) + ' ' + ((t.c_cflag & CSTOPB) ? '2' : '1') + '\n'
                                          : std::string{bit(t.c_cflag & CRTSCTS), ' ', bit(t.c_iflag & IXON), ' ',
                                                        bit(t.c_iflag & IXOFF),   '\n'};
            WriteAll(master, reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
        }
    }
}

// Never blocks in a write while bytes wait to be read, so the two sides
// cannot stall each other when both write at once.
void Echo(int master)
{
    std::string pending;
    unsigned char buffer[4096];
    for (;;) {
        pollfd p{master, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p.revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                pending.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return;
        }
        if (!pending.empty() && (p.revents & POLLOUT)) {
            const ssize_t n = write(master, pending.data(), pending.size());
            if (n > 0)
                pending.erase(0, static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
    }
}

void Stream(int master, long count)
{
    unsigned char go;
    if (ReadSome(master, &go, 1) == 0)
        return;
    std::string bytes;
    for (long i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(Pattern(i)));
    WriteAll(master, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// What a script writes to standard input goes to the device side; what the
// Windows program sends appears on standard output as it arrives.
void Relay(int master)
{
    bool inputOpen = true;
    unsigned char buffer[4096];
    for (;;) {
        pollfd p[2] = {{master, POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0 && !WriteAll(1, buffer, static_cast<size_t>(n)))
                return;
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
        if (p[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n > 0)
                WriteAll(master, buffer, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                inputOpen = false;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pty_peer stat|echo|relay|stream N|hangup N <link>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const bool counted = mode == "stream" || mode == "hangup";
    if (argc != (counted ? 4 : 3))
        return 2;
    const long count = counted ? std::atol(argv[2]) : 0;
    const std::string link = argv[argc - 1];

    // Never outlive a test run that went wrong; a relay serves a whole
    // session of the program.
    alarm(mode == "relay" ? 1200 : 300);

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        Fail("posix_openpt");
    const char* slaveName = ptsname(master);
    if (!slaveName)
        Fail("ptsname");
    const int slave = open(slaveName, O_RDWR | O_NOCTTY);
    if (slave < 0)
        Fail("open slave");
    SetRaw(master);

    const std::string temp = link + ".new";
    unlink(temp.c_str());
    if (symlink(slaveName, temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0)
        Fail("symlink");

    if (mode == "stat")
        AnswerStat(master);
    else if (mode == "echo")
        Echo(master);
    else if (mode == "relay")
        Relay(master);
    else if (mode == "stream" || mode == "hangup") {
        Stream(master, count);
        if (mode == "hangup") {
            close(slave);
            close(master);
            unlink(link.c_str());
            return 0;
        }
        // Stay until the test ends, swallowing whatever still arrives.
        unsigned char sink[256];
        while (ReadSome(master, sink, sizeof sink) > 0) {
        }
    } else {
        std::fprintf(stderr, "pty_peer: unknown mode %s\n", mode.c_str());
        return 2;
    }
    return 0;
}
