#include "config/CSettingsLock.h"

CSettingsLock::CSettingsLock(const QString& configPath)
    : Lock(configPath + QStringLiteral(".lock"))
{
    // Held for the whole run: never stale by age, only when its process is
    // gone.
    Lock.setStaleLockTime(0);
    if (Lock.tryLock(0)) {
        LockState = State::Held;
        return;
    }
    if (Lock.error() != QLockFile::LockFailedError)
        return;
    LockState = State::HeldElsewhere;
    QString application;
    if (!Lock.getLockInfo(&HolderPid, &HolderHost, &application)) {
        HolderPid = 0;
        HolderHost.clear();
    }
}
