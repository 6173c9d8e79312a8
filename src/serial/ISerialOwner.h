#pragma once

#include "serial/SerialLines.h"

#include <cstddef>
#include <cstdint>

// Receives what the serial worker thread reports. Every call comes from the
// worker thread; an implementation only hands the news over to its own thread
// (the application posts events to the main frame) and never blocks.
class ISerialOwner
{
public:
    virtual ~ISerialOwner() = default;

    // A run of received bytes (what one read returned), in arrival order.
    // The bytes are the caller's: an implementation copies what it keeps.
    virtual void PostRxBytes(const std::uint8_t* data, std::size_t size) = 0;
    // The port closed itself (the device went away).
    virtual void PostPortStateChanged() = 0;
    // A read or write failed; operation names the failed call, e.g.
    // "ReadFile()", and systemCode is the system's code for the failure
    // (errno on POSIX, GetLastError on Windows), 0 when it gave none.
    virtual void PostError(const char* operation, long systemCode) = 0;

    // The modem lines changed (an input line moved, or a line operation
    // took effect), or the port has just opened with these.
    virtual void PostLinesChanged(const SerialLines& lines) { (void)lines; }

    // A write queued to be reported is over: these of its bytes left the
    // port (all of them, unless a failure cut it short). Called in order
    // with PostRxBytes: bytes posted before it were read before the write
    // ended, those after it once it had. The bytes are the caller's.
    virtual void PostWritten(const std::uint8_t* data, std::size_t size)
    {
        (void)data;
        (void)size;
    }

    // True while the owner has more received bytes on its hands than it
    // wants queued: the worker then stops reading the port (the bytes wait
    // in the driver, and a sender that honours flow control is held back)
    // until this turns false again.
    virtual bool IsBacklogged() const { return false; }
};
