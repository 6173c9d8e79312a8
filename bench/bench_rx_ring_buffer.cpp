#include "app/CRxRingBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// Runs of state.range(0) bytes pushed as the frame pushes what the serial
// worker handed over; the buffer is drained whenever it fills so that every
// push stores the whole run.
void BM_PushRuns(benchmark::State& state)
{
    auto buffer = std::make_unique<CRxRingBuffer>();
    const int size = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> run(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        run[static_cast<std::size_t>(i)] = std::uint8_t(i);
    QString text;
    int stored = 0;
    for (auto _ : state) {
        if (stored + size > CRxRingBuffer::Capacity) {
            state.PauseTiming();
            while (buffer->Drain(text) > 0) {
            }
            stored = 0;
            state.ResumeTiming();
        }
        stored += buffer->Push(run.data(), size);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_PushRuns)->Arg(1)->Arg(64)->Arg(4096);

// Empties a full buffer the way the view does: drains of at most 1025 bytes.
void BM_DrainFullBuffer(benchmark::State& state)
{
    auto buffer = std::make_unique<CRxRingBuffer>();
    const std::vector<std::uint8_t> full(CRxRingBuffer::Capacity, 'x');
    QString text;
    for (auto _ : state) {
        state.PauseTiming();
        buffer->Push(full.data(), CRxRingBuffer::Capacity);
        state.ResumeTiming();
        int drained = 0;
        while (int n = buffer->Drain(text))
            drained += n;
        benchmark::DoNotOptimize(drained);
    }
    state.SetBytesProcessed(state.iterations() * CRxRingBuffer::Capacity);
}
BENCHMARK(BM_DrainFullBuffer)->Unit(benchmark::kMicrosecond);

// A single drain of the largest size.
void BM_DrainOneChunk(benchmark::State& state)
{
    auto buffer = std::make_unique<CRxRingBuffer>();
    const std::vector<std::uint8_t> chunk(CRxRingBuffer::MaxDrain, 'x');
    QString text;
    for (auto _ : state) {
        state.PauseTiming();
        buffer->Push(chunk.data(), CRxRingBuffer::MaxDrain);
        state.ResumeTiming();
        benchmark::DoNotOptimize(buffer->Drain(text));
    }
    state.SetBytesProcessed(state.iterations() * CRxRingBuffer::MaxDrain);
}
BENCHMARK(BM_DrainOneChunk);

}  // namespace

BENCHMARK_MAIN();
