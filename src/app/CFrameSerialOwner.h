#pragma once

#include "app/RxArrival.h"
#include "app/SentEcho.h"
#include "serial/ISerialOwner.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class QObject;

// Hands the serial worker's news to the main frame as posted user messages.
// The worker may outlive the frame (it runs until the connection is
// destroyed), so the target is guarded: once the frame has detached itself,
// the worker's reports are dropped.
//
// Received bytes wait here in arrival order, each run with the time it was
// read, until the frame takes them; the
// frame is woken by one WM_RX_CHAR when bytes start waiting, not once per
// byte or per run, and while it pulls them only when many wait. The adapter
// counts the bytes received and not yet handled by the frame, and reports
// itself backlogged beyond a limit: the worker then leaves further bytes in
// the driver. The default limit is about 40 s of a 256000-baud port, so that
// an ordinary pause of the UI thread never holds back a real port; a port
// without flow control held back longer than its driver's buffer lasts would
// lose bytes there, which takes a UI freeze of that length. Devices that
// ignore the baud rate (USB CDC, a pty) are held back instead of filling
// memory.
class CFrameSerialOwner : public ISerialOwner
{
public:
    static constexpr long DefaultBacklogLimit = 1'000'000;
    static constexpr std::size_t PullWakeBytes = 256 * 1024;

    // UI thread. Attaching another target forgets the bytes waiting for the
    // one before.
    void Attach(QObject* target);
    // UI thread; detaches only when target is the one attached. Bytes still
    // waiting for it are dropped with it, so the count starts again.
    void Detach(QObject* target);

    // UI thread: the WM_RX_CHAR on its way has reached the target, which
    // takes the waiting bytes next; the next byte or write to arrive after
    // this wakes it again.
    void WakeArrived();
    // UI thread: appends every waiting byte to the end of into, in arrival
    // order, and to arrivals when they were read, their offsets counted in
    // into; and to sent, if given, the writes reported among them. A wake
    // still on its way stays on its way: taking bytes on the frame's own
    // schedule does not make room for another.
    void TakeRxBytes(std::vector<std::uint8_t>& into, std::vector<RxArrival>& arrivals,
                     std::vector<SentEcho>* sent = nullptr);
    // UI thread. While pulled, the frame comes for the waiting bytes on its
    // own schedule (the view's receive steps), and is woken only once
    // PullWakeBytes wait, so that a steady stream does not wake it for every
    // read. Ending the pull wakes it at once if bytes wait.
    void SetPulled(bool pulled);
    // UI thread: the frame took bytes it has not handled yet and wants to be
    // woken again for them. Only one WM_RX_CHAR is ever on its way, so a
    // frame that falls behind never finds a queue of them ahead of its timers.
    void RequestWake();
    // UI thread: the frame has handled this many of the bytes it took.
    void RxBytesHandled(std::size_t count);
    // Received bytes not yet handled by the frame.
    long GetBacklog() const { return Backlog.load(); }
    // UI thread; the number of unhandled bytes at which the worker stops reading.
    void SetBacklogLimit(long bytes) { BacklogLimit = bytes; }

    // UI thread: the modem lines as the worker last reported them. The next
    // change wakes the target again with WM_LINES_CHANGED.
    SerialLines TakeLines();

    // Worker thread; the bytes are stamped with the time of the call, which
    // the worker makes as soon as it has read them.
    void PostRxBytes(const std::uint8_t* data, std::size_t size) override;
    void PostPortStateChanged() override;
    void PostError(const char* operation, long systemCode) override;
    // Keeps the lines and wakes the target once for all changes it has not
    // taken yet: a line that flutters costs one event, not one per change.
    void PostLinesChanged(const SerialLines& lines) override;
    // Keeps the bytes among the received ones, stamped as PostRxBytes does;
    // they wait with them and wake the target as they do.
    void PostWritten(const std::uint8_t* data, std::size_t size) override;
    bool IsBacklogged() const override;

private:
    // Drops what waits for the target, when it changes or goes; Lock held.
    void ForgetWaitingLocked();

    std::mutex Lock;
    QObject* Target = nullptr;
    std::vector<std::uint8_t> Waiting;
    std::vector<RxArrival> WaitingArrivals;  // offsets in Waiting
    std::vector<SentEcho> WaitingSent;       // offsets in Waiting
    // A WM_RX_CHAR is on its way and the target has not taken the bytes yet.
    bool WakePending = false;
    bool Pulled = false;
    SerialLines Lines;
    // A WM_LINES_CHANGED is on its way and the target has not taken the lines yet.
    bool LinesWakePending = false;
    std::atomic<long> Backlog{0};
    std::atomic<long> BacklogLimit{DefaultBacklogLimit};
};
