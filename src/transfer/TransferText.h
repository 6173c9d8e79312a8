#pragma once

#include <QString>

#include <cstdint>

// How transfers put numbers into words for the user.
namespace TransferText
{
// A count of bytes with its thousands grouped: 1,048,576.
QString ByteCount(std::uint64_t bytes);
// A size in the nearest unit: 512 B, 12.3 KB, 1.50 MB, 2.00 GB (units of 1024).
QString Size(std::uint64_t bytes);
// A rate in bytes a second, as Size with "/s".
QString Rate(double bytesPerSecond);
// A time taken, for messages: 0.4 秒, 12.5 秒, 3 分 05 秒, 1 小时 02 分.
QString Duration(double seconds);
// A time left, as a clock: 0:42, 12:05, 1:02:03.
QString Clock(std::int64_t seconds);
}  // namespace TransferText
