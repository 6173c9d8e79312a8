#pragma once

#include <cstdint>

// A tty's settings as the kernel's termios2 holds them, with the exact line
// speeds in bits per second. Flag bits are those of <termios.h>.
struct KernelTermios
{
    std::uint32_t IFlag = 0;
    std::uint32_t OFlag = 0;
    std::uint32_t CFlag = 0;
    std::uint32_t LFlag = 0;
    std::uint8_t Line = 0;
    std::uint8_t Cc[32] = {};
    std::uint32_t InSpeed = 0;
    std::uint32_t OutSpeed = 0;
};

// TCGETS2. glibc's cfgetospeed cannot report rates such as 14400, so speeds
// are always read through here.
bool GetKernelTermios(int fd, KernelTermios& settings);
// TCSETS2 with both speeds given as BOTHER rates, so any rate in bits per
// second can be set.
bool SetKernelTermios(int fd, const KernelTermios& settings);
