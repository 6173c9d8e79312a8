#pragma once

#include <string>
#include <vector>

// Reads the values of one registry key. It starts at HKEY_LOCAL_MACHINE;
// Open descends to a subkey of the key it holds. Windows only.
class CRegistry
{
public:
    CRegistry();
    virtual ~CRegistry();

    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Opens subKey (relative to the held key) for reading. On success the
    // subkey becomes the held key; on failure the held key is unchanged.
    bool Open(const std::wstring& subKey);

    // Replaces values with the data of every value of the held key, each taken
    // as a UTF-16 string, in the order the system enumerates them. A value
    // whose name is longer than 255 characters or whose data is longer than
    // 256 bytes, or that cannot be read, is skipped. False when the key's
    // value count cannot be queried.
    bool Read(std::vector<std::wstring>& values);

private:
    // The HKEY; held as a plain pointer so that this header needs no <windows.h>.
    void* Key;
    bool OwnsKey = false;
};
