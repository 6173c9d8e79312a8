#pragma once

#include <QString>
#include <QStringList>

// Where config.xml and the log folder live. An installed program keeps them
// in the user's configuration folder for the program, whoever runs it (root
// too: a package's folder is no place for one user's settings, and whatever
// is written there outlives the package's removal). A copy in a folder of
// the user's own keeps them beside the executable, so that it can be carried
// around with its settings.

// The settings folder of this run: decided at the first call, and the same
// for the whole run.
QString GetSettingsFolder();

// The folders under which packages and installers put programs: /usr and
// /opt on Linux; the Program Files folders on Windows, the machine's and
// the user's own (%LOCALAPPDATA%\Programs).
QStringList GetProgramRoots();

// The decision itself: userFolder (created with its parents when missing)
// when appFolder lies where packages install programs (under one of
// programRoots) or no file can be created in it; appFolder otherwise.
QString ChooseSettingsFolder(const QString& appFolder, const QString& userFolder,
                             const QStringList& programRoots = GetProgramRoots());

// Whether folder is one of roots or lies under one. Paths are compared as
// given (after tidying separators and dot segments), letter case as the
// platform's file names do.
bool IsUnderProgramRoot(const QString& folder, const QStringList& roots,
                        Qt::CaseSensitivity cs =
#ifdef Q_OS_WIN
                            Qt::CaseInsensitive
#else
                            Qt::CaseSensitive
#endif
);

// The program's own folder among the user's configuration: the application
// configuration location of a program called quillon, that is
// $XDG_CONFIG_HOME/quillon (~/.config/quillon) or %LOCALAPPDATA%\quillon.
// Named here rather than taken from the application name, so that every
// program built on these libraries finds the same folder.
QString GetUserSettingsFolder();
