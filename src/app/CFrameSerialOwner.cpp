/*
 * Collects what the serial worker reports and hands it to the attached target, all under one
 * mutex. PostRxBytes and PostWritten append to the waiting buffers and post WM_RX_CHAR when no
 * wake is pending; the target is then expected to call WakeArrived, fetch the bytes with
 * TakeRxBytes and report them with RxBytesHandled, which lowers the backlog that IsBacklogged
 * tests. Line changes take a shorter path with a flag of their own: PostLinesChanged keeps the
 * latest state and TakeLines fetches it.
 */
#include "app/CFrameSerialOwner.h"

#include "app/CUserMessageEvent.h"

#include <QDateTime>
#include <QString>

void CFrameSerialOwner::Attach(QObject* target)
{
    std::lock_guard guard(Lock);
    // Attaching the same target again keeps its waiting bytes and its pending wake.
    if (Target != target)
        ForgetWaitingLocked();
    Target = target;
}

void CFrameSerialOwner::Detach(QObject* target)
{
    std::lock_guard guard(Lock);
    if (Target == target) {
        Target = nullptr;
        ForgetWaitingLocked();
    }
}

void CFrameSerialOwner::ForgetWaitingLocked()
{
    // The offsets in WaitingArrivals and WaitingSent point into Waiting, so the three are emptied
    // together. The pending flags go too: a wake queued for the old target does not reach the next
    // one, which needs its own.
    Waiting.clear();
    WaitingArrivals.clear();
    WaitingSent.clear();
    WakePending = false;
    Pulled = false;
    Backlog = 0;
    Lines = {};
    LinesWakePending = false;
}

void CFrameSerialOwner::WakeArrived()
{
    std::lock_guard guard(Lock);
    WakePending = false;
}

void CFrameSerialOwner::TakeRxBytes(std::vector<std::uint8_t>& into, std::vector<RxArrival>& arrivals,
                                    std::vector<SentEcho>* sent)
{
    std::lock_guard guard(Lock);
    // Offsets in Waiting become offsets in into: with 100 bytes already there, a run at offset 20
    // is handed on at 120.
    const auto base = static_cast<qint64>(into.size());
    for (const RxArrival& arrival : WaitingArrivals)
        arrivals.push_back({arrival.Offset + base, arrival.Time});
    WaitingArrivals.clear();
    // Without sent the echoes are discarded, not kept for a later call; their offsets mean nothing
    // once Waiting is emptied.
    if (!WaitingSent.empty()) {
        if (sent) {
            for (SentEcho& echo : WaitingSent) {
                echo.Offset += base;
                sent->push_back(std::move(echo));
            }
        }
        WaitingSent.clear();
    }
    // An empty into just exchanges buffers with Waiting, so no byte is copied.
    if (into.empty())
        into.swap(Waiting);
    else
        into.insert(into.end(), Waiting.begin(), Waiting.end());
    Waiting.clear();
}

void CFrameSerialOwner::RxBytesHandled(std::size_t count)
{
    // Never below zero: bytes the frame got another way were never counted.
    long pending = Backlog.load();
    long next;
    // A failed exchange reloads pending, so bytes the worker adds in between stay counted. With 30
    // pending, handling 50 gives 0.
    do {
        next = pending - std::min<long>(pending, static_cast<long>(count));
    } while (!Backlog.compare_exchange_weak(pending, next));
}

bool CFrameSerialOwner::IsBacklogged() const
{
    return Backlog.load() >= BacklogLimit.load();
}

// Posting under the lock keeps the target alive until the event is queued;
// the frame's destructor detaches before the object goes away, and Qt drops
// events still queued for a destroyed receiver.
void CFrameSerialOwner::PostRxBytes(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard guard(Lock);
    if (!Target)
        return;
    // Counted first, so that the frame never handles a byte not yet counted.
    Backlog += static_cast<long>(size);
    // Reads within the same millisecond share one record: 10 bytes and then 5 make one run at
    // offset 0, and the next run starts at 15.
    if (WaitingArrivals.empty() || WaitingArrivals.back().Time != now)
        WaitingArrivals.push_back({static_cast<qint64>(Waiting.size()), now});
    Waiting.insert(Waiting.end(), data, data + size);
    if (!WakePending && (!Pulled || Waiting.size() >= PullWakeBytes)) {
        WakePending = true;
        CUserMessageEvent::Post(Target, WM_RX_CHAR, 0, 0);
    }
}

void CFrameSerialOwner::PostWritten(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::lock_guard guard(Lock);
    if (!Target)
        return;
    // The number of bytes waiting now is the offset, which places the write after everything
    // received so far.
    WaitingSent.push_back({static_cast<qint64>(Waiting.size()), now, std::move(bytes)});
    // Unlike received bytes, writes do not wake a pulling target, however many of them wait.
    if (!WakePending && !Pulled) {
        WakePending = true;
        CUserMessageEvent::Post(Target, WM_RX_CHAR, 0, 0);
    }
}

void CFrameSerialOwner::SetPulled(bool pulled)
{
    std::lock_guard guard(Lock);
    Pulled = pulled;
    // Writes count here as well as bytes, since those reported during the pull posted no wake.
    if (!Pulled && Target && (!Waiting.empty() || !WaitingSent.empty()) && !WakePending) {
        WakePending = true;
        CUserMessageEvent::Post(Target, WM_RX_CHAR, 0, 0);
    }
}

void CFrameSerialOwner::RequestWake()
{
    std::lock_guard guard(Lock);
    if (Target && !WakePending) {
        WakePending = true;
        CUserMessageEvent::Post(Target, WM_RX_CHAR, 0, 0);
    }
}

void CFrameSerialOwner::PostPortStateChanged()
{
    std::lock_guard guard(Lock);
    if (Target)
        CUserMessageEvent::Post(Target, WM_PORT_STATE_CHANGED, 0, 0);
}

void CFrameSerialOwner::PostError(const char* operation, long systemCode)
{
    const QString text = QString::fromUtf8(operation);
    std::lock_guard guard(Lock);
    if (Target)
        CUserMessageEvent::Post(Target, WM_SERIAL_ERROR, 0, systemCode, text);
}

SerialLines CFrameSerialOwner::TakeLines()
{
    std::lock_guard guard(Lock);
    // Cleared under the same lock as the copy, so a change reported after this posts a new event.
    LinesWakePending = false;
    return Lines;
}

void CFrameSerialOwner::PostLinesChanged(const SerialLines& lines)
{
    std::lock_guard guard(Lock);
    if (!Target)
        return;
    Lines = lines;
    if (!LinesWakePending) {
        LinesWakePending = true;
        CUserMessageEvent::Post(Target, WM_LINES_CHANGED, 0, 0);
    }
}
