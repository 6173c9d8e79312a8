#pragma once

#include "plot/CPlotLineParser.h"
#include "plot/CPlotSeriesStore.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// Turns received bytes into plot samples: splits them into lines (CR, LF
// and CR LF each end one), reads each complete line's numbers and appends
// them to the store, one sample per series per line. Labelled numbers go
// to the series of their label, bare ones to "值1", "值2", ... by their
// place in the line. A line longer than MaxLineLength is passed over whole,
// so that a flood without line ends costs no memory and no parsing.
class CPlotFeed
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t MaxLineLength = 4096;

    struct Counters
    {
        quint64 Lines = 0;         // complete lines seen
        quint64 NumericLines = 0;  // of them, lines that gave samples
        quint64 LongLines = 0;     // lines passed over for their length
        // Values that found no series, all MaxSeries being taken, and the
        // name of the first of them.
        quint64 DroppedValues = 0;
        QString FirstDropped;
    };

    explicit CPlotFeed(int history = PlotSettings::DefaultHistory);

    // Bytes as received. arrival: when they arrived; the lines they end are
    // stamped with it (a stamp earlier than the one before counts as equal).
    void AppendReceived(const char* data, std::size_t size, Clock::time_point arrival);
    // The same with one byte per UTF-16 unit, as the receive path holds it.
    void AppendReceived(QStringView bytes, Clock::time_point arrival);

    // Forgets every series, the line in progress and the counters; the next
    // line starts the time axis again.
    void Clear();

    CPlotSeriesStore& Store() { return SeriesStore; }
    const CPlotSeriesStore& Store() const { return SeriesStore; }
    const Counters& GetCounters() const { return Count; }

private:
    void EndLine(Clock::time_point arrival);
    int SeriesFor(const PlotField& field);

    CPlotSeriesStore SeriesStore;
    Counters Count;
    std::string Line;
    bool LineTooLong = false;
    bool LastWasCr = false;
    std::vector<PlotField> Fields;
    // Series by label, and by place for bare numbers; -1 when it could not
    // be made.
    std::unordered_map<std::string, int> ByLabel;
    std::vector<int> ByPosition;
    std::vector<quint64> LastLineOf;
    bool Started = false;
    Clock::time_point Origin;
    double LastTime = 0.0;
    std::string Narrowed;
};
