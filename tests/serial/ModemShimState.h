#pragma once

// The modem lines and breaks of pty slaves as the tests' LD_PRELOAD shims
// emulate them (ModemShimEmulation.h): a pty has no modem lines, so the shim
// answers the requests for them from this state and records every change,
// and the test sets the input lines here and reads the record.
//
// A test in the shim's own process reaches the state through the shim's
// function QuillonModemShimState. Across processes (a Windows test under
// Wine) it lives in the file that QUILLON_SHIM_MODEM_STATE names, which the
// shim maps and the test reads and writes at the offsets of these fields.
// Plain fixed-size fields, so the layout is the same for every compiler
// that builds a side of it.

#include <cstddef>
#include <cstdint>

namespace ModemShim
{
// The line bits, with Linux's TIOCM_* values.
constexpr std::uint32_t Dtr = 0x002;
constexpr std::uint32_t Rts = 0x004;
constexpr std::uint32_t Cts = 0x020;
constexpr std::uint32_t Dcd = 0x040;
constexpr std::uint32_t Ri = 0x080;
constexpr std::uint32_t Dsr = 0x100;
constexpr std::uint32_t OutputLines = Dtr | Rts;
constexpr std::uint32_t InputLines = Cts | Dcd | Ri | Dsr;

enum class Request : std::uint32_t
{
    None,
    DtrOn,
    DtrOff,
    RtsOn,
    RtsOff,
    BreakOn,
    BreakOff,
    Write,  // bytes written to the pty
};

struct Event
{
    std::uint32_t Ready;  // 1 once the fields below are written
    Request What;
    std::uint32_t Value;  // the lines after a line change; the byte count of a write
    std::uint32_t Reserved;
    std::uint64_t Nanoseconds;  // CLOCK_MONOTONIC
};

struct State
{
    static constexpr std::uint32_t SetUp = 0x4D4C5331;
    static constexpr std::uint32_t Capacity = 1024;

    std::uint32_t Magic;       // SetUp once the fields below hold their first values
    std::uint32_t Emulating;   // 0: the requests reach the kernel, which refuses the line requests on a pty
    std::uint32_t Inputs;      // the input lines; the test sets them
    std::uint32_t Outputs;     // the output lines, as the port set them
    std::uint32_t EventCount;  // events recorded, also those beyond Capacity
    std::uint32_t Pty;         // 0: every pty slave; else only /dev/pts/(Pty - 1)
    Event Events[Capacity];
    // The engine's tests only (modem_line_shim.cpp): with OutQueueHoldMs set,
    // the bytes of the last write count as still in the output queue
    // (TIOCOUTQ, always 0 on a pty) for that long, as on a slow line.
    std::uint32_t OutQueueHoldMs;
    std::uint32_t OutQueueBytes;
    std::uint64_t OutQueueUntilNs;
};

static_assert(sizeof(Event) == 24 && offsetof(State, Events) == 24);
constexpr std::size_t InputsOffset = offsetof(State, Inputs);
constexpr std::size_t OutputsOffset = offsetof(State, Outputs);
constexpr std::size_t EventCountOffset = offsetof(State, EventCount);
}  // namespace ModemShim
