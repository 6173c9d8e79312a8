// Sending a file to a pty, as the program does (CFileTransfer on the serial
// engine, driven by a Qt event loop), and what it costs.
//
//   bench_file_send [raw-MB] [rounds]
//
// raw: a file of raw-MB megabytes (default 256) sent as it is while a thread
// drains the pty's far end; rounds (default 3) alternate with a plain
// read()/write() loop from the file to the pty, the ceiling the pty allows.
// Each line gives MB/s (10^6 bytes per wall-clock second), the process's CPU
// seconds per MB (the draining thread's own CPU taken out) and how far the
// resident memory rose above where it stood before the send (peak VmRSS
// sampled every 20 ms). A 16 MB file is sent too, to compare memory.
//
// ymodem, xmodem-1k: 8 MB to lrzsz's rb and rx at the far end (as in the
// tests), their throughput.
#include "CLrzszReceiver.h"

#include "serial/CSerialComm.h"
#include "serial/ISerialOwner.h"
#include "transfer/CFileTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Hands received bytes to the transfer on the event loop's thread.
class Forwarder : public QObject, public ISerialOwner
{
public:
    CFileTransfer* Transfer = nullptr;

    void PostRxBytes(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard guard(Lock);
        Waiting.append(reinterpret_cast<const char*>(data), qsizetype(size));
        if (!Posted) {
            Posted = true;
            QMetaObject::invokeMethod(this, &Forwarder::Deliver, Qt::QueuedConnection);
        }
    }
    void PostPortStateChanged() override {}
    void PostError(const char* operation, long) override { std::fprintf(stderr, "serial error: %s\n", operation); }

private:
    void Deliver()
    {
        QByteArray bytes;
        {
            std::lock_guard guard(Lock);
            bytes.swap(Waiting);
            Posted = false;
        }
        if (Transfer && Transfer->TakesReceivedBytes())
            Transfer->OnReceived(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    }

    std::mutex Lock;
    QByteArray Waiting;
    bool Posted = false;
};

struct Pty
{
    int Master = -1;
    int Slave = -1;
    std::string Path;

    Pty()
    {
        char name[256] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        termios raw{};
        tcgetattr(Slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(Slave, TCSANOW, &raw);
        Path = name;
    }
    ~Pty()
    {
        close(Master);
        close(Slave);
    }
};

// Reads the far end until total bytes came; its own CPU seconds in Cpu.
class Drain
{
public:
    Drain(int fd, std::uint64_t total)
        : Thread([this, fd, total] {
            const double start = ThreadCpuSeconds();
            std::string buffer(1 << 16, '\0');
            std::uint64_t got = 0;
            while (got < total) {
                const ssize_t n = read(fd, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                got += static_cast<std::uint64_t>(n);
            }
            Cpu = ThreadCpuSeconds() - start;
        })
    {}
    double Join()
    {
        Thread.join();
        return Cpu;
    }

private:
    std::atomic<double> Cpu{0};
    std::thread Thread;
};

bool MakeFile(const QString& path, std::uint64_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131) ^ (i >> 9));
    for (std::uint64_t done = 0; done < size; done += block.size()) {
        const auto n = static_cast<qint64>(std::min<std::uint64_t>(block.size(), size - done));
        if (file.write(block.data(), n) != n)
            return false;
    }
    return true;
}

struct Figures
{
    double MBps = 0;
    double CpuPerMB = 0;
    long RssRiseKiB = 0;
    bool Ok = false;
};

void Print(const char* what, std::uint64_t size, const Figures& figures)
{
    if (!figures.Ok) {
        std::printf("%-26s %6.0f MB  failed\n", what, size / 1e6);
        return;
    }
    std::printf("%-26s %6.0f MB  %8.1f MB/s  %7.4f CPU s/MB  RSS +%ld KiB\n", what, size / 1e6, figures.MBps,
                figures.CpuPerMB, figures.RssRiseKiB);
    std::fflush(stdout);
}

// The program's way: CFileTransfer on the engine, in an event loop.
Figures SendByProgram(CFileTransfer::Kind kind, const QString& path, std::uint64_t size, const QString& farFolder)
{
    Figures figures;
    Pty pty;
    Forwarder owner;
    CSerialComm engine;
    CommParams params;
    params.Port.assign(pty.Path.begin(), pty.Path.end());
    params.BaudRate = 115200;
    if (!engine.Open(params, &owner))
        return figures;
    engine.StartWorker();
    CFileTransfer transfer(engine);
    owner.Transfer = &transfer;

    QEventLoop loop;
    bool delivered = false;
    QObject::connect(&transfer, &CFileTransfer::finished, &loop, [&](bool ok, const QString& message) {
        delivered = ok;
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(message));
        loop.quit();
    });
    const long rssBefore = ResidentKiB();
    long rssPeak = rssBefore;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { rssPeak = std::max(rssPeak, ResidentKiB()); });
    sampler.start(20);

    const double cpuBefore = ProcessCpuSeconds();
    const auto start = Clock::now();
    QString error;
    if (!transfer.Start(kind, path, params.BaudRate, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return figures;
    }
    double farCpu = 0;
    if (kind == CFileTransfer::Kind::Raw) {
        Drain drain(pty.Master, size);
        loop.exec();
        farCpu = drain.Join();
    } else {
        const bool ymodem = kind == CFileTransfer::Kind::Ymodem;
        CLrzszReceiver far(pty.Master,
                           ymodem ? std::vector<std::string>{"rb", "-b"}
                                  : std::vector<std::string>{"rx", "-b", "-c", "received.bin"},
                           farFolder.toStdString());
        loop.exec();
        far.Wait(std::chrono::seconds(30));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rssPeak = std::max(rssPeak, ResidentKiB());
    figures.Ok = delivered;
    figures.MBps = size / 1e6 / seconds;
    // The far end's relay thread and lrzsz are not ours; only the drain is in-process.
    figures.CpuPerMB = (ProcessCpuSeconds() - cpuBefore - farCpu) / (size / 1e6);
    figures.RssRiseKiB = rssPeak - rssBefore;
    return figures;
}

// The ceiling: the file copied to the pty with read() and write().
Figures SendPlain(const QString& path, std::uint64_t size)
{
    Figures figures;
    Pty pty;
    const int port = ::open(pty.Path.c_str(), O_WRONLY | O_NOCTTY);
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (port < 0 || file < 0)
        return figures;
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = Clock::now();
    Drain drain(pty.Master, size);
    std::string buffer(1 << 16, '\0');
    ssize_t n;
    while ((n = read(file, buffer.data(), buffer.size())) > 0) {
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(port, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w <= 0)
                return figures;
            done += w;
        }
    }
    const double farCpu = drain.Join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(file);
    ::close(port);
    figures.Ok = true;
    figures.MBps = size / 1e6 / seconds;
    figures.CpuPerMB = (ProcessCpuSeconds() - cpuBefore - farCpu) / (size / 1e6);
    return figures;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::uint64_t rawMB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir folder;
    const QString big = folder.filePath(QStringLiteral("big.bin"));
    const QString small = folder.filePath(QStringLiteral("small.bin"));
    const QString protocol = folder.filePath(QStringLiteral("protocol.bin"));
    const std::uint64_t bigSize = rawMB << 20;
    const std::uint64_t smallSize = 16 << 20;
    const std::uint64_t protocolSize = 8 << 20;
    if (!MakeFile(big, bigSize) || !MakeFile(small, smallSize) || !MakeFile(protocol, protocolSize)) {
        std::fprintf(stderr, "cannot write the files in %s\n", qPrintable(folder.path()));
        return 1;
    }

    for (int round = 0; round < rounds; ++round) {
        Print("plain read/write", bigSize, SendPlain(big, bigSize));
        Print("raw send", bigSize, SendByProgram(CFileTransfer::Kind::Raw, big, bigSize, {}));
    }
    Print("raw send, small file", smallSize, SendByProgram(CFileTransfer::Kind::Raw, small, smallSize, {}));

    for (const auto kind : {CFileTransfer::Kind::Xmodem1K, CFileTransfer::Kind::Ymodem}) {
        const QString far = folder.filePath(QStringLiteral("far-%1").arg(int(kind)));
        QDir().mkpath(far);
        const std::string name = CFileTransfer::KindName(kind).toStdString() + " to lrzsz";
        Print(name.c_str(), protocolSize, SendByProgram(kind, protocol, protocolSize, far));
    }
    return 0;
}
