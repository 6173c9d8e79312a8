#pragma once

#include "serial/FlowControl.h"

#include <cstdint>
#include <string>

// The numeric line settings a port is opened with. Parity and stop-bit codes
// are those of the Win32 device control block, stored unchanged by the engine.
struct CommParams
{
    // The highest rate the engine asks of a port: what a signed 32-bit
    // number holds, as Windows' own DCB users and termios2 both take.
    static constexpr std::uint32_t MaxBaudRate = 2147483647;

    std::u16string Port = u"COM1";
    std::uint32_t BaudRate = 9600;  // 1 to MaxBaudRate
    std::uint8_t DataBits = 8;
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    FlowControl Flow = FlowControl::Untouched;
};
