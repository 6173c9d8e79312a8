#pragma once

#include "serial/FlowControl.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The serial setting as the user chose it: five texts, kept as given and
// checked only when the port is opened, and the flow control.
struct CommSetting
{
    QString Port = QStringLiteral("COM1");
    QString BaudRate = QStringLiteral("9600");
    QString DataBits = QStringLiteral("8");
    QString Parity = QStringLiteral("None");
    QString StopBits = QStringLiteral("1");
    FlowControl Flow = FlowControl::Untouched;

    friend bool operator==(const CommSetting&, const CommSetting&) = default;
};

// The vocabularies in their fixed order, and the conversions with their fallbacks.
const QStringList& BaudRateList();
const QStringList& DataBitsList();
const QStringList& ParityList();
const QStringList& StopBitsList();

// A listed rate, or any whole number of bits per second from 1 to
// CommParams::MaxBaudRate in decimal digits, with blanks around it; 0 for any
// other text (empty, signed, negative, not a number, too large), which no
// port is ever asked for.
std::uint32_t StrToBaudRate(const QString& text);
// Why a baud text gives no rate, one line for the user; empty when it gives one.
QString BaudRateProblem(const QString& text);

// The names config.xml gives flow control: "None", "RtsCts", "XonXoff";
// Untouched has none (the attribute is left out).
QString FlowControlName(FlowControl flow);
// The texts the settings dialog's flow list shows: "无", "RTS/CTS",
// "XON/XOFF"; empty for Untouched.
QString FlowControlText(FlowControl flow);
QStringList FlowControlList();
// A name above in any letter case, with blanks around it; Untouched for any
// other text.
FlowControl StrToFlowControl(const QString& text);
std::uint8_t StrToDataBits(const QString& text);
std::uint8_t StrToParity(const QString& text);
std::uint8_t StrToStopBits(const QString& text);
