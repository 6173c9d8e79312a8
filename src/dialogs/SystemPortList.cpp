#include "dialogs/SystemPortList.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace
{
// A device names itself: whatever it sends, one line of plain text comes
// out (a line break or a direction override would garble the list and the
// tooltip).
QString Clean(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            c = u' ';
            break;
        default:
            break;
        }
    }
    return clean.simplified();
}
}  // namespace

QStringList ListSystemPorts()
{
    QStringList names;
    const QList<SystemPortInfo> ports = ListSystemPortInfos();
    for (const SystemPortInfo& port : ports)
        names.append(port.Name);
    return names;
}

QString FormatPortDescription(const SystemPortInfo& port)
{
    QStringList parts;
    const QString product = Clean(port.Product);
    const QString manufacturer = Clean(port.Manufacturer);
    if (!product.isEmpty())
        parts.append(product);
    // "Silicon Labs CP210x ..." by "Silicon Labs" says it once.
    if (!manufacturer.isEmpty() && !product.contains(manufacturer, Qt::CaseInsensitive))
        parts.append(manufacturer);
    if (port.HasUsbIds)
        parts.append(QStringLiteral("USB %1:%2")
                         .arg(port.VendorId, 4, 16, QLatin1Char('0'))
                         .arg(port.ProductId, 4, 16, QLatin1Char('0')));
    if (const QString serial = Clean(port.SerialNumber); !serial.isEmpty())
        parts.append(QCoreApplication::translate("SystemPortList", "序列号 %1").arg(serial));
    if (const QString target = Clean(port.LinkTarget); !target.isEmpty())
        parts.append(QCoreApplication::translate("SystemPortList", "即 %1").arg(target));
    return parts.join(QCoreApplication::translate("SystemPortList", "，"));
}

void ReadDeviceInstanceId(const QString& instanceId, SystemPortInfo& port)
{
    // USB\VID_xxxx&PID_xxxx[&MI_xx]\<serial or made-up id>, or the FTDI
    // driver's FTDIBUS\VID_xxxx+PID_xxxx+<serial>\<index>.
    static const QRegularExpression ids(QStringLiteral("VID_([0-9A-F]{4})[&+]PID_([0-9A-F]{4})"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = ids.match(instanceId);
    if (!match.hasMatch())
        return;
    port.HasUsbIds = true;
    port.VendorId = static_cast<std::uint16_t>(match.captured(1).toUInt(nullptr, 16));
    port.ProductId = static_cast<std::uint16_t>(match.captured(2).toUInt(nullptr, 16));
    const QStringList levels = instanceId.split(u'\\');
    if (levels.size() < 3)
        return;
    QString serial;
    if (levels[0].compare(QStringLiteral("FTDIBUS"), Qt::CaseInsensitive) == 0) {
        const QStringList fields = levels[1].split(u'+');
        if (fields.size() >= 3)
            serial = fields[2];
    } else if (!levels[1].contains(QStringLiteral("&MI_"), Qt::CaseInsensitive)) {
        // One interface of a composite device carries its parent's made-up
        // id, not the device's serial number.
        serial = levels[2];
    }
    if (!serial.contains(u'&'))
        port.SerialNumber = serial;
}
