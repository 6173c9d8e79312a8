#include "serial/DeviceHolderPosix.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace
{
bool IsNumber(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Whether one of the process's descriptors is the device: same device and
// inode, so that links and /dev/serial/by-id names match too.
bool ProcessHolds(const std::string& process, const struct stat& device)
{
    const std::string fdFolder = process + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(fdFolder.c_str()), closedir);
    if (!folder)
        return false;
    while (const dirent* entry = readdir(folder.get())) {
        if (!IsNumber(entry->d_name))
            continue;
        struct stat target {};
        if (stat((fdFolder + "/" + entry->d_name).c_str(), &target) == 0 && S_ISCHR(target.st_mode)
            && target.st_rdev == device.st_rdev)
            return true;
    }
    return false;
}

std::string ProcessName(const std::string& process)
{
    std::ifstream comm(process + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}
} // namespace

bool FindDeviceHolder(const std::string& path, std::string& name, long& pid)
{
    struct stat device {};
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return false;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc)
        return false;
    const long self = static_cast<long>(getpid());
    bool found = false;
    while (const dirent* entry = readdir(proc.get())) {
        if (!IsNumber(entry->d_name))
            continue;
        const long candidate = std::strtol(entry->d_name, nullptr, 10);
        const std::string process = std::string("/proc/") + entry->d_name;
        if (!ProcessHolds(process, device))
            continue;
        name = ProcessName(process);
        pid = candidate;
        if (candidate != self)
            return true;
        found = true;
    }
    return found;
}

std::string DeviceGroupName(const std::string& path)
{
    struct stat device {};
    if (stat(path.c_str(), &device) != 0)
        return {};
    const group* owner = getgrgid(device.st_gid);
    return owner && owner->gr_name ? owner->gr_name : std::string();
}
