/*
 * Walks down the registry from HKEY_LOCAL_MACHINE and reads a key's values as strings. Each
 * successful Open() makes the subkey the current key for the next Open() or Read(). OwnsKey keeps
 * the predefined root from being closed.
 */
#include "dialogs/CRegistry.h"

#include <windows.h>

#include <algorithm>

namespace
{
HKEY ToKey(void* key)
{
    return static_cast<HKEY>(key);
}

// Capacities passed for every value: 256 characters of name, 256 bytes of data.
constexpr DWORD NameCapacity = 256;
constexpr DWORD DataCapacity = 256;
}  // namespace

CRegistry::CRegistry()
    : Key(HKEY_LOCAL_MACHINE)
{}

CRegistry::~CRegistry()
{
    if (OwnsKey)
        RegCloseKey(ToKey(Key));
}

bool CRegistry::Open(const std::wstring& subKey)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(ToKey(Key), subKey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    // The previous key is released only now, because subKey was resolved relative to it; a failed
    // open leaves it current.
    if (OwnsKey)
        RegCloseKey(ToKey(Key));
    Key = opened;
    OwnsKey = true;
    return true;
}

bool CRegistry::Read(std::vector<std::wstring>& values)
{
    values.clear();
    DWORD count = 0;
    if (RegQueryInfoKeyW(ToKey(Key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr)
        != ERROR_SUCCESS)
        return false;

    for (DWORD index = 0; index < count; ++index) {
        wchar_t name[NameCapacity];
        wchar_t data[DataCapacity / sizeof(wchar_t)];
        // Both lengths are overwritten by the call, so they are reset for each value. One too
        // large for its buffer fails and is skipped.
        DWORD nameLength = NameCapacity;
        DWORD dataSize = DataCapacity;
        if (RegEnumValueW(ToKey(Key), index, name, &nameLength, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                          &dataSize)
            != ERROR_SUCCESS)
            continue;
        // The type is not checked: whatever bytes came back are UTF-16 up to
        // the first terminator.
        const wchar_t* begin = data;
        // dataSize counts bytes, so 10 bytes give 5 characters. Stored data may lack a terminator,
        // and this bound then ends the search.
        const wchar_t* end = begin + dataSize / sizeof(wchar_t);
        values.emplace_back(begin, std::find(begin, end, L'\0'));
    }
    return true;
}
