#pragma once

// Checks for the Windows test programs run under Wine, where GoogleTest is not
// built: a failed check prints where and what, and the program's exit code
// counts it.

#include <chrono>
#include <functional>
#include <iostream>
#include <thread>
#include <type_traits>

inline int CheckFailures = 0;

// Small integers print as numbers, not as characters.
template <typename T>
decltype(auto) Printable(const T& value)
{
    if constexpr (std::is_integral_v<T>)
        return +value;
    else
        return (value);
}

template <typename A, typename B>
void CheckEqual(const A& actual, const B& expected, const char* text, const char* file, int line)
{
    if (actual == expected)
        return;
    ++CheckFailures;
    std::cerr << file << ':' << line << ": " << text << ": got " << Printable(actual) << ", expected "
              << Printable(expected) << '\n';
}

#define CHECK(condition)                                                                                               \
    ((condition)                                                                                                       \
         ? (void)0                                                                                                     \
         : (void)(++CheckFailures, std::cerr << __FILE__ << ':' << __LINE__ << ": check failed: " #condition "\n"))

#define CHECK_EQ(actual, expected) CheckEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)

// Polls condition until it holds or a generous deadline passes.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
