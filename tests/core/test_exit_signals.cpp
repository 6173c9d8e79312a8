#include "app/CExitSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <thread>
#include <vector>

namespace
{

class ExitSignals : public ::testing::Test
{
protected:
    // The requests that arrive within a generous deadline, or once one came.
    std::vector<int> Wait(const CExitSignals& watcher, int milliseconds = 10000)
    {
        std::vector<int> seen;
        const QMetaObject::Connection connection = QObject::connect(&watcher, &CExitSignals::exitRequested, &watcher,
                                                                    [&seen](int number) { seen.push_back(number); });
        QDeadlineTimer deadline(milliseconds);
        while (seen.empty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        QObject::disconnect(connection);
        return seen;
    }

    static void (*Disposition(int number))(int)
    {
        struct sigaction current
        {};
        sigaction(number, nullptr, &current);
        return current.sa_handler;
    }

    int Argc = 1;
    char Name[8] = "test";
    char* Argv[2] = {Name, nullptr};
    QCoreApplication App{Argc, Argv};
};

TEST_F(ExitSignals, EachSessionEndingSignalBecomesOneRequest)
{
    struct Case
    {
        int Number;
        bool FromAnotherThread;
    };
    const Case cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        {
            CExitSignals watcher;
            if (c.FromAnotherThread)
                std::thread([number = c.Number] { pthread_kill(pthread_self(), number); }).join();
            else
                std::raise(c.Number);
            EXPECT_EQ(Wait(watcher), std::vector<int>{c.Number});
            // A second one of the kind would end the program at once.
            EXPECT_EQ(Disposition(c.Number), SIG_DFL);
        }
        EXPECT_EQ(Disposition(c.Number), SIG_DFL);
    }
}

// A signal in the first moments of a start, before the application has an
// object to watch for it (without Install it would end this process): it
// waits, and is reported once the object exists and its thread's event
// loop runs.
TEST_F(ExitSignals, SignalBeforeTheWatcherExistsIsReportedByIt)
{
    CExitSignals::Install();
    CExitSignals::Install();
    std::raise(SIGTERM);
    EXPECT_EQ(Disposition(SIGTERM), SIG_DFL);
    {
        CExitSignals watcher;
        EXPECT_EQ(Wait(watcher), std::vector<int>{SIGTERM});
    }
    EXPECT_EQ(Disposition(SIGTERM), SIG_DFL);
    EXPECT_EQ(Disposition(SIGINT), SIG_DFL);
}

TEST_F(ExitSignals, FormerHandlersComeBackAndIgnoredSignalsStayIgnored)
{
    // As under nohup: SIGHUP ignored before the program started.
    std::signal(SIGHUP, SIG_IGN);
    {
        CExitSignals watcher;
        EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
        EXPECT_NE(Disposition(SIGTERM), SIG_DFL);
        std::raise(SIGHUP);
        EXPECT_TRUE(Wait(watcher, 300).empty());
    }
    EXPECT_EQ(Disposition(SIGHUP), SIG_IGN);
    EXPECT_EQ(Disposition(SIGTERM), SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
