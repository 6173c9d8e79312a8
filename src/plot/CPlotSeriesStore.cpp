/*
 * Holds each series in a ring of slots: AppendTo writes the newest point and updates the block
 * ranges, and Slot turns a point's place, counted from the oldest, into its slot for the readers.
 * Lookups by X halve their way to a point and so depend on X not decreasing within a series.
 * Decimate builds on them to reduce a view to a few points per pixel column, taking value ranges
 * from AddRange. It is const but changes the series' column cache, so two calls for one series
 * must not run at the same time.
 */
#include "plot/CPlotSeriesStore.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
qint64 RoundUpToBlocks(int history)
{
    // A history of 1000 gives 1255 / 256 * 256 = 1024 slots. With whole large blocks the ring
    // wraps at a block's edge, and the divisions that size the range vectors leave no remainder.
    const qint64 block = CPlotSeriesStore::LargeBlockSize;
    return (qint64(history) + block - 1) / block * block;
}

void AppendNumber(QByteArray& out, double value, bool fixedMicros)
{
    char text[64];
    // Without a format to_chars gives the shortest text that reads back as the same double, with
    // '.' as the decimal point whatever the locale.
    const auto result = fixedMicros ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6)
                                    : std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr - text);
}

void AppendCsvText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Blanks at either end are quoted too, as some readers would trim them. A quote inside is
    // doubled: a"b becomes "a""b".
    const bool quote = utf8.contains('"') || utf8.contains(',') || utf8.contains('\n') || utf8.contains('\r')
                       || utf8.startsWith(' ') || utf8.endsWith(' ');
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char ch : utf8) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}
}  // namespace

CPlotSeriesStore::CPlotSeriesStore(int history)
{
    SetHistory(history);
}

void CPlotSeriesStore::SetHistory(int history)
{
    history = std::clamp(history, PlotSettings::MinHistory, PlotSettings::MaxHistory);
    // Capacity is 0 just during construction, so that first call goes on even when history equals
    // the default already in History.
    if (Capacity != 0 && history == History)
        return;
    // The points still lie in a ring of the old size, so the loop below works out their slots with
    // it; Slot would use the new Capacity.
    const qint64 oldCapacity = Capacity;
    History = history;
    Capacity = RoundUpToBlocks(history);
    // Each series is rebuilt from its newest points, so that its slots and
    // block ranges start afresh.
    for (SeriesData& data : Series) {
        // Starts with an empty column cache as well, so no column read from points now dropped
        // lives on.
        SeriesData rebuilt;
        rebuilt.Name = data.Name;
        const qint64 keep = std::min<qint64>(data.Count, history);
        for (qint64 i = data.Count - keep; i < data.Count; ++i) {
            qint64 slot = data.Write - data.Count + i;
            if (slot < 0)
                slot += oldCapacity;
            AppendTo(rebuilt, data.Index[size_t(slot)], data.Time[size_t(slot)], data.Value[size_t(slot)]);
        }
        // AppendTo counted the copied points alone; the total over the series' life is put back.
        rebuilt.Appended = data.Appended;
        data = std::move(rebuilt);
    }
}

void CPlotSeriesStore::Clear()
{
    // Indexes handed out before are void from here on, and AddSeries counts from 0 again. The
    // history setting stays.
    Series.clear();
}

int CPlotSeriesStore::AddSeries(const QString& name)
{
    // Names are not compared: adding one twice makes two series.
    if (Series.size() >= size_t(MaxSeries))
        return -1;
    Series.emplace_back();
    Series.back().Name = name;
    return int(Series.size()) - 1;
}

void CPlotSeriesStore::Append(int series, double index, double time, double value)
{
    // series must be an index that AddSeries returned; it is not checked.
    AppendTo(Series[size_t(series)], index, time, value);
}

void CPlotSeriesStore::AppendTo(SeriesData& data, double index, double time, double value)
{
    // Slots are allocated as points come, up to the capacity, so that a
    // large history costs memory only once it is filled.
    const auto allocated = qint64(data.Value.size());
    // Write meets the allocated size only before the first wrap. Sizes go 1024, 2048, 4096 and so
    // on, cut to Capacity, and so remain multiples of LargeBlockSize.
    if (data.Write == allocated && allocated < Capacity) {
        const qint64 grown = std::min(Capacity, std::max<qint64>(LargeBlockSize * 4, allocated * 2));
        data.Index.resize(size_t(grown));
        data.Time.resize(size_t(grown));
        data.Value.resize(size_t(grown));
        data.BlockLow.resize(size_t(grown / BlockSize));
        data.BlockHigh.resize(size_t(grown / BlockSize));
        data.LargeBlockLow.resize(size_t(grown / LargeBlockSize));
        data.LargeBlockHigh.resize(size_t(grown / LargeBlockSize));
    }
    const auto slot = size_t(data.Write);
    data.Index[slot] = index;
    data.Time[slot] = time;
    data.Value[slot] = value;
    // A block's range starts afresh with its first slot, so a block is
    // whole only once all its slots have been written since.
    const size_t block = slot / BlockSize;
    const size_t large = slot / LargeBlockSize;
    if (slot % BlockSize == 0) {
        data.BlockLow[block] = value;
        data.BlockHigh[block] = value;
    } else {
        data.BlockLow[block] = std::min(data.BlockLow[block], value);
        data.BlockHigh[block] = std::max(data.BlockHigh[block], value);
    }
    if (slot % LargeBlockSize == 0) {
        data.LargeBlockLow[large] = value;
        data.LargeBlockHigh[large] = value;
    } else {
        data.LargeBlockLow[large] = std::min(data.LargeBlockLow[large], value);
        data.LargeBlockHigh[large] = std::max(data.LargeBlockHigh[large], value);
    }
    data.Write = data.Write + 1 == Capacity ? 0 : data.Write + 1;
    // Capped at History, not Capacity: a full ring may hold up to 255 slots whose points no longer
    // count, and readers do not reach them.
    data.Count = std::min<qint64>(data.Count + 1, History);
    ++data.Appended;
}

qint64 CPlotSeriesStore::Slot(const SeriesData& data, qint64 i) const
{
    // Until a series first fills its capacity its slots are in order from 0.
    qint64 slot = data.Write - data.Count + i;
    // With Capacity 1024, Write 10 and Count 1000, point 0 gives 10 - 1000 = -990 and so slot 34;
    // points 0 to 989 fill slots 34 to 1023, and the last ten are in slots 0 to 9.
    if (slot < 0)
        slot += Capacity;
    return slot;
}

const std::vector<double>& CPlotSeriesStore::XValues(const SeriesData& data, Axis axis) const
{
    return axis == Axis::Time ? data.Time : data.Index;
}

PlotPoint CPlotSeriesStore::Point(int series, Axis axis, qint64 i) const
{
    const SeriesData& data = Series[size_t(series)];
    const auto slot = size_t(Slot(data, i));
    return {XValues(data, axis)[slot], data.Value[slot]};
}

double CPlotSeriesStore::IndexAt(int series, qint64 i) const
{
    const SeriesData& data = Series[size_t(series)];
    return data.Index[size_t(Slot(data, i))];
}

double CPlotSeriesStore::TimeAt(int series, qint64 i) const
{
    const SeriesData& data = Series[size_t(series)];
    return data.Time[size_t(Slot(data, i))];
}

qint64 CPlotSeriesStore::Bound(const SeriesData& data, Axis axis, double x, bool after) const
{
    const std::vector<double>& xs = XValues(data, axis);
    qint64 low = 0;
    qint64 high = data.Count;
    // For X values 1, 2, 2, 3 and x = 2 the result is 1, or 3 with after set, so the two calls
    // together enclose both equal points. When no point qualifies it is Count.
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        const double value = xs[size_t(Slot(data, middle))];
        if (after ? value <= x : value < x)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool CPlotSeriesStore::XRange(Axis axis, double& first, double& last) const
{
    bool any = false;
    for (const SeriesData& data : Series) {
        if (data.Count == 0)
            continue;
        const std::vector<double>& xs = XValues(data, axis);
        // X does not decrease within a series, so its two end points give its whole range.
        const double oldest = xs[size_t(Slot(data, 0))];
        const double newest = xs[size_t(Slot(data, data.Count - 1))];
        first = any ? std::min(first, oldest) : oldest;
        last = any ? std::max(last, newest) : newest;
        any = true;
    }
    return any;
}

void CPlotSeriesStore::AddRange(const SeriesData& data, qint64 from, qint64 to, double& low, double& high) const
{
    // Points in order are slots in order, in at most two runs (the ring
    // wraps once). Blocks wholly inside a run of kept points are whole.
    while (from < to) {
        const qint64 start = Slot(data, from);
        // The first run stops at the end of the ring; if points remain, the next round starts at
        // slot 0.
        const qint64 run = std::min(to - from, Capacity - start);
        auto slot = size_t(start);
        const auto end = size_t(start + run);
        const double* values = data.Value.data();
        // Single values lead up to a block's edge, small blocks to a large one's, and the same
        // steps follow in reverse. Slots 10 to 599 take 6 values, 15 blocks, 1 large block, 5
        // blocks and 8 values: 35 steps for 590 points.
        for (; slot < end && slot % BlockSize != 0; ++slot) {
            low = std::min(low, values[slot]);
            high = std::max(high, values[slot]);
        }
        for (; slot + BlockSize <= end && slot % LargeBlockSize != 0; slot += BlockSize) {
            low = std::min(low, data.BlockLow[slot / BlockSize]);
            high = std::max(high, data.BlockHigh[slot / BlockSize]);
        }
        for (; slot + LargeBlockSize <= end; slot += LargeBlockSize) {
            low = std::min(low, data.LargeBlockLow[slot / LargeBlockSize]);
            high = std::max(high, data.LargeBlockHigh[slot / LargeBlockSize]);
        }
        for (; slot + BlockSize <= end; slot += BlockSize) {
            low = std::min(low, data.BlockLow[slot / BlockSize]);
            high = std::max(high, data.BlockHigh[slot / BlockSize]);
        }
        for (; slot < end; ++slot) {
            low = std::min(low, values[slot]);
            high = std::max(high, values[slot]);
        }
        from += run;
    }
}

bool CPlotSeriesStore::YRange(int series, Axis axis, double x0, double x1, double& low, double& high) const
{
    const SeriesData& data = Series[size_t(series)];
    const qint64 from = Bound(data, axis, x0, false);
    const qint64 to = Bound(data, axis, x1, true);
    if (from >= to)
        return false;
    // Starting from the infinities turned inside out, the first value read replaces both.
    low = std::numeric_limits<double>::infinity();
    high = -low;
    AddRange(data, from, to, low, high);
    return true;
}

qint64 CPlotSeriesStore::FirstInColumn(const SeriesData& data, const std::vector<double>& xs, double width,
                                       double column) const
{
    qint64 low = 0;
    qint64 high = data.Count;
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        // The same division and floor as columnAt in Decimate, so both put a point near a column's
        // edge on the same side. Comparing X with column * width could round the other way.
        if (std::floor(xs[size_t(Slot(data, middle))] / width) < column)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

qint64 CPlotSeriesStore::CountIn(int series, Axis axis, const PlotColumns& columns) const
{
    const SeriesData& data = Series[size_t(series)];
    const std::vector<double>& xs = XValues(data, axis);
    // The end is the first point past the view: First 10 and Count 5 take in columns 10 to 14.
    return FirstInColumn(data, xs, columns.Width, columns.First + columns.Count)
           - FirstInColumn(data, xs, columns.Width, columns.First);
}

void CPlotSeriesStore::Decimate(int series, Axis axis, const PlotColumns& columns, std::vector<PlotPoint>& out) const
{
    out.clear();
    const SeriesData& data = Series[size_t(series)];
    const double width = columns.Width;
    // Written as a negation so that a NaN width is refused too. out has been cleared by then, so
    // it stays empty.
    if (data.Count == 0 || columns.Count <= 0 || !(width > 0.0))
        return;
    const std::vector<double>& xs = XValues(data, axis);
    const qint64 from = FirstInColumn(data, xs, width, columns.First);
    const qint64 to = FirstInColumn(data, xs, width, columns.First + columns.Count);
    if (from > 0)
        out.push_back(Point(series, axis, from - 1));
    // Reduced columns give up to two points each, so up to that number nothing would be saved: 800
    // columns draw up to 1600 points as they are. Past this branch at least three points are in
    // view, which makes to - 1 a valid index below.
    if (to - from <= qint64(columns.Count) * 2) {
        for (qint64 i = from; i < to; ++i)
            out.push_back(Point(series, axis, i));
        if (to < data.Count)
            out.push_back(Point(series, axis, to));
        return;
    }

    const auto columnAt = [&](qint64 i) { return std::floor(xs[size_t(Slot(data, i))] / width); };
    const auto put = [&](const CachedColumn& column, double number) {
        // A column without points draws nothing, and a single point keeps its own X instead of the
        // column's middle.
        if (column.Points == 1) {
            out.push_back({column.X, column.Low});
        } else if (column.Points > 1) {
            // The extreme nearer the line so far comes first, so that the
            // stroke does not double back.
            double low = column.Low;
            double high = column.High;
            const double previous = out.empty() ? low : out.back().Y;
            // After a Y of 9, a column from 1 to 8 is drawn 8 first, then 1.
            if (std::abs(high - previous) < std::abs(low - previous))
                std::swap(low, high);
            out.push_back({(number + 0.5) * width, low});
            out.push_back({(number + 0.5) * width, high});
        }
    };

    // Columns already read in an earlier frame on the same grid are taken
    // from the cache: a column is whole once a later point lies beyond it,
    // and keeps its points until the oldest of them leaves the history.
    ColumnCache& cache = data.Cache;
    // Column numbers stand for a stretch of X on one axis and width only, so a change of either
    // voids the cache.
    if (cache.CachedAxis != axis || cache.Width != width) {
        cache.Columns.clear();
        cache.CachedAxis = axis;
        cache.Width = width;
    }
    // Those left of the view go too: the cache holds no more than is in sight.
    const double oldest = columnAt(0);
    // The oldest column may have lost points to the history since it was read. Its stored range
    // and Points would then be wrong, and the loop below steps i by Points, so this has to come
    // before it.
    const double keepFrom = std::max(oldest + 1, columns.First);
    if (!cache.Columns.empty() && cache.First < keepFrom) {
        const auto stale = size_t(std::min(double(cache.Columns.size()), keepFrom - cache.First));
        cache.Columns.erase(cache.Columns.begin(), cache.Columns.begin() + std::ptrdiff_t(stale));
        cache.First += double(stale);
    }

    const double lastX = xs[size_t(Slot(data, to - 1))];
    const double end = columns.First + columns.Count;
    for (qint64 i = from; i < to;) {
        const double column = columnAt(i);
        const double cacheEnd = cache.First + double(cache.Columns.size());
        if (column >= cache.First && column < cacheEnd) {
            // i stands at the first point of a column here, so adding the Points of the cached
            // columns leads to the first point after them. Empty columns add 0.
            for (auto k = size_t(column - cache.First); k < cache.Columns.size() && cache.First + double(k) < end;
                 ++k) {
                put(cache.Columns[k], cache.First + double(k));
                i += cache.Columns[k].Points;
            }
            continue;
        }

        // Where the next column's points begin: guessed from the X still to
        // go (points mostly come evenly), then found by doubling steps from
        // the guess and halving.
        const double x = xs[size_t(Slot(data, i))];
        qint64 guess = i + 1;
        // When the X values left are all equal the division would be by zero; the guess then stays
        // at the next point. With X = 0 to 1000 in steps of 1 and width 10, point 0 gives 1 + 1000
        // * 10 / 1000 = 11; points 11, 10, 8 and 9 are then tested, and the next column is found
        // to begin at 10.
        if (lastX > x)
            guess = i + 1 + qint64(double(to - 1 - i) * std::min(1.0, ((column + 1) * width - x) / (lastX - x)));
        guess = std::clamp(guess, i + 1, to);
        qint64 inside = i;   // known to be in the column
        qint64 beyond = to;  // known to be past it
        qint64 step = 1;
        if (guess < to && columnAt(guess) == column) {
            inside = guess;
            while (inside + step < to && columnAt(inside + step) == column) {
                inside += step;
                step *= 2;
            }
            // to is the first point past the view, so it lies past this column as well and can
            // stand as the limit.
            beyond = std::min(to, inside + step);
        } else {
            beyond = guess;
            while (beyond - step > inside && columnAt(beyond - step) != column) {
                beyond -= step;
                step *= 2;
            }
            // The last doubled step may reach back before i, which is known to be in the column.
            inside = std::max(inside, beyond - step);
        }
        while (beyond - inside > 1) {
            const qint64 middle = inside + (beyond - inside) / 2;
            if (columnAt(middle) == column)
                inside = middle;
            else
                beyond = middle;
        }

        const auto slot = size_t(Slot(data, i));
        // The first point sets both ends of the range and AddRange widens it by the rest. X
        // matters to put only when the column holds one point.
        CachedColumn read{data.Value[slot], data.Value[slot], xs[slot], beyond - i};
        AddRange(data, i + 1, beyond, read.Low, read.High);
        put(read, column);
        // Kept only if a later point exists, for otherwise more may still arrive in this column,
        // and if it is not the oldest column, which is losing points.
        if (beyond < data.Count && column > oldest) {
            // Columns between the point before and this one hold no point.
            const double before = i > 0 ? columnAt(i - 1) : column - 1;
            const double gap = column - cacheEnd;
            // The cache is one unbroken stretch of columns. If it ends at 12, the point before is
            // in column 11 and this column is 15, then 12 to 14 are known to be empty and can be
            // filled in. Were the point before in column 12, a column with points would be
            // skipped, so the stretch starts over; the same goes for a gap above 4096 or too many
            // columns.
            if (cache.Columns.empty() || gap < 0 || cacheEnd <= before || gap > 4096
                || cache.Columns.size() > MaxCachedColumns) {
                // A negative gap means the column lies left of the cache. The cache grows only to
                // the right, so it stays as it is and this column is not stored.
                if (cache.Columns.empty() || gap >= 0) {
                    cache.Columns.clear();
                    cache.First = column;
                    cache.Columns.push_back(read);
                }
            } else {
                cache.Columns.resize(cache.Columns.size() + size_t(gap), CachedColumn{});
                cache.Columns.push_back(read);
            }
        }
        i = beyond;
    }
    if (to < data.Count)
        out.push_back(Point(series, axis, to));
}

bool CPlotSeriesStore::Nearest(int series, Axis axis, double x, PlotPoint& point) const
{
    const SeriesData& data = Series[size_t(series)];
    if (data.Count == 0)
        return false;
    const qint64 after = Bound(data, axis, x, false);
    // after is the first point at or past x, so the nearest is that one or the one before. The
    // comparison is strict: for X values 2 and 4, x = 3 takes the later point and 2.5 the earlier.
    // Testing for Count first keeps Point from being asked for a point past the end.
    qint64 best = std::min(after, data.Count - 1);
    if (after > 0 && (after == data.Count || x - Point(series, axis, after - 1).X < Point(series, axis, after).X - x))
        best = after - 1;
    point = Point(series, axis, best);
    return true;
}

bool CPlotSeriesStore::WriteCsv(QIODevice& device) const
{
    QByteArray out("\xEF\xBB\xBF"
                   "index,time_s");
    for (const SeriesData& data : Series) {
        out += ',';
        AppendCsvText(out, data.Name);
    }
    out += "\r\n";
    // The series are merged by line number: a line's values share a row.
    std::vector<qint64> next(Series.size(), 0);
    constexpr qsizetype Chunk = 256 * 1024;
    for (;;) {
        double index = std::numeric_limits<double>::infinity();
        double time = 0.0;
        for (size_t s = 0; s < Series.size(); ++s) {
            if (next[s] < Series[s].Count && IndexAt(int(s), next[s]) < index) {
                index = IndexAt(int(s), next[s]);
                time = TimeAt(int(s), next[s]);
            }
        }
        // No series had a point left to offer.
        if (index == std::numeric_limits<double>::infinity())
            break;
        AppendNumber(out, index, false);
        out += ',';
        AppendNumber(out, time, true);
        for (size_t s = 0; s < Series.size(); ++s) {
            out += ',';
            if (next[s] < Series[s].Count && IndexAt(int(s), next[s]) == index) {
                const SeriesData& data = Series[s];
                AppendNumber(out, data.Value[size_t(Slot(data, next[s]))], false);
                ++next[s];
            }
        }
        out += "\r\n";
        // Sent in pieces, so that a long history is not built up in memory as one text. A write
        // that takes fewer bytes than given counts as failed.
        if (out.size() >= Chunk) {
            if (device.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    // Sends what is left, which is the heading alone when there are no points.
    return device.write(out) == out.size();
}
