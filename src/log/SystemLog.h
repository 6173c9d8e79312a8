#pragma once

#include <QString>

// One line to the system's log, for what has no window left to be shown in
// (a save that failed while a signal ends the program). On POSIX systems it
// goes to syslog as a warning of the user facility, tagged "quillon" with the
// process id (the journal keeps it where journald runs); on Windows to the
// Application event log as a warning of the source "Quillon", and to an
// attached debugger.
void WriteSystemLog(const QString& text);
