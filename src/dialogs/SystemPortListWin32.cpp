/*
 * Takes the port names from the registry's SERIALCOMM key and adds what ListPortDevices knows of
 * the device with the same port name. The registry alone decides which ports appear and in what
 * order; a port without a matching device is still listed, with just its name.
 */
#include "dialogs/SystemPortList.h"

#include "dialogs/CRegistry.h"
#include "dialogs/PortDevicesWin32.h"

#include <string>
#include <vector>

QList<SystemPortInfo> ListSystemPortInfos()
{
    QList<SystemPortInfo> ports;
    CRegistry registry;
    if (!registry.Open(L"HARDWARE\\DEVICEMAP\\SERIALCOMM"))
        return ports;
    std::vector<std::wstring> names;
    registry.Read(names);
    const std::vector<PortDevice> devices = ListPortDevices();
    for (const std::wstring& name : names) {
        SystemPortInfo port;
        port.Name = QString::fromStdWString(name);
        for (const PortDevice& device : devices) {
            // Case is ignored, and the first device that matches is used.
            if (QString::fromStdWString(device.PortName).compare(port.Name, Qt::CaseInsensitive) != 0)
                continue;
            port.Product = QString::fromStdWString(device.Product);
            // Windows' own drivers name a placeholder such as "(Standard
            // port types)" or "(标准端口类型)" as the manufacturer.
            const QString manufacturer = QString::fromStdWString(device.Manufacturer);
            if (!manufacturer.startsWith(u'('))
                port.Manufacturer = manufacturer;
            // Fills in the USB ids and serial number, and leaves port as it is when the id holds
            // no VID and PID pair.
            ReadDeviceInstanceId(QString::fromStdWString(device.InstanceId), port);
            break;
        }
        ports.append(port);
    }
    return ports;
}
