/*
 * Keeps a short queue of times and running byte totals and works out the rate from the oldest and
 * newest of them, which then gives the time the remaining bytes need.
 */
#include "transfer/CTransferRate.h"

#include <cmath>

void CTransferRate::Start(Clock::time_point now)
{
    Samples.clear();
    Samples.push_back({now, 0});
}

void CTransferRate::Add(Clock::time_point now, std::uint64_t bytes)
{
    if (Samples.empty()) {
        Samples.push_back({now, bytes});
        return;
    }
    // With samples a second apart from 0 to 4, the one at 0 goes and the span runs from 1 to 4.
    Samples.push_back({now, bytes});
    // The oldest sample kept is the last one at least Window old, so that
    // the span measured covers the whole window.
    while (Samples.size() > 2 && now - Samples[1].Time >= Window)
        Samples.pop_front();
}

std::optional<double> CTransferRate::GetRate() const
{
    if (Samples.size() < 2)
        return std::nullopt;
    const Sample& first = Samples.front();
    const Sample& last = Samples.back();
    if (last.Time - first.Time < MinSpan)
        return std::nullopt;
    const double seconds = std::chrono::duration<double>(last.Time - first.Time).count();
    return static_cast<double>(last.Bytes - first.Bytes) / seconds;
}

std::optional<std::chrono::seconds> CTransferRate::GetTimeLeft(std::uint64_t left) const
{
    const std::optional<double> rate = GetRate();
    if (!rate || *rate <= 0)
        return std::nullopt;
    // Rounded up: 1000 bytes at 300 a second make 4 seconds, not 3.
    return std::chrono::seconds(static_cast<long long>(std::ceil(static_cast<double>(left) / *rate)));
}
