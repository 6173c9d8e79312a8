#pragma once

#include "serial/ISerialOwner.h"

// A serial owner for tests that only send: whatever the port reports is dropped.
class CSilentOwner : public ISerialOwner
{
public:
    void PostRxChar(std::uint8_t) override {}
    void PostPortStateChanged() override {}
    void PostError(const char*) override {}
};
