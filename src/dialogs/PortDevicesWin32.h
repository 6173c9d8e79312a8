#pragma once

#include <string>
#include <vector>

// What Windows' device manager knows of one serial port's device. Windows
// only; no Qt, so that it is built and tested under Wine with the registry
// reader.
struct PortDevice
{
    std::wstring PortName;      // COM3: the device's PortName value
    std::wstring Product;       // what the device calls itself (bus-reported), else the driver's name for it
    std::wstring Manufacturer;  // the driver's manufacturer entry
    std::wstring InstanceId;    // USB\VID_10C4&PID_EA60\0001 and the like
};

// The present devices of the Ports class (COM and LPT ports) that name a
// port, in the order the system gives them; empty when they cannot be read.
std::vector<PortDevice> ListPortDevices();
