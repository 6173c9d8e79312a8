#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One serial port the system reports, with what the system tells about its
// device (each text empty where it tells nothing).
struct SystemPortInfo
{
    QString Name;  // as the port list shows and the settings keep it
    QString Product;
    QString Manufacturer;
    QString SerialNumber;
    bool HasUsbIds = false;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    // For a link that names a device (/dev/serial/by-id/...): that device.
    QString LinkTarget;

    friend bool operator==(const SystemPortInfo&, const SystemPortInfo&) = default;
};

// The system's ports in the order it gives them; on Linux followed by the
// links of /dev/serial/by-id, which keep naming an adapter whatever number
// the system gives it next time. Empty when there are none or the list
// cannot be read.
QList<SystemPortInfo> ListSystemPortInfos();

// The names of ListSystemPortInfos, in its order.
QStringList ListSystemPorts();

// One line telling which device a port is: product, manufacturer, USB
// vendor and product id, serial number, and for a link the device it names;
// empty when nothing is known. Shown as the entry's tooltip, its accessible
// description and the dialog's note, and by --list.
QString FormatPortDescription(const SystemPortInfo& port);

// The links of folder (/dev/serial/by-id) that name a serial device, sorted
// by the position of their device among ports and then by name; each
// carries what ports tell about its device. Links to devices that are gone
// are left out.
QList<SystemPortInfo> ListPortLinks(const QString& folder, const QList<SystemPortInfo>& ports);

// What a Windows device instance id tells of a port's device: the USB
// vendor and product id (USB\VID_10C4&PID_EA60\0001, or the FTDI driver's
// FTDIBUS\VID_0403+PID_6001+A50285BIA\0000) and the serial number, where the
// id carries one (one that Windows made up holds an ampersand).
void ReadDeviceInstanceId(const QString& instanceId, SystemPortInfo& port);
