// The live plot window under a steady stream: --series labelled numbers a
// line (8 by default: the simulated device's plot lines), --rate lines a
// second (1000), with --window points per series kept and all of them in
// sight (100,000), for --seconds (10), in a window of --size (1280x800).
// The window is first filled with a whole history, then what is due is
// handed over every --step-ms (10; as a serial read would bring it; the
// window draws only when something new came, so steps of 60 ms, the
// receive pane's pace, give at most 16.7 frames a second), stamped with
// its arrival.
//
// Prints one line: frames drawn a second; the process's CPU as a share of
// one core (all threads; the lines are made before the clock starts); the X
// server's share when XSERVER_PID names it (bench/run-plot does); the CPU
// time per frame spent painting; the CPU time a second spent parsing; the
// lines parsed a second; and the samples that did not reach the store
// (non-zero fails). Run it under a real X server: bench/run-plot.
//   bench_plot [--series N] [--rate N] [--window N] [--seconds S] [--step-ms N] [--size WxH] [--header]
#include "PlotBench.h"
#include "plot/CPlotCanvas.h"
#include "plot/CPlotWindow.h"

#include <memory>

namespace
{
class CQuillonPlot : public PlotBench::IPlot
{
public:
    explicit CQuillonPlot(int window)
        : Plot([window]() {
            PlotSettings settings;
            settings.History = window;
            return settings;
        }())
    {}

    const char* Name() const override { return "quillon"; }
    QWidget* Window() override { return &Plot; }
    const PlotBench::PaintCount& CountFrames() override
    {
        Counter = std::make_unique<PlotBench::CPaintCounter>(Plot.GetCanvas(), Count);
        return Count;
    }
    void AppendReceived(const char* data, std::size_t size, CPlotFeed::Clock::time_point arrival) override
    {
        Plot.AppendReceived(data, size, arrival);
    }
    unsigned long long Recorded() const override
    {
        unsigned long long samples = 0;
        const CPlotSeriesStore& store = Plot.GetFeed().Store();
        for (int s = 0; s < store.SeriesCount(); ++s)
            samples += store.Appended(s);
        return samples;
    }

private:
    CPlotWindow Plot;
    PlotBench::PaintCount Count;
    std::unique_ptr<PlotBench::CPaintCounter> Counter;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PlotBench::Options options;
    if (!PlotBench::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_plot [--series N] [--rate N] [--window N] [--seconds S] [--step-ms N] "
                             "[--size WxH] [--header]\n");
        return 2;
    }
    CQuillonPlot plot(options.Window);
    return PlotBench::Run(plot, options);
}
