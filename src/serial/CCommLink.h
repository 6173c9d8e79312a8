#pragma once

#include "serial/CommParams.h"
#include "serial/SerialOpenError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CSerialComm;
class ISerialOwner;

// The application's one serial connection: owns the engine and turns the
// UTF-16 text a user sends into bytes for it, or hands it bytes as they are.
class CCommLink
{
public:
    CCommLink();
    ~CCommLink();

    CCommLink(const CCommLink&) = delete;
    CCommLink& operator=(const CCommLink&) = delete;

    // Opens the port and starts the worker whatever the result. Texts queued
    // before the device went away go out first once it is open.
    bool Open(const CommParams& params, ISerialOwner* owner);
    // Drops the texts not yet written whole; returns how many.
    std::size_t Close();
    bool IsOpen();
    // Why the last Open failed; Error None after a successful one.
    SerialOpenFailure GetOpenFailure() const;
    // Whether the named device is present (cheap; nothing is opened).
    static bool DeviceExists(const std::u16string& name);
    // Each UTF-16 unit goes out as its low 8 bits; the whole text is sent.
    bool Send(const std::u16string& text);
    // The bytes go out as they are.
    bool SendBytes(std::string bytes);
    // The same, for a sender that must not pile writes up: the write's
    // number, for IsWriteDone.
    std::uint64_t QueueBytes(std::string bytes);
    bool IsWriteDone(std::uint64_t ticket) const;

    CSerialComm& GetEngine() { return *Engine; }

private:
    std::unique_ptr<CSerialComm> Engine;
};
