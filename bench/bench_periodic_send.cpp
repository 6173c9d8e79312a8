// Periodic send, timed at the far end of a pty: the real program (main
// window, view, serial engine) opens the near end, sends its send line with
// "定时发送" ticked, and a thread of this process reads the far end and notes
// when each line arrives.
//
//   bench_periodic_send [--period MS] [--seconds N] [--line TEXT] [--rx-rate BYTES_PER_S] [--header]
//
// --rx-rate has the far end also send lines of 64 bytes to the program at
// that rate meanwhile, so that the receive path is busy too.
//
// Prints one line: the period, the lines that arrived in the N seconds from
// the first one, what that many should be (N seconds divided by the period),
// the shortest, mean and longest gap between two arrivals, the gaps more than
// a fifth of the period away from it, and the sends the program skipped.
// Run it under xvfb-run for a real X display, or with QT_QPA_PLATFORM=offscreen.
#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "serial/CCommLink.h"
#include "view/CPeriodicSend.h"
#include "view/CQuillonView.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Options
{
    int Period = 100;
    int Seconds = 10;
    std::string Line = "tick";
    long RxRate = 0;
    bool Header = false;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--header") {
            options.Header = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (name == "--period")
            options.Period = std::atoi(value);
        else if (name == "--seconds")
            options.Seconds = std::atoi(value);
        else if (name == "--line")
            options.Line = value;
        else if (name == "--rx-rate")
            options.RxRate = std::atol(value);
        else
            return false;
    }
    return options.Period >= 10 && options.Seconds > 0 && !options.Line.empty();
}

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The far end: notes the time each CR arrives until told to stop; with a
// rate, also writes 64-byte lines to the program.
class FarEnd
{
public:
    FarEnd(int master, long rxRate)
        : Master(master)
        , RxRate(rxRate)
        , Reader([this] { Read(); })
    {
        if (RxRate > 0)
            Writer = std::thread([this] { Write(); });
    }

    ~FarEnd()
    {
        Stop = true;
        Reader.join();
        if (Writer.joinable())
            Writer.join();
    }

    std::vector<Clock::time_point> Arrivals()
    {
        std::lock_guard guard(Lock);
        return Times;
    }

private:
    void Read()
    {
        char buffer[4096];
        while (!Stop) {
            pollfd wait{Master, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(Master, buffer, sizeof buffer);
            const auto now = Clock::now();
            if (n <= 0)
                continue;
            std::lock_guard guard(Lock);
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\r')
                    Times.push_back(now);
            }
        }
    }

    void Write()
    {
        std::string line(62, 'r');
        line += "\r\n";
        const long perTenMs = std::max(1L, RxRate / 100);
        const auto start = Clock::now();
        for (long n = 0; !Stop; ++n) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * n));
            for (long done = 0; done < perTenMs && !Stop; done += long(line.size())) {
                if (::write(Master, line.data(), line.size()) < 0)
                    break;
            }
        }
    }

    const int Master;
    const long RxRate;
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    std::vector<Clock::time_point> Times;
    std::thread Reader;
    std::thread Writer;
};
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--period MS] [--seconds N] [--line TEXT] [--rx-rate BYTES_PER_S] [--header]\n",
                     argv[0]);
        return 2;
    }
    if (options.Header) {
        std::printf("%8s %8s %8s %8s %9s %9s %9s %10s %8s\n", "period", "rx B/s", "arrived", "expected", "min gap",
                    "mean gap", "max gap", "gaps off", "skipped");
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
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    QTemporaryDir folder;
    {
        QFile config(folder.path() + QStringLiteral("/config.xml"));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write(QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><Application><SerialPort>"
                                    "<Item ID=\"1\" Port=\"%1\" BaudRate=\"115200\" DataBits=\"8\" "
                                    "Parity=\"None\" StopBits=\"1\"/></SerialPort><Options><Item ID=\"1\" "
                                    "EnterChar=\"True\"/></Options></Application>")
                         .arg(QString::fromLocal8Bit(name))
                         .toUtf8());
    }

    CQuillonApp app(argc, argv, folder.path());
    if (!app.InitInstance())
        return 1;
    auto* frame = qobject_cast<CMainFrame*>(app.GetMainWnd());
    CQuillonView* view = frame->GetView();
    for (int waited = 0; !app.GetCommLink()->IsOpen() && waited < 20000; waited += 10)
        RunEventsFor(10);
    if (!app.GetCommLink()->IsOpen()) {
        std::fprintf(stderr, "the program could not open %s\n", name);
        return 1;
    }
    RunEventsFor(500);

    int result = 0;
    {
        FarEnd farEnd(master, options.RxRate);
        RunEventsFor(200);
        view->GetSendEdit()->setText(QString::fromStdString(options.Line));
        qobject_cast<QSpinBox*>(view->GetDlgItem(CQuillonView::IdPeriodicPeriod))->setValue(options.Period);
        auto* check = qobject_cast<QCheckBox*>(view->GetDlgItem(CQuillonView::IdPeriodicCheck));
        check->click();
        // A period beyond the window, so that the last line of the window
        // has come before the count.
        RunEventsFor(options.Seconds * 1000 + options.Period + 500);
        check->click();
        const qint64 skipped = view->GetPeriodicSend().GetSkipped();
        RunEventsFor(100);

        const std::vector<Clock::time_point> arrivals = farEnd.Arrivals();
        if (arrivals.empty()) {
            std::fprintf(stderr, "nothing arrived\n");
            return 1;
        }
        const auto end = arrivals.front() + std::chrono::seconds(options.Seconds);
        std::vector<double> gaps;
        long arrived = 0;
        for (std::size_t i = 0; i < arrivals.size() && arrivals[i] < end; ++i) {
            ++arrived;
            if (i > 0)
                gaps.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
        }
        double sum = 0;
        long off = 0;
        for (double gap : gaps) {
            sum += gap;
            if (std::abs(gap - options.Period) > options.Period / 5.0)
                ++off;
        }
        const long expected = options.Seconds * 1000L / options.Period;
        const auto [shortest, longest] = std::minmax_element(gaps.begin(), gaps.end());
        std::printf("%5d ms %8ld %8ld %8ld %6.2f ms %6.2f ms %6.2f ms %10ld %8lld\n", options.Period, options.RxRate,
                    arrived, expected, gaps.empty() ? 0.0 : *shortest, gaps.empty() ? 0.0 : sum / double(gaps.size()),
                    gaps.empty() ? 0.0 : *longest, off, static_cast<long long>(skipped));
        std::fflush(stdout);
        result = std::labs(arrived - expected) <= std::max(1L, expected / 100) ? 0 : 1;
    }

    app.GetMainWnd()->close();
    app.ExitInstance();
    ::close(master);
    ::close(slave);
    return result;
}
