#pragma once

#include "serial/ISerialOwner.h"

#include <atomic>
#include <mutex>

class QObject;

// Hands the serial worker's news to the main frame as posted user messages.
// The worker may outlive the frame (it runs until the connection is
// destroyed), so the target is guarded: once the frame has detached itself,
// the worker's reports are dropped.
//
// Every received byte is one queued event of about 85 bytes until the frame
// handles it, so the adapter counts them and reports itself backlogged
// beyond a limit: the worker then leaves further bytes in the driver. The
// default limit is about 40 s of a 256000-baud port, so that an ordinary
// pause of the UI thread never holds back a real port; a port without flow
// control held back longer than its driver's buffer lasts would lose bytes
// there, which takes a UI freeze of that length. Devices that ignore the
// baud rate (USB CDC, a pty) are held back instead of filling memory.
class CFrameSerialOwner : public ISerialOwner
{
public:
    static constexpr long DefaultBacklogLimit = 1'000'000;

    // UI thread. Attaching another target forgets the bytes counted for the
    // one before.
    void Attach(QObject* target);
    // UI thread; detaches only when target is the one attached. Events still
    // queued for it are dropped with it, so the count starts again.
    void Detach(QObject* target);

    // UI thread: the frame has handled one WM_RX_CHAR.
    void RxCharHandled();
    // Received bytes posted and not yet handled.
    long GetBacklog() const { return Backlog.load(); }
    // UI thread; the number of unhandled bytes at which the worker stops reading.
    void SetBacklogLimit(long bytes) { BacklogLimit = bytes; }

    // Worker thread.
    void PostRxChar(std::uint8_t byte) override;
    void PostPortStateChanged() override;
    void PostError(const char* operation) override;
    bool IsBacklogged() const override;

private:
    std::mutex Lock;
    QObject* Target = nullptr;
    std::atomic<long> Backlog{0};
    std::atomic<long> BacklogLimit{DefaultBacklogLimit};
};
