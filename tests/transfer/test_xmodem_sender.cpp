// The XMODEM/YMODEM sender as a state machine, against a receiver played
// here block by block: what goes out, retries, cancels and timeouts.
#include "transfer/CXmodemSender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

using namespace std::chrono_literals;
using Protocol = CXmodemSender::Protocol;
using Outcome = CXmodemSender::Outcome;
using Failure = CXmodemSender::Failure;

namespace
{
// The control codes are strings so that they can be compared with a whole output and joined into
// answers such as an ACK followed by "C".
const std::string AckByte(1, '\x06');
const std::string NakByte(1, '\x15');
const std::string CanCan("\x18\x18");
const std::string EotByte(1, '\x04');

// The shifted term keeps blocks apart. With i * 31 alone the bytes would repeat every 256, so
// every second 128-byte block would be alike and a swapped block could pass; with it byte 0 is 0
// and byte 256 is 1.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + (i >> 8)) & 0xFF);
    return bytes;
}

// The function keeps a reference, so the string has to outlive the sender that reads through it.
// Near the end it returns a short count: for 500 bytes, 128 asked for at offset 384 give 116. At
// the end it returns 0, past it -1.
CXmodemSender::ReadFunction ReaderOf(const std::string& file)
{
    return [&file](std::uint64_t offset, std::uint8_t* into, std::size_t size) -> std::int64_t {
        if (offset > file.size())
            return -1;
        const std::size_t count = std::min<std::size_t>(size, file.size() - offset);
        std::memcpy(into, file.data() + offset, count);
        return static_cast<std::int64_t>(count);
    };
}

// A receiver after the protocol documents: checks each block's framing,
// number and check value, keeps the data, acknowledges duplicates without
// keeping them, refuses the first EOT of a YMODEM file once.
struct CFakeReceiver
{
    // Crc picks both the request and the length of the check value, Batch the YMODEM rules. Both
    // have to be set before the first request.
    bool Crc = true;
    bool Batch = false;

    std::string Data;
    std::string HeaderName;
    std::string HeaderInfo;
    std::string BlockKinds;  // 'S' for each 128-byte block kept, 'X' for each 1K one
    bool GotHeader = false;
    bool FileDone = false;
    bool BatchEnded = false;
    bool EotRefused = false;
    // Data starts at block 1, since 0 is the YMODEM header. As a single byte it wraps from 255 to
    // 0 just as the number on the line does.
    std::uint8_t Expected = 1;
    int BadBlocks = 0;

    // "C" asks for blocks with CRC-16, a NAK for blocks with the one-byte checksum.
    std::string Request() const { return Crc ? "C" : NakByte; }

    // Takes one whole output of the sender, a single block or an EOT, and returns what the far end
    // would send back. Nothing sent gets no answer.
    std::string Answer(const std::string& sent)
    {
        if (sent.empty())
            return {};
        if (sent == EotByte) {
            // EotRefused stays set, so an EOT repeated because its answer was lost is acknowledged
            // and not refused again.
            if (Batch && !EotRefused) {
                EotRefused = true;
                return NakByte;
            }
            FileDone = true;
            // The "C" after the ACK asks for the next header, which for a single file is the empty
            // one that ends the batch.
            return Batch ? AckByte + "C" : AckByte;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(sent.data());
        // Any other start byte is taken as 128 here and turned away by the check below.
        const std::size_t length = bytes[0] == 0x02 ? 1024 : 128;
        const std::size_t check = Crc ? 2 : 1;
        // The size is tested before bytes 1 and 2 are read, so a short output is not read past its
        // end. A CRC block of 128 bytes has 3 + 128 + 2 = 133. The number and its complement add
        // up to 0xFF, as 0x01 and 0xFE do.
        if ((bytes[0] != 0x01 && bytes[0] != 0x02) || sent.size() != 3 + length + check
            || std::uint8_t(bytes[1] + bytes[2]) != 0xFF) {
            ++BadBlocks;
            return NakByte;
        }
        const std::uint8_t* data = bytes + 3;
        if (Crc) {
            const std::uint16_t crc = CXmodemSender::Crc16(data, length);
            // The high byte comes first: a CRC of 0x31C3 goes as 0x31, 0xC3. The value comes from
            // the sender's own Crc16, so this proves the framing, while the check value test
            // covers the function itself.
            if (bytes[3 + length] != crc >> 8 || bytes[4 + length] != (crc & 0xFF)) {
                ++BadBlocks;
                return NakByte;
            }
        } else {
            // The checksum is the plain sum of the data bytes modulo 256; number and padding rules
            // play no part in it.
            std::uint8_t sum = 0;
            for (std::size_t i = 0; i < length; ++i)
                sum = std::uint8_t(sum + data[i]);
            if (bytes[3 + length] != sum) {
                ++BadBlocks;
                return NakByte;
            }
        }
        const std::string payload(reinterpret_cast<const char*>(data), length);
        const std::uint8_t number = bytes[1];
        // Block 0 is a header only before the file or after its end. In the middle of a long file
        // it is an ordinary data block whose number has wrapped. A header sent again also skips
        // this branch and is acknowledged as a duplicate, since Expected - 1 is then 0.
        if (Batch && number == 0 && (!GotHeader || FileDone)) {
            if (FileDone) {
                // The batch ends with a short block of zeros. Any other block 0 is acknowledged as
                // well, but leaves BatchEnded false for the test to notice.
                BatchEnded = payload == std::string(128, '\0');
                return AckByte;
            }
            GotHeader = true;
            // The name runs to the first NUL and the rest starts right behind it: for "fw.bin", 6
            // bytes long, at offset 7.
            HeaderName = payload.c_str();
            HeaderInfo = payload.c_str() + HeaderName.size() + 1;
            return AckByte + "C";
        }
        // The cast matters after a wrap: with Expected at 0 the block before is 255, not -1.
        if (number == std::uint8_t(Expected - 1))
            return AckByte;  // a block sent again after its ACK was lost
        // Neither the expected block nor the one before it: the two ends are out of step, which
        // sending again cannot mend, so the transfer is cancelled.
        if (number != Expected)
            return CanCan;
        Data += payload;
        BlockKinds += length == 1024 ? 'X' : 'S';
        ++Expected;
        return AckByte;
    }
};

// Plays a whole transfer; lose says which answers (counted from 0) never
// reach the sender, which then times out.
struct CExchange
{
    // Owns the sender but only refers to the receiver and, through the reader, to the file; both
    // have to outlive the exchange.
    CXmodemSender Sender;
    CFakeReceiver& Receiver;
    // A clock moved by hand, so timeouts are played out without waiting for them.
    CXmodemSender::Clock::time_point Now{};
    std::string Answer;
    int Answers = 0;

    // The 0 is the file's time, which then stays out of the YMODEM header.
    CExchange(Protocol protocol, const std::string& file, CFakeReceiver& receiver, const char* name = "data.bin")
        : Sender(protocol, {name, file.size(), 0}, ReaderOf(file))
        , Receiver(receiver)
    {
        Sender.Start(Now);
    }

    // One round hands the last answer to the sender, takes its output, reports it as sent and lets
    // the receiver answer. It ends when the outcome is no longer Running.
    void Run(const std::function<bool(int)>& lose = {})
    {
        std::string toSender = Receiver.Request();
        // The bound keeps a sender that makes no progress from hanging the test; the outcome is
        // then still Running and the caller's check fails.
        for (int round = 0; round < 100000 && Sender.GetOutcome() == Outcome::Running; ++round) {
            Sender.OnReceived(reinterpret_cast<const std::uint8_t*>(toSender.data()), toSender.size(), Now);
            const std::string sent = Sender.TakeOutput();
            Now += 10ms;
            // Starts the wait for the reply. Without it no deadline would run and a lost answer
            // would never time out.
            Sender.OnOutputSent(Now);
            toSender = Receiver.Answer(sent);
            // Only rounds in which something was sent are counted.
            if (lose && !sent.empty() && lose(Answers++)) {
                // The receiver has already handled the block and just its answer is lost, so what
                // the sender repeats is a duplicate to it.
                toSender.clear();
                // One second past the limit, so the deadline has surely passed when OnTime is
                // called.
                Now += CXmodemSender::ReplyTimeout + 1s;
                Sender.OnTime(Now);
                // What the timeout sent again reaches the receiver.
                toSender = Receiver.Answer(Sender.TakeOutput());
                Sender.OnOutputSent(Now);
            }
        }
    }
};

// 200 bytes with a block of 128 leave 72, so 56 are added to make 256. An empty file, like one
// that fills its blocks, stays as it is.
std::string Padded(const std::string& file, std::size_t block)
{
    std::string padded = file;
    if (padded.size() % block)
        padded.append(block - padded.size() % block, '\x1A');
    return padded;
}
}  // namespace

// Ties Crc16 to the published check value for "123456789". The fake receiver uses the same
// function, so a mistake in it would show up nowhere else in these tests.
TEST(XmodemSender, CrcMatchesTheXmodemCheckValue)
{
    const std::string check = "123456789";
    EXPECT_EQ(CXmodemSender::Crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x31C3);
}

TEST(XmodemSender, FirstBlockAsTheReceiverAsksForIt)
{
    struct Case
    {
        Protocol Kind;
        std::string Request;
        std::size_t Size;
        char Start;
        std::size_t BlockLength;
        std::size_t CheckLength;
    };
    // 896 bytes are seven short blocks and go as such; 897 would need eight, as many bytes as one
    // 1K block, and so go as that.
    const Case cases[] = {
        {Protocol::Xmodem, "C", 1, '\x01', 128, 2},
        {Protocol::Xmodem, NakByte, 300, '\x01', 128, 1},
        {Protocol::Xmodem1K, "C", 5000, '\x02', 1024, 2},
        {Protocol::Xmodem1K, "C", 897, '\x02', 1024, 2},
        {Protocol::Xmodem1K, "C", 896, '\x01', 128, 2},
        // 1K blocks go only with CRC-16.
        {Protocol::Xmodem1K, NakByte, 5000, '\x01', 128, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << " size " << c.Size << " request " << int(c.Request[0]));
        const std::string file = Pattern(c.Size);
        CXmodemSender sender(c.Kind, {"f", file.size(), 0}, ReaderOf(file));
        sender.Start({});
        // The sender has to keep quiet until asked, because the request decides between CRC and
        // checksum.
        EXPECT_FALSE(sender.HasOutput());
        EXPECT_TRUE(sender.IsWaitingForReceiver());
        sender.OnReceived(reinterpret_cast<const std::uint8_t*>(c.Request.data()), 1, {});
        const std::string block = sender.TakeOutput();
        // Stops the test on a wrong length, as the lines below index into the block.
        ASSERT_EQ(block.size(), 3 + c.BlockLength + c.CheckLength);
        EXPECT_EQ(block[0], c.Start);
        EXPECT_EQ(block.substr(1, 2), "\x01\xFE");
        const std::string data = block.substr(3, c.BlockLength);
        // For a file of 1 byte, 1 is compared with the file and the other 127 have to be padding.
        const std::size_t used = std::min(c.Size, c.BlockLength);
        EXPECT_EQ(data.substr(0, used), file.substr(0, used));
        EXPECT_EQ(data.substr(used), std::string(c.BlockLength - used, '\x1A'));
        EXPECT_EQ(sender.UsesChecksum(), c.CheckLength == 1);
    }
}

TEST(XmodemSender, WholeFilesArriveInBlocksOfTheRightKind)
{
    struct Case
    {
        Protocol Kind;
        bool Crc;
        std::size_t Size;
        std::string Blocks;
    };
    // 2948 bytes are two 1K blocks and 900 over, which is more than 896 and makes a third. 1025
    // bytes with checksum need nine short blocks. An empty file has no data block and goes
    // straight to its EOT.
    const Case cases[] = {
        {Protocol::Xmodem, true, 0, ""},
        {Protocol::Xmodem, false, 1, "S"},
        {Protocol::Xmodem, true, 128, "S"},
        {Protocol::Xmodem, true, 129, "SS"},
        {Protocol::Xmodem1K, true, 1024, "X"},
        {Protocol::Xmodem1K, true, 1025, "XS"},
        {Protocol::Xmodem1K, true, 2048 + 900, "XXX"},
        {Protocol::Xmodem1K, false, 1025, "SSSSSSSSS"},
        {Protocol::Ymodem, true, 0, ""},
        {Protocol::Ymodem, true, 1, "S"},
        {Protocol::Ymodem, true, 1024 + 129, "XSS"},
        // More than 255 blocks: the number wraps to 0.
        {Protocol::Xmodem, true, 300 * 128 + 5, std::string(301, 'S')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << (c.Crc ? " CRC" : " checksum") << " size " << c.Size);
        const std::string file = Pattern(c.Size);
        CFakeReceiver receiver;
        receiver.Crc = c.Crc;
        receiver.Batch = c.Kind == Protocol::Ymodem;
        CExchange exchange(c.Kind, file, receiver);
        exchange.Run();
        EXPECT_EQ(exchange.Sender.GetOutcome(), Outcome::Delivered);
        // Only the file's own bytes count: 129 are reported although two blocks carried 256.
        EXPECT_EQ(exchange.Sender.GetAcknowledgedBytes(), c.Size);
        EXPECT_EQ(receiver.BlockKinds, c.Blocks);
        EXPECT_EQ(receiver.BadBlocks, 0);
        EXPECT_TRUE(receiver.FileDone);
        if (receiver.Batch) {
            EXPECT_EQ(receiver.Data.substr(0, c.Size), file);
            EXPECT_EQ(receiver.HeaderName, "data.bin");
            // Just the size, as the exchange passes no time.
            EXPECT_EQ(receiver.HeaderInfo, std::to_string(c.Size));
            EXPECT_TRUE(receiver.BatchEnded);
        } else {
            // Rounding to 128 fits the 1K rows too: 2948 rounds up to 3072, which is also three
            // full 1K blocks.
            EXPECT_EQ(receiver.Data, Padded(file, 128));
        }
    }
}

TEST(XmodemSender, LostAnswersAndRefusedBlocksAreSentAgain)
{
    const std::string file = Pattern(20 * 1024 + 77);
    CFakeReceiver receiver;
    receiver.Batch = true;
    CExchange exchange(Protocol::Ymodem, file, receiver);
    // Every seventh answer is lost: the header's, blocks', EOT's alike.
    exchange.Run([](int answer) { return answer % 7 == 3; });
    EXPECT_EQ(exchange.Sender.GetOutcome(), Outcome::Delivered);
    // Proves that the repeats were told apart from new blocks: one kept twice would shift all that
    // follows.
    EXPECT_EQ(receiver.Data.substr(0, file.size()), file);
    EXPECT_TRUE(receiver.BatchEnded);

    // A NAK sends the same block again.
    const std::string small = Pattern(200);
    CXmodemSender sender(Protocol::Xmodem, {"f", small.size(), 0}, ReaderOf(small));
    sender.Start({});
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>("C"), 1, {});
    const std::string first = sender.TakeOutput();
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>(NakByte.data()), 1, {});
    // The first TakeOutput emptied the output, so this is the repeat, and it has to be the same to
    // the byte, number included.
    EXPECT_EQ(sender.TakeOutput(), first);
}

TEST(XmodemSender, RequestsThatCameTogetherStartOneBlock)
{
    const std::string file = Pattern(1000);
    CXmodemSender sender(Protocol::Xmodem, {"f", file.size(), 0}, ReaderOf(file));
    sender.Start({});
    // A receiver that kept asking while nobody sent: one block answers all.
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>("CCC"), 3, {});
    // One CRC block of 3 + 128 + 2 bytes. A block for each request would give 399.
    EXPECT_EQ(sender.TakeOutput().size(), 133u);
    // A doubled ACK in one read moves on one block only.
    const std::string acks = AckByte + AckByte;
    // Were the second ACK taken as the answer to block 2, that block would be skipped without the
    // receiver having seen it.
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>(acks.data()), acks.size(), {});
    const std::string second = sender.TakeOutput();
    ASSERT_EQ(second.size(), 133u);
    EXPECT_EQ(second.substr(1, 2), "\x02\xFD");
    EXPECT_EQ(sender.GetAcknowledgedBytes(), 128u);
}

TEST(XmodemSender, TwoCanInARowEndTheTransferOneDoesNot)
{
    const std::string file = Pattern(1000);
    CXmodemSender sender(Protocol::Xmodem1K, {"f", file.size(), 0}, ReaderOf(file));
    sender.Start({});
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>("C"), 1, {});
    sender.TakeOutput();
    // A lone CAN may be noise on the line, so the ACK behind it still counts and the next block
    // goes out.
    const std::string hit = "\x18\x06";
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>(hit.data()), hit.size(), {});
    EXPECT_EQ(sender.GetOutcome(), Outcome::Running);
    EXPECT_TRUE(sender.HasOutput());
    sender.TakeOutput();
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>(CanCan.data()), CanCan.size(), {});
    EXPECT_EQ(sender.GetOutcome(), Outcome::Failed);
    EXPECT_EQ(sender.GetFailure(), Failure::ReceiverCancelled);
    // The receiver has already left, so no CAN goes back to it, and no deadline is kept either.
    EXPECT_FALSE(sender.HasOutput());
    EXPECT_FALSE(sender.GetDeadline());
}

TEST(XmodemSender, GivingUpTellsTheReceiverWithCan)
{
    const std::string cancel(CXmodemSender::CancelLength, '\x18');
    const std::string file = Pattern(1000);
    CXmodemSender::Clock::time_point now{};

    // No request within the start timeout.
    CXmodemSender idle(Protocol::Ymodem, {"f", file.size(), 0}, ReaderOf(file));
    idle.Start(now);
    ASSERT_TRUE(idle.GetDeadline());
    EXPECT_EQ(*idle.GetDeadline(), now + CXmodemSender::StartTimeout);
    // The limit is tested from both sides: 1 ms before it the sender still waits, at the exact
    // moment it gives up.
    idle.OnTime(now + CXmodemSender::StartTimeout - 1ms);
    EXPECT_EQ(idle.GetOutcome(), Outcome::Running);
    idle.OnTime(now + CXmodemSender::StartTimeout);
    EXPECT_EQ(idle.GetFailure(), Failure::NoReceiver);
    EXPECT_EQ(idle.TakeOutput(), cancel);

    // A block refused more often than the limit allows.
    CXmodemSender refused(Protocol::Xmodem, {"f", file.size(), 0}, ReaderOf(file));
    refused.Start(now);
    refused.OnReceived(reinterpret_cast<const std::uint8_t*>("C"), 1, now);
    // RetryLimit refusals are each answered with the block again; the one after the loop is one
    // too many.
    for (int i = 0; i < CXmodemSender::RetryLimit; ++i) {
        refused.TakeOutput();
        refused.OnReceived(reinterpret_cast<const std::uint8_t*>(NakByte.data()), 1, now);
        ASSERT_EQ(refused.GetOutcome(), Outcome::Running);
    }
    // Takes the last repeat away, so that the next output can be compared with the CANs alone.
    refused.TakeOutput();
    refused.OnReceived(reinterpret_cast<const std::uint8_t*>(NakByte.data()), 1, now);
    EXPECT_EQ(refused.GetFailure(), Failure::TooManyRetries);
    EXPECT_EQ(refused.TakeOutput(), cancel);

    // The user's cancel, with a block waiting to go.
    CXmodemSender cancelled(Protocol::Xmodem, {"f", file.size(), 0}, ReaderOf(file));
    cancelled.Start(now);
    cancelled.OnReceived(reinterpret_cast<const std::uint8_t*>("C"), 1, now);
    // The block was not taken yet. The cancel has to discard it, or it would go out ahead of the
    // CANs.
    cancelled.Cancel();
    EXPECT_EQ(cancelled.GetFailure(), Failure::Cancelled);
    EXPECT_EQ(cancelled.TakeOutput(), cancel);

    // The file ends early (it shrank after its size was taken).
    const std::string shorter = file.substr(0, 500);
    // The sender is told 1000 bytes while the reader has 500.
    CXmodemSender shrunk(Protocol::Xmodem, {"f", file.size(), 0}, ReaderOf(shorter));
    shrunk.Start(now);
    shrunk.OnReceived(reinterpret_cast<const std::uint8_t*>("C"), 1, now);
    // Blocks 1 to 3 are whole; block 4 would need bytes that are not there.
    for (int block = 0; block < 3; ++block) {
        shrunk.TakeOutput();
        shrunk.OnReceived(reinterpret_cast<const std::uint8_t*>(AckByte.data()), 1, now);
    }
    // Comes up while the third ACK is handled, as that is when block 4 is read: it needs bytes 384
    // to 511, and 116 of its 128 are there.
    EXPECT_EQ(shrunk.GetFailure(), Failure::ReadFailed);
    EXPECT_EQ(shrunk.TakeOutput(), cancel);
    EXPECT_EQ(shrunk.GetAcknowledgedBytes(), 384u);
}

TEST(XmodemSender, ReplyWaitStartsWhenTheBlockHasLeft)
{
    const std::string file = Pattern(100);
    CXmodemSender sender(Protocol::Xmodem, {"f", file.size(), 0}, ReaderOf(file));
    CXmodemSender::Clock::time_point now{};
    sender.Start(now);
    sender.OnReceived(reinterpret_cast<const std::uint8_t*>("C"), 1, now);
    const std::string block = sender.TakeOutput();
    // A slow line still writing the block: no deadline runs meanwhile.
    EXPECT_FALSE(sender.GetDeadline());
    sender.OnTime(now + 1h);
    EXPECT_FALSE(sender.HasOutput());
    sender.OnOutputSent(now + 1h);
    ASSERT_TRUE(sender.GetDeadline());
    // Counted from the moment the block had left, not from when it was made.
    EXPECT_EQ(*sender.GetDeadline(), now + 1h + CXmodemSender::ReplyTimeout);
    sender.OnTime(now + 1h + CXmodemSender::ReplyTimeout);
    EXPECT_EQ(sender.TakeOutput(), block);
}

TEST(XmodemSender, YmodemHeaderCarriesNameSizeAndTime)
{
    // The 11 bytes are 6 for the name, a NUL and 4 digits, and 117 zeros fill the block to 128.
    // The length is given because the text holds a NUL. The literal is split so that the digits
    // are not read as part of the octal escape \0.
    EXPECT_EQ(CXmodemSender::HeaderData({"fw.bin", 1234, 0}), std::string("fw.bin\0"
                                                                          "1234",
                                                                          11)
                                                                  + std::string(117, '\0'));
    // The time is written in octal, so 8 becomes "10". The 0 in the case above leaves the field
    // out.
    EXPECT_EQ(CXmodemSender::HeaderData({"a", 0, 8}), std::string("a\0"
                                                                  "0 10",
                                                                  6)
                                                          + std::string(122, '\0'));
    // UTF-8 names go as they are; a long one takes a 1K block.
    const std::string chinese = "\xE6\x95\xB0\xE6\x8D\xAE.bin";
    EXPECT_EQ(CXmodemSender::HeaderData({chinese, 5, 0}).substr(0, chinese.size() + 2), chinese
                                                                                            + std::string("\0"
                                                                                                          "5",
                                                                                                          2));
    const std::string longName(200, 'n');
    const std::string header = CXmodemSender::HeaderData({longName, 77, 0});
    // 200 bytes of name, a NUL and two digits make 203, which does not fit into 128.
    EXPECT_EQ(header.size(), 1024u);
    EXPECT_EQ(header.substr(0, 203), longName
                                         + std::string("\0"
                                                       "77",
                                                       3));
}
