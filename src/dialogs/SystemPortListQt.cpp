/*
 * Lists the serial ports QSerialPortInfo reports, then appends the /dev/serial/by-id links that
 * lead to a character device. Each link is resolved to its device path and looked up among the
 * ports already gathered, from which it takes the product, manufacturer and ids, so the ports have
 * to be complete before the links are read.
 */
#include "dialogs/SystemPortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <sys/stat.h>

#include <algorithm>

QList<SystemPortInfo> ListSystemPortInfos()
{
    QList<SystemPortInfo> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        SystemPortInfo port;
        // The full device path, such as /dev/ttyUSB0, is needed here: ListPortLinks compares it
        // with the resolved target of a link.
        port.Name = info.systemLocation();
        port.Product = info.description();
        port.Manufacturer = info.manufacturer();
        port.SerialNumber = info.serialNumber();
        port.HasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        port.VendorId = info.vendorIdentifier();
        port.ProductId = info.productIdentifier();
        ports.append(port);
    }
    ports.append(ListPortLinks(QStringLiteral("/dev/serial/by-id"), ports));
    return ports;
}

QList<SystemPortInfo> ListPortLinks(const QString& folder, const QList<SystemPortInfo>& ports)
{
    struct Link
    {
        qsizetype Rank;
        SystemPortInfo Port;
    };
    QList<Link> links;
    // QDir counts device files as system files, so links to them would be left out without
    // QDir::System.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink())
            continue;
        const QString target = entry.canonicalFilePath();
        struct stat device
        {};
        if (target.isEmpty() || stat(QFile::encodeName(target).constData(), &device) != 0 || !S_ISCHR(device.st_mode))
            continue;
        // The rank starts one past the last index, so links to unlisted devices sort last: with 3
        // ports, matches rank 0 to 2 and the others 3.
        Link link{ports.size(), {}};
        for (qsizetype i = 0; i < ports.size(); ++i) {
            if (ports[i].Name == target) {
                link = {i, ports[i]};
                break;
            }
        }
        // Set after the search, because a match has copied the port's own name into the link.
        link.Port.Name = entry.filePath();
        link.Port.LinkTarget = target;
        links.append(link);
    }
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
        return a.Rank != b.Rank ? a.Rank < b.Rank : a.Port.Name < b.Port.Name;
    });
    QList<SystemPortInfo> result;
    for (const Link& link : links)
        result.append(link.Port);
    return result;
}
