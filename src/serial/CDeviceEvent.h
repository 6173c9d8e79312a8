#pragma once

#include <chrono>
#include <cstdint>

// A manual-reset event (CreateEventW with bManualReset TRUE, unnamed, initially
// clear): once set it stays set, waking every waiter, until Reset.
// On POSIX it is an eventfd that polls readable while set.
class CDeviceEvent
{
public:
    // CreateEventW(nullptr, TRUE, FALSE, nullptr).
    CDeviceEvent();
    // CloseHandle.
    ~CDeviceEvent();

    CDeviceEvent(const CDeviceEvent&) = delete;
    CDeviceEvent& operator=(const CDeviceEvent&) = delete;

    // SetEvent.
    void Set();
    // ResetEvent.
    void Reset();
    // WaitForSingleObject(handle, 0) == WAIT_OBJECT_0.
    bool IsSet() const;
    // WaitForSingleObject(handle, timeout) == WAIT_OBJECT_0.
    bool Wait(std::chrono::milliseconds timeout) const;

    // WaitForMultipleObjects({first, second}, FALSE, timeout): 0 or 1 for the
    // lowest set event, -1 when neither was set within the timeout.
    static int WaitForEither(const CDeviceEvent& first, const CDeviceEvent& second, std::chrono::milliseconds timeout);

    // The HANDLE on Windows, the descriptor elsewhere; for the device layer's waits.
    std::intptr_t NativeHandle() const { return Handle; }

private:
    std::intptr_t Handle;
};
