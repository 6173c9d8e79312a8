/*
 * Passes calls on to the serial engine it owns. The send calls all meet in QueueBytes, which adds
 * the current reporting choice to each write, while line operations go to the engine's own queue
 * calls.
 */
#include "serial/CCommLink.h"

#include "serial/CSerialComm.h"

CCommLink::CCommLink()
    : Engine(std::make_unique<CSerialComm>())
{}

// Defined here because unique_ptr needs the complete CSerialComm to delete it, and the header only
// declares that class.
CCommLink::~CCommLink() = default;

bool CCommLink::Open(const CommParams& params, ISerialOwner* owner)
{
    const bool opened = Engine->Open(params, owner);
    Engine->StartWorker();
    return opened;
}

std::size_t CCommLink::Close()
{
    return Engine->Close();
}

bool CCommLink::IsOpen()
{
    return Engine->IsOpen();
}

SerialOpenFailure CCommLink::GetOpenFailure() const
{
    return Engine->GetOpenFailure();
}

bool CCommLink::DeviceExists(const std::u16string& name)
{
    return CSerialDevice::Exists(name);
}

// One byte per unit: U+0041 goes out as 41 hex, but U+4E2D as 2D, its high byte lost.
bool CCommLink::Send(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t unit : text)
        bytes.push_back(static_cast<char>(unit & 0xFF));
    return SendBytes(std::move(bytes));
}

// True means queued, not written; a caller who needs to know uses QueueBytes and IsWriteDone.
bool CCommLink::SendBytes(std::string bytes)
{
    QueueBytes(std::move(bytes));
    return true;
}

std::uint64_t CCommLink::QueueBytes(std::string bytes)
{
    return Engine->QueueWrite(std::move(bytes), ReportWrites);
}

bool CCommLink::IsWriteDone(std::uint64_t ticket) const
{
    return Engine->IsWriteDone(ticket);
}

bool CCommLink::SetDtr(bool raise)
{
    return Engine->QueueSetDtr(raise);
}

bool CCommLink::SetRts(bool raise)
{
    return Engine->QueueSetRts(raise);
}

bool CCommLink::SendBreak(std::chrono::milliseconds duration)
{
    return Engine->QueueBreak(duration);
}

bool CCommLink::PulseReset(std::chrono::milliseconds lowTime)
{
    return Engine->QueuePulseReset(lowTime);
}

SerialLines CCommLink::GetLines() const
{
    return Engine->GetLines();
}

SerialByteCounts CCommLink::GetByteCounts() const
{
    return Engine->GetByteCounts();
}

std::uint32_t CCommLink::GetBaudRate() const
{
    return Engine->GetBaudRate();
}
