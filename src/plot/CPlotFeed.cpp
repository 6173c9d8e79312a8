/*
 * Cuts a stream of received bytes into lines and stores the numbers found in them as samples of
 * named series. AppendReceived collects a line, across calls if need be, and EndLine parses it,
 * gives it an index and a time, and appends each field to the series that SeriesFor finds or adds.
 * The unfinished line and the lookup tables are kept between calls, so data has to come in the
 * order received, and Clear starts all of it afresh.
 */
#include "plot/CPlotFeed.h"

#include <QCoreApplication>

#include <algorithm>

CPlotFeed::CPlotFeed(int history)
    : SeriesStore(history)
{
    // Lines stay within this length, so appending pieces does not reallocate.
    Line.reserve(MaxLineLength);
}

void CPlotFeed::AppendReceived(const char* data, std::size_t size, Clock::time_point arrival)
{
    const char* end = data + size;
    while (data < end) {
        // A carriage return has already ended the line, so a line feed right after it is skipped,
        // even if it comes with the next call.
        if (LastWasCr && *data == '\n') {
            LastWasCr = false;
            ++data;
            continue;
        }
        LastWasCr = false;
        // The rest of the line, up to its end or the data's.
        const char* stop = data;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        if (!LineTooLong) {
            const auto piece = std::size_t(stop - data);
            // An overlong line is dropped whole: what was collected goes now, and the rest is
            // passed over until the line ends.
            if (Line.size() + piece > MaxLineLength) {
                LineTooLong = true;
                Line.clear();
            } else {
                Line.append(data, piece);
            }
        }
        data = stop;
        // Data that stops in mid-line leaves the piece in Line for the next call.
        if (data == end)
            break;
        LastWasCr = *data == '\r';
        ++data;
        EndLine(arrival);
    }
}

void CPlotFeed::AppendReceived(QStringView bytes, Clock::time_point arrival)
{
    constexpr qsizetype Slice = 16 * 1024;
    // Slices bound the size of Narrowed: 40000 units go as 16384, 16384 and 7232. Lines may
    // straddle slices, as the state carries over.
    for (qsizetype from = 0; from < bytes.size(); from += Slice) {
        const QStringView slice = bytes.mid(from, Slice);
        Narrowed.resize(size_t(slice.size()));
        // Each unit stands for one byte, and only its low eight bits are kept.
        std::transform(slice.begin(), slice.end(), Narrowed.begin(),
                       [](QChar unit) { return char(static_cast<unsigned char>(unit.unicode())); });
        AppendReceived(Narrowed.data(), Narrowed.size(), arrival);
    }
}

void CPlotFeed::Clear()
{
    SeriesStore.Clear();
    Count = {};
    Line.clear();
    LineTooLong = false;
    LastWasCr = false;
    ByLabel.clear();
    ByPosition.clear();
    LastLineOf.clear();
    // Origin needs no reset, as the next numeric line sets it anew.
    Started = false;
    LastTime = 0.0;
}

void CPlotFeed::EndLine(Clock::time_point arrival)
{
    ++Count.Lines;
    if (LineTooLong) {
        ++Count.LongLines;
        LineTooLong = false;
        return;
    }
    const bool numeric = CPlotLineParser::Parse(Line, Fields);
    if (numeric) {
        if (!Started) {
            Started = true;
            Origin = arrival;
        }
        // Time does not run backwards: an arrival at 1.5 seconds after one at 2.0 is stored as
        // 2.0.
        LastTime = std::max(LastTime, std::chrono::duration<double>(arrival - Origin).count());
        // Only lines with a stored value advance the index, so it has no gaps.
        const auto index = double(Count.NumericLines);
        bool any = false;
        for (const PlotField& field : Fields) {
            const int series = SeriesFor(field);
            if (series < 0) {
                ++Count.DroppedValues;
                continue;
            }
            // A label met twice in one line keeps its first value.
            if (LastLineOf[size_t(series)] == Count.NumericLines + 1)
                continue;
            LastLineOf[size_t(series)] = Count.NumericLines + 1;
            SeriesStore.Append(series, index, LastTime, field.Value);
            any = true;
        }
        if (any)
            ++Count.NumericLines;
    }
    Line.clear();
}

int CPlotFeed::SeriesFor(const PlotField& field)
{
    int* known = nullptr;
    if (field.Label.empty()) {
        const auto place = size_t(field.Position);
        // In both tables -1 records that no series could be had, which spares the search next
        // time; -2 marks a position not looked up yet.
        if (place >= ByPosition.size())
            ByPosition.resize(place + 1, -2);
        known = &ByPosition[place];
    } else {
        const auto found = ByLabel.find(std::string(field.Label));
        if (found != ByLabel.end())
            return found->second;
    }
    if (known && *known != -2)
        return *known;

    const QString name = field.Label.empty() ? QCoreApplication::translate("CPlotFeed", "值%1").arg(field.Position)
                                             : QString::fromUtf8(field.Label.data(), qsizetype(field.Label.size()));
    // A label already taken by a series of another kind ("值1" spelled out
    // and a bare first number) shares it.
    int series = -1;
    for (int s = 0; s < SeriesStore.SeriesCount(); ++s) {
        if (SeriesStore.Name(s) == name)
            series = s;
    }
    if (series < 0)
        series = SeriesStore.AddSeries(name);
    if (series >= 0) {
        // Keeps one mark per series; EndLine indexes it with the number returned here.
        LastLineOf.resize(size_t(SeriesStore.SeriesCount()), 0);
    } else if (Count.FirstDropped.isEmpty()) {
        Count.FirstDropped = name;
    }
    if (known) {
        *known = series;
    } else if (series >= 0 || ByLabel.size() < 4096) {
        ByLabel.emplace(std::string(field.Label), series);
    }
    return series;
}
