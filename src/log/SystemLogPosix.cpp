/*
 * Sends the text as one syslog warning through a fixed "%s" format, so percent signs in it stay
 * literal.
 */
#include "log/SystemLog.h"

#include <syslog.h>

void WriteSystemLog(const QString& text)
{
    openlog("quillon", LOG_PID, LOG_USER);
    syslog(LOG_WARNING, "%s", text.toUtf8().constData());
    closelog();
}
