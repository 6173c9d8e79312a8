#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Appends received bytes, raw and in order, to a file, on a writer thread of
// its own so that the caller never waits for the disk. The caller collects
// bytes with Append and hands them over with Flush; the file is created (or
// appended to) when the first bytes reach the writer. When the file cannot
// be written, or the disk falls so far behind that the bytes waiting for it
// pass a limit, capturing stops for good: later bytes are dropped and the
// failure is reported once through TakeFailure.
class CCaptureFile
{
public:
    enum class Failure
    {
        None,
        CannotCreate,  // the file could not be opened (folder gone, no permission)
        CannotWrite,   // a write failed (disk full, device error)
        DiskTooSlow,   // more than the limit waited for the disk
    };

    static constexpr std::size_t DefaultBacklogLimit = 32u * 1024 * 1024;

    explicit CCaptureFile(QString path, std::size_t backlogLimit = DefaultBacklogLimit);
    // Writes what was handed over, then closes the file. Bytes appended and
    // not flushed are flushed first.
    ~CCaptureFile();

    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;

    // One thread (the caller's) uses these.
    void Append(const char* data, std::size_t size);
    // Hands the appended bytes to the writer; never blocks on the disk.
    void Flush();
    // The failure, the first time it is asked after one happened; None otherwise.
    Failure TakeFailure();
    bool HasFailed() const { return Failed.load(); }

    const QString& GetPath() const { return Path; }

private:
    void WriterProc();
    // Under QueueLock: stops capturing and drops what waits.
    void FailLocked(Failure failure);

    const QString Path;
    const std::size_t BacklogLimit;
    std::string Collected;

    std::mutex QueueLock;
    std::condition_variable Wake;
    std::deque<std::string> Queue;
    std::size_t Waiting = 0;  // bytes in Queue
    bool Stopping = false;
    Failure FailureSeen = Failure::None;
    bool FailureTaken = false;
    std::atomic<bool> Failed{false};

    std::thread Writer;
};
