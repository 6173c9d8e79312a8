#include "app/CFrameSerialOwner.h"

#include "app/CUserMessageEvent.h"

#include <QString>

void CFrameSerialOwner::Attach(QObject* target)
{
    std::lock_guard guard(Lock);
    if (Target != target)
        Backlog = 0;
    Target = target;
}

void CFrameSerialOwner::Detach(QObject* target)
{
    std::lock_guard guard(Lock);
    if (Target == target) {
        Target = nullptr;
        Backlog = 0;
    }
}

void CFrameSerialOwner::RxCharHandled()
{
    // Bytes posted to the frame by others were never counted.
    long pending = Backlog.load();
    while (pending > 0 && !Backlog.compare_exchange_weak(pending, pending - 1)) {
    }
}

bool CFrameSerialOwner::IsBacklogged() const
{
    return Backlog.load() >= BacklogLimit.load();
}

// Posting under the lock keeps the target alive until the event is queued;
// the frame's destructor detaches before the object goes away, and Qt drops
// events still queued for a destroyed receiver.
void CFrameSerialOwner::PostRxChar(std::uint8_t byte)
{
    std::lock_guard guard(Lock);
    if (Target) {
        // Counted first, so that the frame never handles a byte not yet counted.
        ++Backlog;
        CUserMessageEvent::Post(Target, WM_RX_CHAR, byte, byte);
    }
}

void CFrameSerialOwner::PostPortStateChanged()
{
    std::lock_guard guard(Lock);
    if (Target)
        CUserMessageEvent::Post(Target, WM_PORT_STATE_CHANGED, 0, 0);
}

void CFrameSerialOwner::PostError(const char* operation)
{
    const QString text = QString::fromUtf8(operation);
    std::lock_guard guard(Lock);
    if (Target)
        CUserMessageEvent::Post(Target, WM_SERIAL_ERROR, 0, 0, text);
}
