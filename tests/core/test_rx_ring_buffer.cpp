#include "app/CRxRingBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

QString Expected(const std::vector<int>& bytes)
{
    QString text;
    for (int b : bytes)
        text.append(QChar(char16_t(b)));
    return text;
}

std::vector<int> Sequence(int first, int count)
{
    std::vector<int> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back((first + i) % 256);
    return bytes;
}

}  // namespace

TEST(RxRingBuffer, EmptyDrainGivesNothing)
{
    CRxRingBuffer buffer;
    QString text = QStringLiteral("stale");
    EXPECT_EQ(buffer.Drain(text), 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST(RxRingBuffer, DrainsInCappedChunksInArrivalOrder)
{
    CRxRingBuffer buffer;
    for (int b : Sequence(0, 3000))
        buffer.Push(std::uint8_t(b));
    QString text;
    EXPECT_EQ(buffer.Drain(text), 1025);
    EXPECT_EQ(text, Expected(Sequence(0, 1025)));
    EXPECT_EQ(buffer.Drain(text), 1025);
    EXPECT_EQ(text, Expected(Sequence(1025, 1025)));
    EXPECT_EQ(buffer.Drain(text), 950);
    EXPECT_EQ(text, Expected(Sequence(2050, 950)));
    EXPECT_EQ(buffer.Drain(text), 0);
}

TEST(RxRingBuffer, FullBufferDropsNewBytesUntilDrained)
{
    CRxRingBuffer buffer;
    for (int b : Sequence(0, CRxRingBuffer::Capacity - 1))
        buffer.Push(std::uint8_t(b));
    EXPECT_FALSE(buffer.IsFull());
    buffer.Push(std::uint8_t((CRxRingBuffer::Capacity - 1) % 256));
    EXPECT_TRUE(buffer.IsFull());
    buffer.Push(0xEE);  // dropped

    QString text;
    ASSERT_EQ(buffer.Drain(text), 1025);
    EXPECT_EQ(text, Expected(Sequence(0, 1025)));
    EXPECT_FALSE(buffer.IsFull());

    for (int b : Sequence(7, 1026))  // room for 1025; the last is dropped
        buffer.Push(std::uint8_t(b));

    int total = 0;
    QString all;
    while (int n = buffer.Drain(text)) {
        total += n;
        all += text;
    }
    EXPECT_EQ(total, CRxRingBuffer::Capacity);
    std::vector<int> rest = Sequence(1025, CRxRingBuffer::Capacity - 1025);
    const std::vector<int> refill = Sequence(7, 1025);
    rest.insert(rest.end(), refill.begin(), refill.end());
    EXPECT_EQ(all, Expected(rest));
}

TEST(RxRingBuffer, WrapsAroundTheEndInOrder)
{
    CRxRingBuffer buffer;
    QString text;
    // Walk the indices close to the end of the slots, then push across it.
    for (int round = 0; round < 97; ++round) {
        for (int i = 0; i < 1025; ++i)
            buffer.Push(0);
        buffer.Drain(text);
    }
    const std::vector<int> bytes = Sequence(1, 1000);
    for (int b : bytes)
        buffer.Push(std::uint8_t(b));
    EXPECT_EQ(buffer.Drain(text), 1000);
    EXPECT_EQ(text, Expected(bytes));
}

TEST(RxRingBuffer, ZeroByteIsACharacterAndResetDiscards)
{
    CRxRingBuffer buffer;
    buffer.Push('A');
    buffer.Push(0);
    buffer.Push(0xE9);
    QString text;
    ASSERT_EQ(buffer.Drain(text), 3);
    EXPECT_EQ(text.size(), 3);
    EXPECT_EQ(text, Expected({'A', 0, 0xE9}));

    buffer.Push('B');
    buffer.Reset();
    EXPECT_EQ(buffer.Drain(text), 0);
}
