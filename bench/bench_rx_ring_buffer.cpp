#include "app/CRxRingBuffer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// One Push per received byte, as the frame does for each posted byte; the
// buffer is drained whenever it fills so that every push stores.
void BM_PushPerByte(benchmark::State& state)
{
    auto buffer = std::make_unique<CRxRingBuffer>();
    QString text;
    int stored = 0;
    std::uint8_t byte = 0;
    for (auto _ : state) {
        buffer->Push(byte++);
        if (++stored == CRxRingBuffer::Capacity) {
            state.PauseTiming();
            while (buffer->Drain(text) > 0) {
            }
            stored = 0;
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations());
}
BENCHMARK(BM_PushPerByte);

// Empties a full buffer the way the view does: drains of at most 1025 bytes.
void BM_DrainFullBuffer(benchmark::State& state)
{
    auto buffer = std::make_unique<CRxRingBuffer>();
    QString text;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < CRxRingBuffer::Capacity; ++i)
            buffer->Push(std::uint8_t(i));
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
    QString text;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < CRxRingBuffer::MaxDrain; ++i)
            buffer->Push(std::uint8_t(i));
        state.ResumeTiming();
        benchmark::DoNotOptimize(buffer->Drain(text));
    }
    state.SetBytesProcessed(state.iterations() * CRxRingBuffer::MaxDrain);
}
BENCHMARK(BM_DrainOneChunk);

}  // namespace

BENCHMARK_MAIN();
