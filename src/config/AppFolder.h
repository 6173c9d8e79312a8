#pragma once

#include <QString>

// The folder of the running executable, without a trailing separator;
// config.xml and the log folder live there.
QString GetAppFolder();
