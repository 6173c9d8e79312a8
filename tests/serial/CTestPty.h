#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

// Both ends of a pseudo-terminal: the code under test opens the slave by its
// path, the test plays the device on the master.
struct CTestPty
{
    static constexpr std::chrono::seconds ReadDeadline{60};

    int Master = -1;
    int Slave = -1;
    std::string Path;

    CTestPty()
    {
        char name[128] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        Path = name;
    }
    ~CTestPty()
    {
        CloseMaster();
        if (Slave >= 0)
            close(Slave);
    }
    CTestPty(const CTestPty&) = delete;
    CTestPty& operator=(const CTestPty&) = delete;

    void CloseMaster()
    {
        if (Master >= 0)
            close(Master);
        Master = -1;
    }
    std::u16string Port() const { return std::u16string(Path.begin(), Path.end()); }

    void Write(const std::string& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(Master, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }

    // What the far side wrote, once count bytes have come (or the deadline passed).
    std::string Read(std::size_t count) const
    {
        std::string bytes;
        const auto end = std::chrono::steady_clock::now() + ReadDeadline;
        char buffer[4096];
        while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd entry{Master, POLLIN, 0};
            if (poll(&entry, 1, 100) <= 0)
                continue;
            const ssize_t n = read(Master, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
};
