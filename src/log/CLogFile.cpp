/*
 * Creates the log folder when it is missing and works out the path of this run's log file, without
 * creating the file itself. Both paths stay empty until Init has run, and the file path also stays
 * empty when Init fails. Errors go through one handler shared by the whole process.
 */
#include "log/CLogFile.h"

#include "config/SettingsFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace
{

CLogFile::MessageBoxHandler& Handler()
{
    // Built on first use, so a handler can be installed at any point of start-up.
    static CLogFile::MessageBoxHandler handler;
    return handler;
}

void ShowMessage(const QString& text)
{
    if (Handler())
        Handler()(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

CLogFile::CLogFile(QString appFolder)
    : AppFolder(std::move(appFolder))
{}

bool CLogFile::Init()
{
    const QString appFolder = AppFolder.isEmpty() ? GetSettingsFolder() : AppFolder;
    LogFolder = appFolder + QStringLiteral("/log/");
    const QString folder = appFolder + QStringLiteral("/log");
    // mkdir creates one level only, so the application folder has to exist already.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        ShowMessage(QStringLiteral("Create log folder error. "));
        return false;
    }
    LogFilePath = LogFolder + MakeLogFileName(QDateTime::currentDateTime());
    return true;
}

QString CLogFile::MakeLogFileName(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // The precisions pad with zeros: 7:08:09 becomes 070809, which makes names sort by time.
    return QString::asprintf("log_%.4d%.2d%.2d%.2d%.2d%.2d.txt", date.year(), date.month(), date.day(), clock.hour(),
                             clock.minute(), clock.second());
}

void CLogFile::SetMessageBoxHandler(MessageBoxHandler handler)
{
    Handler() = std::move(handler);
}
