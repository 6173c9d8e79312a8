// What an open port costs while nothing happens on it: the process's CPU
// time and the worker's wake-ups over an idle stretch, the port open on a pty
// and the worker running.
//
// Run as it is, the pty has no modem lines: the worker sleeps in its wait
// until something comes. Run with LD_PRELOAD naming the tests' modem-line
// shim (tests/serial/libquillon_modem_line_shim.so in the build), the pty
// has lines, and the worker looks at them every 50 ms.
//
//   bench_serial_idle [seconds]    (10 by default)
#include "serial/CSerialComm.h"
#include "serial/ISerialOwner.h"

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
class CIdleOwner : public ISerialOwner
{
public:
    void PostRxBytes(const std::uint8_t*, std::size_t) override {}
    void PostPortStateChanged() override {}
    void PostError(const char*, long) override {}
};

struct Usage
{
    double CpuSeconds;
    long Wakeups;  // voluntary context switches, all threads
};

Usage Now()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            usage.ru_nvcsw};
}
}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    CIdleOwner owner;
    CSerialComm engine;
    CommParams params;
    const std::string path = name;
    params.Port = std::u16string(path.begin(), path.end());
    params.BaudRate = 115200;
    if (!engine.Open(params, &owner)) {
        std::fprintf(stderr, "cannot open %s\n", name);
        return 1;
    }
    engine.StartWorker();
    // Past the open's own work.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const Usage before = Now();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = Now();
    const bool linesKnown = engine.GetLines().In.Cts != LineLevel::Unknown;
    engine.Close();

    // The sleeping main thread's one switch is left out.
    std::printf("idle %.1f s, modem lines %s: cpu %.3f ms/s, wake-ups %.1f /s\n", elapsed,
                linesKnown ? "known" : "unknown", (after.CpuSeconds - before.CpuSeconds) * 1000 / elapsed,
                static_cast<double>(after.Wakeups - before.Wakeups - 1) / elapsed);
    close(master);
    close(slave);
    return 0;
}
