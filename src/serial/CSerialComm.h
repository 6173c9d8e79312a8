#pragma once

#include "serial/CDeviceEvent.h"
#include "serial/CSerialDevice.h"
#include "serial/CommParams.h"
#include "serial/SerialLines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ISerialOwner;

// Drives one serial port with a worker thread of its own. The worker hands
// every received byte, in order and in runs of what one read returned, to the
// owner, writes queued texts whole and in order with the line operations
// queued among them, and tells the owner when the modem lines change. At most
// one worker runs per engine, and it is always joined.
class CSerialComm
{
public:
    CSerialComm();
    virtual ~CSerialComm();

    CSerialComm(const CSerialComm&) = delete;
    CSerialComm& operator=(const CSerialComm&) = delete;

    // UI thread. True when the port is open and configured. Ends a worker
    // still running from an earlier Open. Texts and line operations queued
    // before the device went away are kept, and go out first once it is
    // open.
    bool Open(const CommParams& params, ISerialOwner* owner);
    // UI thread. Closes the port; returns once the worker thread has ended.
    // Drops the texts not yet written, the one cut short by the close among
    // them, and returns how many; the line operations queued go with them.
    std::size_t Close();
    bool IsOpen() const;
    // UI thread. Why the last Open failed; Error None after a successful one.
    SerialOpenFailure GetOpenFailure() const;
    // Starts the worker unless one is already running; after a failed Open
    // the worker ends at once.
    void StartWorker();
    // Queues bytes for the worker to write, whole and in order. Returns the
    // write's number: writes are numbered from 1 in the order queued. With
    // report, the owner is told what of them was written once the write is
    // over (PostWritten); a write dropped unwritten is not told.
    std::uint64_t QueueWrite(std::string bytes, bool report = false);
    // Whether the write numbered ticket is over: written (to the last byte
    // leaving the port), failed, or dropped by a close or a discard. A sender
    // that must not pile writes up asks this before it queues the next.
    bool IsWriteDone(std::uint64_t ticket) const { return WritesDone.load() >= ticket; }
    // Bytes queued whose write has not finished yet (the one being written
    // included). A sender that keeps this small keeps the worker busy
    // without filling memory, and can stop soon.
    std::size_t GetPendingWriteBytes() const { return PendingWriteBytes.load(); }
    // Drops the queued bytes not yet handed to the driver; the piece it is
    // taking now (a tenth of a second at the line's speed) still goes out,
    // and the line operations queued among them stay. Returns the bytes
    // dropped.
    std::size_t DiscardPendingWrites();

    // The line operations. The worker carries them out in order with the
    // writes queued before and after them, so none keeps the caller waiting;
    // each tells the owner the lines it leaves (PostLinesChanged). False when
    // the port is not open.
    bool QueueSetDtr(bool raise);
    bool QueueSetRts(bool raise);
    // A break of that length (within 1 ms and MaxLineStepTime). What is
    // queued after it waits until it has ended; bytes keep being received.
    bool QueueBreak(std::chrono::milliseconds duration);
    // DTR and RTS dropped for lowTime (within 1 ms and MaxLineStepTime), then
    // raised: the reset that boards with an auto-reset circuit expect.
    bool QueuePulseReset(std::chrono::milliseconds lowTime);

    // The modem lines as last found (every line Unknown while the port is
    // closed, or where the device cannot tell).
    SerialLines GetLines() const;
    // Bytes read from the port and written to it since it was last opened.
    SerialByteCounts GetByteCounts() const;
    // The rate the port reported once set, which a driver may have rounded
    // a little; 0 while the port is closed.
    std::uint32_t GetBaudRate() const { return DeviceBaudRate.load(); }

    // True from StartWorker until the worker has ended (on Close, or by
    // itself when the device went away).
    bool IsWorkerRunning() const { return WorkerRunning.load(); }

    static constexpr std::chrono::milliseconds MaxLineStepTime{10'000};
    // The most, in per cent, by which the rate a port reports after being set
    // may miss the one asked for; the two ends of a line stay in step only
    // while their rates differ by a few per cent in all.
    static constexpr std::uint32_t BaudRateTolerancePercent = 3;
    static bool IsCloseEnough(std::uint32_t deviceRate, std::uint32_t askedRate);

    // The most one read takes from the port; large enough that a flood is
    // read in few calls, small enough to stay in the cache.
    static constexpr std::size_t ReadSize = 64 * 1024;

    // After a read from a stream this slow (under 50 KB/s), the worker lets
    // the stream gather for HoldOffTime before it reads again. Short enough
    // that a byte's arrival time, taken when it is read, is a few
    // milliseconds late at most; even a stream that grew many times faster
    // meanwhile would not fill a 4 KiB driver queue.
    static constexpr std::chrono::milliseconds HoldOffTime{4};
    static constexpr std::size_t HoldOffBelowBytes = 205;
    // A text is written in pieces of about 100 ms at the port's speed, and
    // what arrived meanwhile is read between them: one write of a pasted
    // megabyte would leave the port unread for minutes, past what the
    // driver's receive buffer holds.
    static std::size_t WritePieceSize(std::uint32_t baud) { return std::max<std::size_t>(256, baud / 100); }

    // Whether received bytes, read this long after the read before, come
    // from a stream that would bring under HoldOffBelowBytes in HoldOffTime.
    static bool IsSlowStream(std::size_t received, std::chrono::nanoseconds sincePreviousRead);

    // The Win32 timeouts the port is opened with, in milliseconds.
    static constexpr SerialTimeouts PortTimeouts{1000, 1000, 1000, 1000, 1000};

private:
    // A failed read or write: the name of the failed operation (null when
    // none failed) and the system's code for the failure.
    struct IoFailure
    {
        const char* Operation = nullptr;
        long SystemCode = 0;

        explicit operator bool() const { return Operation != nullptr; }
    };

    // Closes the port and ends the worker, keeping the queued requests.
    void CloseDevice();
    // Under QueueLock, after the queue's front changed.
    void UpdateWritesDone();
    // Under QueueLock: the front request is over.
    void PopFront();
    // One queued request for the worker: bytes to write or a line operation.
    struct PortCommand
    {
        enum class Kind : std::uint8_t
        {
            Write,
            Dtr,
            Rts,
            Break,
            Pulse,
        };
        Kind What = Kind::Write;
        // A write's number (QueueWrite); 0 for a line operation.
        std::uint64_t Ticket = 0;
        std::string Bytes;
        bool Raise = false;
        // A write whose bytes the owner is told of once written.
        bool Report = false;
        std::chrono::milliseconds Duration{0};
    };

    // A line operation the worker has begun and ends later.
    enum class TimedStep : std::uint8_t
    {
        None,
        Break,
        Pulse,
    };

    using Clock = std::chrono::steady_clock;

    bool OpenDevice(const std::u16string& name);
    bool ConfigureDevice(const CommParams& params);
    // Which of the settings the port refused, found by trying it with its
    // own rate, then with its own flow control.
    SerialOpenError FindRefusedSetting(const SerialLineState& own, const SerialLineState& wanted);
    void StopWorker();
    // Returns the write's number, 0 for a line operation.
    std::uint64_t QueueCommand(PortCommand command);
    // False, queueing nothing, while the port is not open.
    bool QueueLineCommand(PortCommand command);

    void WorkerProc();
    bool IsOwnerBacklogged() const;
    // Worker, after a read was held back: while the owner is backlogged,
    // reads nothing and serves only shutdown and queued writes; then reads
    // what waits. False when the worker has ended.
    bool WaitWhileBacklogged();
    // Worker, after a read from a slow stream: lets it gather for a moment,
    // serving shutdown and a queued write at once. False when the worker
    // has ended.
    bool HoldOff();
    // Worker: carries out the oldest queued request, or writes the next
    // piece of it when it is a text, unless a timed step is under way, and
    // reports a failed write. False when the device went away
    // and the worker has ended.
    bool ServeCommand();
    // Worker: whether a request waits that ServeCommand would take now.
    bool CommandWaiting() const;
    // Worker: ends a timed step whose time has come, and looks at the modem
    // lines when they are polled and it is time.
    void ServeDue();
    void FinishTimedStep();
    // Worker: how long the event wait may last before ServeDue has work.
    std::chrono::milliseconds NextWait() const;
    // Worker: reads the modem lines and tells the owner when they changed,
    // or when changed says that the engine changed them itself.
    void RefreshLines(bool changed);
    void PostLines();
    bool PollsLines() const;
    bool LineEventsSignalled() const;
    // Worker: the end on shutdown; a break under way is ended first.
    void EndWorker();
    // No failure when all went well; after one the device is unusable.
    // heldBack: it stopped with bytes still waiting because the owner is
    // backlogged. total: the bytes handed over.
    IoFailure ReceiveBytes(bool& heldBack, std::size_t& total);
    // Worker: writes piece, the next of the front text's pieces (begun:
    // one before it was written; last: it ends the text), then moves the
    // queue on; a text to be reported that is over goes to written.
    IoFailure WriteBytes(const std::string& piece, bool begun, bool last, bool& deviceGone,
                         std::optional<std::string>& written);
    // Whether the text at the queue's front ends with the piece being written
    // (a discard cut it there).
    bool FrontTextEndsAt(std::size_t pieceSize);
    // Worker: closes the port after the device failed, then tells the owner.
    void EndWithDeviceGone(const IoFailure& failure);

    // Guards Device and PortOpen; held across each whole device call.
    std::recursive_mutex Lock;
    std::atomic<bool> WorkerRunning{false};
    CDeviceEvent ShutdownEvent;
    CDeviceEvent WriteEvent;
    CSerialDevice Device;
    // Mirrors Device.IsOpen() so that IsOpen never waits for a write in progress.
    std::atomic<bool> PortOpen{false};
    ISerialOwner* Owner = nullptr;
    // Written and read by the UI thread only.
    SerialOpenFailure OpenFailure;

    // Requests handed over and not yet carried out, in order; a text stays
    // at the front while its pieces are written. Never held together with
    // Lock.
    std::mutex QueueLock;
    std::deque<PortCommand> PendingCommands;
    // Bytes queued and not yet written; changed under QueueLock.
    std::atomic<std::size_t> PendingWriteBytes{0};
    // Bytes of the front text already written, and of the piece of it being
    // written now; under QueueLock.
    std::size_t FrontWritten = 0;
    std::size_t FrontInFlight = 0;
    // Whether the worker is writing a piece of the front text now (which an
    // empty text's piece leaves FrontInFlight unable to tell).
    bool FrontWriting = false;
    // Set by Open, before the worker starts.
    std::size_t WritePiece = WritePieceSize(9600);
    // Guarded by QueueLock.
    std::uint64_t WritesQueued = 0;
    // Writes over, in queueing order: everything before the front text.
    std::atomic<std::uint64_t> WritesDone{0};

    // Whether the device tells its input lines; set by ConfigureDevice
    // before the worker starts, read by the worker only.
    bool LinesReadable = false;
    // Never held together with Lock or QueueLock.
    mutable std::mutex LinesLock;
    SerialLines Lines;
    std::atomic<std::uint64_t> ReceivedCount{0};
    std::atomic<std::uint64_t> SentCount{0};
    std::atomic<std::uint32_t> DeviceBaudRate{0};

    // The worker's.
    TimedStep Step = TimedStep::None;
    Clock::time_point StepDue;
    Clock::time_point NextLinePoll;

    // The worker's; one read takes at most this many bytes, handed to the
    // owner as one run.
    std::vector<std::uint8_t> ReadBuffer = std::vector<std::uint8_t>(ReadSize);

    std::thread Worker;
};
