#pragma once

#include "serial/CommParams.h"
#include "serial/SerialLines.h"
#include "serial/SerialOpenError.h"

#include <chrono>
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
    // Whether what is sent from now on (Send, SendBytes, QueueBytes) is told
    // to the owner once written, to be shown among the received bytes.
    void SetReportWrites(bool report) { ReportWrites = report; }
    bool GetReportWrites() const { return ReportWrites; }

    // The line operations, carried out by the worker in order with what is
    // sent before and after them; false when the port is not open.
    bool SetDtr(bool raise);
    bool SetRts(bool raise);
    bool SendBreak(std::chrono::milliseconds duration = DefaultBreakTime);
    // DTR and RTS dropped for lowTime, then raised.
    bool PulseReset(std::chrono::milliseconds lowTime = DefaultResetPulseTime);
    // The modem lines as last found; Unknown where the device cannot tell.
    SerialLines GetLines() const;
    // Bytes received and sent since the port was last opened.
    SerialByteCounts GetByteCounts() const;
    // The rate the open port reported; 0 while it is closed.
    std::uint32_t GetBaudRate() const;

    static constexpr std::chrono::milliseconds DefaultBreakTime{250};
    static constexpr std::chrono::milliseconds DefaultResetPulseTime{100};

    CSerialComm& GetEngine() { return *Engine; }

private:
    std::unique_ptr<CSerialComm> Engine;
    bool ReportWrites = false;
};
