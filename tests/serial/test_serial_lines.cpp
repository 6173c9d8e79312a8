// The engine's line operations and the modem lines it reports, on ptys whose
// lines the LD_PRELOAD shim of tests/serial/modem_line_shim.cpp emulates: it
// answers the line requests from a state that the tests set, and records every
// line change, break and write with its time, so that their order and rough
// length can be checked. Timing bounds are generous: the machine may be busy.
#include "CRecordingOwner.h"
#include "CTestPty.h"
#include "ModemShimState.h"

#include "serial/CCommLink.h"
#include "serial/CSerialComm.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using Request = ModemShim::Request;

// A plain copy of one shim event, detached from the shared state, so a test can compare and print
// it while the shim goes on recording.
struct Recorded
{
    Request What;
    // For a write this is the number of bytes written; the tests here do not look at it for line
    // changes.
    std::uint32_t Value;
    // The shim's time stamp. The tests use only the difference between two of them, never the
    // value itself.
    std::chrono::nanoseconds When;
};

// The shared fields are plain integers that the engine's worker may reach through the shim while
// the test uses them, so the fixture wraps each flag, counter and setting in an atomic_ref at
// every access.
std::atomic_ref<std::uint32_t> Field(std::uint32_t& field)
{
    return std::atomic_ref<std::uint32_t>(field);
}

ModemShim::State* ShimState()
{
    using Getter = ModemShim::State* (*)();
    // The lookup searches the libraries loaded into the process, so it finds the function only if
    // the shim was preloaded. Without it the result is null, which SetUp turns into a failed
    // assertion.
    const auto getter = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "QuillonModemShimState"));
    return getter ? getter() : nullptr;
}

const char* Name(Request request)
{
    // There is no default case, so a compiler can warn when a new request is missing here. None
    // and any value outside the enumeration fall through to "none".
    switch (request) {
    case Request::DtrOn:
        return "DTR on";
    case Request::DtrOff:
        return "DTR off";
    case Request::RtsOn:
        return "RTS on";
    case Request::RtsOff:
        return "RTS off";
    case Request::BreakOn:
        return "break on";
    case Request::BreakOff:
        return "break off";
    case Request::Write:
        return "write";
    case Request::None:
        break;
    }
    return "none";
}

// Joins the names in recorded order for failure messages, for example "write, DTR on, RTS off"; no
// events give an empty text.
std::string Describe(const std::vector<Recorded>& events)
{
    std::string text;
    for (const Recorded& event : events)
        text += std::string(text.empty() ? "" : ", ") + Name(event.What);
    return text;
}

// Keeps only the order of the requests, so that a whole sequence can be compared with one expected
// vector, without the times, which differ on each run.
std::vector<Request> Kinds(const std::vector<Recorded>& events)
{
    std::vector<Request> kinds;
    for (const Recorded& event : events)
        kinds.push_back(event.What);
    return kinds;
}

class SerialLinesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Shim = ShimState();
        // If this fails, GoogleTest skips the test body but still runs TearDown, which is why
        // TearDown checks the pointer.
        ASSERT_NE(Shim, nullptr) << "run with LD_PRELOAD naming the modem-line shim (quillon_modem_line_shim)";
        // Only this test's pty, starting with its output lines down and the
        // device's lines up.
        const long number = std::stol(Port.Path.substr(Port.Path.rfind('/') + 1));
        // The number is stored plus one because 0 stands for no pty: a path ending in /7 is stored
        // as 8, and one ending in /0 as 1 rather than as none.
        Field(Shim->Pty).store(std::uint32_t(number + 1));
        Field(Shim->Outputs).store(0);
        Field(Shim->Inputs).store(ModemShim::Cts | ModemShim::Dsr | ModemShim::Dcd);
        Field(Shim->Emulating).store(1);
        ClearEvents();
    }

    void TearDown() override
    {
        // The engine closes before the pty is taken from the shim, so that a change made by
        // closing, such as ending a break, still meets the emulated lines.
        Engine.Close();
        if (Shim)
            Field(Shim->Pty).store(0);
    }

    void ClearEvents()
    {
        // The flags go down before the count. Once the count is 0 the slots are used again from
        // the first, and a flag left at 1 would make Events() take an old entry for a new one.
        for (ModemShim::Event& event : Shim->Events)
            Field(event.Ready).store(0);
        Field(Shim->EventCount).store(0);
    }

    std::vector<Recorded> Events()
    {
        std::vector<Recorded> events;
        // The count is limited to the array's capacity, so a larger count cannot lead the loop
        // past the last slot.
        const std::uint32_t count = std::min(Field(Shim->EventCount).load(), ModemShim::State::Capacity);
        for (std::uint32_t i = 0; i < count; ++i) {
            ModemShim::Event& event = Shim->Events[i];
            // A slot can be counted before its contents are complete. Stopping at the first such
            // slot keeps the result an unbroken prefix in order, and the acquire load makes the
            // plain fields below readable once the flag is seen.
            if (Field(event.Ready).load(std::memory_order_acquire) == 0)
                break;
            events.push_back({event.What, event.Value, std::chrono::nanoseconds(event.Nanoseconds)});
        }
        return events;
    }

    // Waits, with a generous deadline, for count events to be recorded.
    std::vector<Recorded> WaitForEvents(std::size_t count)
    {
        // At the deadline this returns what there is, so the result can be shorter than count; it
        // can also be longer. A caller must check the kinds before it indexes into the result.
        const auto end = std::chrono::steady_clock::now() + 60s;
        std::vector<Recorded> events = Events();
        while (events.size() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
            events = Events();
        }
        return events;
    }

    void Open(FlowControl flow = FlowControl::Untouched)
    {
        CommParams params;
        params.Port = Port.Port();
        // LongTextGoesOutWholeInPiecesBeforeTheLineOperationAfterIt asks for the piece size at
        // this same rate; the two must change together.
        params.BaudRate = 115200;
        params.Flow = flow;
        ASSERT_TRUE(Engine.Open(params, &Owner));
        Engine.StartWorker();
    }

    // Points into the preloaded library's state, which the fixture does not own and which outlives
    // each test.
    ModemShim::State* Shim = nullptr;
    CTestPty Port;
    CRecordingOwner Owner;
    // Declared last, so it is destroyed first, while the owner and the pty it was opened with
    // still exist.
    CSerialComm Engine;
};

// Whole milliseconds, cut off rather than rounded: 1499.9 ms counts as 1499. The first event must
// be the earlier one, or the result is negative.
std::chrono::milliseconds Between(const Recorded& first, const Recorded& second)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(second.When - first.When);
}

TEST_F(SerialLinesTest, OutputLinesChangeInOrderWithTheWritesAndAreReadBack)
{
    Open();
    // The open raises RTS and leaves DTR as the system had it.
    ASSERT_TRUE(Owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Rts == LineLevel::High && lines.Out.Dtr == LineLevel::Low; }));

    // Cleared only after the opening's lines were reported, so that the raising of RTS at open is
    // not counted among the six events below.
    ClearEvents();
    ASSERT_TRUE(Engine.QueueWrite("a"));
    ASSERT_TRUE(Engine.QueueSetDtr(true));
    ASSERT_TRUE(Engine.QueueSetRts(false));
    ASSERT_TRUE(Engine.QueueWrite("bc"));
    ASSERT_TRUE(Engine.QueueSetDtr(false));
    ASSERT_TRUE(Engine.QueueSetDtr(true));
    const std::vector<Recorded> events = WaitForEvents(6);
    // The last two entries show that a drop of DTR followed at once by a raise is carried out as
    // two changes, not merged into none.
    EXPECT_EQ(Kinds(events), (std::vector<Request>{Request::Write, Request::DtrOn, Request::RtsOff, Request::Write,
                                                   Request::DtrOff, Request::DtrOn}))
        << Describe(events);
    EXPECT_EQ(Port.Read(3), "abc");

    // The shim records a change before the owner has necessarily heard of it, so the test waits
    // for the report before it reads the lines back.
    ASSERT_TRUE(Owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High && lines.Out.Rts == LineLevel::Low; }));
    const SerialLines lines = Engine.GetLines();
    EXPECT_EQ(lines.Out.Dtr, LineLevel::High);
    EXPECT_EQ(lines.Out.Rts, LineLevel::Low);
    EXPECT_EQ(lines.In.Cts, LineLevel::High);
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

// The writes recorded before the first event of kind what, and their bytes.
std::pair<std::size_t, std::size_t> WritesBefore(const std::vector<Recorded>& events, Request what)
{
    // The first number counts writes, the second adds up their bytes. Writes of 3 and 1 bytes,
    // then DTR on, then a write of 1 give {2, 4} for DtrOn. If the kind never occurs, all writes
    // are counted.
    std::pair<std::size_t, std::size_t> writes{0, 0};
    for (const Recorded& event : events) {
        if (event.What == what)
            break;
        if (event.What == Request::Write) {
            ++writes.first;
            writes.second += event.Value;
        }
    }
    return writes;
}

// A text of several pieces keeps the front of the queue until its last piece
// has gone: a line operation queued after it waits for all of it.
TEST_F(SerialLinesTest, LongTextGoesOutWholeInPiecesBeforeTheLineOperationAfterIt)
{
    Open();
    ClearEvents();
    const std::size_t piece = CSerialComm::WritePieceSize(115200);
    // Five full pieces and a remainder of 100 bytes need at least six writes. The check below is a
    // lower bound, because a piece may itself go out in several writes.
    const std::string text(5 * piece + 100, 't');
    const std::uint64_t ticket = Engine.QueueWrite(text);
    ASSERT_TRUE(Engine.QueueSetDtr(true));
    const std::uint64_t after = Engine.QueueWrite("z");
    // The tickets are consecutive although a line operation was queued between the texts: line
    // operations take no ticket.
    EXPECT_EQ(after, ticket + 1);
    EXPECT_EQ(Port.Read(text.size() + 1), text + "z");
    ASSERT_TRUE(Owner.WaitForLines([](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High; }));
    // The last byte can be read from the pty before the engine has marked its ticket done, so the
    // test polls for that instead of checking once.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!Engine.IsWriteDone(after) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(Engine.IsWriteDone(after));

    const std::vector<Recorded> events = Events();
    const auto [writes, bytes] = WritesBefore(events, Request::DtrOn);
    EXPECT_GE(writes, 6u) << Describe(events);
    EXPECT_EQ(bytes, text.size()) << Describe(events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().What, Request::Write) << Describe(events);
    EXPECT_EQ(events.back().Value, 1u);
    EXPECT_EQ(Engine.GetByteCounts().Sent, text.size() + 1);
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

// The file sender's discard drops the bytes waiting, but a line operation the
// user queued among them is no part of a text and still happens, in order.
TEST_F(SerialLinesTest, DiscardDropsTheTextsAndKeepsTheLineOperationsAmongThem)
{
    Open();
    ClearEvents();
    // One mebibyte is far more than a pty buffers, so with no reader the first text cannot finish
    // and everything after it stays queued.
    const std::string big(1 << 20, 'w');
    const std::uint64_t first = Engine.QueueWrite(big);
    ASSERT_TRUE(Engine.QueueSetDtr(true));
    const std::uint64_t dropped = Engine.QueueWrite("dropped");
    ASSERT_TRUE(Engine.QueueSetRts(false));
    // Nobody reads: the first text stays under way.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(Engine.IsWriteDone(first));

    const std::size_t discarded = Engine.DiscardPendingWrites();
    // More than the 7 bytes of "dropped" must go, which proves that the unsent rest of the first
    // text was discarded too.
    ASSERT_GT(discarded, std::string("dropped").size());
    // What was queued less what was discarded is what left: 1048576 + 7 - 1040391 would give 8192
    // bytes sent.
    const std::size_t sent = big.size() + 7 - discarded;
    const std::uint64_t last = Engine.QueueWrite("x");
    EXPECT_EQ(Port.Read(sent + 1), std::string(sent, 'w') + "x");
    ASSERT_TRUE(Owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High && lines.Out.Rts == LineLevel::Low; }));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!Engine.IsWriteDone(last) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // A discarded text counts as done, so whoever waits for its ticket is not left waiting for
    // bytes that will never go.
    EXPECT_TRUE(Engine.IsWriteDone(dropped));
    EXPECT_TRUE(Engine.IsWriteDone(last));
    EXPECT_EQ(Engine.GetPendingWriteBytes(), 0u);

    const std::vector<Recorded> events = Events();
    EXPECT_EQ(WritesBefore(events, Request::DtrOn).second, sent) << Describe(events);
    // The number of writes depends on how much the pty took, so only the line changes are compared
    // as an exact sequence.
    std::vector<Request> lineEvents;
    for (const Recorded& event : events) {
        if (event.What != Request::Write)
            lineEvents.push_back(event.What);
    }
    EXPECT_EQ(lineEvents, (std::vector<Request>{Request::DtrOn, Request::RtsOff})) << Describe(events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().What, Request::Write) << Describe(events);
    EXPECT_EQ(events.back().Value, 1u);
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

// The piece on its way when the texts are dropped went without waiting to
// leave (more was to follow); it must still leave before the line changes.
TEST_F(SerialLinesTest, PieceOnItsWayWhenDiscardedLeavesBeforeTheLineOperationAfterIt)
{
    Open();
    ClearEvents();
    constexpr std::uint32_t holdMs = 400;
    // Set before the text is queued, so that it already applies to the piece under way at the
    // discard.
    Field(Shim->OutQueueHoldMs).store(holdMs);
    Engine.QueueWrite(std::string(1 << 20, 'w'));
    ASSERT_TRUE(Engine.QueueSetDtr(true));
    // Nobody reads: the text stays under way.
    std::this_thread::sleep_for(100ms);
    const std::size_t sent = (1 << 20) - Engine.DiscardPendingWrites();
    EXPECT_EQ(Port.Read(sent), std::string(sent, 'w'));
    ASSERT_TRUE(Owner.WaitForLines([](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High; }));
    // SetUp does not reset this field and the shim's state is shared by all tests in the process,
    // so the hold is taken back here.
    Field(Shim->OutQueueHoldMs).store(0);

    const std::vector<Recorded> events = Events();
    const auto dtr =
        std::find_if(events.begin(), events.end(), [](const Recorded& event) { return event.What == Request::DtrOn; });
    // Both checks guard the std::prev below, which needs a DTR event that exists and is not the
    // first.
    ASSERT_NE(dtr, events.end()) << Describe(events);
    ASSERT_NE(dtr, events.begin()) << Describe(events);
    const Recorded& lastWrite = *std::prev(dtr);
    EXPECT_EQ(lastWrite.What, Request::Write) << Describe(events);
    // Allows 50 ms of slack: with a hold of 400 ms, DTR must rise at least 350 ms after the last
    // write.
    EXPECT_GE(dtr->When - lastWrite.When, std::chrono::milliseconds(holdMs - 50)) << Describe(events);
    EXPECT_TRUE(Owner.ErrorsReported().empty());
}

TEST_F(SerialLinesTest, BreakLastsItsTimeWhileBytesStillArriveAndWhatFollowsWaits)
{
    Open();
    ClearEvents();
    ASSERT_TRUE(Engine.QueueWrite("a"));
    ASSERT_TRUE(Engine.QueueBreak(1500ms));
    ASSERT_TRUE(Engine.QueueWrite("b"));
    // The caller is not kept for the break: it has not ended yet.
    for (const Recorded& event : Events())
        EXPECT_NE(event.What, Request::BreakOff);

    ASSERT_EQ(Kinds(WaitForEvents(2)), (std::vector<Request>{Request::Write, Request::BreakOn}));
    ASSERT_TRUE(Owner.WaitForLines([](const SerialLines& lines) { return lines.Out.Break; }));
    // The worker still receives during the break.
    Port.Write("during");
    ASSERT_TRUE(Owner.WaitForBytes(6));
    // Sampled as soon as the bytes have arrived: just the write and the start of the break means
    // the break had not ended. It must be taken before the wait for four events, which outlasts
    // the break.
    const bool breakStillOn = Kinds(Events()).size() == 2;

    const std::vector<Recorded> events = WaitForEvents(4);
    ASSERT_EQ(Kinds(events),
              (std::vector<Request>{Request::Write, Request::BreakOn, Request::BreakOff, Request::Write}))
        << Describe(events);
    EXPECT_TRUE(breakStillOn) << "the bytes came only after the break";
    // The lower bound leaves 100 ms of slack on the 1500 ms asked for; the upper one only catches
    // a break that hangs.
    EXPECT_GE(Between(events[1], events[2]), 1400ms);
    EXPECT_LT(Between(events[1], events[2]), 10s);
    EXPECT_EQ(Port.Read(2), "ab");
    EXPECT_TRUE(Owner.WaitForLines([](const SerialLines& lines) { return !lines.Out.Break; }));
}

TEST_F(SerialLinesTest, ResetPulseDropsDtrAndRtsThenRaisesThem)
{
    Open();
    // DTR starts low in this fixture, so it is raised first; otherwise the pulse would have no
    // high DTR to drop.
    ASSERT_TRUE(Engine.QueueSetDtr(true));
    ASSERT_TRUE(Owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High && lines.Out.Rts == LineLevel::High; }));
    ClearEvents();

    ASSERT_TRUE(Engine.QueuePulseReset(CCommLink::DefaultResetPulseTime));
    const std::vector<Recorded> events = WaitForEvents(4);
    ASSERT_EQ(Kinds(events), (std::vector<Request>{Request::DtrOff, Request::RtsOff, Request::DtrOn, Request::RtsOn}))
        << Describe(events);
    // Measured from the second drop to the first raise, the span in which both lines are down.
    EXPECT_GE(Between(events[1], events[2]), 90ms);
    EXPECT_LT(Between(events[0], events[3]), 10s);

    // The owner saw both down, then both up.
    const std::vector<SerialLines> reports = Owner.LinesReported();
    const auto low = std::find_if(reports.begin(), reports.end(), [](const SerialLines& lines) {
        return lines.Out.Dtr == LineLevel::Low && lines.Out.Rts == LineLevel::Low;
    });
    EXPECT_NE(low, reports.end());
    EXPECT_TRUE(Owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High && lines.Out.Rts == LineLevel::High; }));
}

TEST_F(SerialLinesTest, ClosingDuringABreakEndsIt)
{
    Open();
    ClearEvents();
    ASSERT_TRUE(Engine.QueueBreak(CSerialComm::MaxLineStepTime));
    ASSERT_EQ(Kinds(WaitForEvents(1)), std::vector<Request>{Request::BreakOn});
    const auto start = std::chrono::steady_clock::now();
    Engine.Close();
    // Returning in under half the break's length shows that Close cuts the break short instead of
    // waiting it out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, CSerialComm::MaxLineStepTime / 2);
    // No wait is needed here: the end of the break must already be recorded when Close returns.
    EXPECT_EQ(Kinds(Events()), (std::vector<Request>{Request::BreakOn, Request::BreakOff}));
    EXPECT_EQ(Engine.GetLines(), SerialLines{});
    EXPECT_FALSE(Engine.QueueBreak(250ms));
    EXPECT_FALSE(Engine.QueueSetDtr(true));
}

// Ties one input line's bit in the shim's state to the member in which the engine reports that
// line, so a single test body serves all four lines.
struct InputCase
{
    const char* Name;
    std::uint32_t Bit;
    LineLevel SerialInputLines::*Line;
};

// GoogleTest finds this by argument-dependent lookup and prints the line's name instead of the raw
// bytes of the struct.
void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.Name;
}

class InputLinesTest : public SerialLinesTest, public testing::WithParamInterface<InputCase>
{};

TEST_P(InputLinesTest, ChangesReachTheOwner)
{
    const InputCase& c = GetParam();
    // Overrides the raised inputs from SetUp before the port opens, so the first report already
    // shows the line low and the first round begins with a real change.
    Field(Shim->Inputs).store(0);
    Open();
    ASSERT_TRUE(Owner.WaitForLines([&](const SerialLines& lines) { return lines.In.*c.Line == LineLevel::Low; }));
    std::chrono::nanoseconds slowest{0};
    for (int round = 0; round < 3; ++round) {
        for (const bool up : {true, false}) {
            const LineLevel wanted = up ? LineLevel::High : LineLevel::Low;
            // Taken before the bit changes, so the measured time covers the whole way from the
            // change to the owner and can only err on the long side.
            const auto changed = std::chrono::steady_clock::now();
            if (up)
                Field(Shim->Inputs).fetch_or(c.Bit);
            else
                Field(Shim->Inputs).fetch_and(~c.Bit);
            const auto reported =
                Owner.WaitForLines([&](const SerialLines& lines) { return lines.In.*c.Line == wanted; });
            ASSERT_TRUE(reported) << c.Name << (up ? " up" : " down") << " never reported";
            slowest = std::max(slowest, *reported - changed);
        }
    }
    // Only the line that moved: the others stay low.
    SerialInputLines others = Engine.GetLines().In;
    // The tested line is set to low in the copy, so the comparison speaks only of the other three.
    others.*c.Line = LineLevel::Low;
    EXPECT_EQ(others, (SerialInputLines{LineLevel::Low, LineLevel::Low, LineLevel::Low, LineLevel::Low}));
    std::cout << c.Name << ": slowest report " << std::chrono::duration_cast<std::chrono::microseconds>(slowest).count()
              << " us\n";
    // Also puts the time in GoogleTest's result file. It is only recorded, with no limit checked
    // against it.
    RecordProperty("slowest_report_us", int(std::chrono::duration_cast<std::chrono::microseconds>(slowest).count()));
}

// The last argument names each instance after its line, as in ChangesReachTheOwner/CTS. GoogleTest
// requires these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Lines, InputLinesTest,
                         testing::Values(InputCase{"CTS", ModemShim::Cts, &SerialInputLines::Cts},
                                         InputCase{"DSR", ModemShim::Dsr, &SerialInputLines::Dsr},
                                         InputCase{"DCD", ModemShim::Dcd, &SerialInputLines::Dcd},
                                         InputCase{"RI", ModemShim::Ri, &SerialInputLines::Ri}),
                         [](const testing::TestParamInfo<InputCase>& info) { return info.param.Name; });

// A plain pty: the kernel refuses every line request. The lines are unknown,
// the requests change nothing, and the port goes on working.
TEST_F(SerialLinesTest, PtyWithoutLinesReportsThemUnknownAndKeepsWorking)
{
    // Undoes what SetUp switched on, for this test only: the next SetUp turns the emulation on
    // again.
    Field(Shim->Emulating).store(0);
    // This test drives the port through a link of its own; the fixture's engine is never opened,
    // and TearDown's Close must cope with that.
    CCommLink link;
    CommParams params;
    params.Port = Port.Port();
    ASSERT_TRUE(link.Open(params, &Owner));
    ASSERT_TRUE(Owner.WaitForLines([](const SerialLines&) { return true; }));
    EXPECT_EQ(link.GetLines(), SerialLines{});

    // True here does not mean that a line moved: the calls succeed even though the kernel refuses
    // the change.
    EXPECT_TRUE(link.SetDtr(true));
    EXPECT_TRUE(link.SetRts(false));
    EXPECT_TRUE(link.PulseReset());
    EXPECT_TRUE(link.SendBytes("after"));
    // Receiving this text shows that the refused line operations ahead of it did not block what
    // was sent after them.
    EXPECT_EQ(Port.Read(5), "after");
    Port.Write("in");
    ASSERT_TRUE(Owner.WaitForBytes(2));

    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.GetLines().In, SerialInputLines{});
    EXPECT_EQ(link.GetLines().Out.Dtr, LineLevel::Unknown);
    for (const SerialLines& lines : Owner.LinesReported())
        EXPECT_EQ(lines.In, SerialInputLines{});
    EXPECT_TRUE(Owner.ErrorsReported().empty());
    EXPECT_EQ(Owner.StateChangesReported(), 0);
    link.Close();
}
}  // namespace
