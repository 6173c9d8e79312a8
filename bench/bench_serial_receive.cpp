// The serial receive path over a pty: bytes written to the far end of a pty
// until the owner has handled them all.
//
// BM_ReceiveToQtEvents goes the way the program goes: the engine's worker
// hands runs of bytes to the program's owner adapter, which wakes a QObject
// with one WM_RX_CHAR when bytes start waiting; the QObject, in a
// QCoreApplication event loop, takes every waiting byte. BM_ReceiveToOwner stops
// at the owner interface (a counter), to tell the engine's share from Qt's.
//
// bytes_per_second is wall-clock throughput. cpu_s_per_MB is the process's
// CPU time (getrusage, all threads: worker, event loop) per 10^6 bytes, with
// the writing thread's own CPU time taken out.
#include "app/CFrameSerialOwner.h"
#include "app/CUserMessageEvent.h"
#include "serial/CCommLink.h"
#include "serial/ISerialOwner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <benchmark/benchmark.h>

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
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

struct PtyPort
{
    int Master = -1;
    int Slave = -1;
    CommParams Params;

    PtyPort()
    {
        char name[128] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        const std::string path = name;
        Params.Port.assign(path.begin(), path.end());
        Params.BaudRate = 256000;
    }
    ~PtyPort()
    {
        close(Master);
        close(Slave);
    }

    // Writes the bytes from the calling thread; returns that thread's CPU seconds.
    double Write(const std::string& bytes) const
    {
        const double start = ThreadCpuSeconds();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(Master, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return ThreadCpuSeconds() - start;
    }
};

std::string Payload(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 131);
    return bytes;
}

// Handles WM_RX_CHAR as the main frame does: takes what waits and tells the
// adapter it was handled.
class ByteCounter : public QObject
{
public:
    explicit ByteCounter(CFrameSerialOwner& owner)
        : Owner(owner)
    {}

    std::size_t Count = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Type(WM_RX_CHAR)) {
            Taken.clear();
            Arrivals.clear();
            Owner.WakeArrived();
            Owner.TakeRxBytes(Taken, Arrivals);
            Owner.RxBytesHandled(Taken.size());
            Count += Taken.size();
            return true;
        }
        return QObject::event(event);
    }

private:
    CFrameSerialOwner& Owner;
    std::vector<std::uint8_t> Taken;
    std::vector<RxArrival> Arrivals;
};

class CountingOwner : public ISerialOwner
{
public:
    void PostRxBytes(const std::uint8_t*, std::size_t size) override
    {
        std::lock_guard lock(Mutex);
        Count += size;
        if (Count >= Target)
            Reached.notify_all();
    }
    void PostPortStateChanged() override {}
    void PostError(const char*, long) override {}

    // Before the bytes are written.
    void Expect(std::size_t more)
    {
        std::lock_guard lock(Mutex);
        Target = Count + more;
    }
    void Wait()
    {
        std::unique_lock lock(Mutex);
        Reached.wait(lock, [&] { return Count >= Target; });
    }

private:
    std::mutex Mutex;
    std::condition_variable Reached;
    std::size_t Count = 0;
    std::size_t Target = 0;
};

void ReportCpu(benchmark::State& state, double processCpu, double writerCpu)
{
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["cpu_s_per_MB"] = (processCpu - writerCpu) / (bytes / 1e6);
}

void BM_ReceiveToQtEvents(benchmark::State& state)
{
    const std::string payload = Payload(static_cast<std::size_t>(state.range(0)));
    PtyPort port;
    CFrameSerialOwner owner;
    ByteCounter counter(owner);
    owner.Attach(&counter);
    CCommLink link;
    if (!link.Open(port.Params, &owner)) {
        state.SkipWithError("the pty could not be opened");
        return;
    }

    double writerCpu = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        const std::size_t target = counter.Count + payload.size();
        std::thread writer([&] { writerCpu += port.Write(payload); });
        while (counter.Count < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        writer.join();
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    link.Close();
    owner.Detach(&counter);
    QCoreApplication::removePostedEvents(&counter);
    ReportCpu(state, cpu, writerCpu);
}
BENCHMARK(BM_ReceiveToQtEvents)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReceiveToOwner(benchmark::State& state)
{
    const std::string payload = Payload(static_cast<std::size_t>(state.range(0)));
    PtyPort port;
    CountingOwner owner;
    CCommLink link;
    if (!link.Open(port.Params, &owner)) {
        state.SkipWithError("the pty could not be opened");
        return;
    }

    double writerCpu = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        owner.Expect(payload.size());
        std::thread writer([&] { writerCpu += port.Write(payload); });
        owner.Wait();
        writer.join();
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    link.Close();
    ReportCpu(state, cpu, writerCpu);
}
BENCHMARK(BM_ReceiveToOwner)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
