#include "app/CRxRingBuffer.h"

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

void CRxRingBuffer::Push(std::uint8_t byte)
{
    std::lock_guard guard(Lock);
    if (Tail == Head && Full)
        return;
    Tail = (Tail + 1) % Capacity;
    Data[Tail] = byte;
    if (Tail == Head)
        Full = true;
}

bool CRxRingBuffer::IsFull()
{
    std::lock_guard guard(Lock);
    // Full stays set through partial drains; it counts only where the two
    // indices meet.
    return Tail == Head && Full;
}

int CRxRingBuffer::Drain(QString& text)
{
    std::lock_guard guard(Lock);
    text.clear();
    int count = 0;
    while (!(Head == Tail && !Full) && count < MaxDrain) {
        Head = (Head + 1) % Capacity;
        const std::uint8_t byte = Data[Head];
        if (Head == Tail)
            Full = false;
        text.append(QChar(char16_t(byte)));
        ++count;
    }
    return count;
}
