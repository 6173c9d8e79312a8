#pragma once

// What the live plot benchmarks share: the stream, the feeding at the
// program's receive-step pace, and the measuring. See bench_plot.cpp.
#include "CSimDevice.h"
#include "plot/CPlotFeed.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace PlotBench
{
struct Options
{
    int Series = 8;
    int Rate = 1000;      // lines a second
    int Window = 100000;  // points per series kept and in sight
    double Seconds = 10.0;
    // How often received bytes are handed over.
    int StepMs = 10;
    int Width = 1280;
    int Height = 800;
    bool Header = false;
};

inline bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--series") && hasValue)
            options.Series = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rate") && hasValue)
            options.Rate = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--window") && hasValue)
            options.Window = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seconds") && hasValue)
            options.Seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--step-ms") && hasValue)
            options.StepMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--size") && hasValue)
            std::sscanf(argv[++i], "%dx%d", &options.Width, &options.Height);
        else if (!std::strcmp(argv[i], "--header"))
            options.Header = true;
        else
            return false;
    }
    return options.Series >= 1 && options.Series <= 32 && options.Rate > 0 && options.Window > 0 && options.Seconds > 0
           && options.StepMs > 0;
}

// Line n of the stream: the simulated device's plot lines for 8 series,
// otherwise labelled sines and noise.
inline std::string Line(const Options& options, unsigned long n)
{
    const double t = double(n) / options.Rate;
    if (options.Series == 8)
        return CSimDevice::PlotLine(t, n);
    std::string line;
    char field[64];
    for (int s = 0; s < options.Series; ++s) {
        const double value = 10.0 * s + 4.0 * std::sin(t * (0.5 + 0.3 * s)) + 0.3 * std::sin(double(n * (s + 7)));
        std::snprintf(field, sizeof field, "%ss%d:%.3f", s ? "," : "", s + 1, value);
        line += field;
    }
    return line + "\r\n";
}

inline double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The X server's CPU seconds, when the script that started it says which
// process it is (XSERVER_PID); negative otherwise.
inline double XServerCpuSeconds()
{
    const char* pid = std::getenv("XSERVER_PID");
    if (!pid)
        return -1.0;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    // Fields after the command: state is field 3; utime and stime are 14 and 15.
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        const size_t end = text.find(' ', at);
        fields.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (fields.size() < 13)
        return -1.0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

// This thread's CPU time: on a busy machine wall time would count the
// other processes' turns too.
inline long long ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Frames drawn and the CPU time spent drawing them.
struct PaintCount
{
    long long Frames = 0;
    long long Nanoseconds = 0;
};

// Counts the paint events of a widget that paints in its own paintEvent
// (not a scroll area's viewport, whose painting its area's own filter does).
class CPaintCounter : public QObject
{
public:
    CPaintCounter(QWidget* widget, PaintCount& count)
        : Widget(widget)
        , Count(count)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != Widget || event->type() != QEvent::Paint || Inside)
            return false;
        Inside = true;
        const long long start = ThreadCpuNanoseconds();
        static_cast<QObject*>(Widget)->event(event);
        Count.Nanoseconds += ThreadCpuNanoseconds() - start;
        ++Count.Frames;
        Inside = false;
        return true;
    }

private:
    QWidget* Widget;
    PaintCount& Count;
    bool Inside = false;
};

// A plot under test: takes received bytes, shows them in its window.
class IPlot
{
public:
    virtual ~IPlot() = default;
    virtual const char* Name() const = 0;
    virtual QWidget* Window() = 0;
    // Counts the frames from now on.
    virtual const PaintCount& CountFrames() = 0;
    virtual void AppendReceived(const char* data, std::size_t size, CPlotFeed::Clock::time_point arrival) = 0;
    // Samples recorded so far, over all series (those dropped for the
    // history's sake included).
    virtual unsigned long long Recorded() const = 0;
};

// Fills the plot's window with Window lines, then feeds Rate lines a
// second for Seconds, what is due every StepMs, and prints one line of
// figures. Non-zero when samples were lost.
inline int Run(IPlot& plot, const Options& options)
{
    using Clock = CPlotFeed::Clock;
    // The lines fed while measuring are made beforehand, so that making them
    // costs nothing then; the history before them is made as it goes in.
    const auto total = static_cast<unsigned long>(options.Window + options.Rate * options.Seconds);
    std::vector<std::string> lines;
    lines.reserve(total - static_cast<unsigned long>(options.Window));
    for (auto n = static_cast<unsigned long>(options.Window); n < total; ++n)
        lines.push_back(Line(options, n));

    plot.Window()->resize(options.Width, options.Height);
    plot.Window()->show();
    // The history as if it had come over the last Window / Rate seconds.
    const Clock::time_point start = Clock::now();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.Rate));
    for (unsigned long n = 0; n < static_cast<unsigned long>(options.Window); ++n) {
        const std::string line = Line(options, n);
        plot.AppendReceived(line.data(), line.size(), start - period * (options.Window - long(n)));
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    const PaintCount& counter = plot.CountFrames();
    unsigned long next = static_cast<unsigned long>(options.Window);
    long long parseNanoseconds = 0;
    const double cpuStart = ProcessCpuSeconds();
    const double xStart = XServerCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const Clock::time_point feedStart = Clock::now();
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    step.setInterval(options.StepMs);
    QObject::connect(&step, &QTimer::timeout, [&]() {
        const double elapsed = std::chrono::duration<double>(Clock::now() - feedStart).count();
        const auto due = std::min<unsigned long>(total, static_cast<unsigned long>(options.Window)
                                                            + static_cast<unsigned long>(elapsed * options.Rate));
        std::string bytes;
        for (; next < due; ++next)
            bytes += lines[next - static_cast<unsigned long>(options.Window)];
        const long long parseStart = ThreadCpuNanoseconds();
        plot.AppendReceived(bytes.data(), bytes.size(), Clock::now());
        parseNanoseconds += ThreadCpuNanoseconds() - parseStart;
        if (next == total && elapsed >= options.Seconds)
            QApplication::quit();
    });
    step.start();
    QApplication::exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double xCpu = XServerCpuSeconds() - xStart;

    const unsigned long long expected = static_cast<unsigned long long>(total) * options.Series;
    const long long dropped = static_cast<long long>(expected) - static_cast<long long>(plot.Recorded());
    if (options.Header)
        std::printf(
            "plot        series  rate   window  step ms  frames/s  CPU%%  X server%%  paint ms/frame  parse ms/s  "
            "lines/s  dropped\n");
    std::printf("%-11s %6d %5d %8d %8d %9.1f %5.1f %10s %15.2f %11.2f %8.0f %8lld\n", plot.Name(), options.Series,
                options.Rate, options.Window, options.StepMs, counter.Frames / seconds, 100.0 * cpu / seconds,
                xStart < 0 ? "-" : QByteArray::number(100.0 * xCpu / seconds, 'f', 1).constData(),
                counter.Frames ? counter.Nanoseconds / 1e6 / counter.Frames : 0.0, parseNanoseconds / 1e6 / seconds,
                (next - static_cast<unsigned long>(options.Window)) / seconds, dropped);
    return dropped == 0 ? 0 : 1;
}
}  // namespace PlotBench
