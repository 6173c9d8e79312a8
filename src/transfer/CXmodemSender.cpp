/*
 * Sends one file as a state machine driven by received bytes, by time and by reports that output
 * has left. After Start, OnReceived hands bytes to OnByte, which, by the step in Current, moves on
 * to the next block or sends the stored one again; OnTime resends or gives up when an answer stays
 * away. Bytes gather in Output until the driver takes them, and the wait for an answer begins only
 * with OnOutputSent, so the driver has to report each departure. Finish settles the outcome;
 * received bytes and time then change nothing more, but Output may still hold a closing run of
 * CAN.
 */
#include "transfer/CXmodemSender.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace
{
constexpr std::size_t ShortBlock = 128;
constexpr std::size_t LongBlock = 1024;

constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        // Only bit 15 is tested, so bits shifted above it do not matter and the cast drops them:
        // value 1 is 0x8000 after seven shifts, and the eighth gives 0x11021, stored as 0x1021.
        unsigned crc = value << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[value] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> CrcTable = MakeCrcTable();
}  // namespace

CXmodemSender::CXmodemSender(Protocol protocol, FileInfo file, ReadFunction read)
    : Kind(protocol)
    , File(std::move(file))
    , Read(std::move(read))
{}

std::uint16_t CXmodemSender::Crc16(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0;
    // The high byte of crc, mixed with the next data byte, picks the table entry, so one lookup
    // stands for eight bit steps.
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ CrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

std::string CXmodemSender::HeaderData(const FileInfo& file)
{
    char info[64];
    if (file.ModifiedTime > 0)
        std::snprintf(info, sizeof info, "%llu %llo", static_cast<unsigned long long>(file.Size),
                      static_cast<unsigned long long>(file.ModifiedTime));
    else
        std::snprintf(info, sizeof info, "%llu", static_cast<unsigned long long>(file.Size));
    // A name so long that even a 1K block cannot hold it is cut.
    std::string name = file.Name.substr(0, LongBlock - sizeof info - 2);
    // At most 958 bytes of name, a NUL and 63 of info make 1022, so the resize to 1024 below never
    // cuts anything off.
    std::string data = name;
    data.push_back('\0');
    data += info;
    // The strict comparison keeps at least one NUL after info: 127 bytes still fit a short block,
    // 128 take a long one.
    data.resize(data.size() < ShortBlock ? ShortBlock : LongBlock, '\0');
    return data;
}

void CXmodemSender::Start(Clock::time_point now)
{
    // A second call, or one after Cancel, finds Current past Idle and leaves the step and deadline
    // alone.
    if (Current != Step::Idle)
        return;
    Current = Step::WaitStart;
    Wait(now, StartTimeout);
}

void CXmodemSender::OnReceived(const std::uint8_t* data, std::size_t size, Clock::time_point now)
{
    for (std::size_t i = 0; i < size; ++i) {
        const Reaction reaction = OnByte(data[i], now);
        if (reaction == Reaction::Over)
            return;
        // None keeps the loop going, so when the header's ACK and the 'C' after it arrive
        // together, the 'C' still starts the data.
        if (reaction != Reaction::Sent)
            continue;
        // What came with the answer that made this send was sent before the
        // receiver saw what went out now: a second request or answer among
        // it would be taken for an answer to the new block. Only a cancel
        // still counts.
        for (++i; i < size && Result == Outcome::Running; ++i) {
            if (data[i] == Can && LastWasCan)
                Finish(Outcome::Failed, Failure::ReceiverCancelled, false);
            // Tracked here too, so that two CAN split between this call and the next are still
            // seen as a pair.
            LastWasCan = data[i] == Can;
        }
        return;
    }
}

CXmodemSender::Reaction CXmodemSender::OnByte(std::uint8_t byte, Clock::time_point now)
{
    if (Result != Outcome::Running || Current == Step::Idle)
        return Reaction::Over;
    // Two CAN in a row cancel; one alone may be a line hit.
    if (byte == Can) {
        if (LastWasCan) {
            Finish(Outcome::Failed, Failure::ReceiverCancelled, false);
            return Reaction::Over;
        }
        LastWasCan = true;
        return Reaction::None;
    }
    LastWasCan = false;

    const bool request = byte == CrcRequest || byte == Nak;
    switch (Current) {
    case Step::WaitStart:
        if (!request)
            return Reaction::None;
        // The first request picks the check; after that only a NAK that follows YMODEM's header
        // can change it, and only towards the checksum.
        Checksum = byte == Nak;
        Begin(now);
        return Reaction::Sent;
    case Step::WaitHeaderAck:
        if (byte == Ack) {
            Current = Step::WaitDataStart;
            Retries = 0;
            Wait(now, ReplyTimeout);
            return Reaction::None;
        }
        if (!request)
            return Reaction::None;
        Resend();
        return Reaction::Sent;
    case Step::WaitDataStart:
        if (!request)
            return Reaction::None;
        if (byte == Nak)
            Checksum = true;
        SendFirstData(now);
        return Reaction::Sent;
    case Step::WaitBlockAck:
        if (byte == Ack) {
            // BlockDataSize leaves out the padding, so the count ends at the file's size: 300
            // bytes in short blocks add 128, 128 and 44.
            Acknowledged += BlockDataSize;
            Offset += BlockDataSize;
            // Wraps from 255 to 0, as the one-byte number in the block does; the place in the file
            // is kept by Offset alone.
            ++BlockNumber;
            FirstDataBlock = false;
            Retries = 0;
            SendBlock(now);
            return Reaction::Sent;
        }
        // A 'C' after the first block is the receiver still asking to start.
        if (byte == Nak || (byte == CrcRequest && FirstDataBlock)) {
            Resend();
            return Reaction::Sent;
        }
        return Reaction::None;
    case Step::WaitEotAck:
        if (byte == Ack) {
            OnEotAcknowledged(now);
            // With YMODEM the transfer is still running here, and None lets a 'C' in the same read
            // ask for the end of the batch at once.
            return Result == Outcome::Running ? Reaction::None : Reaction::Over;
        }
        if (byte == Nak) {
            Resend();
            return Reaction::Sent;
        }
        // The ACK was lost and the receiver already asks for the next file.
        if (byte == CrcRequest && Kind == Protocol::Ymodem) {
            OnEotAcknowledged(now);
            SendBatchEnd();
            return Reaction::Sent;
        }
        return Reaction::None;
    case Step::WaitBatchEndStart:
        if (!request)
            return Reaction::None;
        SendBatchEnd();
        return Reaction::Sent;
    case Step::WaitBatchEndAck:
        if (byte == Ack) {
            Finish(Outcome::Delivered, Failure::None, false);
            return Reaction::Over;
        }
        if (!request)
            return Reaction::None;
        Resend();
        return Reaction::Sent;
    case Step::Idle:
    case Step::Over:
        break;
    }
    return Reaction::None;
}

void CXmodemSender::Begin(Clock::time_point now)
{
    if (Kind != Protocol::Ymodem) {
        SendFirstData(now);
        return;
    }
    Current = Step::WaitHeaderAck;
    Retries = 0;
    // Checksum has to be settled before this: MakeBlock reads it, and Resend repeats the finished
    // bytes as they are.
    Block = MakeBlock(0, HeaderData(File));
    SendAwaitingReply(Block);
}

void CXmodemSender::SendFirstData(Clock::time_point now)
{
    FirstDataBlock = true;
    BlockNumber = 1;
    Offset = 0;
    Retries = 0;
    SendBlock(now);
}

void CXmodemSender::SendBlock(Clock::time_point)
{
    // An empty file gets here on the first call and goes as an EOT without any data block.
    if (Offset >= File.Size) {
        SendEot();
        return;
    }
    const std::uint64_t left = File.Size - Offset;
    // 1K blocks only with CRC-16, and 128-byte ones for a tail that would
    // leave most of a 1K block padding.
    const bool longBlocks = Kind != Protocol::Xmodem && !Checksum;
    // Where long blocks are allowed, 897 bytes left go as one long block with 127 of padding,
    // while 896 go as seven full short ones.
    const std::size_t length = longBlocks && left > LongBlock - ShortBlock ? LongBlock : ShortBlock;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, length));

    std::string data(length, static_cast<char>(Padding));
    const std::int64_t got = Read ? Read(Offset, reinterpret_cast<std::uint8_t*>(data.data()), wanted) : -1;
    // The size was fixed at the start, so a short read means the file no longer matches it; going
    // on would send padding in place of file bytes.
    if (got != static_cast<std::int64_t>(wanted)) {
        Finish(Outcome::Failed, Failure::ReadFailed, true);
        return;
    }
    Current = Step::WaitBlockAck;
    BlockDataSize = wanted;
    Block = MakeBlock(BlockNumber, data);
    SendAwaitingReply(Block);
}

void CXmodemSender::SendEot()
{
    Current = Step::WaitEotAck;
    Retries = 0;
    Block = std::string(1, static_cast<char>(Eot));
    SendAwaitingReply(Block);
}

// XMODEM ends here. With YMODEM the file is in but the batch is still open, so a new wait begins,
// and if it runs out OnTime counts the file as delivered all the same.
void CXmodemSender::OnEotAcknowledged(Clock::time_point now)
{
    if (Kind != Protocol::Ymodem) {
        Finish(Outcome::Delivered, Failure::None, false);
        return;
    }
    Current = Step::WaitBatchEndStart;
    Retries = 0;
    Wait(now, ReplyTimeout);
}

void CXmodemSender::SendBatchEnd()
{
    Current = Step::WaitBatchEndAck;
    Retries = 0;
    // In YMODEM a block 0 with an empty name tells the receiver that no more files follow.
    Block = MakeBlock(0, std::string(ShortBlock, '\0'));
    SendAwaitingReply(Block);
}

void CXmodemSender::Resend()
{
    // NAKs and timeouts share this count, which starts at 0 for each new block: the first send and
    // ten repeats go out, and the next call gives up.
    if (++Retries > RetryLimit) {
        // Once its EOT is acknowledged the file is in, whatever becomes of
        // the end of the batch.
        if (Current == Step::WaitBatchEndAck)
            Finish(Outcome::Delivered, Failure::None, false);
        else
            Finish(Outcome::Failed, Failure::TooManyRetries, true);
        return;
    }
    SendAwaitingReply(Block);
}

void CXmodemSender::SendAwaitingReply(std::string bytes)
{
    // Added to what is there, so bytes not yet taken still go first. The deadline stays off until
    // OnOutputSent because a slow port may need longer than ReplyTimeout: at 300 baud and ten bits
    // a byte, a 1029-byte block takes some 34 seconds to leave.
    Output += bytes;
    Deadline.reset();
    AwaitingSent = true;
}

void CXmodemSender::OnOutputSent(Clock::time_point now)
{
    if (!AwaitingSent || Result != Outcome::Running)
        return;
    AwaitingSent = false;
    Wait(now, ReplyTimeout);
}

void CXmodemSender::Wait(Clock::time_point now, std::chrono::seconds timeout)
{
    // An answer can come before the driver reports the bytes as sent; that late report must not
    // move the deadline set here.
    AwaitingSent = false;
    Deadline = now + timeout;
}

void CXmodemSender::OnTime(Clock::time_point now)
{
    // Each waiting step below either sets a new deadline or clears it, so one that has passed is
    // not acted on twice.
    if (Result != Outcome::Running || !Deadline || now < *Deadline)
        return;
    switch (Current) {
    case Step::WaitStart:
        Finish(Outcome::Failed, Failure::NoReceiver, true);
        break;
    case Step::WaitDataStart:
        // The header was taken; the receiver asks again on its own timeout.
        if (++Retries > RetryLimit)
            Finish(Outcome::Failed, Failure::TooManyRetries, true);
        else
            Wait(now, ReplyTimeout);
        break;
    case Step::WaitBatchEndStart:
        // A receiver that takes one file only need not ask for the next.
        Finish(Outcome::Delivered, Failure::None, false);
        break;
    case Step::WaitHeaderAck:
    case Step::WaitBlockAck:
    case Step::WaitEotAck:
    case Step::WaitBatchEndAck:
        Resend();
        break;
    case Step::Idle:
    case Step::Over:
        break;
    }
}

void CXmodemSender::Cancel()
{
    if (Result != Outcome::Running)
        return;
    // Before Start the receiver has been sent nothing, so it gets no CAN.
    Finish(Outcome::Failed, Failure::Cancelled, Current != Step::Idle);
}

std::string CXmodemSender::TakeOutput()
{
    return std::exchange(Output, {});
}

std::string CXmodemSender::MakeBlock(std::uint8_t number, const std::string& data) const
{
    std::string block;
    block.reserve(data.size() + 5);
    // The size of data alone picks the start byte, so callers must pass exactly 128 or 1024 bytes.
    block.push_back(static_cast<char>(data.size() == LongBlock ? Stx : Soh));
    block.push_back(static_cast<char>(number));
    // The complement lets the receiver check the number: a short block 1 opens with 01 01 FE.
    block.push_back(static_cast<char>(0xFF - number));
    block += data;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    if (Checksum) {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < data.size(); ++i)
            sum = static_cast<std::uint8_t>(sum + bytes[i]);
        block.push_back(static_cast<char>(sum));
    } else {
        const std::uint16_t crc = Crc16(bytes, data.size());
        block.push_back(static_cast<char>(crc >> 8));
        block.push_back(static_cast<char>(crc & 0xFF));
    }
    return block;
}

void CXmodemSender::Finish(Outcome outcome, Failure failure, bool tellReceiver)
{
    Result = outcome;
    Failed = failure;
    Current = Step::Over;
    Deadline.reset();
    AwaitingSent = false;
    // Whatever was about to go out is moot; the receiver only needs to know
    // that the sender has stopped.
    Output.clear();
    // These bytes wait in Output although the outcome is already settled, so the driver has to
    // take output once more after the end.
    if (tellReceiver)
        Output.assign(CancelLength, static_cast<char>(Can));
}
