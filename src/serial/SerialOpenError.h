#pragma once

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
    // AccessDenied on POSIX: the group that owns the device, whose members
    // may open it.
    std::string DeviceGroup;
};

// The reason that a failed device open's system error code stands for (errno
// on POSIX, GetLastError on Windows).
SerialOpenError OpenErrorFromSystemCode(long code);
