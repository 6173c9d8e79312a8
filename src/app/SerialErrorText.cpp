#include "app/SerialErrorText.h"

#include <system_error>

QString SerialErrorText(const QString& operation, long systemCode)
{
    if (systemCode == 0)
        return operation;
    // strerror on POSIX, FormatMessage on Windows, in the user's language.
    const QString message =
        QString::fromLocal8Bit(std::system_category().message(static_cast<int>(systemCode))).trimmed();
    if (message.isEmpty())
        return QStringLiteral("%1（系统错误 %2）").arg(operation, QString::number(systemCode));
    return QStringLiteral("%1（系统错误 %2：%3）").arg(operation, QString::number(systemCode), message);
}
