#pragma once

#include "serial/ISerialOwner.h"

#include <mutex>

class QObject;

// Hands the serial worker's news to the main frame as posted user messages.
// The worker may outlive the frame (it runs until the connection is
// destroyed), so the target is guarded: once the frame has detached itself,
// the worker's reports are dropped.
class CFrameSerialOwner : public ISerialOwner
{
public:
    // UI thread.
    void Attach(QObject* target);
    // UI thread; detaches only when target is the one attached.
    void Detach(QObject* target);

    // Worker thread.
    void PostRxChar(std::uint8_t byte) override;
    void PostPortStateChanged() override;
    void PostError(const char* operation) override;

private:
    std::mutex Lock;
    QObject* Target = nullptr;
};
