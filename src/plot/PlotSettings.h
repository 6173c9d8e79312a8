#pragma once

#include <QByteArray>

#include <cmath>

// How the live plot shows what it records, as the application keeps it
// between runs. Every field has a default that a file without it gets.
struct PlotSettings
{
    enum class Axis
    {
        Index,  // the number of the line that carried the sample
        Time,   // seconds since the first sample, by arrival
    };

    static constexpr int MinHistory = 1000;
    static constexpr int MaxHistory = 1000000;
    static constexpr int DefaultHistory = 100000;

    Axis XAxis = Axis::Index;
    bool AutoScale = true;
    // The Y range shown while AutoScale is off.
    double YMin = 0.0;
    double YMax = 100.0;
    // Points kept per series; the oldest go first.
    int History = DefaultHistory;
    // The plot window's place and size, as QWidget::saveGeometry gives it;
    // empty until it has been shown.
    QByteArray Geometry;

    bool operator==(const PlotSettings&) const = default;

    // History within its range, and a Y range that is finite and not empty.
    PlotSettings Normalized() const
    {
        PlotSettings result = *this;
        if (result.History < MinHistory)
            result.History = MinHistory;
        if (result.History > MaxHistory)
            result.History = MaxHistory;
        const bool finite = std::isfinite(result.YMin) && std::isfinite(result.YMax);
        if (!finite || !(result.YMin < result.YMax)) {
            result.YMin = 0.0;
            result.YMax = 100.0;
        }
        return result;
    }
};
