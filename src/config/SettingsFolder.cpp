#include "config/SettingsFolder.h"

#include "config/AppFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

QString GetSettingsFolder()
{
    static const QString folder = ChooseSettingsFolder(GetAppFolder(), GetUserSettingsFolder());
    return folder;
}

QString ChooseSettingsFolder(const QString& appFolder, const QString& userFolder)
{
    if (!appFolder.isEmpty()) {
        // Permission bits alone do not tell (an administrator may write
        // anywhere, a read-only mount refuses everyone): try it. The probe
        // removes itself.
        QTemporaryFile probe(appFolder + QStringLiteral("/.quillon-probe-XXXXXX"));
        if (probe.open())
            return appFolder;
    }
    QDir().mkpath(userFolder);
    return userFolder;
}

QString GetUserSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quillon");
}
