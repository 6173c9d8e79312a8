// The registry reader under Wine.
//   wine_registry_test <port>
// <port> is a port that scripts/test-wine mapped through Wine's port table,
// which Wine lists under HARDWARE\DEVICEMAP\SERIALCOMM as the system does.
#include "WineCheck.h"

#include "dialogs/CRegistry.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const wchar_t* const TestKey = L"Software\\QuillonRegistryTest";

void SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    CHECK_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

void SetText(HKEY key, const std::wstring& name, const std::wstring& text)
{
    SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SystemPortListHoldsMappedPort(const std::wstring& port)
{
    CRegistry registry;
    CHECK(registry.Open(L"HARDWARE\\DEVICEMAP\\SERIALCOMM"));
    std::vector<std::wstring> ports;
    CHECK(registry.Read(ports));
    CHECK(std::find(ports.begin(), ports.end(), port) != ports.end());
}

// The reading rules on a key of our own: the data of each value as UTF-16 up
// to its terminator, whatever its type; names and data that do not fit are
// skipped.
void ReadingRules()
{
    HKEY key = nullptr;
    CHECK_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, TestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             ERROR_SUCCESS);
    if (!key)
        return;
    SetText(key, L"\\Device\\Serial0", L"COM3");
    SetText(key, L"plain", L"COM10");
    SetText(key, L"longest data that fits", std::wstring(127, L'x'));  // 254 bytes + terminator = 256
    SetText(key, L"data too long", std::wstring(128, L'y'));           // 258 bytes
    SetText(key, std::wstring(255, L'n'), L"longest name");
    SetText(key, std::wstring(256, L'm'), L"name too long");
    const wchar_t embedded[] = L"COM4\0junk";
    SetValue(key, L"embedded terminator", REG_SZ, embedded, sizeof embedded);
    const wchar_t unterminated[] = {L'C', L'O', L'M', L'9'};
    SetValue(key, L"binary", REG_BINARY, unterminated, sizeof unterminated);
    RegCloseKey(key);

    CRegistry registry;
    // A failed open keeps the held key, so the next path is still relative to
    // HKEY_LOCAL_MACHINE.
    CHECK(!registry.Open(L"Software\\QuillonNoSuchKey"));
    CHECK(registry.Open(TestKey));
    std::vector<std::wstring> values{L"stale"};
    CHECK(registry.Read(values));
    std::sort(values.begin(), values.end());
    std::vector<std::wstring> expected{L"COM10", L"COM3", L"COM4", L"COM9", std::wstring(127, L'x'), L"longest name"};
    std::sort(expected.begin(), expected.end());
    CHECK(values == expected);
    if (values != expected) {
        for (const std::wstring& value : values)
            std::wcerr << L"  read: " << value << L'\n';
    }

    CHECK_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, TestKey), ERROR_SUCCESS);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: wine_registry_test <mapped port>\n";
        return 2;
    }
    const std::string port = argv[1];
    SystemPortListHoldsMappedPort(std::wstring(port.begin(), port.end()));
    ReadingRules();
    return CheckFailures == 0 ? 0 : 1;
}
