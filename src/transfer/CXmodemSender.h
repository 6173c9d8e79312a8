#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The sending side of XMODEM (128-byte blocks), XMODEM-1K and YMODEM batch
// (one file, then the end of the batch), after Ward Christensen's XMODEM and
// Chuck Forsberg's X/YMODEM protocol reference. The receiver asks with 'C'
// for CRC-16 or with NAK for the arithmetic checksum; 1K blocks go only with
// CRC-16, so a receiver that asks for the checksum gets 128-byte blocks.
//
// A state machine without I/O or widgets: its driver feeds it the
// receiver's bytes and the time, tells it when the bytes it produced have
// left the port, takes the bytes it produces, and reads the file for it
// through a function. Waits are deadlines the driver watches, so nothing
// here ever blocks.
class CXmodemSender
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Protocol
    {
        Xmodem,
        Xmodem1K,
        Ymodem,
    };
    enum class Outcome
    {
        Running,
        Delivered,
        Failed,
    };
    enum class Failure
    {
        None,
        Cancelled,          // Cancel was called
        ReceiverCancelled,  // two CAN in a row from the receiver
        NoReceiver,         // nobody asked for the file within StartTimeout
        TooManyRetries,     // a block went unanswered or refused RetryLimit times
        ReadFailed,         // the file could not be read, or ended early
    };

    // Reads up to size bytes of the file at offset into into: the count read
    // (short only at the end of the file), or -1 when reading failed.
    using ReadFunction = std::function<std::int64_t(std::uint64_t offset, std::uint8_t* into, std::size_t size)>;

    struct FileInfo
    {
        // YMODEM sends it in block 0, as UTF-8 and without folders.
        std::string Name;
        std::uint64_t Size = 0;
        // Seconds since 1970 (UTC); 0 when unknown, and then not sent.
        std::int64_t ModifiedTime = 0;
    };

    static constexpr std::uint8_t Soh = 0x01;
    static constexpr std::uint8_t Stx = 0x02;
    static constexpr std::uint8_t Eot = 0x04;
    static constexpr std::uint8_t Ack = 0x06;
    static constexpr std::uint8_t Nak = 0x15;
    static constexpr std::uint8_t Can = 0x18;
    static constexpr std::uint8_t CrcRequest = 'C';
    // Fills the last block of the file (CP/M's end-of-file mark).
    static constexpr std::uint8_t Padding = 0x1A;

    // Sends of one block (or EOT) beyond the first before giving up.
    static constexpr int RetryLimit = 10;
    // How long the receiver has to ask for the file.
    static constexpr std::chrono::seconds StartTimeout{60};
    // How long a block, once it has left the port, waits for its answer.
    static constexpr std::chrono::seconds ReplyTimeout{10};
    // CAN sent when the sender gives up, as YAM does.
    static constexpr int CancelLength = 8;

    CXmodemSender(Protocol protocol, FileInfo file, ReadFunction read);

    // Starts waiting for the receiver's request.
    void Start(Clock::time_point now);
    void OnReceived(const std::uint8_t* data, std::size_t size, Clock::time_point now);
    // Everything taken with TakeOutput has left the port: the wait for the
    // answer starts now.
    void OnOutputSent(Clock::time_point now);
    // Acts on a deadline that has passed.
    void OnTime(Clock::time_point now);
    // The user gives up: the receiver is told with CAN.
    void Cancel();

    // The bytes to send, in order; each call takes what waits.
    std::string TakeOutput();
    bool HasOutput() const { return !Output.empty(); }

    Outcome GetOutcome() const { return Result; }
    Failure GetFailure() const { return Failed; }
    // File bytes the receiver has acknowledged.
    std::uint64_t GetAcknowledgedBytes() const { return Acknowledged; }
    bool IsWaitingForReceiver() const { return Current == Step::WaitStart; }
    bool UsesChecksum() const { return Checksum; }
    // When OnTime has something to do; none while waiting for OnOutputSent
    // and once the transfer is over.
    std::optional<Clock::time_point> GetDeadline() const { return Deadline; }

    // CRC-16 of XMODEM: polynomial 0x1021, starting at 0, sent high byte first.
    static std::uint16_t Crc16(const std::uint8_t* data, std::size_t size);
    // The data of YMODEM's block 0 for file: its name, NUL, its size in
    // decimal and, when known, a space and its time in octal, padded with
    // NUL to 128 bytes, or to 1024 when that does not fit.
    static std::string HeaderData(const FileInfo& file);

private:
    enum class Step
    {
        Idle,
        WaitStart,
        WaitHeaderAck,
        WaitDataStart,
        WaitBlockAck,
        WaitEotAck,
        WaitBatchEndStart,
        WaitBatchEndAck,
        Over,
    };

    // What one received byte did: Sent when it made this send something.
    enum class Reaction
    {
        None,
        Sent,
        Over,
    };

    Reaction OnByte(std::uint8_t byte, Clock::time_point now);
    void Begin(Clock::time_point now);
    void SendFirstData(Clock::time_point now);
    void SendBlock(Clock::time_point now);
    void SendEot();
    void SendBatchEnd();
    void OnEotAcknowledged(Clock::time_point now);
    void Resend();
    // Puts bytes out whose answer is awaited ReplyTimeout after they left.
    void SendAwaitingReply(std::string bytes);
    void Wait(Clock::time_point now, std::chrono::seconds timeout);
    std::string MakeBlock(std::uint8_t number, const std::string& data) const;
    void Finish(Outcome outcome, Failure failure, bool tellReceiver);

    const Protocol Kind;
    const FileInfo File;
    const ReadFunction Read;

    Step Current = Step::Idle;
    Outcome Result = Outcome::Running;
    Failure Failed = Failure::None;
    bool Checksum = false;
    bool LastWasCan = false;
    int Retries = 0;

    // The block in flight, kept whole for sending again.
    std::string Block;
    std::uint8_t BlockNumber = 0;
    std::uint64_t Offset = 0;
    std::size_t BlockDataSize = 0;
    bool FirstDataBlock = false;
    std::uint64_t Acknowledged = 0;

    std::string Output;
    std::optional<Clock::time_point> Deadline;
    // Armed by OnOutputSent.
    bool AwaitingSent = false;
};
