#pragma once

#include "serial/ISerialOwner.h"

// A serial owner for tests that only send: whatever the port reports is dropped.
class CSilentOwner : public ISerialOwner
{
public:
    void PostRxBytes(const std::uint8_t*, std::size_t) override {}
    void PostPortStateChanged() override {}
    void PostError(const char*, long) override {}
};
