#pragma once

#include <cstdint>

// The flow control a port is opened with. Untouched keeps whatever the port
// has (a settings file that names none); None turns both kinds off.
enum class FlowControl : std::uint8_t
{
    Untouched,
    None,
    RtsCts,
    XonXoff,
};
