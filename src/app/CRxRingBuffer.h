#pragma once

#include "app/RxArrival.h"
#include "app/SentEcho.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// Received bytes waiting to be shown, in arrival order. Every slot is usable;
// Full tells a full buffer from an empty one when Head equals Tail.
//
// Beside the bytes it keeps when they arrived: one mark for each run of
// bytes pushed with a time of its own, so that what a read brings costs one
// mark however many bytes it holds.
class CRxRingBuffer
{
public:
    static constexpr int Capacity = 100000;
    static constexpr int MaxDrain = 1025;

    CRxRingBuffer();

    void Reset();
    // Stores as many of the bytes as there is room for, in order, in one
    // copy; returns how many were stored. The rest are the caller's to keep.
    // arrival: when they were read, in milliseconds since the epoch; -1 for
    // now.
    int Push(const std::uint8_t* data, int size, qint64 arrival = -1);
    // Puts written bytes after the bytes pushed so far.
    void PushSent(SentEcho echo);
    // Nothing waits: no byte, nor written bytes.
    bool IsEmpty();
    // Replaces text with at most MaxDrain waiting bytes, one UTF-16 unit per
    // byte of the same value; returns how many were moved. arrivals, if
    // given, is replaced with when they arrived, the first at offset 0.
    // sent, if given, is replaced with the written bytes that go before the
    // next byte after these, their offsets counted in text (the size of text
    // for those after its last byte); without it they are dropped.
    int Drain(QString& text, std::vector<RxArrival>* arrivals = nullptr, std::vector<SentEcho>* sent = nullptr);

private:
    int WaitingLocked() const;

    std::mutex Lock;
    int Head = 0;  // slot read last
    int Tail = 0;  // slot written last
    bool Full = false;
    std::array<std::uint8_t, Capacity> Data{};
    // Bytes pushed and drained since the start, and the arrival marks of
    // the waiting bytes, their offsets counted as Pushed is; the first
    // covers the next byte to drain.
    qint64 Pushed = 0;
    qint64 Drained = 0;
    std::deque<RxArrival> Arrivals;
    // Offsets counted as Pushed is.
    std::deque<SentEcho> Sent;
};
