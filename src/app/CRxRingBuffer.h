#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <mutex>

// Received bytes waiting to be shown, in arrival order. Every slot is usable;
// Full tells a full buffer from an empty one when Head equals Tail.
class CRxRingBuffer
{
public:
    static constexpr int Capacity = 100000;
    static constexpr int MaxDrain = 1025;

    CRxRingBuffer();

    void Reset();
    // Stores as many of the bytes as there is room for, in order, in one
    // copy; returns how many were stored. The rest are the caller's to keep.
    int Push(const std::uint8_t* data, int size);
    bool IsEmpty();
    // Replaces text with at most MaxDrain waiting bytes, one UTF-16 unit per
    // byte of the same value; returns how many were moved.
    int Drain(QString& text);

private:
    int WaitingLocked() const;

    std::mutex Lock;
    int Head = 0;  // slot read last
    int Tail = 0;  // slot written last
    bool Full = false;
    std::array<std::uint8_t, Capacity> Data{};
};
