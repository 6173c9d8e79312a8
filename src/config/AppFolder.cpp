/*
 * Cuts the executable's path at its last slash, and finds that path even before a QCoreApplication
 * object exists.
 */
#include "config/AppFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

QString GetAppFolder()
{
    QString exe;
    if (QCoreApplication::instance())
        exe = QCoreApplication::applicationFilePath();
    else
        exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const qsizetype cut = exe.lastIndexOf(u'/');
    return cut < 0 ? QString() : exe.left(cut);
}
