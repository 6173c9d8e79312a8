#pragma once

#include "serial/SerialOpenError.h"

#include <sys/types.h>

#include <string>
#include <vector>

// Who is allowed to open a device that the calling user was refused, from
// its owner, group and mode bits.
struct DeviceAccessAdvice
{
    std::string Group;  // a group to join: it may read and write, and is not root's
    bool GroupJoinPending = false;
    std::string User;  // otherwise the user who may: the owner, or root
};

// The identity the advice is worked out for.
struct DeviceAccessIdentity
{
    uid_t Uid = 0;
    std::string UserName;
    gid_t PrimaryGroup = 0;         // the account's group, as the user database has it
    std::vector<gid_t> HeldGroups;  // the groups this process holds
};

// The identity of the calling process.
DeviceAccessIdentity CurrentIdentity();

// The advice for the device at path; empty when it cannot be looked at or
// its bits already let the identity read and write it (so that something
// else refused it: a read-only mount, an access list, a security module).
DeviceAccessAdvice AdviseDeviceAccess(const std::string& path, const DeviceAccessIdentity& who);

// Fills the access fields of failure for the calling process.
void DescribeDeviceAccess(const std::string& path, SerialOpenFailure& failure);
