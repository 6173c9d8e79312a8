/*
 * Wraps a Win32 manual-reset event that starts unset; once set it stays so until Reset, so neither
 * IsSet nor a finished wait uses the signal up.
 */
#include "serial/CDeviceEvent.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace
{
HANDLE ToHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}
}  // namespace

CDeviceEvent::CDeviceEvent()
    : Handle(reinterpret_cast<std::intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr)))
{
    // Without its events the engine could neither stop nor be told to
    // write; there is nothing sensible to fall back to.
    if (!Handle)
        std::abort();
}

CDeviceEvent::~CDeviceEvent()
{
    CloseHandle(ToHandle(Handle));
}

void CDeviceEvent::Set()
{
    SetEvent(ToHandle(Handle));
}

void CDeviceEvent::Reset()
{
    ResetEvent(ToHandle(Handle));
}

int CDeviceEvent::WaitForEither(const CDeviceEvent& first, const CDeviceEvent& second,
                                std::chrono::milliseconds timeout)
{
    const HANDLE handles[2] = {ToHandle(first.Handle), ToHandle(second.Handle)};
    const DWORD result = WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(timeout.count()));
    // With both set the lower index is returned, so first wins: CSerialComm passes its shutdown
    // event there, ahead of queued writes.
    if (result == WAIT_OBJECT_0 || result == WAIT_OBJECT_0 + 1)
        return static_cast<int>(result - WAIT_OBJECT_0);
    // A timeout and a failed wait both end here.
    return -1;
}

bool CDeviceEvent::IsSet() const
{
    return WaitForSingleObject(ToHandle(Handle), 0) == WAIT_OBJECT_0;
}

bool CDeviceEvent::Wait(std::chrono::milliseconds timeout) const
{
    // A negative timeout becomes 0, a mere poll; cast as it is, -1 would turn into INFINITE.
    const auto clamped = std::max<std::chrono::milliseconds::rep>(timeout.count(), 0);
    // The cap, one below INFINITE, keeps even a huge timeout finite.
    return WaitForSingleObject(ToHandle(Handle), static_cast<DWORD>(std::min<long long>(clamped, INFINITE - 1)))
           == WAIT_OBJECT_0;
}
