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

QString ChooseSettingsFolder(const QString& appFolder, const QString& userFolder, const QStringList& programRoots)
{
    if (!appFolder.isEmpty() && !IsUnderProgramRoot(appFolder, programRoots)) {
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

QStringList GetProgramRoots()
{
#ifdef Q_OS_WIN
    // ProgramW6432 names the 64-bit folder also to a 32-bit build.
    QStringList roots;
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString root = qEnvironmentVariable(name);
        if (!root.isEmpty() && !roots.contains(root, Qt::CaseInsensitive))
            roots.append(root);
    }
    // The Program Files of one user (FOLDERID_UserProgramFiles), where a
    // setup run for the current user only installs.
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        roots.append(local + QStringLiteral("\\Programs"));
    return roots;
#else
    return {QStringLiteral("/usr"), QStringLiteral("/opt")};
#endif
}

namespace
{
// Either separator, whatever the platform the paths are looked at on.
QString TidyPath(QString path)
{
    return QDir::cleanPath(path.replace(u'\\', u'/'));
}
}  // namespace

bool IsUnderProgramRoot(const QString& folder, const QStringList& roots, Qt::CaseSensitivity cs)
{
    const QString path = TidyPath(folder);
    for (const QString& given : roots) {
        QString root = TidyPath(given);
        if (root.isEmpty())
            continue;
        if (path.compare(root, cs) == 0)
            return true;
        if (!root.endsWith(u'/'))
            root += u'/';
        if (path.startsWith(root, cs))
            return true;
    }
    return false;
}

QString GetUserSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quillon");
}
