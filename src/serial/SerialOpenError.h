#pragma once

#include <cstdint>
#include <string>

// Why a port could not be opened, as the user should be told.
enum class SerialOpenError
{
    None,
    NoSuchDevice,      // no device by that name (unplugged, mistyped)
    AccessDenied,      // the user may not open it
    Busy,              // another program holds it
    NotSerialPort,     // it exists but is not a serial port
    SettingsRejected,  // the port refused the line settings
    BaudRateRejected,  // the port refused the rate, or set one far from it
    FlowRejected,      // the port refused the flow control
    Other,
};

// The reason of the last failed open, with what the system told about it.
struct SerialOpenFailure
{
    SerialOpenError Error = SerialOpenError::None;
    // errno on POSIX, GetLastError on Windows; 0 when not from a system call.
    long SystemCode = 0;
    // Busy: the program holding the device and its process id, where the
    // system tells (empty and 0 otherwise).
    std::string HolderName;
    long HolderPid = 0;
    // AccessDenied on POSIX, where the device's mode bits are the reason:
    // the group that may read and write it, when joining it helps (never
    // root's group), and whether the user is listed in it already but this
    // login does not hold it yet. Otherwise the one user who may, by name:
    // the owner, or root when even the owner may not. All empty when the
    // bits do not explain the refusal or the device cannot be looked at.
    std::string DeviceGroup;
    bool GroupJoinPending = false;
    std::string DeviceUser;
    // BaudRateRejected: the rate asked for, and the one the port took
    // instead (0 when it refused the rate outright).
    std::uint32_t RequestedBaudRate = 0;
    std::uint32_t DeviceBaudRate = 0;
};

// The reason that a failed device open's system error code stands for (errno
// on POSIX, GetLastError on Windows).
SerialOpenError OpenErrorFromSystemCode(long code);
