#pragma once

// For the tests' own definitions of C library functions (in a test program,
// or in a library loaded with LD_PRELOAD): the definition that one hides, next
// in the lookup order after the caller (the C library's, or a sanitizer's in
// front of it).

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <type_traits>

// Fn is the function's type, e.g. int(int, unsigned long, ...). Looked up on
// the first call, so that it works before static initialisation has run;
// when the lookup fails, calls fail with ENOSYS.
template <typename Fn>
class CNextSymbol
{
public:
    explicit constexpr CNextSymbol(const char* name)
        : Name(name)
    {}

    template <typename... Args>
    auto operator()(Args... args) const
    {
        using Result = std::invoke_result_t<Fn*, Args...>;
        Fn* next = Next.load(std::memory_order_acquire);
        if (!next) {
            next = reinterpret_cast<Fn*>(dlsym(RTLD_NEXT, Name));
            Next.store(next, std::memory_order_release);
        }
        if (!next) {
            errno = ENOSYS;
            return static_cast<Result>(-1);
        }
        return next(args...);
    }

private:
    const char* Name;
    mutable std::atomic<Fn*> Next{nullptr};
};
