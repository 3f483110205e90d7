#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TROVA_SSE2 1
#else
 #define TROVA_SSE2 0
#endif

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

// 1 + s²/3 + s⁴/5 + ... + s¹⁰/11 from s² = s * s: atanh(s) = s times this, within float
// precision for |s| below 0.18 (ln m = 2 atanh((m - 1) / (m + 1)) for m in sqrt(0.5)..sqrt(2)).
inline float atanhSeries (float s2) noexcept
{
    float p = 1.0f / 11.0f;
    p = p * s2 + 1.0f / 9.0f;
    p = p * s2 + 1.0f / 7.0f;
    p = p * s2 + 1.0f / 5.0f;
    p = p * s2 + 1.0f / 3.0f;
    p = p * s2 + 1.0f;
    return p;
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
    const float p = atanhSeries (s * s);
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

#if TROVA_SSE2
// Four lanes of the functions above, each lane rounding exactly as the scalar function does (the
// same operations in the same order; the branches become selects). SSE2 only, no fused steps.
namespace simd
{
inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

inline __m128 abs (__m128 x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }

inline __m128 copysign (__m128 magnitude, __m128 sign) noexcept
{
    const __m128 signBit = _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u));
    return _mm_or_ps (_mm_andnot_ps (signBit, magnitude), _mm_and_ps (signBit, sign));
}

// e^f for |f| <= ln 2 / 2 (the Taylor series to f^7, as the scalar exp2 uses it).
inline __m128 expSmall (__m128 f) noexcept
{
    __m128 p = _mm_set1_ps (1.0f / 5040.0f);
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 720.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 120.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 24.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 6.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (0.5f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f));
    return p;
}

// exp2 for 0 <= x <= 127, where the scalar one takes none of its special branches.
inline __m128 exp2Positive (__m128 x) noexcept
{
    const __m128 shift = _mm_set1_ps (12582912.0f);
    const __m128 r = _mm_sub_ps (_mm_add_ps (x, shift), shift);
    const __m128 f = _mm_mul_ps (_mm_sub_ps (x, r), _mm_set1_ps (0.69314718055994531f));
    const __m128i i = _mm_cvttps_epi32 (r);
    const __m128 p = expSmall (f);
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (i, _mm_set1_epi32 (127)), 23));
    return _mm_mul_ps (p, scale);
}

inline __m128 tanh (__m128 x) noexcept
{
    const __m128 a = abs (x);
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 num = _mm_mul_ps (x, _mm_add_ps (_mm_set1_ps (135135.0f),
                                   _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (17325.0f),
                                   _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (378.0f), x2))))));
    const __m128 den = _mm_add_ps (_mm_set1_ps (135135.0f),
                       _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (62370.0f),
                       _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (3150.0f), _mm_mul_ps (x2, _mm_set1_ps (28.0f)))))));
    const __m128 small = _mm_div_ps (num, den);

    // The exponential only where it is used, so that no lane overflows into an infinity.
    const __m128 mid = _mm_cmplt_ps (a, _mm_set1_ps (9.1f));
    const __m128 e = exp2Positive (_mm_and_ps (mid, _mm_mul_ps (_mm_set1_ps (2.88539008177792681f), a)));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 large = copysign (_mm_sub_ps (one, _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, one))), x);

    const __m128 isNan = _mm_cmpunord_ps (x, x);
    const __m128 outside = select (isNan, x, copysign (one, x));
    return select (_mm_cmplt_ps (a, _mm_set1_ps (0.625f)), small, select (mid, large, outside));
}
// exp2 over its whole domain, the scalar function's branches as selects.
inline __m128 exp2 (__m128 x) noexcept
{
    const __m128 isNan = _mm_cmpunord_ps (x, x);
    const __m128 below = _mm_cmpnlt_ps (_mm_set1_ps (-126.0f), x); // ! (x > -126), NaN too
    const __m128 xc = _mm_min_ps (select (below, _mm_setzero_ps(), x), _mm_set1_ps (127.0f));
    const __m128 shift = _mm_set1_ps (12582912.0f);
    const __m128 r = _mm_sub_ps (_mm_add_ps (xc, shift), shift);
    const __m128 f = _mm_mul_ps (_mm_sub_ps (xc, r), _mm_set1_ps (0.69314718055994531f));
    const __m128i i = _mm_cvttps_epi32 (r);
    const __m128 p = expSmall (f);
    const __m128i low = _mm_cmpgt_epi32 (_mm_set1_epi32 (-125), i); // i <= -126
    const __m128i exponent = _mm_add_epi32 (i, _mm_add_epi32 (_mm_set1_epi32 (127), _mm_and_si128 (low, _mm_set1_epi32 (64))));
    __m128 y = _mm_mul_ps (p, _mm_castsi128_ps (_mm_slli_epi32 (exponent, 23)));
    y = select (_mm_castsi128_ps (low), _mm_mul_ps (y, _mm_set1_ps (5.42101086e-20f)), y); // 2^-64
    return select (below, _mm_and_ps (isNan, x), y);
}

// log2 for positive normal x, as the scalar function (other lanes give what its bit arithmetic
// gives them, which callers select away).
inline __m128 log2 (__m128 x) noexcept
{
    const __m128i b = _mm_castps_si128 (x);
    __m128i e = _mm_sub_epi32 (_mm_and_si128 (_mm_srli_epi32 (b, 23), _mm_set1_epi32 (0xFF)), _mm_set1_epi32 (127));
    __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (b, _mm_set1_epi32 (0x007FFFFF)), _mm_set1_epi32 (0x3F800000)));
    const __m128 high = _mm_cmpgt_ps (m, _mm_set1_ps (1.41421356f));
    m = select (high, _mm_mul_ps (m, _mm_set1_ps (0.5f)), m);
    e = _mm_sub_epi32 (e, _mm_castps_si128 (high)); // +1 where high (the mask is -1)
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 s = _mm_div_ps (_mm_sub_ps (m, one), _mm_add_ps (m, one));
    const __m128 s2 = _mm_mul_ps (s, s);
    __m128 p = _mm_set1_ps (1.0f / 11.0f);
    p = _mm_add_ps (_mm_mul_ps (p, s2), _mm_set1_ps (1.0f / 9.0f));
    p = _mm_add_ps (_mm_mul_ps (p, s2), _mm_set1_ps (1.0f / 7.0f));
    p = _mm_add_ps (_mm_mul_ps (p, s2), _mm_set1_ps (1.0f / 5.0f));
    p = _mm_add_ps (_mm_mul_ps (p, s2), _mm_set1_ps (1.0f / 3.0f));
    p = _mm_add_ps (_mm_mul_ps (p, s2), one);
    return _mm_add_ps (_mm_cvtepi32_ps (e), _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (2.0f * 1.44269504088896341f), s), p));
}

// std::max (a, b) and std::min (a, b) to the lane: a NaN in a is kept, one in b is not.
inline __m128 max (__m128 a, __m128 b) noexcept { return select (_mm_cmplt_ps (a, b), b, a); }
inline __m128 min (__m128 a, __m128 b) noexcept { return select (_mm_cmplt_ps (b, a), b, a); }

// sin and cos of t in -pi/4..pi/4, the scalar series to the lane.
inline void sinCosSmall (__m128 t, __m128& s, __m128& c) noexcept
{
    const __m128 t2 = _mm_mul_ps (t, t);
    s = _mm_set1_ps (-1.0f / 39916800.0f);
    s = _mm_add_ps (_mm_mul_ps (s, t2), _mm_set1_ps (1.0f / 362880.0f));
    s = _mm_sub_ps (_mm_mul_ps (s, t2), _mm_set1_ps (1.0f / 5040.0f));
    s = _mm_add_ps (_mm_mul_ps (s, t2), _mm_set1_ps (1.0f / 120.0f));
    s = _mm_sub_ps (_mm_mul_ps (s, t2), _mm_set1_ps (1.0f / 6.0f));
    s = _mm_add_ps (t, _mm_mul_ps (_mm_mul_ps (t, t2), s));
    c = _mm_set1_ps (1.0f / 479001600.0f);
    c = _mm_sub_ps (_mm_mul_ps (c, t2), _mm_set1_ps (1.0f / 3628800.0f));
    c = _mm_add_ps (_mm_mul_ps (c, t2), _mm_set1_ps (1.0f / 40320.0f));
    c = _mm_sub_ps (_mm_mul_ps (c, t2), _mm_set1_ps (1.0f / 720.0f));
    c = _mm_add_ps (_mm_mul_ps (c, t2), _mm_set1_ps (1.0f / 24.0f));
    c = _mm_sub_ps (_mm_mul_ps (c, t2), _mm_set1_ps (0.5f));
    c = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (t2, c));
}

// tan (pi x) for x in 0..0.5, one division as in the scalar function.
inline __m128 tanPi (__m128 x) noexcept
{
    const __m128 pi = _mm_set1_ps (3.14159265358979323846f);
    const __m128 nearZero = _mm_cmple_ps (x, _mm_set1_ps (0.25f));
    const __m128 t = _mm_mul_ps (pi, select (nearZero, x, _mm_sub_ps (_mm_set1_ps (0.5f), x)));
    __m128 s, c;
    sinCosSmall (t, s, c);
    return _mm_div_ps (select (nearZero, s, c), select (nearZero, c, s));
}

// sin (x) for 0 <= x <= 8 (an oscillator's 2 pi x phase), within 2e-7 of the exact value: the
// quarter turn taken off in three parts, then the sine or cosine series of what is left.
inline __m128 sin (__m128 x) noexcept
{
    const __m128 k = _mm_cvtepi32_ps (_mm_cvtps_epi32 (_mm_mul_ps (x, _mm_set1_ps (0.636619772f))));
    __m128 r = _mm_sub_ps (x, _mm_mul_ps (k, _mm_set1_ps (1.5703125f)));
    r = _mm_sub_ps (r, _mm_mul_ps (k, _mm_set1_ps (4.83751297e-4f)));
    r = _mm_sub_ps (r, _mm_mul_ps (k, _mm_set1_ps (7.54978995e-8f)));

    __m128 s, c;
    sinCosSmall (r, s, c);

    // Quadrant q = k mod 4: sin, cos, -sin, -cos.
    const __m128i q = _mm_cvtps_epi32 (k);
    const __m128 odd = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (q, _mm_set1_epi32 (1)), _mm_set1_epi32 (1)));
    const __m128 negative = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (q, _mm_set1_epi32 (2)), 30));
    return _mm_xor_ps (select (odd, c, s), negative);
}
} // namespace simd
#endif

} // namespace trova::fastmath
