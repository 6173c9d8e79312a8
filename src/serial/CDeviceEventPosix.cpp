/*
 * Builds a manual-reset event on a Linux eventfd: Set makes its counter nonzero, Reset drains it,
 * and the waits poll the descriptor without reading it, so a wait does not clear the event.
 */
#include "serial/CDeviceEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// The eventfd's counter is nonzero exactly while the event is set, so poll
// sees it readable until Reset drains it.

CDeviceEvent::CDeviceEvent()
    : Handle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Without its events the engine could neither stop nor be told to
    // write; there is nothing sensible to fall back to.
    if (Handle < 0)
        std::abort();
}

CDeviceEvent::~CDeviceEvent()
{
    close(static_cast<int>(Handle));
}

// Repeated calls only raise the counter. Should it be full, the write fails, but the event is set
// already.
void CDeviceEvent::Set()
{
    const eventfd_t one = 1;
    while (write(static_cast<int>(Handle), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One read takes the whole count, however many Sets came before. On a clear event the non-blocking
// read fails at once.
void CDeviceEvent::Reset()
{
    eventfd_t count;
    while (read(static_cast<int>(Handle), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

int CDeviceEvent::WaitForEither(const CDeviceEvent& first, const CDeviceEvent& second,
                                std::chrono::milliseconds timeout)
{
    pollfd entries[2] = {{static_cast<int>(first.Handle), POLLIN, 0}, {static_cast<int>(second.Handle), POLLIN, 0}};
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const int ready = poll(entries, 2, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
        if (ready > 0)
            return (entries[0].revents & POLLIN) ? 0 : 1;
        if (ready == 0 || errno != EINTR)
            return -1;
    }
}

bool CDeviceEvent::IsSet() const
{
    pollfd entry{static_cast<int>(Handle), POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

// Keeps time as WaitForEither does; a zero timeout still polls once.
bool CDeviceEvent::Wait(std::chrono::milliseconds timeout) const
{
    pollfd entry{static_cast<int>(Handle), POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const int ready = poll(&entry, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
        if (ready > 0)
            return (entry.revents & POLLIN) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}
