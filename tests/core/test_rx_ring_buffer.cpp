/*
 * Checks that CRxRingBuffer hands bytes out in the order they were pushed, in chunks of limited
 * size, and refuses what does not fit. Push returns how many bytes it took, and Drain replaces the
 * caller's text and returns how many bytes it removed, with 0 meaning that none were left. Later
 * tests follow what travels beside the bytes: arrival times and written bytes, both placed by
 * their offset in the drained chunk.
 */
#include "app/CRxRingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Each byte becomes the character with the same code, as in Latin-1: 0xE9 gives U+00E9 and 0 gives
// U+0000.
QString Expected(const Bytes& bytes)
{
    QString text;
    for (std::uint8_t b : bytes)
        text.append(QChar(char16_t(b)));
    return text;
}

// Values wrap after 255, so Sequence(1025, 2) is 1, 2. A byte lost or doubled shifts the rest and
// shows in a comparison; a shift by a multiple of 256 would not.
Bytes Sequence(int first, int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(std::uint8_t((first + i) % 256));
    return bytes;
}

int Push(CRxRingBuffer& buffer, const Bytes& bytes)
{
    return buffer.Push(bytes.data(), static_cast<int>(bytes.size()));
}

// Everything waiting, drained as the view does.
QString DrainAll(CRxRingBuffer& buffer)
{
    // Drain overwrites its text on each call, so the chunks are gathered here.
    QString all;
    QString text;
    while (buffer.Drain(text) > 0)
        all += text;
    return all;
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
    // 3000 bytes come out as 1025 + 1025 + 950.
    ASSERT_EQ(Push(buffer, Sequence(0, 3000)), 3000);
    QString text;
    EXPECT_EQ(buffer.Drain(text), 1025);
    EXPECT_EQ(text, Expected(Sequence(0, 1025)));
    EXPECT_EQ(buffer.Drain(text), 1025);
    EXPECT_EQ(text, Expected(Sequence(1025, 1025)));
    EXPECT_EQ(buffer.Drain(text), 950);
    EXPECT_EQ(text, Expected(Sequence(2050, 950)));
    EXPECT_EQ(buffer.Drain(text), 0);
}

TEST(RxRingBuffer, FullBufferTakesNoMoreUntilDrained)
{
    CRxRingBuffer buffer;
    EXPECT_EQ(Push(buffer, Sequence(0, CRxRingBuffer::Capacity - 1)), CRxRingBuffer::Capacity - 1);
    // Room for one of the two: the other stays the caller's.
    EXPECT_EQ(Push(buffer, Sequence(CRxRingBuffer::Capacity - 1, 2)), 1);
    EXPECT_EQ(Push(buffer, {0xEE}), 0);

    QString text;
    ASSERT_EQ(buffer.Drain(text), 1025);
    EXPECT_EQ(text, Expected(Sequence(0, 1025)));
    // The drain freed 1025 places, so one of the 1026 bytes is refused and the buffer is full
    // again.
    EXPECT_EQ(Push(buffer, Sequence(7, 1026)), 1025);
    EXPECT_EQ(Push(buffer, {0xEE}), 0);

    // The first two pushes together stored Sequence(0, Capacity). Without the 1025 bytes drained,
    // what remains starts at 1025, and the refill follows it.
    Bytes rest = Sequence(1025, CRxRingBuffer::Capacity - 1025);
    const Bytes refill = Sequence(7, 1025);
    rest.insert(rest.end(), refill.begin(), refill.end());
    EXPECT_EQ(DrainAll(buffer), Expected(rest));
    EXPECT_EQ(Push(buffer, {0xEF}), 1);
}

// One push whose run meets the end of the slots: the bytes before the last
// slot and those from slot 0 on come out as one run, in order.
TEST(RxRingBuffer, OnePushAcrossTheEndOfTheSlotsKeepsItsOrder)
{
    struct Case
    {
        const char* What;
        int Before;  // bytes pushed and drained first: the run starts at slot Before + 1
        int Size;
    };
    // With Before = Last - 574 the run starts at slot Last - 573, puts 574 bytes up to the last
    // slot and the other 426 from slot 0 on.
    constexpr int Last = CRxRingBuffer::Capacity - 1;
    const Case cases[] = {
        {"crosses the end", Last - 574, 1000},
        {"ends in the last slot", Last - 1000, 1000},
        {"starts in slot 0", Last, 1000},
        {"fills every slot across the end", 50'000, CRxRingBuffer::Capacity + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CRxRingBuffer buffer;
        ASSERT_EQ(Push(buffer, Sequence(0, c.Before)), c.Before);
        // Leaves the buffer empty but its indices moved on, which is what places the next run.
        DrainAll(buffer);

        const Bytes bytes = Sequence(1, c.Size);
        const int stored = std::min(c.Size, CRxRingBuffer::Capacity);
        EXPECT_EQ(Push(buffer, bytes), stored);
        EXPECT_EQ(DrainAll(buffer), Expected(Bytes(bytes.begin(), bytes.begin() + stored)));
        // The indices and the full flag agree again afterwards.
        EXPECT_EQ(Push(buffer, {0x5A}), 1);
        EXPECT_EQ(DrainAll(buffer), Expected({0x5A}));
    }
}

TEST(RxRingBuffer, ZeroByteIsACharacterAndResetDiscards)
{
    CRxRingBuffer buffer;
    Push(buffer, {'A', 0, 0xE9});
    QString text;
    ASSERT_EQ(buffer.Drain(text), 3);
    // A zero byte in the middle must not end the text.
    EXPECT_EQ(text.size(), 3);
    EXPECT_EQ(text, Expected({'A', 0, 0xE9}));

    Push(buffer, {'B'});
    buffer.Reset();
    EXPECT_EQ(buffer.Drain(text), 0);
}

// Each run keeps the time it arrived, across drains that cut runs anywhere:
// a drain's arrivals start at its first byte and mark every run in it.
TEST(RxRingBuffer, ArrivalsFollowTheirBytes)
{
    CRxRingBuffer buffer;
    // The vector lives only until the end of this statement, so Push has to copy the bytes before
    // it returns.
    buffer.Push(Sequence(0, 1000).data(), 1000, 100);
    buffer.Push(Sequence(0, 500).data(), 500, 100);  // the same time: no new mark
    buffer.Push(Sequence(0, 10).data(), 10, 200);
    buffer.Push(Sequence(0, 2000).data(), 2000, 300);

    std::vector<RxArrival> arrivals;
    QString text;
    ASSERT_EQ(buffer.Drain(text, &arrivals), CRxRingBuffer::MaxDrain);
    EXPECT_EQ(arrivals, (std::vector<RxArrival>{{0, 100}}));
    ASSERT_EQ(buffer.Drain(text, &arrivals), CRxRingBuffer::MaxDrain);
    // The runs start at bytes 0, 1500 and 1510 of the stream, and this drain covers 1025 to 2049.
    // Its marks are therefore at 0, 475 and 485, the first one repeating the time of the run that
    // was cut.
    EXPECT_EQ(arrivals, (std::vector<RxArrival>{{0, 100}, {1500 - 1025, 200}, {1510 - 1025, 300}}));
    ASSERT_EQ(buffer.Drain(text, &arrivals), CRxRingBuffer::MaxDrain);
    EXPECT_EQ(arrivals, (std::vector<RxArrival>{{0, 300}}));
    ASSERT_EQ(buffer.Drain(text, &arrivals), 3510 - 3 * CRxRingBuffer::MaxDrain);
    EXPECT_EQ(arrivals, (std::vector<RxArrival>{{0, 300}}));
    EXPECT_EQ(buffer.Drain(text, &arrivals), 0);
    EXPECT_TRUE(arrivals.empty());

    // Emptied, the buffer starts again with the next run's time.
    buffer.Push(Sequence(0, 5).data(), 5, 300);
    ASSERT_EQ(buffer.Drain(text, &arrivals), 5);
    // The time equals the last one seen before the buffer ran empty, yet the drain still needs its
    // mark at offset 0.
    EXPECT_EQ(arrivals, (std::vector<RxArrival>{{0, 300}}));
}

TEST(RxRingBuffer, WrittenBytesWaitInTheirPlaceAmongTheReceived)
{
    CRxRingBuffer buffer;
    buffer.PushSent({0, 50, "first"});
    EXPECT_FALSE(buffer.IsEmpty()) << "written bytes alone wait too";
    Push(buffer, Sequence(0, 1000));
    buffer.PushSent({0, 60, "AT\r"});
    buffer.PushSent({0, 61, "again"});
    Push(buffer, Sequence(0, 100));
    buffer.PushSent({0, 70, "last"});

    // Keeps a copy of each drain's result, because the next Drain replaces the list of echoes.
    struct Drained
    {
        int Count;
        std::vector<std::pair<qint64, QByteArray>> Sent;
    };
    std::vector<Drained> drains;
    std::vector<SentEcho> sent;
    QString text;
    for (;;) {
        const int count = buffer.Drain(text, nullptr, &sent);
        Drained drained{count, {}};
        for (const SentEcho& echo : sent)
            drained.Sent.emplace_back(echo.Offset, echo.Bytes);
        // Stored before the check for 0, so the last, empty drain counts as the third entry.
        drains.push_back(drained);
        if (count == 0)
            break;
    }
    ASSERT_EQ(drains.size(), 3u);
    EXPECT_EQ(drains[0].Count, CRxRingBuffer::MaxDrain);
    // Offset counts the received bytes ahead of the echo within this drain. Echoes at the same
    // offset keep the order in which they were pushed.
    EXPECT_EQ(drains[0].Sent,
              (std::vector<std::pair<qint64, QByteArray>>{{0, "first"}, {1000, "AT\r"}, {1000, "again"}}));
    EXPECT_EQ(drains[1].Count, 1100 - CRxRingBuffer::MaxDrain);
    // The second drain has 1100 - 1025 = 75 bytes and the echo sits at offset 75, so an Offset may
    // equal the count, one past the last byte.
    EXPECT_EQ(drains[1].Sent, (std::vector<std::pair<qint64, QByteArray>>{{1100 - CRxRingBuffer::MaxDrain, "last"}}));
    EXPECT_TRUE(drains[2].Sent.empty());
    EXPECT_TRUE(buffer.IsEmpty());

    // A reset drops them with the bytes.
    buffer.PushSent({0, 80, "gone"});
    buffer.Reset();
    EXPECT_TRUE(buffer.IsEmpty());
}
