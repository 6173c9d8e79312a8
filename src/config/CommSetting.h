#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The serial setting as the user chose it, as texts; never validated.
struct CommSetting
{
    QString Port = QStringLiteral("COM1");
    QString BaudRate = QStringLiteral("9600");
    QString DataBits = QStringLiteral("8");
    QString Parity = QStringLiteral("None");
    QString StopBits = QStringLiteral("1");

    friend bool operator==(const CommSetting&, const CommSetting&) = default;
};

// The vocabularies in their fixed order, and the conversions with their fallbacks.
const QStringList& BaudRateList();
const QStringList& DataBitsList();
const QStringList& ParityList();
const QStringList& StopBitsList();

std::uint32_t StrToBaudRate(const QString& text);
std::uint8_t StrToDataBits(const QString& text);
std::uint8_t StrToParity(const QString& text);
std::uint8_t StrToStopBits(const QString& text);
