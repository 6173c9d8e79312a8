#pragma once

#include <string>

// Looks for the process that holds the device at path: the one that has it
// locked (/proc/locks), else one that has it open (/proc/*/fd), a process
// other than the caller preferred. Best effort: only processes the caller may
// inspect are seen. True with the program's name and process id when found.
bool FindDeviceHolder(const std::string& path, std::string& name, long& pid);
