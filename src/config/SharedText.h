#pragma once

#include <QCoreApplication>
#include <QString>

// Texts of the program shown or stored in more than one place. Those shown
// to the user are functions: each call gives the text in the language
// installed at the time.
namespace SharedText
{
inline const QString ProductName = QStringLiteral("Quillon");
inline const QString True = QStringLiteral("True");
inline const QString False = QStringLiteral("False");
inline const QString Enable = QStringLiteral("Enable");
inline const QString AboutCaption = QStringLiteral("About");
inline QString Version()
{
    return QCoreApplication::translate("SharedText", "版本 %1").arg(QStringLiteral("1.0.1"));
}
inline QString Connected()
{
    return QCoreApplication::translate("SharedText", "已连接");
}
inline QString NotConnected()
{
    return QCoreApplication::translate("SharedText", "未连接");
}
inline QString CommSettingCaption()
{
    return QCoreApplication::translate("SharedText", "串口配置");
}
inline QString ClearSend()
{
    return QCoreApplication::translate("SharedText", "清空发送");
}
inline QString OptionsCaption()
{
    return QCoreApplication::translate("SharedText", "选项");
}
inline QString Confirm()
{
    return QCoreApplication::translate("SharedText", "确认");
}
inline QString Cancel()
{
    return QCoreApplication::translate("SharedText", "取消");
}
}  // namespace SharedText
