#include "dialogs/SystemPortList.h"

#include <QSerialPortInfo>

QStringList ListSystemPorts()
{
    QStringList ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        ports.append(info.systemLocation());
    return ports;
}
