// End-to-end receive benchmark: a writer process feeds the far end of a pty,
// the real program (main window, view, serial engine) reads the near end.
// One run per process, so that the peak resident size is the run's own.
//
//   bench_end_to_end [--stream lines64|lines1024|noeol|random|ansi] [--bytes N]
//                    [--rate BYTES_PER_S] [--idle-seconds N] [--stall-ms N] [--header]
//                    [--hex] [--timestamps] [--encoding latin1|utf8|gb18030]
//                    [--ansi raw|colour|strip]
//
// Streams: 64-byte CR LF lines ("%010d " and 51 printable characters, as the
// peer harness writes them), 1,024-byte CR LF lines, printable characters with
// no line end at all, and random bytes. --rate 0 (the default) writes as fast
// as the pty takes it. Before the stream the program idles with the port open
// for --idle-seconds. --stall-ms blocks the UI thread once, halfway through.
// --hex, --timestamps, --encoding and --ansi set the receive pane's display mode
// through config.xml, as a user who turned them on would have it.
//
// Prints one line: MB/s from the first byte written to the last one shown
// (MB = 10^6 bytes), the program's CPU seconds per MB (all its threads; the
// writer is another process), its peak resident size, the longest gap between
// two view ticks while receiving, the idle CPU, the bytes lost, and whether
// the pane's newest lines are the stream's last lines, in order. Run it under
// xvfb-run for a real X display, or with QT_QPA_PLATFORM=offscreen;
// bench/run-receive runs every stream. BENCH_GAPS=1 prints each new longest
// tick gap, with when it ended and how many receive turns of the frame ran
// in it, on standard error; BENCH_GAPS_OVER_MS=N every gap of N ms or more,
// with its start and end on the monotonic clock (perf record -k mono).
#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "app/UserMessages.h"
#include "serial/CCommLink.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"
#include "view/CReceivedTextConverter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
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
enum class Stream
{
    Lines64,
    Lines1024,
    NoLineEnds,
    Random,
    // 64-byte lines in colour, as ESP-IDF logs: ESC [0;32m ... ESC [0m CR LF.
    Ansi,
};

struct Options
{
    Stream Kind = Stream::Lines64;
    const char* KindName = "lines64";
    long long Bytes = 20LL * 1024 * 1024;
    long Rate = 0;
    int IdleSeconds = 5;
    int StallMs = 0;
    bool Header = false;
    ReceiveDisplayMode Mode;
    std::string Label;
};

constexpr char Printable[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,-./:;<=>?@[]^_{|}~";
constexpr int PrintableCount = sizeof Printable - 1;

// The stream's bytes from offset on, as a pure function of the offset, so
// that writer and checker agree without sharing anything.
class StreamSource
{
public:
    explicit StreamSource(Stream kind)
        : Kind(kind)
    {}

    int LineLength() const { return Kind == Stream::Lines64 || Kind == Stream::Ansi ? 64 : 1024; }

    void Fill(long long offset, char* out, std::size_t size) const
    {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = At(offset + static_cast<long long>(i));
    }

    char At(long long offset) const
    {
        switch (Kind) {
        case Stream::Random: {
            // splitmix64 of the offset's 8-byte block.
            std::uint64_t z = static_cast<std::uint64_t>(offset / 8) + 0x9E3779B97F4A7C15ULL;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            z ^= z >> 31;
            return static_cast<char>(z >> (8 * (offset % 8)));
        }
        case Stream::NoLineEnds:
            return Printable[offset % PrintableCount];
        default: {
            const long long line = offset / LineLength();
            int column = static_cast<int>(offset % LineLength());
            if (Kind == Stream::Ansi) {
                static constexpr char Start[] = "\x1b[0;3?m";
                static constexpr char End[] = "\x1b[0m\r\n";
                constexpr int StartLength = sizeof Start - 1;
                constexpr int EndLength = sizeof End - 1;
                if (column < StartLength)
                    return Start[column] == '?' ? "231"[line % 3] : Start[column];
                if (column >= LineLength() - EndLength)
                    return End[column - (LineLength() - EndLength)];
                column -= StartLength;
            }
            if (column == LineLength() - 2)
                return '\r';
            if (column == LineLength() - 1)
                return '\n';
            if (column < 10) {
                long long digits = line % 10000000000LL;
                for (int i = 9; i > column; --i)
                    digits /= 10;
                return static_cast<char>('0' + digits % 10);
            }
            if (column == 10)
                return ' ';
            return Printable[(line + column) % PrintableCount];
        }
        }
    }

private:
    Stream Kind;
};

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

// The writer process: waits for the go byte, writes the stream, answers with
// a byte when its last byte is written.
[[noreturn]] void Writer(int master, int commands, int answers, const Options& options)
{
    char go;
    if (::read(commands, &go, 1) != 1)
        ::_exit(0);
    const StreamSource source(options.Kind);
    std::string chunk;
    using Clock = std::chrono::steady_clock;
    const long long step = options.Rate > 0 ? std::max(1L, options.Rate / 100) : 64 * 1024;  // 10 ms of a rate
    const auto start = Clock::now();
    for (long long done = 0, n = 0; done < options.Bytes; done += step, ++n) {
        const std::size_t size = std::size_t(std::min(step, options.Bytes - done));
        chunk.resize(size);
        source.Fill(done, chunk.data(), size);
        if (options.Rate > 0)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * n));
        WriteAll(master, chunk.data(), size);
    }
    const char finished = 1;
    if (::write(answers, &finished, 1) != 1)
        ::_exit(1);
    // Stay until told to go, so that the pty stays whole while the program reads.
    while (::read(commands, &go, 1) == 1) {
    }
    ::_exit(0);
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double PeakRssMB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0 / 1e6;
}

// Times WM_VIEW_TICK as the view receives it.
class TickWatch : public QObject
{
public:
    TickWatch(QObject* view, QObject* frame)
        : View(view)
        , Frame(frame)
    {
        Clock.start();
        View->installEventFilter(this);
        Frame->installEventFilter(this);
    }

    void Reset()
    {
        Last = -1;
        LongestGap = 0;
        LongestGapFull = 0;
        WasFull = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Frame && int(event->type()) == WM_RX_CHAR)
            ++RxTurns;
        if (watched == View && int(event->type()) == WM_VIEW_TICK) {
            const qint64 now = Clock.nsecsElapsed();
            if (Last >= 0 && now - Last > LongestGap) {
                LongestGap = now - Last;
                if (std::getenv("BENCH_GAPS"))
                    std::fprintf(stderr, "gap %.0f ms at %.3f s, %d receive turns in it\n", double(LongestGap) / 1e6,
                                 double(now) / 1e9, RxTurns);
            }
            if (Last >= 0 && GapsOver >= 0 && now - Last >= GapsOver) {
                // On the monotonic clock, as perf record -k mono stamps its
                // samples, so that a profile can be cut to the gap.
                timespec mono{};
                clock_gettime(CLOCK_MONOTONIC, &mono);
                const double end = double(mono.tv_sec) + double(mono.tv_nsec) / 1e9;
                std::fprintf(stderr, "gap %.0f ms, %d receive turns, full %d, monotonic %.6f-%.6f\n",
                             double(now - Last) / 1e6, RxTurns, int(WasFull), end - double(now - Last) / 1e9, end);
            }
            RxTurns = 0;
            if (WasFull && Last >= 0)
                LongestGapFull = std::max(LongestGapFull, now - Last);
            WasFull = Full && Full();
            Last = now;
        }
        return false;
    }

    qint64 LongestGap = 0;      // ns
    qint64 LongestGapFull = 0;  // ns, between ticks while the pane was full
    std::function<bool()> Full;

private:
    QObject* View;
    QObject* Frame;
    // WM_RX_CHAR turns of the frame since the last tick.
    int RxTurns = 0;
    QElapsedTimer Clock;
    qint64 Last = -1;
    bool WasFull = false;
    // Gaps this long or longer are printed, ns; none when negative.
    qint64 GapsOver = std::getenv("BENCH_GAPS_OVER_MS") ? std::atoll(std::getenv("BENCH_GAPS_OVER_MS")) * 1000000 : -1;
};

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The pane's newest lines against the stream's last lines, for the line
// streams and the stream without line ends (whose shown lines are cut at
// the pane's longest line). Random bytes are shown in caret notation and are
// checked by count only.
const char* CheckPaneTailInMode(const CEditEx& pane, const Options& options);

const char* CheckPaneTail(const CEditEx& pane, const Options& options)
{
    if (options.Kind == Stream::Random)
        return "count only";
    if (!options.Mode.IsDefault() || options.Kind == Stream::Ansi)
        return CheckPaneTailInMode(pane, options);
    const StreamSource source(options.Kind);
    const int lines = pane.LineCount();
    if (options.Kind == Stream::NoLineEnds) {
        // One endless line, shown cut into lines of MaxLineLength characters.
        const long long total = options.Bytes;
        const long long width = CEditEx::MaxLineLength;
        const long long streamLines = (total + width - 1) / width;
        std::string expected;
        for (long long back = 0; back < lines && back < streamLines; ++back) {
            const long long start = (streamLines - 1 - back) * width;
            expected.resize(std::size_t(std::min(width, total - start)));
            source.Fill(start, expected.data(), expected.size());
            if (pane.LineText(int(lines - 1 - back))
                != QString::fromLatin1(expected.data(), qsizetype(expected.size())))
                return "MISMATCH";
        }
        return "exact";
    }
    // Lines: the last pane line is the empty line after the final CR LF.
    const int length = source.LineLength();
    const long long streamLines = options.Bytes / length;
    if (lines < 1 || !pane.LineText(lines - 1).isEmpty())
        return "MISMATCH";
    std::string expected(std::size_t(length - 2), '\0');
    for (int back = 1; back < lines && back <= streamLines; ++back) {
        source.Fill((streamLines - back) * length, expected.data(), expected.size());
        if (pane.LineText(lines - 1 - back) != QString::fromLatin1(expected.data(), qsizetype(expected.size())))
            return "MISMATCH";
    }
    return "exact";
}

// In the other display modes: the stream's last lines, converted from a line
// or row start on as the pane converts them, against the pane's newest
// lines, each without its time stamp.
const char* CheckPaneTailInMode(const CEditEx& pane, const Options& options)
{
    const StreamSource source(options.Kind);
    const long long unit = options.Kind == Stream::NoLineEnds
                               ? (options.Mode.Hex ? CReceivedTextConverter::HexRowBytes : CEditEx::MaxLineLength)
                               : source.LineLength();
    const long long start = std::max(0LL, options.Bytes / unit - 200) * unit;
    std::string bytes(std::size_t(options.Bytes - start), '\0');
    source.Fill(start, bytes.data(), bytes.size());
    ReceiveDisplayMode mode = options.Mode;
    mode.Timestamps = false;
    CReceivedTextConverter converter(mode);
    ShownOutput shown;
    converter.Convert(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()), 0, 0, shown);
    const QStringList expected = shown.Text.split(u'\n');
    const int lines = pane.LineCount();
    const int stamp = int(CReceivedTextConverter::Timestamp(QTime(0, 0)).size());
    for (int back = 0; back < lines && back < expected.size() - 1; ++back) {
        QString line = pane.LineText(lines - 1 - back);
        if (options.Mode.Timestamps && !line.isEmpty()) {
            if (!line.startsWith(u'[') || line.size() < stamp)
                return "MISMATCH";
            line.remove(0, stamp);
        }
        if (line != expected[expected.size() - 1 - back])
            return "MISMATCH";
    }
    return "exact";
}

long long ParseSize(const char* text)
{
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end && (*end == 'K' || *end == 'k'))
        value <<= 10;
    else if (end && (*end == 'M' || *end == 'm'))
        value <<= 20;
    else if (end && (*end == 'G' || *end == 'g'))
        value <<= 30;
    return value;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--header") {
            options.Header = true;
            continue;
        }
        if (name == "--hex" || name == "--timestamps") {
            (name == "--hex" ? options.Mode.Hex : options.Mode.Timestamps) = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (name == "--stream") {
            const std::string kind = value;
            options.KindName = value;
            if (kind == "lines64")
                options.Kind = Stream::Lines64;
            else if (kind == "lines1024")
                options.Kind = Stream::Lines1024;
            else if (kind == "noeol")
                options.Kind = Stream::NoLineEnds;
            else if (kind == "ansi")
                options.Kind = Stream::Ansi;
            else if (kind == "random")
                options.Kind = Stream::Random;
            else
                return false;
        } else if (name == "--bytes") {
            options.Bytes = ParseSize(value);
        } else if (name == "--rate") {
            options.Rate = std::atol(value);
        } else if (name == "--idle-seconds") {
            options.IdleSeconds = std::atoi(value);
        } else if (name == "--stall-ms") {
            options.StallMs = std::atoi(value);
        } else if (name == "--encoding") {
            const std::string encoding = value;
            if (encoding == "utf8")
                options.Mode.Encoding = TextEncoding::Utf8;
            else if (encoding == "gb18030")
                options.Mode.Encoding = TextEncoding::Gb18030;
            else if (encoding == "latin1")
                options.Mode.Encoding = TextEncoding::Latin1;
            else
                return false;
        } else if (name == "--ansi") {
            options.Mode.Ansi = AnsiModeFromName(QString::fromLatin1(value));
            if (AnsiModeName(options.Mode.Ansi).compare(QString::fromLatin1(value), Qt::CaseInsensitive) != 0)
                return false;
        } else {
            return false;
        }
    }
    options.Label = options.KindName;
    if (options.Mode.Hex)
        options.Label += "+hex";
    if (options.Mode.Ansi != AnsiMode::Raw)
        options.Label.append(options.Mode.Ansi == AnsiMode::Colour ? "+colour" : "+strip");
    if (options.Mode.Timestamps)
        options.Label += "+ts";
    if (options.Mode.Encoding == TextEncoding::Utf8)
        options.Label += "+utf8";
    else if (options.Mode.Encoding == TextEncoding::Gb18030)
        options.Label += "+gb18030";
    return options.Bytes > 0;
}
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [--stream lines64|lines1024|noeol|random|ansi] [--bytes N[K|M|G]] [--rate BYTES_PER_S]\n"
            "          [--idle-seconds N] [--stall-ms N] [--header]\n"
            "          [--hex] [--timestamps] [--encoding latin1|utf8|gb18030] [--ansi raw|colour|strip]\n",
            argv[0]);
        return 2;
    }
    if (options.Header) {
        std::printf("%-20s %9s %7s %9s %9s %10s %10s %9s %8s %10s\n", "stream", "MiB", "MB/s", "CPU s/MB", "peak RSS",
                    "tick gap", "gap full", "idle CPU", "lost", "pane tail");
        std::fflush(stdout);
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
        Writer(master, commandPipe[0], answerPipe[1], options);
    }
    ::close(commandPipe[0]);
    ::close(answerPipe[1]);
    // Anything the program writes back is of no interest; our slave
    // descriptor keeps the pty alive.
    ::close(master);
    ::fcntl(answerPipe[0], F_SETFL, O_NONBLOCK);

    QTemporaryDir folder;
    {
        QFile config(folder.path() + QStringLiteral("/config.xml"));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write(QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><Application><SerialPort>"
                                    "<Item ID=\"1\" Port=\"%1\" BaudRate=\"256000\" DataBits=\"8\" "
                                    "Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" "
                                    "EnterChar=\"True\" HexDisplay=\"%2\" Timestamps=\"%3\" Encoding=\"%4\" "
                                    "AnsiSequences=\"%5\"/>"
                                    "</Options></Application>")
                         .arg(QString::fromLocal8Bit(name))
                         .arg(options.Mode.Hex ? QStringLiteral("True") : QStringLiteral("False"))
                         .arg(options.Mode.Timestamps ? QStringLiteral("True") : QStringLiteral("False"))
                         .arg(EncodingName(options.Mode.Encoding))
                         .arg(AnsiModeName(options.Mode.Ansi))
                         .toUtf8());
    }

    CQuillonApp app(argc, argv, folder.path());
    if (!app.InitInstance())
        return 1;
    auto* frame = qobject_cast<CMainFrame*>(app.GetMainWnd());
    CQuillonView* view = frame->GetView();
    TickWatch ticks(view, frame);
    // Full: the pane has begun to drop its oldest lines.
    const CEditEx* pane = view->GetReceivePane();
    ticks.Full = [pane] { return pane->TotalAppended() > pane->TextLength(); };

    // Wait for the start-up open request to be carried out.
    for (int waited = 0; !app.GetCommLink()->IsOpen() && waited < 20000; waited += 10)
        RunEventsFor(10);
    if (!app.GetCommLink()->IsOpen()) {
        std::fprintf(stderr, "the program could not open %s\n", name);
        return 1;
    }
    RunEventsFor(1000);
    // The fallback fonts of a mode that decodes text load while the window
    // is idle after start; the idle figure is the open port's alone.
    for (int waited = 0; pane->IsLoadingFonts() && waited < 20000; waited += 10)
        RunEventsFor(10);

    double idlePercent = -1;
    if (options.IdleSeconds > 0) {
        const double before = CpuSeconds();
        RunEventsFor(options.IdleSeconds * 1000);
        idlePercent = (CpuSeconds() - before) / options.IdleSeconds * 100.0;
    }

    const qint64 shownBefore = view->GetReceivedCount();
    ticks.Reset();
    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    qint64 writerDoneAt = -1;
    qint64 allShownAt = -1;
    qint64 lastProgressAt = 0;
    qint64 lastShown = shownBefore;
    if (::write(commandPipe[1], "g", 1) != 1)
        return 1;
    bool stalled = options.StallMs <= 0;
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            const qint64 shown = view->GetReceivedCount() - shownBefore;
            if (!stalled && shown >= options.Bytes / 2) {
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
            if (shown >= options.Bytes) {
                allShownAt = now;
                loop.quit();
            }
            // Bytes lost for good: nothing new for ten seconds after the writer finished.
            if (writerDoneAt >= 0 && now - std::max(writerDoneAt, lastProgressAt) > 10000)
                loop.quit();
        });
        // Fine enough to time a burst; a paced run is timed by its writer,
        // and waking often would add the harness's own CPU to the figure.
        poll.start(options.Rate > 0 ? 50 : 5);
        loop.exec();
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const qint64 elapsed = allShownAt >= 0 ? allShownAt : clock.elapsed();
    const qint64 shown = view->GetReceivedCount() - shownBefore;
    const double mb = double(options.Bytes) / 1e6;
    RunEventsFor(100);
    const char* tail = CheckPaneTail(*view->GetReceivePane(), options);

    std::printf("%-20s %9.0f %7.1f %9.4f %6.0f MB %7.0f ms %7.0f ms %8.2f%% %8lld %10s\n", options.Label.c_str(),
                double(options.Bytes) / (1024.0 * 1024.0), mb / (double(elapsed) / 1000.0), cpu / mb, PeakRssMB(),
                double(ticks.LongestGap) / 1e6, double(ticks.LongestGapFull) / 1e6, idlePercent,
                static_cast<long long>(options.Bytes - shown), tail);
    std::fflush(stdout);

    ::close(commandPipe[1]);
    app.GetMainWnd()->close();
    app.ExitInstance();
    ::kill(writer, SIGTERM);
    ::waitpid(writer, nullptr, 0);
    ::close(slave);
    return shown == options.Bytes && std::strcmp(tail, "MISMATCH") != 0 ? 0 : 1;
}
