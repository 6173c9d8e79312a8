#pragma once

#include <cstdint>

// Receives what the serial worker thread reports. Every call comes from the
// worker thread; an implementation only hands the news over to its own thread
// (the application posts events to the main frame) and never blocks.
class ISerialOwner
{
public:
    virtual ~ISerialOwner() = default;

    // One received byte, in arrival order.
    virtual void PostRxChar(std::uint8_t byte) = 0;
    // The port closed itself (the device went away).
    virtual void PostPortStateChanged() = 0;
    // A read or write failed; operation names the failed call, e.g. "ReadFile()".
    virtual void PostError(const char* operation) = 0;

    // True while the owner has more received bytes on its hands than it
    // wants queued: the worker then stops reading the port (the bytes wait
    // in the driver, and a sender that honours flow control is held back)
    // until this turns false again.
    virtual bool IsBacklogged() const { return false; }
};
