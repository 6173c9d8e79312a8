#pragma once

#include <string>

// Looks through /proc/*/fd for a process that has the device at path open
// (best effort: only processes the caller may inspect are seen). True with
// the program's name and process id when one is found; a process other than
// the caller is preferred.
bool FindDeviceHolder(const std::string& path, std::string& name, long& pid);

// The name of the group that owns the file at path; empty when unknown.
std::string DeviceGroupName(const std::string& path);
