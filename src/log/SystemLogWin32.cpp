#include "log/SystemLog.h"

#include <windows.h>

void WriteSystemLog(const QString& text)
{
    const std::wstring line = text.toStdWString();
    OutputDebugStringW(line.c_str());
    // An unregistered source is accepted: the viewer shows the text after a
    // note that the source has no message file.
    if (HANDLE source = RegisterEventSourceW(nullptr, L"Quillon")) {
        const wchar_t* strings[] = {line.c_str()};
        ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
        DeregisterEventSource(source);
    }
}
