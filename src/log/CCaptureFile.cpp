/*
 * Moves bytes from the caller to a file through a queue served by one writer thread. Append
 * gathers bytes without locking, Flush moves them into the queue as one chunk, and WriterProc
 * writes the chunks in order with the lock released. The first failure from either side is kept
 * under QueueLock, empties the queue and ends capturing; TakeFailure hands it to the caller once.
 */
#include "log/CCaptureFile.h"

#include <QFile>

CCaptureFile::CCaptureFile(QString path, std::size_t backlogLimit)
    : Path(std::move(path))
    , BacklogLimit(backlogLimit)
{
    Writer = std::thread(&CCaptureFile::WriterProc, this);
}

CCaptureFile::~CCaptureFile()
{
    // Flushing has to come before Stopping is set, since the writer may end as soon as it sees
    // Stopping with an empty queue.
    Flush();
    {
        std::lock_guard lock(QueueLock);
        Stopping = true;
    }
    Wake.notify_one();
    Writer.join();
}

void CCaptureFile::Append(const char* data, std::size_t size)
{
    // Once capturing has failed nothing is collected. Failed is atomic so that this check needs no
    // lock.
    if (!Failed.load())
        Collected.append(data, size);
}

void CCaptureFile::Flush()
{
    if (Collected.empty())
        return;
    {
        std::lock_guard lock(QueueLock);
        if (FailureSeen == Failure::None) {
            // Waiting still includes the chunk being written. With a limit of 100 and 80 waiting,
            // 20 more bytes fit, while 21 end the capture.
            if (Waiting + Collected.size() > BacklogLimit) {
                FailLocked(Failure::DiskTooSlow);
            } else {
                Waiting += Collected.size();
                Queue.push_back(std::move(Collected));
            }
        }
    }
    // A moved-from string has unspecified contents, so it is cleared before reuse; on failure this
    // drops the bytes.
    Collected.clear();
    Wake.notify_one();
}

CCaptureFile::Failure CCaptureFile::TakeFailure()
{
    std::lock_guard lock(QueueLock);
    if (FailureSeen == Failure::None || FailureTaken)
        return Failure::None;
    FailureTaken = true;
    return FailureSeen;
}

void CCaptureFile::FailLocked(Failure failure)
{
    if (FailureSeen == Failure::None)
        FailureSeen = failure;
    Failed = true;
    Queue.clear();
    Waiting = 0;
}

void CCaptureFile::WriterProc()
{
    QFile file(Path);
    for (;;) {
        std::string chunk;
        {
            std::unique_lock lock(QueueLock);
            Wake.wait(lock, [this] { return Stopping || !Queue.empty(); });
            // Testing the queue rather than Stopping lets the chunks still waiting be written
            // before the thread ends.
            if (Queue.empty())
                return;
            chunk = std::move(Queue.front());
            Queue.pop_front();
        }
        Failure failure = Failure::None;
        // Unbuffered: each chunk reaches the system before the next is taken,
        // so a crash of the program loses at most what was not handed over.
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            failure = Failure::CannotCreate;
        else if (file.write(chunk.data(), static_cast<qint64>(chunk.size())) != static_cast<qint64>(chunk.size()))
            failure = Failure::CannotWrite;
        std::lock_guard lock(QueueLock);
        if (failure != Failure::None) {
            FailLocked(failure);
            return;
        }
        // A failure noted meanwhile (too slow) has already emptied the count.
        if (FailureSeen == Failure::None)
            Waiting -= chunk.size();
    }
}
