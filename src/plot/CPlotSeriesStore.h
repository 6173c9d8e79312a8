#pragma once

#include "plot/PlotSettings.h"

#include <QString>
#include <QtGlobal>

#include <deque>
#include <vector>

class QIODevice;

// A point in the plot's own units: X on the chosen axis, Y the value.
struct PlotPoint
{
    double X = 0.0;
    double Y = 0.0;
};

// Pixel columns on a grid fixed in X: column n covers [n, n + 1) times
// Width, and Count columns from number First are in sight. A grid that
// stays put while the view scrolls lets columns read once be kept.
struct PlotColumns
{
    double Width = 1.0;
    double First = 0.0;  // a whole number
    int Count = 0;
};

// The recorded samples of up to MaxSeries series, each the newest History
// points at most, so memory is bounded by the history whatever arrives.
// Every point carries both of its X values (line number and arrival
// time), so the axis can change at any time. Alongside the points each
// series keeps the lowest and highest value of every block of BlockSize
// points and of every block of LargeBlockSize, so that the range of values
// under one pixel column is found in a few dozen reads however many points
// it covers.
class CPlotSeriesStore
{
public:
    using Axis = PlotSettings::Axis;
    static constexpr int MaxSeries = 32;
    static constexpr int BlockSize = 16;
    static constexpr int LargeBlockSize = 256;

    explicit CPlotSeriesStore(int history = PlotSettings::DefaultHistory);

    // Keeps the newest points of each series up to history (clamped to
    // the settings' range).
    void SetHistory(int history);
    int GetHistory() const { return History; }
    // Forgets every series.
    void Clear();

    int SeriesCount() const { return int(Series.size()); }
    const QString& Name(int series) const { return Series[size_t(series)].Name; }
    // The index of a new series with that name, or -1 when MaxSeries exist.
    int AddSeries(const QString& name);

    // X values must not decrease from one call to the next for a series.
    void Append(int series, double index, double time, double value);

    qint64 Count(int series) const { return Series[size_t(series)].Count; }
    // Samples ever appended to the series, also those dropped for history.
    quint64 Appended(int series) const { return Series[size_t(series)].Appended; }
    // Point i of the series, 0 the oldest kept.
    PlotPoint Point(int series, Axis axis, qint64 i) const;
    double IndexAt(int series, qint64 i) const;
    double TimeAt(int series, qint64 i) const;

    // The smallest and largest X of all kept points; false when none.
    bool XRange(Axis axis, double& first, double& last) const;
    // The lowest and highest value with X in [x0, x1]; false when none.
    bool YRange(int series, Axis axis, double x0, double x1, double& low, double& high) const;
    // Replaces out with what to draw of the series in the columns: the
    // points themselves when there are few, otherwise for each column its
    // lowest and highest value at the column's middle, which fills the same
    // pixels as every point would within the column. The nearest point
    // outside on each side is included, so that the line reaches the edges.
    // Whole columns are kept for the next call on the same grid.
    void Decimate(int series, Axis axis, const PlotColumns& columns, std::vector<PlotPoint>& out) const;
    // Points of the series within the columns.
    qint64 CountIn(int series, Axis axis, const PlotColumns& columns) const;
    // The kept point whose X is nearest x; false when the series is empty.
    bool Nearest(int series, Axis axis, double x, PlotPoint& point) const;

    // Writes every kept sample as CSV, one row per line that carried
    // numbers: "index", "time_s", then a column per series, empty where
    // the line had no value for it. UTF-8 with a byte order mark, so that
    // spreadsheets read the series names right. False when writing failed.
    bool WriteCsv(QIODevice& device) const;

private:
    struct CachedColumn
    {
        double Low = 0.0;
        double High = 0.0;
        double X = 0.0;  // of the point, when the column holds one
        qint64 Points = 0;
    };
    struct ColumnCache
    {
        Axis CachedAxis = Axis::Index;
        double Width = 0.0;
        double First = 0.0;
        std::deque<CachedColumn> Columns;
    };
    static constexpr size_t MaxCachedColumns = 1 << 16;

    struct SeriesData
    {
        QString Name;
        std::vector<double> Index;
        std::vector<double> Time;
        std::vector<double> Value;
        std::vector<double> BlockLow;
        std::vector<double> BlockHigh;
        std::vector<double> LargeBlockLow;
        std::vector<double> LargeBlockHigh;
        qint64 Write = 0;  // the slot written next
        qint64 Count = 0;
        quint64 Appended = 0;
        mutable ColumnCache Cache;
    };

    qint64 Slot(const SeriesData& data, qint64 i) const;
    const std::vector<double>& XValues(const SeriesData& data, Axis axis) const;
    // The first point with X >= x (or > x when after is true).
    qint64 Bound(const SeriesData& data, Axis axis, double x, bool after) const;
    // The first point whose column on a grid of width is column or later.
    qint64 FirstInColumn(const SeriesData& data, const std::vector<double>& xs, double width, double column) const;
    // Widens low and high by the values of points [from, to).
    void AddRange(const SeriesData& data, qint64 from, qint64 to, double& low, double& high) const;
    void AppendTo(SeriesData& data, double index, double time, double value);

    int History = PlotSettings::DefaultHistory;
    // Slots of a full series: History rounded up to whole large blocks.
    qint64 Capacity = 0;
    std::vector<SeriesData> Series;
};
