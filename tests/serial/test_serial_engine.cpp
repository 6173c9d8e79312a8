#include "CRecordingOwner.h"
#include "CTestPty.h"

#include "serial/CCommLink.h"
#include "serial/CSerialComm.h"
#include "serial/LinuxTermios2.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr auto Deadline = 60s;
using Pty = CTestPty;

int ThreadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

template <typename Predicate>
bool Eventually(Predicate predicate)
{
    const auto end = std::chrono::steady_clock::now() + Deadline;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

CommParams ParamsFor(const Pty& pty, std::uint32_t baud = 115200)
{
    CommParams params;
    params.Port = pty.Port();
    params.BaudRate = baud;
    return params;
}

// Opens the port through the connection and checks that a byte gets through,
// which needs a live worker.
void ExpectWorking(CCommLink& link, CRecordingOwner& owner, const Pty& pty)
{
    const std::size_t before = owner.Received().size();
    ASSERT_TRUE(link.Open(ParamsFor(pty), &owner));
    EXPECT_TRUE(link.IsOpen());
    pty.Write("z");
    ASSERT_TRUE(owner.WaitForBytes(before + 1));
    EXPECT_EQ(owner.Received().back(), 'z');
}

class SerialEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Sanitizers start a helper thread of their own with the first thread
        // the program creates; let that happen before counting.
        std::thread([] {}).join();
        BaselineThreads = ThreadCount();
    }

    bool WorkersAre(int count)
    {
        return Eventually([&] { return ThreadCount() == BaselineThreads + count; });
    }

    int BaselineThreads = 0;
    Pty Port;
    CRecordingOwner Owner;
};
}  // namespace

TEST_F(SerialEngineTest, FarSideSeesEveryRateAndStopBits)
{
    struct StopCase
    {
        std::uint8_t DataBits;
        std::uint8_t StopBits;
        bool Cstopb;
    };
    // The listed rates, the fast ones of microcontroller boards, and any
    // other whole number up to the largest a port is asked for.
    const std::uint32_t rates[] = {110,    300,    600,    1200,     2400,      4800,      9600,    14400,
                                   19200,  38400,  56000,  57600,    115200,    128000,    256000,  230400,
                                   460800, 921600, 250000, 1000000,  2000000,   3000000,   1234567, 12,
                                   1,      7,      31250,  12000000, 123456789, 2147483647};
    const StopCase stops[] = {{8, 0, false}, {8, 2, true}, {5, 1, true}};

    CSerialComm engine;
    for (std::uint32_t rate : rates) {
        for (const StopCase& stop : stops) {
            SCOPED_TRACE(testing::Message() << rate << " baud, stop code " << int(stop.StopBits));
            CommParams params = ParamsFor(Port, rate);
            params.DataBits = stop.DataBits;
            params.StopBits = stop.StopBits;
            ASSERT_TRUE(engine.Open(params, &Owner));

            KernelTermios seen;
            ASSERT_TRUE(GetKernelTermios(Port.Master, seen));
            EXPECT_EQ(seen.OutSpeed, rate);
            EXPECT_EQ(seen.InSpeed, rate);
            EXPECT_EQ(engine.GetBaudRate(), rate);
            EXPECT_EQ((seen.CFlag & CSTOPB) != 0, stop.Cstopb);
            engine.Close();
            EXPECT_FALSE(engine.IsOpen());
        }
    }
}

TEST_F(SerialEngineTest, RejectedLineSettingsCloseThePort)
{
    CSerialComm engine;
    CommParams params = ParamsFor(Port);
    params.StopBits = 1;  // 1.5 stop bits need 5 data bits
    EXPECT_FALSE(engine.Open(params, &Owner));
    EXPECT_FALSE(engine.IsOpen());

    // The port was let go: another engine can have it.
    CSerialComm other;
    EXPECT_TRUE(other.Open(ParamsFor(Port), &Owner));
}

TEST_F(SerialEngineTest, RatesNoPortHasNeverReachTheDevice)
{
    KernelTermios before;
    ASSERT_TRUE(GetKernelTermios(Port.Master, before));
    for (const std::uint32_t rate : {0u, CommParams::MaxBaudRate + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rate);
        CSerialComm engine;
        EXPECT_FALSE(engine.Open(ParamsFor(Port, rate), &Owner));
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_EQ(engine.GetOpenFailure().Error, SerialOpenError::BaudRateRejected);
        EXPECT_EQ(engine.GetOpenFailure().RequestedBaudRate, rate);
        KernelTermios after;
        ASSERT_TRUE(GetKernelTermios(Port.Master, after));
        EXPECT_EQ(after.OutSpeed, before.OutSpeed);
        EXPECT_EQ(after.CFlag, before.CFlag);
        engine.StartWorker();
        EXPECT_TRUE(WorkersAre(0));
    }
}

TEST_F(SerialEngineTest, FlowControlReachesTheTtyAsAsked)
{
    struct Case
    {
        FlowControl Flow;
        bool HardwareBefore;  // CRTSCTS set on the tty before the open
        bool Hardware;        // CRTSCTS after
        bool XonXoff;         // IXON and IXOFF after
    };
    const Case cases[] = {
        // Left as it was, as a file without flow control asks; XON/XOFF is
        // off all the same, since no Windows port has it on by itself.
        {FlowControl::Untouched, false, false, false}, {FlowControl::Untouched, true, true, false},
        {FlowControl::None, true, false, false},       {FlowControl::None, false, false, false},
        {FlowControl::RtsCts, false, true, false},     {FlowControl::XonXoff, true, false, true},
        {FlowControl::XonXoff, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flow " << int(c.Flow) << ", hardware before " << c.HardwareBefore);
        termios preset{};
        ASSERT_EQ(tcgetattr(Port.Slave, &preset), 0);
        preset.c_cflag = c.HardwareBefore ? (preset.c_cflag | CRTSCTS) : (preset.c_cflag & ~CRTSCTS);
        preset.c_iflag |= IXON | IXOFF;
        ASSERT_EQ(tcsetattr(Port.Slave, TCSANOW, &preset), 0);

        CSerialComm engine;
        CommParams params = ParamsFor(Port);
        params.Flow = c.Flow;
        ASSERT_TRUE(engine.Open(params, &Owner));
        KernelTermios seen;
        ASSERT_TRUE(GetKernelTermios(Port.Master, seen));
        EXPECT_EQ((seen.CFlag & CRTSCTS) != 0, c.Hardware);
        EXPECT_EQ((seen.IFlag & IXON) != 0, c.XonXoff);
        EXPECT_EQ((seen.IFlag & IXOFF) != 0, c.XonXoff);
        EXPECT_EQ(seen.IFlag & IXANY, 0u);
        if (c.XonXoff) {
            EXPECT_EQ(seen.Cc[VSTART], 0x11);
            EXPECT_EQ(seen.Cc[VSTOP], 0x13);
        }
        engine.Close();
    }
}

TEST_F(SerialEngineTest, ByteCountsFollowWhatWentOutAndCameInSinceTheOpen)
{
    CCommLink link;
    EXPECT_EQ(link.GetByteCounts(), (SerialByteCounts{0, 0}));
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    link.Send(u"hello");
    link.SendBytes(std::string(3000, 'x'));
    EXPECT_EQ(Port.Read(3005).size(), 3005u);
    Port.Write(std::string(70000, 'y'));
    ASSERT_TRUE(Owner.WaitForBytes(70000));
    ASSERT_TRUE(Eventually([&] {
        return link.GetByteCounts() == SerialByteCounts{70000, 3005};
    })) << link.GetByteCounts().Received
        << " received, " << link.GetByteCounts().Sent << " sent";

    // Bytes sent count as the driver takes them, piece by piece: a text far
    // larger than a pty holds, with nobody reading, is partly counted.
    const std::string big(1 << 20, 'b');
    link.SendBytes(big);
    ASSERT_TRUE(Eventually([&] { return link.GetByteCounts().Sent > 3005; }));
    EXPECT_LT(link.GetByteCounts().Sent, 3005 + big.size());
    EXPECT_EQ(Port.Read(big.size()).size(), big.size());
    ASSERT_TRUE(Eventually([&] { return link.GetByteCounts().Sent == 3005 + big.size(); }))
        << link.GetByteCounts().Sent << " sent";

    // They stay after the close, and start again with the next open.
    link.Close();
    EXPECT_EQ(link.GetByteCounts(), (SerialByteCounts{70000, 3005 + big.size()}));
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    EXPECT_EQ(link.GetByteCounts(), (SerialByteCounts{0, 0}));
    link.Close();
}

TEST_F(SerialEngineTest, ReceivesOneMebibyteInOrderInRuns)
{
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>((i * 131 + (i >> 12)) & 0xFF);

    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    std::thread writer([&] { Port.Write(sent); });
    const bool all = Owner.WaitForBytes(sent.size());
    writer.join();
    ASSERT_TRUE(all) << Owner.Received().size() << " bytes arrived";

    const std::string received = Owner.Received();
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "bytes lost, doubled or reordered";
    EXPECT_TRUE(Owner.ErrorsReported().empty());
    // Each read is handed over whole: a flood comes in runs of many bytes.
    EXPECT_LT(Owner.RunsReported(), int(sent.size() / 64));
}

TEST_F(SerialEngineTest, TextsHandedOverFasterThanWrittenArriveWholeInOrder)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));

    // The far side reads nothing until all are handed over, so the pty fills
    // up and the texts wait in the engine.
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        std::u16string text;
        const int length = (i * 37) % 700;
        for (int k = 0; k < length; ++k)
            text.push_back(static_cast<char16_t>(u'!' + (i + k) % 90));
        if (i % 5 == 0)
            text += u"\u0100x\u4E2D";  // low bytes 0x00 and 0x2D
        text.push_back(u'\r');
        EXPECT_TRUE(link.Send(text));
        for (char16_t unit : text)
            expected.push_back(static_cast<char>(unit & 0xFF));
    }
    ASSERT_GT(expected.size(), 100'000u);

    const std::string written = Port.Read(expected.size());
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "a text was cut, dropped or reordered";
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

// A long text takes a long time on the wire; what the device sends meanwhile
// (an echo, a prompt) is read while it goes out, not after: a port left
// unread for the whole write overruns the driver's receive buffer.
TEST_F(SerialEngineTest, WhatArrivesDuringALongWriteIsReadMeanwhile)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    std::u16string text;
    std::string expected;
    for (int i = 0; expected.size() < (1u << 20); ++i) {
        const char c = static_cast<char>('a' + i % 26);
        text.push_back(static_cast<char16_t>(c));
        expected.push_back(c);
    }
    ASSERT_TRUE(link.Send(text));

    // The far side takes the text at a line's pace: 4 KiB every 5 ms.
    std::atomic<std::size_t> taken{0};
    std::string written;
    std::thread line([&] {
        while (written.size() < expected.size()) {
            const std::string piece = Port.Read(std::min<std::size_t>(4096, expected.size() - written.size()));
            if (piece.empty())
                return;
            written += piece;
            taken = written.size();
            std::this_thread::sleep_for(5ms);
        }
    });
    ASSERT_TRUE(Eventually([&] { return taken >= 64 * 1024; }));
    Port.Write("echo");
    const bool echoed =
        Owner.WaitForBytes([](const std::string& bytes) { return bytes.find("echo") != std::string::npos; });
    const std::size_t takenWhenEchoed = taken;
    line.join();
    EXPECT_TRUE(echoed);
    // Read at once, not when the last of the text had left (the pty holds
    // some of it, so that end comes a little before the far side took all).
    EXPECT_LT(takenWhenEchoed, expected.size() / 2) << "nothing was read until the write had ended";
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the text was cut or reordered";
    EXPECT_TRUE(Owner.ErrorsReported().empty());
    EXPECT_EQ(link.Close(), 0u);
}

TEST_F(SerialEngineTest, AWriteIsDoneOnceItsLastByteHasLeftOrACloseDroppedIt)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    const std::uint64_t first = link.QueueBytes("one");
    EXPECT_EQ(Port.Read(3), "one");
    EXPECT_TRUE(Eventually([&] { return link.IsWriteDone(first); }));

    // More than the pty holds, with nobody reading: the write, and the one
    // queued behind it, stay pending.
    const std::string big(1 << 20, 'b');
    const std::uint64_t blocked = link.QueueBytes(big);
    const std::uint64_t behind = link.QueueBytes("tail");
    EXPECT_EQ(behind, blocked + 1);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(link.IsWriteDone(blocked));
    EXPECT_FALSE(link.IsWriteDone(behind));

    // Read up to the end of the big one: it is done, the one behind it too
    // once it has gone out.
    EXPECT_EQ(Port.Read(big.size()).size(), big.size());
    EXPECT_TRUE(Eventually([&] { return link.IsWriteDone(blocked); }));
    EXPECT_EQ(Port.Read(4), "tail");
    EXPECT_TRUE(Eventually([&] { return link.IsWriteDone(behind); }));

    // Writes still waiting when the port is closed are dropped, so they are
    // over too.
    const std::uint64_t stuck = link.QueueBytes(big);
    const std::uint64_t dropped = link.QueueBytes("dropped");
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(link.IsWriteDone(dropped));
    EXPECT_EQ(link.Close(), 2u);
    EXPECT_TRUE(link.IsWriteDone(stuck));
    EXPECT_TRUE(link.IsWriteDone(dropped));
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

TEST_F(SerialEngineTest, ReportedWritesAreToldOnceWrittenInOrderWithWhatArrives)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    link.SetReportWrites(true);
    Port.Write("boot> ");
    ASSERT_TRUE(Owner.WaitForBytes(6));
    link.QueueBytes("AT\r");
    EXPECT_EQ(Port.Read(3), "AT\r");
    ASSERT_TRUE(Owner.WaitForWrites(1));
    Port.Write("OK\r\n");
    ASSERT_TRUE(Owner.WaitForBytes(10));
    // Two writes with nothing between them stay two.
    link.Send(u"a");
    link.Send(u"b");
    EXPECT_EQ(Port.Read(2), "ab");
    ASSERT_TRUE(Owner.WaitForWrites(3));
    EXPECT_EQ(Owner.ReceivedAndWritten(), "boot> [AT\r]OK\r\n[a][b]");

    // Not reported: writes queued while reports are off, and writes a close
    // drops unwritten.
    link.SetReportWrites(false);
    link.QueueBytes("quiet");
    EXPECT_EQ(Port.Read(5), "quiet");
    Port.Write("z");
    ASSERT_TRUE(Owner.WaitForBytes(11));
    link.SetReportWrites(true);
    link.QueueBytes(std::string(1 << 20, 'x'));
    link.QueueBytes("dropped");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(link.Close(), 2u);
    EXPECT_EQ(Owner.WritesReported().size(), 3u);
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

TEST_F(SerialEngineTest, SlowStreamGathersIntoFewRunsAndWritesStillGoOut)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));

    // A byte every millisecond for 200 ms, as a slow device trickles: read
    // piece by piece it would come in as many runs as bytes. (Kept to its
    // schedule, so that a busy machine does not stretch it.)
    std::string sent;
    std::thread writer([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_until(start + i * 1ms);
            const std::string byte(1, static_cast<char>('a' + i % 26));
            Port.Write(byte);
        }
    });
    for (int i = 0; i < 200; ++i)
        sent.push_back(static_cast<char>('a' + i % 26));
    // Sent while the worker lets the stream gather.
    ASSERT_TRUE(Owner.WaitForBytes(1));
    EXPECT_TRUE(link.Send(u"AT\r"));
    EXPECT_EQ(Port.Read(3), "AT\r");
    writer.join();

    ASSERT_TRUE(Owner.WaitForBytes(sent.size()));
    EXPECT_EQ(Owner.Received(), sent);
    EXPECT_LT(Owner.RunsReported(), 100);
    link.Close();
    EXPECT_FALSE(link.IsOpen());
}

TEST(SerialEngineHoldOff, OnlyASlowStreamIsLeftToGather)
{
    struct Case
    {
        std::size_t Received;
        std::chrono::microseconds SincePreviousRead;
        bool Slow;
    };
    const Case cases[] = {
        {256, 10ms, true},       // 25.6 KB/s in 10 ms pieces
        {512, 20ms, true},       // the same after a hold-off
        {1, 1s, true},           // the first byte after a quiet second
        {2048, 20ms, false},     // 100 KB/s
        {300, 100us, false},     // a flood read as fast as it comes, in small pieces
        {1, 0us, false},         // two reads with no time between them
        {64 * 1024, 1s, false},  // a backlog read at once
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSerialComm::IsSlowStream(c.Received, c.SincePreviousRead), c.Slow)
            << c.Received << " bytes after " << c.SincePreviousRead.count() << " us";
}

TEST_F(SerialEngineTest, SendNarrowsEachUnitToItsLowByte)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    const std::pair<std::u16string, std::string> cases[] = {
        {u"AT\r", "AT\r"},
        {u"", ""},
        {u"\u00E9\u4E2D", "\xE9\x2D"},
        {u"a\u0100b", std::string("a\0b", 3)},
        {std::u16string(300, u'q'), std::string(300, 'q')},
    };
    std::string expected;
    for (const auto& [text, bytes] : cases) {
        link.Send(text);
        expected += bytes;
    }
    EXPECT_EQ(Port.Read(expected.size()), expected);
}

TEST_F(SerialEngineTest, SecondOpenOfTheSamePortFails)
{
    CCommLink first;
    ASSERT_TRUE(first.Open(ParamsFor(Port), &Owner));

    CCommLink second;
    CRecordingOwner secondOwner;
    EXPECT_FALSE(second.Open(ParamsFor(Port), &secondOwner));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.IsOpen());

    first.Close();
    ExpectWorking(second, secondOwner, Port);
}

TEST_F(SerialEngineTest, PortLockedByAnotherProgramCannotBeOpened)
{
    const int other = open(Port.Path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    CCommLink link;
    EXPECT_FALSE(link.Open(ParamsFor(Port), &Owner));
    EXPECT_FALSE(link.IsOpen());

    close(other);
    ExpectWorking(link, Owner, Port);
}

TEST_F(SerialEngineTest, MissingPortThenWorkingPortWithOneWorker)
{
    CCommLink link;
    CommParams missing;
    missing.Port = u"/dev/quillon-no-such-port";
    EXPECT_FALSE(link.Open(missing, &Owner));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(Eventually([&] { return !link.GetEngine().IsWorkerRunning(); }));
    EXPECT_TRUE(WorkersAre(0));

    ExpectWorking(link, Owner, Port);
    EXPECT_TRUE(WorkersAre(1));
    link.Close();
    EXPECT_TRUE(WorkersAre(0));
}

TEST_F(SerialEngineTest, RepeatedOpenAndCloseKeepsOneWorker)
{
    CCommLink link;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
        if (round % 2) {  // two open requests back to back
            ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
        }
        EXPECT_TRUE(WorkersAre(1));
        if (round % 3 == 0)
            link.Close();
    }
    Port.Write("end");
    EXPECT_TRUE(Owner.WaitForBytes(3));
    EXPECT_EQ(Owner.Received(), "end");
    link.Close();
    EXPECT_TRUE(WorkersAre(0));
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialEngineTest, FarSideClosedMidStreamEndsTheWorkerOnce)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    Port.Write(std::string(1000, 'a'));
    ASSERT_TRUE(Owner.WaitForBytes(1));
    Port.Write(std::string(1000, 'b'));
    const double cpuBefore = ProcessCpuSeconds();
    Port.CloseMaster();

    // A worker that took end of file for "nothing yet" would burn a core.
    ASSERT_TRUE(Owner.WaitForStateChange());
    std::this_thread::sleep_for(1s);
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.5);
    EXPECT_TRUE(Eventually([&] { return !link.GetEngine().IsWorkerRunning(); }));
    EXPECT_TRUE(WorkersAre(0));
    EXPECT_FALSE(link.IsOpen());
    // The system's code for a hung-up tty comes with the report.
    EXPECT_EQ(Owner.ErrorsReported(), (std::vector<ReportedError>{{"ReadFile()", EIO}}));
    EXPECT_EQ(Owner.StateChangesReported(), 1);

    // Sending now neither reports nor hangs: no worker, nothing written.
    link.Send(u"late");
    EXPECT_EQ(Owner.ErrorsReported().size(), 1u);

    // The device back (under another pty): what waited goes out first.
    Pty replacement;
    ExpectWorking(link, Owner, replacement);
    EXPECT_TRUE(WorkersAre(1));
    EXPECT_EQ(replacement.Read(4), "late");
    EXPECT_EQ(link.Close(), 0u);
}

TEST_F(SerialEngineTest, CloseDuringAWriteNobodyReadsReturns)
{
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    // Far more than a pty holds; with the port's timeouts this write would
    // wait for hours.
    link.Send(std::u16string(1 << 20, u'w'));
    link.Send(u"next");
    std::this_thread::sleep_for(100ms);
    // Both are dropped: the one cut short and the one that waited.
    EXPECT_EQ(link.Close(), 2u);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(WorkersAre(0));
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

TEST_F(SerialEngineTest, PendingBytesCountUntilWrittenAndDiscardDropsOnlyWhatWaits)
{
    CSerialComm engine;
    ASSERT_TRUE(engine.Open(ParamsFor(Port), &Owner));
    EXPECT_EQ(engine.GetPendingWriteBytes(), 0u);

    // The far side reads nothing yet: the first text, far more than a pty
    // holds, stays under way while the others wait behind it. Queued before
    // the worker starts, so that none of it has gone when counted.
    std::string first(1 << 20, '\0');
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>((i * 13 + (i >> 9)) & 0xFF);
    engine.QueueWrite(first);
    engine.QueueWrite(std::string(1000, 'b'));
    engine.QueueWrite(std::string(2000, 'c'));
    EXPECT_EQ(engine.GetPendingWriteBytes(), first.size() + 3000);
    engine.StartWorker();
    std::this_thread::sleep_for(100ms);

    // Only the piece the driver is taking now still goes; everything else,
    // the rest of the first text included, is dropped and counted.
    const std::size_t dropped = engine.DiscardPendingWrites();
    EXPECT_GT(dropped, 3000u);
    EXPECT_LE(engine.GetPendingWriteBytes(), CSerialComm::WritePieceSize(ParamsFor(Port).BaudRate));
    const std::size_t sentOfFirst = first.size() + 3000 - dropped;
    engine.QueueWrite("tail");
    const std::string written = Port.Read(sentOfFirst + 4);
    ASSERT_EQ(written.size(), sentOfFirst + 4);
    EXPECT_TRUE(written == first.substr(0, sentOfFirst) + "tail") << "bytes were lost or a dropped piece went out";
    EXPECT_TRUE(Eventually([&] { return engine.GetPendingWriteBytes() == 0; }));
    EXPECT_EQ(engine.DiscardPendingWrites(), 0u);

    // A close drops what is pending.
    engine.QueueWrite(std::string(1 << 20, 'x'));
    engine.QueueWrite("more");
    std::this_thread::sleep_for(50ms);
    engine.Close();
    EXPECT_EQ(engine.GetPendingWriteBytes(), 0u);
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

TEST_F(SerialEngineTest, BackloggedOwnerLeavesTheBytesInThePortUntilItCatchesUp)
{
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>((i * 7 + (i >> 10)) & 0xFF);

    Owner.Backlogged = true;
    CCommLink link;
    ASSERT_TRUE(link.Open(ParamsFor(Port), &Owner));
    // Far more than a pty holds: with the worker not reading, the far side's
    // writes block.
    std::atomic<bool> allWritten{false};
    std::thread writer([&] {
        Port.Write(sent);
        allWritten = true;
    });

    // Queued texts still go out meanwhile.
    link.Send(u"AT\r");
    EXPECT_EQ(Port.Read(3), "AT\r");
    // Time in which a worker that ignored the owner would have read plenty.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Owner.Received().empty());
    EXPECT_FALSE(allWritten);

    Owner.Backlogged = false;
    const bool all = Owner.WaitForBytes(sent.size());
    if (!all)
        Port.CloseMaster();  // so that the writer ends
    writer.join();
    ASSERT_TRUE(all) << Owner.Received().size() << " bytes arrived";
    EXPECT_TRUE(Owner.Received() == sent) << "bytes lost, doubled or reordered";

    // Held back again with bytes waiting: they stay in the port, and Close
    // does not wait for the owner.
    Owner.Backlogged = true;
    Port.Write("tail");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Owner.Received().size(), sent.size());
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(WorkersAre(0));
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}
