#pragma once

#include <cstdint>

// One modem line as far as the port tells: Unknown where the device has no
// such line or cannot report it (a pty, some USB adapters).
enum class LineLevel : std::uint8_t
{
    Unknown,
    Low,
    High,
};

// The lines the device drives.
struct SerialInputLines
{
    LineLevel Cts = LineLevel::Unknown;
    LineLevel Dsr = LineLevel::Unknown;
    LineLevel Dcd = LineLevel::Unknown;
    LineLevel Ri = LineLevel::Unknown;

    friend bool operator==(const SerialInputLines&, const SerialInputLines&) = default;
};

// The lines the port drives, and whether it is sending a break.
struct SerialOutputLines
{
    LineLevel Dtr = LineLevel::Unknown;
    LineLevel Rts = LineLevel::Unknown;
    bool Break = false;

    friend bool operator==(const SerialOutputLines&, const SerialOutputLines&) = default;
};

struct SerialLines
{
    SerialInputLines In;
    SerialOutputLines Out;

    friend bool operator==(const SerialLines&, const SerialLines&) = default;
};

// Bytes read from the port and bytes written to it since it was opened.
struct SerialByteCounts
{
    std::uint64_t Received = 0;
    std::uint64_t Sent = 0;

    friend bool operator==(const SerialByteCounts&, const SerialByteCounts&) = default;
};
