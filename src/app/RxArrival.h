#pragma once

#include <QtGlobal>

// When received bytes arrived: the bytes from Offset on (counted in the run
// of bytes the arrival goes with) up to the next arrival's were read from
// the port at Time, in milliseconds since the epoch.
struct RxArrival
{
    qint64 Offset = 0;
    qint64 Time = 0;

    bool operator==(const RxArrival&) const = default;
};
