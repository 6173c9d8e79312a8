#include "app/CRxRingBuffer.h"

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
}

int CRxRingBuffer::Push(const std::uint8_t* data, int size)
{
    std::lock_guard guard(Lock);
    const int waiting = WaitingLocked();
    const int count = std::min(size, Capacity - waiting);
    if (count <= 0)
        return 0;
    // Slot Tail + 1 onwards, wrapping once at most.
    const int start = (Tail + 1) % Capacity;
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
    return WaitingLocked() == 0;
}

int CRxRingBuffer::Drain(QString& text)
{
    std::lock_guard guard(Lock);
    const int waiting = WaitingLocked();
    const int count = std::min(waiting, MaxDrain);
    text.resize(count);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < count; ++i) {
        if (++Head == Capacity)
            Head = 0;
        out[i] = Data[Head];
    }
    if (count > 0 && Head == Tail)
        Full = false;
    return count;
}
