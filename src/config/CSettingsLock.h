#pragma once

#include <QLockFile>
#include <QString>

// Which run of the program holds the settings of a folder: the first one to
// start. It keeps a lock file beside config.xml (config.xml.lock) for as long
// as it lives. A lock left by a run that ended without removing it (killed,
// crashed, the machine switched off) is taken over when its process is gone;
// a lock from another computer (a shared folder) is never taken over.
class CSettingsLock
{
public:
    enum class State
    {
        Held,           // by this object
        HeldElsewhere,  // by a live run, here or on another computer
        Unavailable,    // no lock file can be made there (a read-only folder)
    };

    explicit CSettingsLock(const QString& configPath);
    // Removes the lock file when held.
    ~CSettingsLock() = default;

    CSettingsLock(const CSettingsLock&) = delete;
    CSettingsLock& operator=(const CSettingsLock&) = delete;

    State GetState() const { return LockState; }
    // HeldElsewhere: the holder's process id and computer, as far as known
    // (0 and empty otherwise).
    qint64 GetHolderPid() const { return HolderPid; }
    const QString& GetHolderHost() const { return HolderHost; }

private:
    QLockFile Lock;
    State LockState = State::Unavailable;
    qint64 HolderPid = 0;
    QString HolderHost;
};
