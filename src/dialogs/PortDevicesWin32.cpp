/*
 * Walks the present devices of the Windows Ports setup class and collects the texts the system
 * holds on each one that has a port name. One device information set serves the whole walk; the
 * helpers take that set and the current device, and return an empty string when a value is
 * missing, too long or of another type, so one unreadable text never ends the walk. Their buffers
 * start zero-filled, and Text cuts them at the terminator.
 */
#include "dialogs/PortDevicesWin32.h"

// initguid.h before the GUID headers, so that they define the class and
// property keys used here.
// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

#include <cwchar>

namespace
{
// A text up to its terminator, from a buffer of wide characters.
std::wstring Text(const std::vector<wchar_t>& buffer)
{
    std::wstring text(buffer.data(), buffer.size());
    // wcsnlen stops at the buffer's end if there is no terminator. "COM3" in a 256-character
    // buffer comes out with length 4, without trailing zeros that would spoil later comparisons.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

std::wstring RegistryProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    DWORD size = 0;
    DWORD type = 0;
    // Called without a buffer just to learn the size in bytes, so its failure is expected and the
    // result ignored; a size still 0 means there is nothing to read.
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &size);
    if (size == 0 || size > 4096)
        return {};
    // "COM3" with its terminator takes 10 bytes, which gives 10 / 2 + 1 = 6 characters; the spare
    // zero ends the text even if the stored data lacks a terminator.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer.data()), size,
                                           nullptr)
        || type != REG_SZ)
        return {};
    return Text(buffer);
}

// The USB product string the device reported; Windows Vista and later.
std::wstring BusReportedName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    DEVPROPTYPE type = 0;
    DWORD size = 0;
    SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_BusReportedDeviceDesc, &type, nullptr, 0, &size, 0);
    if (size == 0 || size > 4096)
        return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_BusReportedDeviceDesc, &type,
                                   reinterpret_cast<BYTE*>(buffer.data()), size, nullptr, 0)
        || type != DEVPROP_TYPE_STRING)
        return {};
    return Text(buffer);
}

std::wstring InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    std::vector<wchar_t> buffer(MAX_DEVICE_ID_LEN + 1, L'\0');
    if (!SetupDiGetDeviceInstanceIdW(set, &device, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr))
        return {};
    return Text(buffer);
}

std::wstring PortName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // This call reports failure as INVALID_HANDLE_VALUE, not as a null key.
    if (key == INVALID_HANDLE_VALUE)
        return {};
    std::vector<wchar_t> buffer(256, L'\0');
    // One character is held back as a terminator: 255 * 2 = 510 bytes are offered, and a longer
    // value makes the query fail, giving an empty name.
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    const LONG result =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? Text(buffer) : std::wstring();
}
}  // namespace

std::vector<PortDevice> ListPortDevices()
{
    std::vector<PortDevice> devices;
    const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return devices;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and rejects the structure if it is not set before the enumeration.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        PortDevice port;
        port.PortName = PortName(set, device);
        if (port.PortName.empty())
            continue;
        port.Product = BusReportedName(set, device);
        if (port.Product.empty())
            port.Product = RegistryProperty(set, device, SPDRP_DEVICEDESC);
        port.Manufacturer = RegistryProperty(set, device, SPDRP_MFG);
        port.InstanceId = InstanceId(set, device);
        devices.push_back(std::move(port));
    }
    // The helpers all read through the set, so it is released after the last of them has run.
    SetupDiDestroyDeviceInfoList(set);
    return devices;
}
