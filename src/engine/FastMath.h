#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Per-sample replacements for the few transcendental functions the voices and strips evaluate on
// every sample. Each agrees with the exact function to better than 1e-6 relative over the range it
// is used on (the tests check that), so the sound does not change; they only avoid the library's
// general-purpose argument handling. No fast-math flags: plain float arithmetic, NaN passes.
namespace trova::fastmath
{

inline float bitsToFloat (std::uint32_t b) noexcept
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

inline std::uint32_t floatToBits (float f) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

// 2^x. Exact at integers; results below 2^-126 flush to 0 and above 2^127 saturate at 2^127.
inline float exp2 (float x) noexcept
{
    if (! (x > -126.0f))
        return x != x ? x : 0.0f; // NaN stays NaN
    if (x > 127.0f)
        x = 127.0f;
    // Round to the nearest integer: the fraction then lies in -0.5..0.5 and a short series is exact
    // to float precision.
    const float r = (x + 12582912.0f) - 12582912.0f; // 1.5 x 2^23
    const float f = (x - r) * 0.69314718055994531f;
    const int i = (int) r;
    float p = 1.0f / 5040.0f;
    p = p * f + 1.0f / 720.0f;
    p = p * f + 1.0f / 120.0f;
    p = p * f + 1.0f / 24.0f;
    p = p * f + 1.0f / 6.0f;
    p = p * f + 0.5f;
    p = p * f + 1.0f;
    p = p * f + 1.0f;
    if (i <= -126) // 2^r itself is not a normal number: split the scale
        return p * bitsToFloat ((std::uint32_t) (i + 127 + 64) << 23) * 5.42101086e-20f; // 2^-64
    return p * bitsToFloat ((std::uint32_t) (i + 127) << 23);
}

// log2(x) for positive normal x.
inline float log2 (float x) noexcept
{
    std::uint32_t b = floatToBits (x);
    int e = (int) ((b >> 23) & 0xFF) - 127;
    // Mantissa in 1..2, then moved to sqrt(0.5)..sqrt(2) so that the series argument stays small.
    b = (b & 0x007FFFFFu) | 0x3F800000u;
    float m = bitsToFloat (b);
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++e;
    }
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float p = 1.0f / 11.0f;
    p = p * s2 + 1.0f / 9.0f;
    p = p * s2 + 1.0f / 7.0f;
    p = p * s2 + 1.0f / 5.0f;
    p = p * s2 + 1.0f / 3.0f;
    p = p * s2 + 1.0f;
    // ln m = 2 atanh(s); log2 m = ln m / ln 2
    return (float) e + (2.0f * 1.44269504088896341f) * s * p;
}

namespace detail
{
// sin and cos of t in -pi/4..pi/4 (Taylor series, exact to float precision there).
inline float sinSmall (float t) noexcept
{
    const float t2 = t * t;
    float p = -1.0f / 39916800.0f;
    p = p * t2 + 1.0f / 362880.0f;
    p = p * t2 - 1.0f / 5040.0f;
    p = p * t2 + 1.0f / 120.0f;
    p = p * t2 - 1.0f / 6.0f;
    return t + t * t2 * p;
}

inline float cosSmall (float t) noexcept
{
    const float t2 = t * t;
    float p = 1.0f / 479001600.0f;
    p = p * t2 - 1.0f / 3628800.0f;
    p = p * t2 + 1.0f / 40320.0f;
    p = p * t2 - 1.0f / 720.0f;
    p = p * t2 + 1.0f / 24.0f;
    p = p * t2 - 0.5f;
    return 1.0f + t2 * p;
}
} // namespace detail

// tan(pi x) for x in 0..0.5 (a normalised filter frequency).
inline float tanPi (float x) noexcept
{
    constexpr float pi = 3.14159265358979323846f;
    if (x <= 0.25f)
    {
        const float t = pi * x;
        return detail::sinSmall (t) / detail::cosSmall (t);
    }
    // Near a quarter cycle use the cotangent of the (exact) distance to it.
    const float t = pi * (0.5f - x);
    return detail::cosSmall (t) / detail::sinSmall (t);
}

// Hyperbolic tangent for any x.
inline float tanh (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 0.625f)
    {
        // Lambert's continued fraction to order 7/6: exact to float precision for small |x|.
        const float x2 = x * x;
        const float num = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
        const float den = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
        return num / den;
    }
    if (! (a < 9.1f))
        return x != x ? x : std::copysign (1.0f, x);
    const float e = exp2 (2.88539008177792681f * a); // e^(2a)
    return std::copysign (1.0f - 2.0f / (e + 1.0f), x);
}

} // namespace trova::fastmath
