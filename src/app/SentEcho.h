#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bytes written to the port, to be shown among the received ones: they left
// the port (the last of them) at Time, in milliseconds since the epoch, and
// go before the received byte at Offset, counted in the run of bytes they
// go with as an RxArrival's offset is.
struct SentEcho
{
    qint64 Offset = 0;
    qint64 Time = 0;
    QByteArray Bytes;
};
