#pragma once

#include <QString>

// What the user is told about a failed read or write of the port: the failed
// operation's name and, when the system gave a code (errno on POSIX,
// GetLastError on Windows), that code with the system's own words for it.
QString SerialErrorText(const QString& operation, long systemCode);
