#pragma once

#include <cstdint>
#include <cstring>

// Exact-silence tests for the effects that rest while nothing reaches them. A value counts as
// silent when it is +0 or -0; a NaN or an infinity never does.
namespace trova::silence
{

inline bool allZero (const float* x, int n) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, x + i, sizeof b);
        bits |= b;
    }
    return (bits & 0x7fffffffu) == 0;
}

// The n values of a ring of `length` from `from` on, wrapping at the end.
inline bool ringZero (const float* ring, int length, int from, int n) noexcept
{
    if (n >= length)
        return allZero (ring, length);
    const int first = from + n <= length ? n : length - from;
    return allZero (ring + from, first) && allZero (ring, n - first);
}

// (pos + n) mod length for 0 <= pos < length, as n steps of "pos + 1, 0 at the end" give it.
inline int advance (int pos, int n, int length) noexcept
{
    return (int) (((std::int64_t) pos + n) % length);
}

} // namespace trova::silence
