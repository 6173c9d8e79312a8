// Which device a port is: the one-line description made from what the
// system tells, from a table of port descriptions as real adapters report
// them; the links of /dev/serial/by-id, from a folder of real links to ptys;
// and the USB ids and serial number in Windows device instance ids.
#include "dialogs/SystemPortList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

// Marks the port as having USB ids whatever their values and leaves LinkTarget unset. Ports
// without USB are therefore filled in by hand in the tests.
SystemPortInfo Usb(QString name, QString product, QString manufacturer, std::uint16_t vendor, std::uint16_t productId,
                   QString serial)
{
    SystemPortInfo port;
    port.Name = std::move(name);
    port.Product = std::move(product);
    port.Manufacturer = std::move(manufacturer);
    port.HasUsbIds = true;
    port.VendorId = vendor;
    port.ProductId = productId;
    port.SerialNumber = std::move(serial);
    return port;
}

// A description joins product, manufacturer, USB ids, serial number and link target, in that
// order, with a full-width comma. Missing parts leave no gap, and the port's own name is not among
// them, so a port known only by name gives an empty string.
TEST(PortDescription, SaysWhichDeviceAPortIs)
{
    SystemPortInfo onboard;
    onboard.Name = u"/dev/ttyS0"_s;
    SystemPortInfo noSerial = Usb(u"/dev/ttyUSB1"_s, u"USB2.0-Serial"_s, QString(), 0x1a86, 0x7523, QString());
    SystemPortInfo idsOnly = Usb(u"COM9"_s, QString(), QString(), 0x0483, 0x5740, QString());
    SystemPortInfo windowsBuiltIn;
    windowsBuiltIn.Name = u"COM1"_s;
    windowsBuiltIn.Product = u"通信端口"_s;
    SystemPortInfo link = Usb(u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"_s, u"FT232R USB UART"_s,
                              u"FTDI"_s, 0x0403, 0x6001, u"A50285BI"_s);
    link.LinkTarget = u"/dev/ttyUSB0"_s;
    // Line breaks, tabs and the right-to-left override U+202E would break the line or reverse the
    // text shown after them. Each run of such characters and blanks must become one blank, with
    // none left at the ends: "  Acme \r Corp  " gives "Acme Corp".
    SystemPortInfo hostile =
        Usb(u"/dev/ttyACM0"_s, u"Evil\nDevice\t\u202Egnp.exe"_s, u"  Acme \r Corp  "_s, 0xffff, 0x0001, u"12\n34"_s);

    struct Case
    {
        const char* What;
        SystemPortInfo Port;
        QString Expected;
    };
    // The manufacturer is dropped when the product name already contains it, whatever the case:
    // "silicon labs" is found in "Silicon Labs CP210x USB to UART Bridge". Ids are written as four
    // lower-case hex digits, so 0x0483 gives "0483".
    const Case cases[] = {
        {"nothing known", onboard, QString()},
        {"CP2102",
         Usb(u"/dev/ttyUSB0"_s, u"CP2102 USB to UART Bridge Controller"_s, u"Silicon Labs"_s, 0x10c4, 0xea60,
             u"0001"_s),
         u"CP2102 USB to UART Bridge Controller，Silicon Labs，USB 10c4:ea60，序列号 0001"_s},
        {"manufacturer already in the product name",
         Usb(u"COM3"_s, u"Silicon Labs CP210x USB to UART Bridge"_s, u"silicon labs"_s, 0x10c4, 0xea60, u"0001"_s),
         u"Silicon Labs CP210x USB to UART Bridge，USB 10c4:ea60，序列号 0001"_s},
        {"CH340 without a serial number", noSerial, u"USB2.0-Serial，USB 1a86:7523"_s},
        {"ids only, small numbers keep four digits", idsOnly, u"USB 0483:5740"_s},
        {"a port without USB", windowsBuiltIn, u"通信端口"_s},
        {"a by-id link names its device", link,
         u"FT232R USB UART，FTDI，USB 0403:6001，序列号 A50285BI，即 /dev/ttyUSB0"_s},
        {"what a device sends stays one line of plain text", hostile,
         u"Evil Device gnp.exe，Acme Corp，USB ffff:0001，序列号 12 34"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPortDescription(c.Port), c.Expected) << c.What;
}

TEST(PortDescription, WindowsInstanceIdsGiveUsbIdsAndSerialNumbers)
{
    struct Case
    {
        QString Id;
        bool HasIds;
        std::uint16_t Vendor;
        std::uint16_t Product;
        QString Serial;
    };
    // The ids are read in either case and with "&" or "+" between them. A last part with "&" in
    // it, such as "5&2E1D5B8B&0&2", gives no serial number. In the FTDIBUS form the serial number
    // follows the product id, and the closing "0000" is not taken for it.
    const Case cases[] = {
        {u"USB\\VID_10C4&PID_EA60\\0001"_s, true, 0x10c4, 0xea60, u"0001"_s},
        {u"usb\\vid_2341&pid_0043\\85734323231351F0C1E1"_s, true, 0x2341, 0x0043, u"85734323231351F0C1E1"_s},
        // Windows made the last part up: the device has no serial number.
        {u"USB\\VID_1A86&PID_7523\\5&2E1D5B8B&0&2"_s, true, 0x1a86, 0x7523, QString()},
        // One interface of a composite device.
        {u"USB\\VID_0483&PID_5740&MI_00\\6&3A1B2C&0&0000"_s, true, 0x0483, 0x5740, QString()},
        {u"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000"_s, true, 0x0403, 0x6001, u"A50285BIA"_s},
        {u"ACPI\\PNP0501\\1"_s, false, 0, 0, QString()},
        {QString(), false, 0, 0, QString()},
    };
    for (const Case& c : cases) {
        // A new port for each case keeps one id's values from showing up in the next; an id
        // without USB parts must leave the zeros and the empty serial number as they are.
        SystemPortInfo port;
        ReadDeviceInstanceId(c.Id, port);
        EXPECT_EQ(port.HasUsbIds, c.HasIds) << c.Id.toStdString();
        EXPECT_EQ(port.VendorId, c.Vendor) << c.Id.toStdString();
        EXPECT_EQ(port.ProductId, c.Product) << c.Id.toStdString();
        EXPECT_EQ(port.SerialNumber, c.Serial) << c.Id.toStdString();
    }
}

// A pty standing in for an adapter's tty device.
struct Pty
{
    // Both ends stay open for the object's life, because the device under Path goes away once the
    // master is closed. Path stays empty when openpty fails, which the test checks before using
    // it. Don't copy a Pty: both copies would close the same descriptors.
    Pty()
    {
        char name[256] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) == 0)
            Path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        close(Slave);
        close(Master);
    }
    int Master = -1;
    int Slave = -1;
    QString Path;
};

TEST(PortLinks, ByIdLinksFollowTheSystemsNamesAndCarryTheirDevicesDescription)
{
    Pty first, second, third;
    ASSERT_FALSE(first.Path.isEmpty());
    ASSERT_FALSE(second.Path.isEmpty());
    ASSERT_FALSE(third.Path.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString byId = dir.filePath(u"by-id"_s);
    ASSERT_TRUE(QDir().mkpath(byId));
    // QFile::link makes a symbolic link and does not need its target to exist, which the unplugged
    // adapter below relies on.
    const auto link = [&](const QString& target, const QString& name) {
        return QFile::link(target, byId + u'/' + name);
    };
    // Named so that the names alone would sort them the other way round.
    ASSERT_TRUE(link(second.Path, u"usb-1a86_USB2.0-Serial-if00-port0"_s));
    ASSERT_TRUE(link(first.Path, u"usb-Silicon_Labs_CP2102_0001-if00-port0"_s));
    ASSERT_TRUE(link(third.Path, u"usb-Unknown_Device-if00"_s));
    // Three of the six entries must be left out: this link to nothing, the link to an ordinary
    // file, and the file that is no link at all. An existing target is thus not enough; it has to
    // be a device.
    ASSERT_TRUE(link(dir.filePath(u"unplugged"_s), u"usb-Gone_Adapter-if00-port0"_s));
    QFile plain(dir.filePath(u"plain"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(link(plain.fileName(), u"usb-Not_A_Device"_s));
    QFile file(byId + u"/not-a-link"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    // The order here decides the order of the links: first before second, although "usb-1a86"
    // sorts before "usb-Silicon". The third pty is left out on purpose, to stand for a device the
    // system does not list.
    const QList<SystemPortInfo> ports = {
        Usb(first.Path, u"CP2102 USB to UART Bridge Controller"_s, u"Silicon Labs"_s, 0x10c4, 0xea60, u"0001"_s),
        Usb(second.Path, u"USB2.0-Serial"_s, QString(), 0x1a86, 0x7523, QString()),
    };
    const QList<SystemPortInfo> links = ListPortLinks(byId, ports);
    // This has to stop the test on failure, since the lines below index the list.
    ASSERT_EQ(links.size(), 3);

    // Apart from its name and target, a link must equal its device's entry in every field the
    // comparison covers.
    SystemPortInfo expected = ports[0];
    expected.Name = byId + u"/usb-Silicon_Labs_CP2102_0001-if00-port0"_s;
    expected.LinkTarget = first.Path;
    EXPECT_EQ(links[0], expected);
    EXPECT_EQ(links[1].Name, byId + u"/usb-1a86_USB2.0-Serial-if00-port0"_s);
    EXPECT_EQ(links[1].LinkTarget, second.Path);
    EXPECT_EQ(links[1].Product, u"USB2.0-Serial"_s);
    // A device the system's list lacks comes last, known by its link alone.
    EXPECT_EQ(links[2].Name, byId + u"/usb-Unknown_Device-if00"_s);
    EXPECT_EQ(links[2].LinkTarget, third.Path);
    EXPECT_FALSE(links[2].HasUsbIds);
    // With no product, ids or serial number, the target is the whole description.
    EXPECT_EQ(FormatPortDescription(links[2]), u"即 "_s + third.Path);

    EXPECT_TRUE(ListPortLinks(dir.filePath(u"no-such-folder"_s), ports).isEmpty());
}

TEST(PortLinks, SystemListIsTheNamesOfTheDescribedPorts)
{
    // This asks the machine the test runs on, so the list may be empty; the loop then checks
    // nothing and the last comparison expects two empty lists.
    const QList<SystemPortInfo> ports = ListSystemPortInfos();
    QStringList names;
    for (const SystemPortInfo& port : ports) {
        EXPECT_FALSE(port.Name.isEmpty());
        EXPECT_TRUE(QFile::exists(port.Name)) << port.Name.toStdString();
        names.append(port.Name);
    }
    // The order has to match as well as the names.
    EXPECT_EQ(ListSystemPorts(), names);
}

}  // namespace
