/*
 * Plays the far end of a serial line in one loop: Run polls the pty's master side, OnInput cuts
 * the bytes into lines, Answer turns a line into a reply and Send writes it back. Answer also sets
 * the stream rate and the unplug times that Run acts on. Plug has to succeed before Run can serve
 * anything, and Unplug undoes it. Nothing is locked, so calls that change the device belong on the
 * thread that is in Run.
 */
#include "CSimDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
std::string Upper(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A whole decimal number after prefix; false for anything else.
bool NumberAfter(const std::string& text, const char* prefix, unsigned& value)
{
    if (!StartsWith(text, prefix))
        return false;
    const std::string digits = text.substr(std::strlen(prefix));
    // Only digits pass, so the signs and leading spaces strtoul accepts are refused, and the limit
    // of six keeps the value at 999999 or less. On failure value is left alone.
    if (digits.empty() || digits.size() > 6
        || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    value = static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
    return true;
}

const char* const Ok = "OK\r\n";
const char* const Error = "ERROR\r\n";
}  // namespace

CSimDevice::CSimDevice(std::string link, std::FILE* transcript)
    : Link(std::move(link))
    , Transcript(transcript)
{}

CSimDevice::~CSimDevice()
{
    Unplug();
}

bool CSimDevice::Plug()
{
    // Non-blocking, so that Settle's read loop ends when no input is left and Send gives up on a
    // full pty instead of hanging.
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0 || !ptsname(Master)) {
        std::perror("sim device: pty");
        Unplug();
        return false;
    }
    NearEnd = ptsname(Master);
    Slave = open(NearEnd.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (Slave < 0 || tcgetattr(Slave, &raw) != 0) {
        std::perror("sim device: near end");
        Unplug();
        return false;
    }
    // Until the program sets the line, nothing is echoed or translated.
    cfmakeraw(&raw);
    tcsetattr(Slave, TCSANOW, &raw);
    struct stat existing
    {};
    // lstat looks at the link and not its target, so a stale link to a pty that has gone is found
    // too; left there, it would make symlink fail.
    if (lstat(Link.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
        unlink(Link.c_str());
    if (symlink(NearEnd.c_str(), Link.c_str()) != 0) {
        std::perror("sim device: link");
        Unplug();
        return false;
    }
    // Half a line received before an unplug must not be joined to the first command after it.
    Line.clear();
    LastWasCr = false;
    return true;
}

void CSimDevice::Unplug()
{
    if (Master < 0 && Slave < 0)
        return;
    unlink(Link.c_str());
    if (Slave >= 0)
        close(Slave);
    if (Master >= 0)
        close(Master);
    Slave = -1;
    Master = -1;
}

void CSimDevice::SetStreamRate(unsigned linesPerSecond, StreamKind kind)
{
    StreamRate = linesPerSecond;
    Kind = kind;
    // The first line is due at once. When a command started the stream, its OK still goes out
    // first, because Run comes to the lines due only after handling the input.
    NextLine = Clock::now();
}

void CSimDevice::Run(const volatile bool& stop)
{
    while (!stop) {
        const auto now = Clock::now();
        if (UnplugDue && now >= UnplugAt) {
            UnplugDue = false;
            Unplugged = true;
            Settle();
            Unplug();
            std::printf("unplugged\n");
            std::fflush(stdout);
        }
        if (Unplugged) {
            if (now >= PlugBackAt) {
                Unplugged = false;
                // Plugged in again, the device starts afresh.
                SetStreamRate(0);
                if (!Plug())
                    return;
                std::printf("plugged %s\n", NearEnd.c_str());
                std::fflush(stdout);
            } else {
                usleep(20'000);
            }
            continue;
        }
        int timeout = UnplugDue ? 20 : 100;
        if (StreamRate > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(NextLine - now).count();
            // An overdue line gives 0 and a distant one at most 100 ms, so stop is still noticed
            // in time at one line a second.
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 100));
        }
        pollfd entry{Master, POLLIN, 0};
        const int ready = poll(&entry, 1, timeout);
        if (ready > 0 && (entry.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t got = read(Master, buffer, sizeof buffer);
            if (got > 0)
                OnInput(buffer, static_cast<std::size_t>(got));
        }
        // Lines due are sent; after a stall the schedule restarts rather
        // than flooding.
        while (StreamRate > 0 && Clock::now() >= NextLine) {
            if (Kind == StreamKind::Plot)
                Send(PlotLine(std::chrono::duration<double>(Clock::now() - PlotStarted).count(), PlotSequence++));
            else
                Send(TelemetryLine());
            // Counting from the due time and not from now keeps the average rate: at 50 lines a
            // second the step is 20000 us, and a line sent 5 ms late leaves the next one where it
            // was.
            NextLine += std::chrono::microseconds(1'000'000 / StreamRate);
            if (Clock::now() - NextLine > std::chrono::seconds(1))
                NextLine = Clock::now();
        }
    }
}

void CSimDevice::Settle()
{
    // An answer reaches the program's side of the pty a moment after it is
    // written, and a hang-up drops what that side has not read.
    constexpr auto Quiet = std::chrono::milliseconds(30);
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    auto lastAnswer = Clock::now();
    while (Clock::now() < deadline) {
        char buffer[4096];
        for (ssize_t got; (got = read(Master, buffer, sizeof buffer)) > 0;) {
            OnInput(buffer, static_cast<std::size_t>(got));
            lastAnswer = Clock::now();
        }
        int unread = 0;
        // The near end has one input queue however often it is opened, so Slave can count what the
        // program has not read. Quiet has to pass first, since a count of 0 right after an answer
        // may mean it has yet to arrive.
        if (Clock::now() - lastAnswer >= Quiet && (ioctl(Slave, TIOCINQ, &unread) != 0 || unread == 0))
            return;
        usleep(5'000);
    }
}

void CSimDevice::OnInput(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const char ch = data[i];
        if (ch == '\r' || ch == '\n') {
            // CR LF ends one line, not two.
            const bool secondHalf = ch == '\n' && LastWasCr;
            LastWasCr = ch == '\r';
            if (secondHalf)
                continue;
            const std::string reply = Answer(Line);
            Line.clear();
            Send(reply);
            continue;
        }
        LastWasCr = false;
        if (Line.size() < 4096)
            Line.push_back(ch);
    }
}

std::string CSimDevice::Answer(const std::string& line)
{
    const std::string command = Upper(line);
    if (line.empty())
        return {};
    // The prefix alone decides: "attic" counts as a command and gets ERROR, while "Hello" is
    // echoed from line, with its case as typed.
    if (!StartsWith(command, "AT"))
        return line + "\r\n";
    unsigned value = 0;
    if (command == "AT")
        return Ok;
    if (command == "ATI")
        return std::string("Quillon simulated modem, firmware 1.0\r\n") + Ok;
    if (command == "AT+CSQ") {
        // A signal that wanders a little from reading to reading.
        const int rssi = 18 + static_cast<int>(CsqReadings++ % 7);
        return "+CSQ: " + std::to_string(rssi) + ",99\r\n" + Ok;
    }
    if (command == "AT+CSQ=?")
        return std::string("+CSQ: (0-31,99),(0-7,99)\r\n") + Ok;
    if (command == "AT+CGMI")
        return std::string("Quillon\r\n") + Ok;
    if (command == "AT+CGMM")
        return std::string("SIM-1\r\n") + Ok;
    if (command == "AT+CGSN")
        return std::string("860000000000001\r\n") + Ok;
    // A number out of range, as in AT+STREAM=10001, falls through to ERROR at the end and leaves
    // the current stream as it was.
    if (NumberAfter(command, "AT+STREAM=", value) && value <= 10000) {
        SetStreamRate(value);
        return Ok;
    }
    if (NumberAfter(command, "AT+PLOT=", value) && value <= 10000) {
        PlotStarted = Clock::now();
        PlotSequence = 0;
        SetStreamRate(value, StreamKind::Plot);
        return Ok;
    }
    if (command == "AT+STOP") {
        SetStreamRate(0);
        return Ok;
    }
    if (NumberAfter(command, "AT+UNPLUG=", value) && value <= 600) {
        UnplugDue = true;
        UnplugAt = Clock::now() + std::chrono::milliseconds(300);
        // Counted from the unplugging and not the command: AT+UNPLUG=2 brings the device back
        // about 2.3 s after it was received.
        PlugBackAt = UnplugAt + std::chrono::seconds(value);
        return Ok;
    }
    return Error;
}

std::string CSimDevice::TelemetryLine()
{
    const double seconds = std::chrono::duration<double>(Clock::now() - Started).count();
    // The count goes on across stops and replugs; a new stream does not restart it.
    const unsigned long n = Sequence++;
    char line[128];
    std::snprintf(line, sizeof line, "$TLM,%06lu,%.2f,T=%.2f,H=%.1f,V=%.3f\r\n", n, seconds,
                  22.5 + 1.5 * std::sin(static_cast<double>(n) / 20.0), 45.0 + static_cast<double>(n % 50) / 10.0,
                  3.3 - static_cast<double>(n % 13) / 1000.0);
    return line;
}

std::string CSimDevice::PlotLine(double t, unsigned long n)
{
    constexpr double Pi = 3.14159265358979323846;
    // Noise that depends only on n, roughly normal with unit deviation.
    const auto noise = [n](unsigned salt) {
        // Three draws between 0 and 1 sum to 1.5 on average with deviation 0.5, so subtracting 1.5
        // and doubling gives mean 0, deviation 1 and values within -3 to 3.
        double sum = 0.0;
        for (unsigned k = 0; k < 3; ++k) {
            std::uint64_t x = (std::uint64_t(n) * 3 + k) * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(salt) << 40);
            x ^= x >> 31;
            x *= 0xBF58476D1CE4E5B9ull;
            x ^= x >> 29;
            sum += double(x >> 11) / double(1ull << 53);
        }
        return (sum - 1.5) * 2.0;
    };
    // The set point steps every 4 s; the loop answers as a damped second
    // order system from the level before.
    const double period = 4.0;
    const bool high = std::fmod(t, 2 * period) >= period;
    const double setpoint = high ? 60.0 : 20.0;
    const double before = high ? 20.0 : 60.0;
    const double since = std::fmod(t, period);
    const double zeta = 0.35;
    const double omega = 3.0;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double response =
        1
        - std::exp(-zeta * omega * since)
              * (std::cos(damped * since) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(damped * since));
    // The response starts at 0 and overshoots 1 before settling. At t = 5 the set point has gone
    // from 20 to 60 and since is 1, so the response is about 1.288 and pv is near 71.5 before
    // noise.
    const double pv = before + (setpoint - before) * response + 0.15 * noise(1);
    const double error = setpoint - pv;
    // Right after a step up the error is about 40, so 60 + 72 = 132 is held to 100; after a step
    // down, 20 - 72 = -52 is held to 0.
    const double output = std::clamp(setpoint + 1.8 * error, 0.0, 100.0);
    const double adc = 30.0 + 8.0 * std::sin(2 * Pi * 0.5 * t) + 0.8 * noise(2);
    const double temp = 35.0 + 3.0 * std::sin(2 * Pi * t / 30.0) + 0.05 * noise(3);
    const double current = 5.0 + 0.4 * output + 0.5 * noise(4);
    const double ripple = 2.0 * std::sin(2 * Pi * 7.0 * t) + 0.1 * noise(5);
    char line[200];
    std::snprintf(line, sizeof line,
                  "setpoint:%.1f,pv:%.2f,output:%.1f,error:%.2f,adc:%.2f,temp:%.2f,current:%.2f,ripple:%.3f\r\n",
                  setpoint, pv, output, error, adc, temp, current, ripple);
    return line;
}

void CSimDevice::Send(const std::string& bytes)
{
    if (bytes.empty() || Master < 0)
        return;
    // Nobody reading the near end (the port closed): what does not fit in
    // the pty is lost, as on a wire.
    std::size_t sent = 0;
    // A write may take only part of the bytes, so the rest is offered again until the pty is full
    // or fails.
    while (sent < bytes.size()) {
        const ssize_t done = write(Master, bytes.data() + sent, bytes.size() - sent);
        if (done > 0) {
            sent += static_cast<std::size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        break;
    }
    if (Transcript && sent > 0) {
        std::fwrite(bytes.data(), 1, sent, Transcript);
        std::fflush(Transcript);
    }
}
