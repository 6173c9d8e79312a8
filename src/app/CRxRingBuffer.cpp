/*
 * Moves received bytes from a writer to a reader through a fixed ring, with one lock over the
 * shared state. Pushed and Drained are running counts that never go back, so the offsets of
 * arrival marks and written bytes stay comparable however often Head and Tail wrap. Drain takes a
 * batch and turns those running offsets into offsets within the text it fills.
 */
#include "app/CRxRingBuffer.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

CRxRingBuffer::CRxRingBuffer()
{
    Reset();
}

void CRxRingBuffer::Reset()
{
    std::lock_guard guard(Lock);
    Head = 0;
    Tail = 0;
    Full = false;
    // Drained catches up instead of both counts going to zero; Pushed minus Drained must stay the
    // number of waiting bytes.
    Drained = Pushed;
    Arrivals.clear();
    Sent.clear();
}

void CRxRingBuffer::PushSent(SentEcho echo)
{
    std::lock_guard guard(Lock);
    echo.Offset = Pushed;
    Sent.push_back(std::move(echo));
}

int CRxRingBuffer::Push(const std::uint8_t* data, int size, qint64 arrival)
{
    if (arrival < 0)
        arrival = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard guard(Lock);
    const int waiting = WaitingLocked();
    const int count = std::min(size, Capacity - waiting);
    if (count <= 0)
        return 0;
    // Comes after the room check, so a push that stores nothing leaves no mark.
    if (Arrivals.empty() || Arrivals.back().Time != arrival)
        Arrivals.push_back({Pushed, arrival});
    Pushed += count;
    // Slot Tail + 1 onwards, wrapping once at most.
    const int start = (Tail + 1) % Capacity;
    // With Tail at 99998 and 5 bytes, start is 99999: one byte goes there, four go to slots 0 to
    // 3, and Tail becomes 3.
    const int first = std::min(count, Capacity - start);
    std::memcpy(Data.data() + start, data, static_cast<std::size_t>(first));
    std::memcpy(Data.data(), data + first, static_cast<std::size_t>(count - first));
    Tail = (Tail + count) % Capacity;
    if (Tail == Head)
        Full = true;
    return count;
}

int CRxRingBuffer::WaitingLocked() const
{
    if (Head == Tail)
        return Full ? Capacity : 0;
    return (Tail - Head + Capacity) % Capacity;
}

bool CRxRingBuffer::IsEmpty()
{
    std::lock_guard guard(Lock);
    return WaitingLocked() == 0 && Sent.empty();
}

int CRxRingBuffer::Drain(QString& text, std::vector<RxArrival>* arrivals, std::vector<SentEcho>* sent)
{
    std::lock_guard guard(Lock);
    const int waiting = WaitingLocked();
    const int count = std::min(waiting, MaxDrain);
    if (sent)
        sent->clear();
    // Runs even when count is 0. With Drained at 500 and count 100, an echo at 600 goes out now
    // with offset 100, the end of the text.
    while (!Sent.empty() && Sent.front().Offset <= Drained + count) {
        if (sent) {
            Sent.front().Offset -= Drained;
            sent->push_back(std::move(Sent.front()));
        }
        Sent.pop_front();
    }
    if (arrivals) {
        arrivals->clear();
        for (const RxArrival& arrival : Arrivals) {
            if (arrival.Offset >= Drained + count)
                break;
            // A run begun in an earlier batch has an offset below Drained, hence the clamp to 0.
            arrivals->push_back({std::max<qint64>(0, arrival.Offset - Drained), arrival.Time});
        }
    }
    Drained += count;
    while (Arrivals.size() > 1 && Arrivals[1].Offset <= Drained)
        Arrivals.pop_front();
    if (Drained == Pushed)
        Arrivals.clear();
    text.resize(count);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    // Slot Head + 1 onwards, wrapping once at most.
    const int start = (Head + 1) % Capacity;
    const int first = std::min(count, Capacity - start);
    for (int i = 0; i < first; ++i)
        out[i] = Data[std::size_t(start + i)];
    for (int i = first; i < count; ++i)
        out[i] = Data[std::size_t(i - first)];
    Head = (Head + count) % Capacity;
    // After a partial drain Full may stay true; it is read only when Head equals Tail.
    if (count > 0 && Head == Tail)
        Full = false;
    return count;
}
