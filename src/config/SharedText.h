#pragma once

#include <QString>

// Texts of the program shown or stored in more than one place.
namespace SharedText
{
inline const QString ProductName = QStringLiteral("Quillon");
inline const QString Version = QStringLiteral("版本 1.0.1");
inline const QString True = QStringLiteral("True");
inline const QString False = QStringLiteral("False");
inline const QString Enable = QStringLiteral("Enable");
inline const QString Connected = QStringLiteral("已连接");
inline const QString NotConnected = QStringLiteral("未连接");
inline const QString CommSettingCaption = QStringLiteral("串口配置");
inline const QString ClearSend = QStringLiteral("清空发送");
inline const QString OptionsCaption = QStringLiteral("选项");
inline const QString AboutCaption = QStringLiteral("About");
inline const QString Confirm = QStringLiteral("确认");
inline const QString Cancel = QStringLiteral("取消");
}  // namespace SharedText
