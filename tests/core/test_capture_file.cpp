// The capture of received bytes: raw and in order in the file, created on the
// first bytes, and a disk that fails or falls behind stops it, reported once,
// without the caller ever waiting.
#include "log/CCaptureFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asks until the failure shows, as the program does at every receive step.
CCaptureFile::Failure WaitForFailure(CCaptureFile& capture)
{
    for (int i = 0; i < 2000; ++i) {
        if (const auto failure = capture.TakeFailure(); failure != CCaptureFile::Failure::None)
            return failure;
        std::this_thread::sleep_for(5ms);
    }
    return CCaptureFile::Failure::None;
}
}  // namespace

TEST(CaptureFile, EveryByteArrivesRawAndInOrderAndTheFileIsCreatedOnTheFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log_20240307090502.txt"_s);
    std::string expected;
    {
        CCaptureFile capture(path);
        // Nothing received, nothing made: empty steps create no file.
        capture.Flush();
        capture.Append("", 0);
        capture.Flush();
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(QFile::exists(path));

        // Every byte value, NUL and CR LF included, in steps of varying size.
        for (int step = 0; step < 3000; ++step) {
            std::string bytes;
            for (int i = 0; i < step % 97; ++i)
                bytes.push_back(static_cast<char>((step * 31 + i) & 0xFF));
            if (step % 10 == 0)
                bytes += "\r\n";
            capture.Append(bytes.data(), bytes.size());
            expected += bytes;
            if (step % 3 != 2)
                capture.Flush();
        }
        // The last appended bytes go with the destructor's flush.
        capture.Append("end", 3);
        expected += "end";
    }
    const QByteArray written = ReadAll(path);
    ASSERT_EQ(static_cast<std::size_t>(written.size()), expected.size());
    EXPECT_TRUE(written.toStdString() == expected) << "bytes lost, changed or reordered";
}

TEST(CaptureFile, AFileOfThisRunIsAppendedToNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log.txt"_s);
    {
        CCaptureFile capture(path);
        capture.Append("first\r\n", 7);
        capture.Flush();
    }
    {
        CCaptureFile capture(path);
        capture.Append("second\r\n", 8);
    }
    EXPECT_EQ(ReadAll(path), "first\r\nsecond\r\n");
}

TEST(CaptureFile, FailuresStopCaptureAndAreReportedOnce)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* What;
        QString Path;
        CCaptureFile::Failure Expected;
    };
    const Case cases[] = {
        {"folder gone", dir.filePath(u"log/removed/log.txt"_s), CCaptureFile::Failure::CannotCreate},
        {"disk full", u"/dev/full"_s, CCaptureFile::Failure::CannotWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CCaptureFile capture(c.Path);
        EXPECT_FALSE(capture.HasFailed());
        capture.Append("abc", 3);
        capture.Flush();
        EXPECT_EQ(WaitForFailure(capture), c.Expected);
        EXPECT_TRUE(capture.HasFailed());
        // Later bytes are dropped and nothing more is reported.
        capture.Append("def", 3);
        capture.Flush();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(capture.TakeFailure(), CCaptureFile::Failure::None);
    }
}

TEST(CaptureFile, ADiskThatFallsBehindStopsCaptureInsteadOfHoldingBytes)
{
    // A pipe nobody reads stands for a disk that has stopped: the writer
    // blocks in its write while received bytes keep coming.
    QTemporaryDir dir;
    const QByteArray fifo = dir.filePath(u"stalled"_s).toLocal8Bit();
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    constexpr std::size_t Limit = 1 << 20;
    std::thread drain;
    std::size_t drained = 0;
    std::size_t handedOver = 0;
    {
        CCaptureFile capture(QString::fromLocal8Bit(fifo), Limit);
        const std::string step(4096, 'x');
        // Were the caller ever made to wait for the stalled writer, this
        // loop would not end.
        while (!capture.HasFailed() && handedOver < 8 * Limit) {
            capture.Append(step.data(), step.size());
            capture.Flush();
            handedOver += step.size();
        }
        EXPECT_TRUE(capture.HasFailed());
        EXPECT_LE(handedOver, Limit + (64u << 10) + 2 * step.size()) << "more was held than the limit";
        EXPECT_EQ(capture.TakeFailure(), CCaptureFile::Failure::DiskTooSlow);

        // The disk wakes up: the writer finishes what it was writing and the
        // capture closes; what had queued up was let go.
        fcntl(reader, F_SETFL, 0);
        drain = std::thread([reader, &drained] {
            char buffer[65536];
            for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
                drained += static_cast<std::size_t>(n);
        });
        capture.Append("late", 4);
        capture.Flush();
    }
    drain.join();
    EXPECT_LE(drained, handedOver);
    close(reader);
}
