#pragma once

#include "serial/CSerialDevice.h"
#include "serial/LinuxTermios2.h"

#include <string>

#include <sys/types.h>

// The device path of a port name: a name starting with '/' is a path already;
// "COMn" (any letter case) is /dev/ttyS(n-1), as Linux hosts of Windows
// programs number them; any other name is looked up under /dev/.
std::string PortDevicePath(const std::u16string& name);

// Whether path names a character device of the kernel's tty subsystem (a
// serial port, a USB serial adapter, a pty), found without opening it: any
// other device may act on being opened (a watchdog, a disk). device gets the
// device number. Linux: /sys/dev/char/MAJOR:MINOR/subsystem names tty, or,
// for ttys without such an entry (pty slaves), /proc/tty/drivers lists the
// number. Where the system offers neither, any character device passes.
bool IsTtyDevice(const std::string& path, dev_t& device);

// The settings that put a tty into the state a Windows port would be in with
// the given line fields: raw bytes both ways, receiver on, modem status lines
// ignored. Flow control: Untouched keeps hardware flow control as it was and
// turns XON/XOFF off (a fresh tty has it on, which no Windows port has);
// None turns both off, RtsCts hardware flow control on, XonXoff XON/XOFF on
// both ways with the characters 0x11 and 0x13. Rejects what SetCommState
// rejects: data bits outside 5-8, unknown parity or stop-bit codes, 1.5 stop
// bits with other than 5 data bits, 2 stop bits with 5 data bits, rate 0.
bool BuildLineSettings(const KernelTermios& current, const SerialLineState& state, KernelTermios& out);

// The line fields that settings stand for (the inverse of BuildLineSettings,
// RTS control aside); Flow is never Untouched.
SerialLineState ReadLineSettings(const KernelTermios& settings);
