// End-to-end receive benchmark: a writer process feeds the far end of a pty,
// the real program (main window, view, serial engine) reads the near end.
//
//   bench_end_to_end [--paced-seconds N] [--paced-rate BYTES_PER_S] [--flood-bytes N] [--stall-ms N]
//
// Phase 1 writes at a steady rate (default 25600 B/s, what 256000 baud
// carries, for 60 s); phase 2 writes as fast as the pty takes it (default
// 20 MiB). Each phase reports the bytes sent and the characters the receive
// pane gained against those expected, the program's CPU seconds per MiB
// (writer excluded: it runs in its own process), its peak resident size, the
// longest gap between view ticks while receiving and how long the display
// lagged behind the writer. --stall-ms blocks the UI thread once, halfway
// through each phase, as a busy or frozen display would, to show what a
// stall does to the bytes still arriving. Run it under xvfb-run for a real X
// display, or with QT_QPA_PLATFORM=offscreen.
#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "app/UserMessages.h"
#include "serial/CCommLink.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int LineDigits = 8;
constexpr int LineLength = 80;  // digits, letters, CR, LF

struct Options
{
    int PacedSeconds = 60;
    long PacedRate = 25600;
    long FloodBytes = 20L * 1024 * 1024;
    int StallMs = 0;
};

// One job for the writer: rate 0 means as fast as the pty takes it.
struct Job
{
    long Bytes;
    long Rate;
};

std::string Pattern(long bytes)
{
    std::string stream;
    stream.reserve(std::size_t(bytes));
    for (long line = 0; long(stream.size()) < bytes; ++line) {
        char digits[LineDigits + 1];
        std::snprintf(digits, sizeof digits, "%0*ld", LineDigits, line % 100000000L);
        stream += digits;
        for (int i = 0; i < LineLength - LineDigits - 2; ++i)
            stream += char('a' + (line + i) % 26);
        stream += "\r\n";
    }
    stream.resize(std::size_t(bytes));
    return stream;
}

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            std::perror("write to pty");
            ::_exit(2);
        } else {
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, 100);
        }
    }
}

// The writer process: takes jobs from commands, answers each with a byte
// when its last byte is written.
[[noreturn]] void Writer(int master, int commands, int answers)
{
    Job job;
    while (::read(commands, &job, sizeof job) == ssize_t(sizeof job)) {
        const std::string stream = Pattern(job.Bytes);
        if (job.Rate <= 0) {
            WriteAll(master, stream.data(), stream.size());
        } else {
            using Clock = std::chrono::steady_clock;
            const long chunk = std::max(1L, job.Rate / 100);  // every 10 ms
            const auto start = Clock::now();
            for (long done = 0, n = 0; done < job.Bytes; done += chunk, ++n) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * n));
                WriteAll(master, stream.data() + done, std::size_t(std::min(chunk, job.Bytes - done)));
            }
        }
        const char done = 1;
        if (::write(answers, &done, 1) != 1)
            break;
    }
    ::_exit(0);
}

// who: RUSAGE_SELF for the whole program, RUSAGE_THREAD for the calling (UI) thread.
double CpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Times WM_VIEW_TICK as the view receives it, and counts the received
// bytes (WM_RX_CHAR) that reach the frame.
class TickWatch : public QObject
{
public:
    TickWatch(QObject* frame, QObject* view)
        : Frame(frame)
        , View(view)
    {
        Clock.start();
        qApp->installEventFilter(this);
    }

    void Reset()
    {
        Last = -1;
        LongestGap = 0;
        LongGaps = 0;
        Ticks = 0;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Frame && int(event->type()) == WM_RX_CHAR)
            ++BytesToFrame;
        if (watched == View && int(event->type()) == WM_VIEW_TICK) {
            const qint64 now = Clock.nsecsElapsed();
            if (Last >= 0) {
                const qint64 gap = now - Last;
                if (gap > LongestGap) {
                    LongestGap = gap;
                    LongestGapAt = Context ? Context() : 0;
                }
                if (gap > 100'000'000)
                    ++LongGaps;
            }
            Last = now;
            ++Ticks;
        }
        return false;
    }

    qint64 LongestGap = 0;  // ns
    long LongGaps = 0;      // over 100 ms
    long LongestGapAt = 0;  // what Context said when the longest gap ended
    long Ticks = 0;
    long BytesToFrame = 0;
    std::function<long()> Context;

private:
    QObject* Frame;
    QObject* View;
    QElapsedTimer Clock;
    qint64 Last = -1;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long value = std::atol(argv[i + 1]);
        if (name == "--paced-seconds")
            options.PacedSeconds = int(value);
        else if (name == "--paced-rate")
            options.PacedRate = value;
        else if (name == "--flood-bytes")
            options.FloodBytes = value;
        else if (name == "--stall-ms")
            options.StallMs = int(value);
        else
            return false;
    }
    return argc % 2 == 1;
}
}

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--paced-seconds N] [--paced-rate BYTES_PER_S] [--flood-bytes N] [--stall-ms N]\n",
                     argv[0]);
        return 2;
    }

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);

    int commandPipe[2];
    int answerPipe[2];
    if (::pipe(commandPipe) != 0 || ::pipe(answerPipe) != 0)
        return 1;
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(slave);
        ::close(commandPipe[1]);
        ::close(answerPipe[0]);
        Writer(master, commandPipe[0], answerPipe[1]);
    }
    ::close(commandPipe[0]);
    ::close(answerPipe[1]);
    // Anything the program writes back is of no interest; the writer keeps
    // the master, our slave descriptor keeps the pty alive across reopens.
    ::close(master);
    ::fcntl(answerPipe[0], F_SETFL, O_NONBLOCK);

    QTemporaryDir folder;
    {
        QFile config(folder.path() + QStringLiteral("/config.xml"));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write(QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><Application><SerialPort>"
                                    "<Item ID=\"1\" Port=\"%1\" BaudRate=\"256000\" DataBits=\"8\" "
                                    "Parity=\"None\" StopBits=\"1\"/></SerialPort></Application>")
                         .arg(QString::fromLocal8Bit(name))
                         .toUtf8());
    }

    CQuillonApp app(argc, argv, folder.path());
    if (!app.InitInstance())
        return 1;
    auto* frame = qobject_cast<CMainFrame*>(app.GetMainWnd());
    CQuillonView* view = frame->GetView();
    CEditEx* pane = view->GetReceivePane();

    long shown = 0;
    QObject::connect(pane, &CEditEx::textChanged, pane, [&shown, pane] { shown = long(pane->TotalAppended()); });
    TickWatch ticks(frame, view);
    ticks.Context = [pane] { return long(pane->LineCount()); };

    // Wait for the start-up open request to be carried out.
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (app.CommLink->IsOpen())
                loop.quit();
        });
        poll.start(10);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!app.CommLink->IsOpen()) {
            std::fprintf(stderr, "the program could not open %s\n", name);
            return 1;
        }
    }
    // Let the first ticks and the empty document settle.
    {
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::printf("%-8s %12s %12s %12s %10s %10s %10s %12s %12s %12s\n", "phase", "bytes sent", "chars due",
                "chars shown", "lost", "CPU s/MiB", "UI s/MiB", "peak RSS MiB", "max tick gap", "display lag");

    auto run = [&](const char* phase, Job job) {
        // Each CR LF becomes one line end in the pane.
        const long due = job.Bytes - job.Bytes / LineLength;
        const long shownBefore = shown;
        const long toFrameBefore = ticks.BytesToFrame;
        ticks.Reset();
        const double cpuBefore = CpuSeconds();
        const double uiBefore = CpuSeconds(RUSAGE_THREAD);
        QElapsedTimer clock;
        clock.start();
        qint64 writerDoneAt = -1;
        qint64 allShownAt = -1;
        qint64 lastProgressAt = 0;
        long lastShown = shown;

        if (::write(commandPipe[1], &job, sizeof job) != ssize_t(sizeof job))
            return;
        bool stalled = options.StallMs <= 0;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!stalled && shown - shownBefore >= due / 2) {
                stalled = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(options.StallMs));
            }
            const qint64 now = clock.elapsed();
            char done;
            if (writerDoneAt < 0 && ::read(answerPipe[0], &done, 1) == 1)
                writerDoneAt = now;
            if (shown != lastShown) {
                lastShown = shown;
                lastProgressAt = now;
            }
            if (shown - shownBefore >= due) {
                allShownAt = now;
                loop.quit();
            }
            // Bytes lost for good: nothing new for ten seconds after the writer finished.
            if (writerDoneAt >= 0 && now - std::max(writerDoneAt, lastProgressAt) > 10000)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        const double cpu = CpuSeconds() - cpuBefore;
        const double ui = CpuSeconds(RUSAGE_THREAD) - uiBefore;
        const long got = shown - shownBefore;
        const double mib = double(job.Bytes) / (1024.0 * 1024.0);
        const qint64 lag = allShownAt >= 0 && writerDoneAt >= 0 ? allShownAt - writerDoneAt : -1;
        std::printf("%-8s %12ld %12ld %12ld %10ld %10.3f %10.3f %12.1f %10.0fms %10lldms\n", phase, job.Bytes, due,
                    got, due - got, cpu / mib, ui / mib, double(PeakRssKiB()) / 1024.0,
                    double(ticks.LongestGap) / 1e6, static_cast<long long>(lag));
        std::printf("%-8s wall %.1f s, writer finished at %.1f s; %ld ticks, %ld gaps over 100 ms, the longest "
                    "with %ld lines in the pane\n",
                    "", double(clock.elapsed()) / 1000.0, double(writerDoneAt) / 1000.0, ticks.Ticks, ticks.LongGaps,
                    ticks.LongestGapAt);
        std::printf("%-8s %ld bytes reached the main frame\n", "", ticks.BytesToFrame - toFrameBefore);
        std::fflush(stdout);
    };

    run("paced", Job{options.PacedRate * options.PacedSeconds, options.PacedRate});
    run("flood", Job{options.FloodBytes, 0});

    ::close(commandPipe[1]);
    app.GetMainWnd()->close();
    app.ExitInstance();
    ::kill(writer, SIGTERM);
    ::waitpid(writer, nullptr, 0);
    ::close(slave);
    return 0;
}
