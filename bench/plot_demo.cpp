// plot_demo: the live plot window fed by the simulated device the way the
// program feeds it: the device streams AT+PLOT lines on a pty, the serial
// engine reads them, the program's serial owner hands them to the UI
// thread, and each run goes to the window with its arrival time.
//   plot_demo [--rate LINES_PER_SECOND] [--seconds S] [--time] [--screenshot FILE] [--hover FRACTION]
//             [--export DIR]
// With --screenshot the window is saved to FILE after S seconds (with the
// pointer held over the plot at FRACTION of its width when --hover is
// given), and with --export the window's own CSV and PNG exports are
// written into DIR as plot.csv and plot.png; then the program ends. Without
// either the window stays until closed.
#include "CSimDevice.h"
#include "app/CFrameSerialOwner.h"
#include "app/CUserMessageEvent.h"
#include "plot/CPlotCanvas.h"
#include "plot/CPlotWindow.h"
#include "serial/CCommLink.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Takes what the serial owner holds for the UI thread, as the main frame does.
class CReceiver : public QObject
{
public:
    CReceiver(CFrameSerialOwner& owner, CPlotWindow& window)
        : Owner(owner)
        , Window(window)
    {}

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::Type(WM_RX_CHAR))
            return QObject::event(event);
        Bytes.clear();
        Owner.WakeArrived();
        Owner.TakeRxBytes(Bytes, Arrivals);
        Window.AppendReceived(reinterpret_cast<const char*>(Bytes.data()), Bytes.size(), CPlotFeed::Clock::now());
        Owner.RxBytesHandled(Bytes.size());
        return true;
    }

private:
    CFrameSerialOwner& Owner;
    CPlotWindow& Window;
    std::vector<std::uint8_t> Bytes;
    std::vector<RxArrival> Arrivals;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    unsigned rate = 200;
    double seconds = 0.0;
    const char* screenshot = nullptr;
    const char* exportFolder = nullptr;
    double hover = -1.0;
    bool timeAxis = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--rate") && hasValue) {
            rate = unsigned(std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--seconds") && hasValue) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--screenshot") && hasValue) {
            screenshot = argv[++i];
        } else if (!std::strcmp(argv[i], "--export") && hasValue) {
            exportFolder = argv[++i];
        } else if (!std::strcmp(argv[i], "--time")) {
            timeAxis = true;
        } else if (!std::strcmp(argv[i], "--hover") && hasValue) {
            hover = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: plot_demo [--rate N] [--seconds S] [--time] [--screenshot FILE] [--hover FRACTION] "
                         "[--export DIR]\n");
            return 2;
        }
    }

    QTemporaryDir folder;
    CSimDevice device((folder.path() + QStringLiteral("/ttySIM0")).toStdString(), nullptr);
    if (!device.Plug())
        return 1;
    volatile bool stop = false;
    std::thread deviceThread([&device, &stop]() { device.Run(stop); });

    PlotSettings settings;
    settings.History = 20000;
    if (timeAxis)
        settings.XAxis = PlotSettings::Axis::Time;
    CPlotWindow window(settings);
    window.resize(1100, 640);
    window.show();

    CFrameSerialOwner owner;
    CReceiver receiver(owner, window);
    owner.Attach(&receiver);
    CCommLink link;
    CommParams params;
    const std::string nearEnd = device.GetNearEnd();
    params.Port.assign(nearEnd.begin(), nearEnd.end());
    params.BaudRate = 115200;
    if (!link.Open(params, &owner)) {
        std::fprintf(stderr, "plot_demo: cannot open %s\n", nearEnd.c_str());
        stop = true;
        deviceThread.join();
        return 1;
    }
    link.SendBytes("AT+PLOT=" + std::to_string(rate) + "\r");

    int status = 0;
    if (screenshot || exportFolder) {
        QTimer::singleShot(int(seconds * 1000), &window, [&]() {
            window.SetPaused(true);
            CPlotCanvas* canvas = window.GetCanvas();
            if (hover >= 0.0) {
                const QPointF at(canvas->width() * hover, canvas->height() / 2.0);
                QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(canvas, &move);
            }
            QTimer::singleShot(200, &window, [&]() {
                if (screenshot && !window.grab().save(QString::fromLocal8Bit(screenshot))) {
                    std::fprintf(stderr, "plot_demo: cannot write %s\n", screenshot);
                    status = 1;
                }
                const QString folder = QString::fromLocal8Bit(exportFolder ? exportFolder : "");
                QString error;
                if (exportFolder
                    && (!window.ExportCsv(folder + QStringLiteral("/plot.csv"), &error)
                        || !window.ExportPng(folder + QStringLiteral("/plot.png"), &error))) {
                    std::fprintf(stderr, "plot_demo: %s\n", qPrintable(error));
                    status = 1;
                }
                const CPlotFeed::Counters& count = window.GetFeed().GetCounters();
                std::printf("lines %llu numeric %llu series %d\n", static_cast<unsigned long long>(count.Lines),
                            static_cast<unsigned long long>(count.NumericLines),
                            window.GetFeed().Store().SeriesCount());
                app.quit();
            });
        });
    }
    const int result = app.exec();
    link.Close();
    owner.Detach(&receiver);
    stop = true;
    deviceThread.join();
    return status != 0 ? status : result;
}
