#include "serial/DeviceHolderPosix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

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
        struct stat target
        {};
        if (stat((fdFolder + "/" + entry->d_name).c_str(), &target) == 0 && S_ISCHR(target.st_mode)
            && target.st_rdev == device.st_rdev)
            return true;
    }
    return false;
}

// The process that holds a lock on the device, from /proc/locks: its lines
// read "1: FLOCK  ADVISORY  WRITE 1234 00:18:3 0 EOF", the file given by the
// device (in hex) and inode of the file system entry.
long LockHolder(const struct stat& entry)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        if (!(fields >> number >> kind) || kind == "->")
            continue;
        if (!(fields >> mode >> access >> pid >> file))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        if (major == ::major(entry.st_dev) && minor == ::minor(entry.st_dev) && inode == entry.st_ino)
            return std::strtol(pid.c_str(), nullptr, 10);
    }
    return 0;
}

std::string ProcessName(const std::string& process)
{
    std::ifstream comm(process + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}
}  // namespace

bool FindDeviceHolder(const std::string& path, std::string& name, long& pid)
{
    struct stat device
    {};
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return false;
    // The one holding the lock is the one to name; without a lock (an
    // exclusive tty), any process that has the device open.
    // The lock outlives its maker when a child inherited the descriptor:
    // a maker that is gone is passed over for whoever has the device open.
    if (const long locker = LockHolder(device); locker > 0) {
        name = ProcessName("/proc/" + std::to_string(locker));
        if (!name.empty()) {
            pid = locker;
            return true;
        }
    }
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
