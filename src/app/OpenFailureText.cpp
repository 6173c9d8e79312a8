/*
 * Turns a failed open into one sentence for the user, chosen by the kind of error and then by
 * whichever details were found. Within a case the most specific text is tried first, and missing
 * details lead to a plainer one. The texts are looked up when called, so they come in the language
 * installed at that moment.
 */
#include "app/OpenFailureText.h"

#include <QCoreApplication>

QString OpenFailureText(const QString& port, const SerialOpenFailure& failure)
{
    switch (failure.Error) {
    case SerialOpenError::None:
        return {};
    case SerialOpenError::NoSuchDevice:
        return QCoreApplication::translate("OpenFailureText", "无法打开 %1：找不到该设备（未接入或名称有误）")
            .arg(port);
    case SerialOpenError::AccessDenied:
        // Must come before the plain group test, which would also match and tell a user who is
        // already in the group to join it.
        if (!failure.DeviceGroup.empty() && failure.GroupJoinPending)
            return QCoreApplication::translate(
                       "OpenFailureText",
                       "无法打开 %1：没有访问该设备的权限。当前用户已在 %2 组中，但本次登录尚未生效，请重新登录")
                .arg(port, QString::fromStdString(failure.DeviceGroup));
        if (!failure.DeviceGroup.empty())
            return QCoreApplication::translate(
                       "OpenFailureText", "无法打开 %1：没有访问该设备的权限。请将当前用户加入 %2 组，然后重新登录")
                .arg(port, QString::fromStdString(failure.DeviceGroup));
        // Reached when no group is known. The user name fills both %2 places, since arg replaces
        // every occurrence of the lowest number.
        if (!failure.DeviceUser.empty())
            return QCoreApplication::translate(
                       "OpenFailureText",
                       "无法打开 %1：没有访问该设备的权限，只有用户 %2 可以读写它。"
                       "请添加一条 udev 规则把该设备交给某个组（如 dialout）并加入该组，或以 %2 身份运行")
                .arg(port, QString::fromStdString(failure.DeviceUser));
        return QCoreApplication::translate("OpenFailureText", "无法打开 %1：没有访问该设备的权限").arg(port);
    case SerialOpenError::Busy:
        // A process number of 0 means the holder is not known, so neither name nor number is
        // shown.
        if (failure.HolderPid == 0)
            return QCoreApplication::translate("OpenFailureText", "无法打开 %1：设备正被其他程序占用").arg(port);
        return QCoreApplication::translate("OpenFailureText", "无法打开 %1：设备正被其他程序占用（%2，进程号 %3）")
            .arg(port, QString::fromStdString(failure.HolderName))
            .arg(failure.HolderPid);
    case SerialOpenError::NotSerialPort:
        return QCoreApplication::translate("OpenFailureText", "无法打开 %1：该设备不是串口").arg(port);
    case SerialOpenError::SettingsRejected:
        return QCoreApplication::translate("OpenFailureText", "无法打开 %1：串口不接受所选的参数").arg(port);
    case SerialOpenError::BaudRateRejected:
        // A rate of 0 means there is no actual rate to report. Otherwise both are shown: 250000
        // requested with 249600 set fills %2 and %3 in that order.
        if (failure.DeviceBaudRate != 0)
            return QCoreApplication::translate("OpenFailureText", "无法打开 %1：串口不支持波特率 %2（设备实际设为 %3）")
                .arg(port)
                .arg(failure.RequestedBaudRate)
                .arg(failure.DeviceBaudRate);
        return QCoreApplication::translate("OpenFailureText", "无法打开 %1：串口不接受波特率 %2")
            .arg(port)
            .arg(failure.RequestedBaudRate);
    case SerialOpenError::FlowRejected:
        return QCoreApplication::translate("OpenFailureText", "无法打开 %1：串口不支持所选的流控").arg(port);
    case SerialOpenError::Other:
        break;
    }
    // Also catches a value outside the cases above, so the user still gets the system's code.
    return QCoreApplication::translate("OpenFailureText", "无法打开 %1（系统错误 %2）")
        .arg(port)
        .arg(failure.SystemCode);
}
