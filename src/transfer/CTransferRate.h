#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

// The rate of a transfer over its last few seconds, and the time it still
// needs at that rate.
class CTransferRate
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds Window{3};
    // Shorter spans say too little to tell.
    static constexpr std::chrono::milliseconds MinSpan{250};

    void Start(Clock::time_point now);
    // bytes: the transfer's total so far.
    void Add(Clock::time_point now, std::uint64_t bytes);

    // Bytes a second; none before MinSpan has passed.
    std::optional<double> GetRate() const;
    // For the bytes left at that rate; none without a rate, or at a
    // standstill.
    std::optional<std::chrono::seconds> GetTimeLeft(std::uint64_t left) const;

private:
    struct Sample
    {
        Clock::time_point Time;
        std::uint64_t Bytes;
    };
    std::deque<Sample> Samples;
};
