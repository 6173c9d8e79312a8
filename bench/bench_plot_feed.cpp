// What reading received bytes for the live plot costs the UI thread, per MB
// of each kind of stream, handed over 64 KiB at a time: lines of eight
// labelled numbers (the simulated device's), lines of 32 bare numbers,
// lines of a megabyte (passed over whole), one long line of numbers with no
// end, random bytes, and lines whose label sets take turns.
#include "CSimDevice.h"
#include "plot/CPlotFeed.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace
{
std::string Stream(int kind)
{
    std::string bytes;
    std::mt19937 random(1);
    while (bytes.size() < (8u << 20)) {
        switch (kind) {
        case 0:
            bytes += CSimDevice::PlotLine(double(bytes.size()) / 1e5, bytes.size());
            break;
        case 1:
            for (int s = 0; s < 32; ++s)
                bytes += std::to_string(int(random() % 100000) - 50000) + (s < 31 ? " " : "\r\n");
            break;
        case 2:
            bytes += std::string(1 << 20, '7') + "\n";
            break;
        case 3:
            bytes += std::to_string(random() % 1000) + ",";
            break;
        case 4:
            bytes += char(random());
            break;
        default:
            bytes += (bytes.size() / 64) % 2 ? "a:1,b:2\r\n" : "c:3 d:4 e:5\r\n";
            break;
        }
    }
    return bytes;
}

void BM_PlotFeed(benchmark::State& state)
{
    const std::string bytes = Stream(int(state.range(0)));
    CPlotFeed feed(100000);
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += 65536)
            feed.AppendReceived(bytes.data() + at, std::min<size_t>(65536, bytes.size() - at), CPlotFeed::Clock::now());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
    state.counters["lines"] = benchmark::Counter(double(feed.GetCounters().Lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlotFeed)
    ->ArgName("stream")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
