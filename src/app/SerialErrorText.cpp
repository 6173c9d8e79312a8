#include "app/SerialErrorText.h"

#include <QCoreApplication>

#include <system_error>

QString SerialErrorText(const QString& operation, long systemCode)
{
    if (systemCode == 0)
        return operation;
    // The standard library asks strerror on POSIX and FormatMessage on
    // Windows: the user's language, in the local 8-bit encoding.
    const QString message =
        QString::fromLocal8Bit(std::system_category().message(static_cast<int>(systemCode))).trimmed();
    if (message.isEmpty())
        return QCoreApplication::translate("SerialErrorText", "%1（系统错误 %2）")
            .arg(operation, QString::number(systemCode));
    return QCoreApplication::translate("SerialErrorText", "%1（系统错误 %2：%3）")
        .arg(operation, QString::number(systemCode), message);
}
