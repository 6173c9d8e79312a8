// The same stream and figures as bench_plot (see there), drawn by Qt Charts
// instead of the program's plot: the same parser and store, and at each
// frame (30 a second, when something new came) every series' kept points
// are handed to a QLineSeries with replace(), its fastest path, and the
// axes set to the points' range. --opengl draws the series through OpenGL.
// For comparison only: built with -DQUILLON_BENCH_QTCHARTS=ON, which needs
// qt6-charts-dev (and libqt6opengl6-dev, which it fails to depend on).
//   bench_plot_qtcharts [bench_plot's options] [--opengl]
#include "PlotBench.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace
{
// The chart's view, timing its paint events.
class CTimedChartView : public QChartView
{
public:
    CTimedChartView(QChart* chart, QWidget* parent)
        : QChartView(chart, parent)
    {}

    PlotBench::PaintCount Count;
    // Paints before CountFrames() sets this are drawn but left out of Count.
    bool Counting = false;

protected:
    // The clock is the painting thread's own CPU time, so a paint that is preempted or waits is
    // not charged for it. Work done for the chart on other threads is not in the figure.
    void paintEvent(QPaintEvent* event) override
    {
        const long long start = PlotBench::ThreadCpuNanoseconds();
        QChartView::paintEvent(event);
        if (Counting) {
            Count.Nanoseconds += PlotBench::ThreadCpuNanoseconds() - start;
            ++Count.Frames;
        }
    }
};

// Receiving and drawing are decoupled: AppendReceived() only feeds the parser and raises NewData,
// and the Frame timer later has OnFrame() copy the store into the chart.
class CChartsPlot : public PlotBench::IPlot
{
public:
    CChartsPlot(int window, bool openGl)
        : Feed(window)
        , OpenGl(openGl)
    {
        Chart = new QChart;
        X = new QValueAxis;
        Y = new QValueAxis;
        Chart->addAxis(X, Qt::AlignBottom);
        Chart->addAxis(Y, Qt::AlignLeft);
        // The view takes ownership of the chart, which owns the axes and series added to it, and
        // the view is itself a child of Root. The raw pointers here are therefore never deleted by
        // hand.
        View = new CTimedChartView(Chart, &Root);
        View->setRenderHint(QPainter::Antialiasing, true);
        auto* layout = new QVBoxLayout(&Root);
        layout->addWidget(View);
        // Integer division gives 33 ms, so at most about 30.3 ticks a second.
        Frame.setInterval(1000 / 30);
        QObject::connect(&Frame, &QTimer::timeout, [this]() { OnFrame(); });
        Frame.start();
    }

    const char* Name() const override { return OpenGl ? "qtcharts-gl" : "qtcharts"; }
    QWidget* Window() override { return &Root; }
    // The reference points into the view, so the caller sees the counts grow as frames are
    // painted; it is valid only while this object lives.
    const PlotBench::PaintCount& CountFrames() override
    {
        View->Counting = true;
        return View->Count;
    }
    void AppendReceived(const char* data, std::size_t size, CPlotFeed::Clock::time_point arrival) override
    {
        Feed.AppendReceived(data, size, arrival);
        NewData = true;
    }
    unsigned long long Recorded() const override
    {
        unsigned long long samples = 0;
        for (int s = 0; s < Feed.Store().SeriesCount(); ++s)
            samples += Feed.Store().Appended(s);
        return samples;
    }

private:
    void OnFrame()
    {
        // However many appends fall between two ticks, they cost one redraw.
        if (!NewData)
            return;
        NewData = false;
        const CPlotSeriesStore& store = Feed.Store();
        // Series come into being as the stream brings them. They are added in store order and
        // never removed, so Series[s] is always the store's series s, which the loop below relies
        // on.
        while (int(Series.size()) < store.SeriesCount()) {
            auto* series = new QLineSeries;
            series->setName(store.Name(int(Series.size())));
            series->setUseOpenGL(OpenGl);
            // The series has to be in the chart before it can be attached to the chart's axes.
            Chart->addSeries(series);
            series->attachAxis(X);
            series->attachAxis(Y);
            QPen pen = series->pen();
            pen.setWidthF(1.5);
            series->setPen(pen);
            Series.push_back(series);
        }
        // The bounds start inside out, so the first point sets both ends, and with no points at
        // all first stays above last.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        double first = low;
        double last = -low;
        for (int s = 0; s < store.SeriesCount(); ++s) {
            const qint64 count = store.Count(s);
            Points.resize(count);
            for (qint64 i = 0; i < count; ++i) {
                const PlotPoint point = store.Point(s, PlotSettings::Axis::Index, i);
                Points[i] = QPointF(point.X, point.Y);
                low = std::min(low, point.Y);
                high = std::max(high, point.Y);
            }
            // The index axis rises along a series, so its two end points give its X range; Y needs
            // the scan above.
            if (count > 0) {
                first = std::min(first, Points.front().x());
                last = std::max(last, Points.back().x());
            }
            Series[size_t(s)]->replace(Points);
        }
        // A range needs two different X values; until then the axes keep their old one. Y gets a
        // margin of 5% of its span at each end: values from 2 to 12 show as 1.5 to 12.5.
        if (first < last) {
            X->setRange(first, last);
            Y->setRange(low - (high - low) * 0.05, high + (high - low) * 0.05);
        }
    }

    // Declared first and so destroyed last: the timer, the feed and the series list are gone
    // before Root deletes the view and chart.
    QWidget Root;
    QChart* Chart = nullptr;
    CTimedChartView* View = nullptr;
    QValueAxis* X = nullptr;
    QValueAxis* Y = nullptr;
    std::vector<QLineSeries*> Series;
    QList<QPointF> Points;
    CPlotFeed Feed;
    QTimer Frame;
    bool OpenGl = false;
    bool NewData = false;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bool openGl = false;
    std::vector<char*> rest;
    // Takes --opengl out wherever it stands, leaving the shared parser only the options it has in
    // common with bench_plot. Starting at 0 keeps the program name in rest[0].
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--opengl"))
            openGl = true;
        else
            rest.push_back(argv[i]);
    }
    PlotBench::Options options;
    if (!PlotBench::ParseOptions(int(rest.size()), rest.data(), options)) {
        std::fprintf(stderr, "usage: bench_plot_qtcharts [--series N] [--rate N] [--window N] [--seconds S] "
                             "[--step-ms N] [--size WxH] [--header] [--opengl]\n");
        return 2;
    }
    CChartsPlot plot(options.Window, openGl);
    return PlotBench::Run(plot, options);
}
