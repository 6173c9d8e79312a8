#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// How a file sent as it is goes to the port: in chunks, with a bounded
// amount handed over and not yet written. A chunk lasts about ChunkTime on
// the line, so that stopping (which drops what waits but lets the chunk
// under way go out) takes no longer; enough is in flight that the port never
// waits for the next chunk between two looks. A port that takes bytes much
// faster than its baud rate says (a pty, a USB device that ignores it) and
// runs dry between two looks gets chunks twice as large, up to MaxChunk.
class CSendPacer
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds ChunkTime{40};
    static constexpr std::size_t MinChunk = 64;
    static constexpr std::size_t MaxChunk = 256 * 1024;
    static constexpr std::size_t ChunksInFlight = 4;

    // baudRate gives the line's nominal rate: ten bits a byte.
    explicit CSendPacer(std::uint32_t baudRate);

    // A look at the port: pending bytes are handed over and not yet written,
    // written bytes have gone out since the start.
    void Observe(Clock::time_point now, std::size_t pending, std::uint64_t written);

    std::size_t GetChunkSize() const { return ChunkSize; }
    // The most to keep handed over and not yet written.
    std::size_t GetInFlightLimit() const { return ChunkSize * ChunksInFlight; }

private:
    const double NominalRate;
    std::size_t ChunkSize;
    bool Looked = false;
    Clock::time_point LastLook;
    std::uint64_t LastWritten = 0;
};
