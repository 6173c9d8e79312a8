#pragma once

#include <QString>

// Where config.xml and the log folder live. A copy of the program in a folder
// the user may write to keeps them beside the executable, so that it can be
// carried around; an installed program, whose folder the user cannot write,
// keeps them in the user's configuration folder for the program instead.

// The settings folder of this run: decided at the first call, from whether a
// file can be created beside the executable, and the same for the whole run.
QString GetSettingsFolder();

// The decision itself: appFolder when a file can be created in it, otherwise
// userFolder, created (with its parents) when missing.
QString ChooseSettingsFolder(const QString& appFolder, const QString& userFolder);

// The program's own folder among the user's configuration: the application
// configuration location of a program called quillon, that is
// $XDG_CONFIG_HOME/quillon (~/.config/quillon) or %LOCALAPPDATA%\quillon.
// Named here rather than taken from the application name, so that every
// program built on these libraries finds the same folder.
QString GetUserSettingsFolder();
