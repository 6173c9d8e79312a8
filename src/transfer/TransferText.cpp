/*
 * Turns byte counts, rates and times into display text, picking the unit or layout by magnitude
 * and treating negative rates and times as zero.
 */
#include "transfer/TransferText.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace TransferText
{
QString ByteCount(std::uint64_t bytes)
{
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(bytes));
}

QString Size(std::uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // 1572864 bytes are 1536 KB and so become 1.50 MB; the limit on unit keeps anything larger
    // than TB in TB, inside the array.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Three significant digits, as a glance needs.
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(units[unit]));
}

QString Rate(double bytesPerSecond)
{
    // Clamped before the cast, since converting a negative double to an unsigned type is
    // undefined.
    return Size(static_cast<std::uint64_t>(std::max(0.0, bytesPerSecond))) + QStringLiteral("/s");
}

QString Duration(double seconds)
{
    seconds = std::max(0.0, seconds);
    if (seconds < 60)
        return QCoreApplication::translate("TransferText", "%1 秒").arg(seconds, 0, 'f', 1);
    // Rounded before it is split, so that 119.6 gives 2 minutes 00 and never 60 in the seconds'
    // place.
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole < 3600)
        return QCoreApplication::translate("TransferText", "%1 分 %2 秒")
            .arg(whole / 60)
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return QCoreApplication::translate("TransferText", "%1 小时 %2 分")
        .arg(whole / 3600)
        .arg(whole % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString Clock(std::int64_t seconds)
{
    seconds = std::max<std::int64_t>(0, seconds);
    const QLatin1Char zero('0');
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    // 3723 seconds give 1:02:03; only the leading field goes without a zero in front.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}
}  // namespace TransferText
