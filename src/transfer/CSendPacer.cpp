/*
 * Sizes the chunks of a raw file: the constructor derives a first size from the line's rate, and
 * Observe doubles it when the port runs dry too fast for that rate.
 */
#include "transfer/CSendPacer.h"

#include <algorithm>

CSendPacer::CSendPacer(std::uint32_t baudRate)
    : NominalRate(std::max(1.0, baudRate / 10.0))
{
    // At 115200 baud, 11520 bytes a second give 460 bytes in 40 ms; at 9600 the result, 38, is
    // raised to 64.
    const double chunk = NominalRate * std::chrono::duration<double>(ChunkTime).count();
    ChunkSize = std::clamp(static_cast<std::size_t>(chunk), MinChunk, MaxChunk);
}

void CSendPacer::Observe(Clock::time_point now, std::size_t pending, std::uint64_t written)
{
    if (Looked && pending == 0 && written > LastWritten) {
        const double seconds = std::chrono::duration<double>(now - LastLook).count();
        // It took everything it had been given faster than the line could.
        const bool fasterThanLine = seconds <= 0 || (written - LastWritten) / seconds > NominalRate * 1.5;
        if (fasterThanLine)
            ChunkSize = std::min(ChunkSize * 2, MaxChunk);
    }
    Looked = true;
    LastLook = now;
    LastWritten = written;
}
