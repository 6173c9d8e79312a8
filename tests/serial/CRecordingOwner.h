#pragma once

#include "serial/ISerialOwner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A failed read or write as the worker reported it.
struct ReportedError
{
    std::string Operation;
    long SystemCode = 0;

    bool operator==(const ReportedError&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReportedError& error)
{
    return out << error.Operation << " (system code " << error.SystemCode << ')';
}

// A serial owner that keeps everything the worker reports, for the tests to
// wait on and inspect from their own thread.
class CRecordingOwner : public ISerialOwner
{
public:
    void PostRxBytes(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard lock(Mutex);
        Bytes.append(reinterpret_cast<const char*>(data), size);
        Stream.append(reinterpret_cast<const char*>(data), size);
        ++Runs;
        Changed.notify_all();
    }

    void PostPortStateChanged() override
    {
        std::lock_guard lock(Mutex);
        ++StateChanges;
        Changed.notify_all();
    }

    void PostError(const char* operation, long systemCode) override
    {
        std::lock_guard lock(Mutex);
        Errors.push_back({operation, systemCode});
        Changed.notify_all();
    }

    void PostLinesChanged(const SerialLines& lines) override
    {
        std::lock_guard lock(Mutex);
        LineReports.push_back({lines, std::chrono::steady_clock::now()});
        Changed.notify_all();
    }

    void PostWritten(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard lock(Mutex);
        Written.emplace_back(reinterpret_cast<const char*>(data), size);
        Stream += '[';
        Stream.append(reinterpret_cast<const char*>(data), size);
        Stream += ']';
        Changed.notify_all();
    }

    bool IsBacklogged() const override { return Backlogged; }

    // Set by the test: the owner says it cannot take more bytes for now.
    std::atomic<bool> Backlogged{false};

    // Waits, with a generous deadline, until condition holds over the bytes
    // received so far.
    bool WaitForBytes(const std::function<bool(const std::string&)>& condition,
                      std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, deadline, [&] { return condition(Bytes); });
    }

    bool WaitForBytes(std::size_t count)
    {
        return WaitForBytes([count](const std::string& bytes) { return bytes.size() >= count; });
    }

    bool WaitForStateChange(std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, deadline, [&] { return StateChanges > 0; });
    }

    // Waits until the lines last reported satisfy condition; the time of
    // that report, or nothing when the deadline passed.
    std::optional<std::chrono::steady_clock::time_point>
    WaitForLines(const std::function<bool(const SerialLines&)>& condition,
                 std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        std::unique_lock lock(Mutex);
        if (!Changed.wait_for(lock, deadline,
                              [&] { return !LineReports.empty() && condition(LineReports.back().Lines); }))
            return std::nullopt;
        return LineReports.back().When;
    }

    // Every report of the lines, in order.
    std::vector<SerialLines> LinesReported()
    {
        std::lock_guard lock(Mutex);
        std::vector<SerialLines> lines;
        for (const LineReport& report : LineReports)
            lines.push_back(report.Lines);
        return lines;
    }

    bool WaitForError(std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, deadline, [&] { return !Errors.empty(); });
    }

    std::string Received()
    {
        std::lock_guard lock(Mutex);
        return Bytes;
    }

    void ClearReceived()
    {
        std::lock_guard lock(Mutex);
        Bytes.clear();
    }

    // The writes reported, in order.
    std::vector<std::string> WritesReported()
    {
        std::lock_guard lock(Mutex);
        return Written;
    }

    bool WaitForWrites(std::size_t count, std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, deadline, [&] { return Written.size() >= count; });
    }

    // Received bytes and reported writes in the order they were told, each
    // write in brackets.
    std::string ReceivedAndWritten()
    {
        std::lock_guard lock(Mutex);
        return Stream;
    }

    std::vector<ReportedError> ErrorsReported()
    {
        std::lock_guard lock(Mutex);
        return Errors;
    }

    // How many runs the bytes came in.
    int RunsReported()
    {
        std::lock_guard lock(Mutex);
        return Runs;
    }

    int StateChangesReported()
    {
        std::lock_guard lock(Mutex);
        return StateChanges;
    }

private:
    struct LineReport
    {
        SerialLines Lines;
        std::chrono::steady_clock::time_point When;
    };

    std::mutex Mutex;
    std::vector<LineReport> LineReports;
    std::condition_variable Changed;
    std::string Bytes;
    std::vector<std::string> Written;
    std::string Stream;
    std::vector<ReportedError> Errors;
    int StateChanges = 0;
    int Runs = 0;
};
