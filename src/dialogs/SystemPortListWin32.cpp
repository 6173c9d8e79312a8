#include "dialogs/SystemPortList.h"

#include "dialogs/CRegistry.h"

#include <string>
#include <vector>

QStringList ListSystemPorts()
{
    QStringList ports;
    CRegistry registry;
    if (registry.Open(L"HARDWARE\\DEVICEMAP\\SERIALCOMM")) {
        std::vector<std::wstring> names;
        registry.Read(names);
        for (const std::wstring& name : names)
            ports.append(QString::fromStdWString(name));
    }
    return ports;
}
