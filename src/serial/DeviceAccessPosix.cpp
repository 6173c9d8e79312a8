#include "serial/DeviceAccessPosix.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace
{
std::string UserName(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry && entry->pw_name ? entry->pw_name : std::to_string(uid);
}

// Whether the user database lists name as a member of the group: joined,
// though the login this process belongs to may have started before.
bool ListedInGroup(const group& entry, const DeviceAccessIdentity& who)
{
    if (entry.gr_gid == who.PrimaryGroup)
        return true;
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (who.UserName == *member)
            return true;
    }
    return false;
}

bool ReadWrite(mode_t mode, mode_t read, mode_t write)
{
    return (mode & read) && (mode & write);
}
}  // namespace

DeviceAccessIdentity CurrentIdentity()
{
    DeviceAccessIdentity who;
    who.Uid = geteuid();
    if (const passwd* entry = getpwuid(who.Uid)) {
        who.UserName = entry->pw_name ? entry->pw_name : "";
        who.PrimaryGroup = entry->pw_gid;
    } else {
        who.PrimaryGroup = getegid();
    }
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        who.HeldGroups.resize(static_cast<std::size_t>(count));
        const int got = getgroups(count, who.HeldGroups.data());
        who.HeldGroups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    who.HeldGroups.push_back(getegid());
    return who;
}

DeviceAccessAdvice AdviseDeviceAccess(const std::string& path, const DeviceAccessIdentity& who)
{
    DeviceAccessAdvice advice;
    struct stat device
    {};
    if (stat(path.c_str(), &device) != 0)
        return advice;
    const mode_t mode = device.st_mode;
    const bool ownerMay = ReadWrite(mode, S_IRUSR, S_IWUSR);
    const bool groupMay = ReadWrite(mode, S_IRGRP, S_IWGRP);
    const bool holdsGroup =
        std::find(who.HeldGroups.begin(), who.HeldGroups.end(), device.st_gid) != who.HeldGroups.end();
    // When the bits let us in, they are not why we were refused.
    if (who.Uid == 0 || ReadWrite(mode, S_IROTH, S_IWOTH) || (who.Uid == device.st_uid && ownerMay)
        || (holdsGroup && groupMay))
        return advice;
    // Joining root's group would open far more than the device; a group
    // that may not read and write it would not help.
    if (groupMay && device.st_gid != 0) {
        if (const group* entry = getgrgid(device.st_gid); entry && entry->gr_name) {
            advice.Group = entry->gr_name;
            advice.GroupJoinPending = ListedInGroup(*entry, who);
            return advice;
        }
    }
    advice.User = ownerMay ? UserName(device.st_uid) : "root";
    return advice;
}

void DescribeDeviceAccess(const std::string& path, SerialOpenFailure& failure)
{
    const DeviceAccessAdvice advice = AdviseDeviceAccess(path, CurrentIdentity());
    failure.DeviceGroup = advice.Group;
    failure.GroupJoinPending = advice.GroupJoinPending;
    failure.DeviceUser = advice.User;
}
