#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace fm = trova::fastmath;

namespace
{

// Largest relative error of fast against the exact function (in double) over n points of lo..hi.
double worstRelative (const std::function<float (float)>& fast, const std::function<double (double)>& exact,
                      double lo, double hi, int n = 200000)
{
    double worst = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        const float x = (float) (lo + (hi - lo) * i / n);
        const double want = exact ((double) x);
        const double got = fast (x);
        // Where the exact value is zero (up to double rounding) the fast one must be too.
        const double err = std::abs (want) < 1e-12 ? std::abs (got) : std::abs (got - want) / std::abs (want);
        worst = std::max (worst, err);
    }
    return worst;
}

} // namespace

TEST (FastMath, AgreesWithTheLibraryOverTheRangesUsed)
{
    struct Case
    {
        const char* name;
        std::function<float (float)> fast;
        std::function<double (double)> exact;
        double lo, hi;
    };
    const Case cases[] = {
        // filter tangent: cutoff x dt up to 0.45
        { "tanPi", fm::tanPi, [] (double x) { return std::tan (M_PI * x); }, 0.0, 0.45 },
        { "tanPi low", fm::tanPi, [] (double x) { return std::tan (M_PI * x); }, 1e-5, 1e-3 },
        // drive and "Röhre" arguments: gain up to 100 on hot signals
        { "tanh", fm::tanh, [] (double x) { return std::tanh (x); }, -40.0, 40.0 },
        { "tanh small", fm::tanh, [] (double x) { return std::tanh (x); }, -1e-3, 1e-3 },
        // envelopes in octaves, decibel gains as powers of two
        { "exp2", fm::exp2, [] (double x) { return std::exp2 (x); }, -40.0, 40.0 },
        { "exp2 near 0", fm::exp2, [] (double x) { return std::exp2 (x); }, -0.01, 0.01 },
        // compressor peaks from its 1e-6 floor up to far above full scale
        { "log2", fm::log2, [] (double x) { return std::log2 (x); }, 1e-6, 4.0 },
        { "log2 near 1", fm::log2, [] (double x) { return std::log2 (x); }, 0.999, 1.001 },
        { "log2 hot", fm::log2, [] (double x) { return std::log2 (x); }, 4.0, 1e6 },
    };
    for (const auto& c : cases)
        EXPECT_LT (worstRelative (c.fast, c.exact, c.lo, c.hi), 1e-6) << c.name;

    // Exact where the exact function is.
    EXPECT_EQ (fm::tanPi (0.0f), 0.0f);
    EXPECT_NEAR (fm::tanPi (0.25f), 1.0f, 2e-7f);
    EXPECT_EQ (fm::exp2 (0.0f), 1.0f);
    EXPECT_EQ (fm::exp2 (7.0f), 128.0f);
    EXPECT_EQ (fm::exp2 (-7.0f), 1.0f / 128.0f);
    EXPECT_EQ (fm::log2 (1.0f), 0.0f);
    EXPECT_EQ (fm::tanh (0.0f), 0.0f);
    EXPECT_EQ (fm::tanh (50.0f), 1.0f);
    EXPECT_EQ (fm::tanh (-1e30f), -1.0f);

    // Ends of the ranges: no overflow, NaN passes through.
    EXPECT_EQ (fm::exp2 (-500.0f), 0.0f);
    EXPECT_TRUE (std::isfinite (fm::exp2 (500.0f)));
    EXPECT_NEAR (fm::exp2 (-125.7f) / std::exp2 ((double) -125.7f), 1.0, 1e-6);
    EXPECT_TRUE (std::isnan (fm::tanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (fm::exp2 (std::numeric_limits<float>::quiet_NaN())));
}

#if TROVA_SSE2
TEST (FastMath, FourLanesRoundExactlyAsOne)
{
    // Every lane must give the scalar function's bits: a sweep over the working range, the branch
    // edges of tanh and the special values.
    std::vector<float> xs;
    for (int i = -400000; i <= 400000; ++i)
        xs.push_back ((float) i * 1.0e-4f);
    for (float edge : { 0.625f, 9.1f, 1.0e-30f, 1.0e-40f, 1.0e30f })
        for (float x : { edge, std::nextafter (edge, 0.0f), std::nextafter (edge, 100.0f) })
        {
            xs.push_back (x);
            xs.push_back (-x);
        }
    for (float x : { 0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN() })
        xs.push_back (x);
    while (xs.size() % 4 != 0)
        xs.push_back (0.5f);

    const auto bits = [] (float x) { return fm::floatToBits (x); };
    for (size_t i = 0; i < xs.size(); i += 4)
    {
        float lanes[4];
        _mm_storeu_ps (lanes, fm::simd::tanh (_mm_loadu_ps (xs.data() + i)));
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ (bits (lanes[k]), bits (fm::tanh (xs[i + k]))) << "tanh " << xs[i + k];

        _mm_storeu_ps (lanes, fm::simd::exp2 (_mm_loadu_ps (xs.data() + i)));
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ (bits (lanes[k]), bits (fm::exp2 (xs[i + k]))) << "exp2 " << xs[i + k];
        for (float scale : { 3.2f, 0.316f })
        {
            float wide[4];
            for (size_t k = 0; k < 4; ++k)
                wide[k] = xs[i + k] * scale; // out to +-128, through the low and the clamped ends
            _mm_storeu_ps (lanes, fm::simd::exp2 (_mm_loadu_ps (wide)));
            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ (bits (lanes[k]), bits (fm::exp2 (wide[k]))) << "exp2 " << wide[k];
        }

        float tangent[4];
        for (size_t k = 0; k < 4; ++k)
            tangent[k] = std::abs (xs[i + k]) * 0.0125f; // 0 .. 0.5, the filter's range
        _mm_storeu_ps (lanes, fm::simd::tanPi (_mm_loadu_ps (tangent)));
        for (size_t k = 0; k < 4; ++k)
            if (tangent[k] <= 0.5f)
                ASSERT_EQ (bits (lanes[k]), bits (fm::tanPi (tangent[k]))) << "tanPi " << tangent[k];

        float level[4];
        for (size_t k = 0; k < 4; ++k)
            level[k] = std::abs (xs[i + k]) * 0.1f + 1.0e-6f; // the compressor's peaks, 1e-6 .. 4
        _mm_storeu_ps (lanes, fm::simd::log2 (_mm_loadu_ps (level)));
        for (size_t k = 0; k < 4; ++k)
            if (std::isnormal (level[k]))
                ASSERT_EQ (bits (lanes[k]), bits (fm::log2 (level[k]))) << "log2 " << level[k];

        float positive[4];
        for (size_t k = 0; k < 4; ++k)
            positive[k] = std::min (std::abs (xs[i + k]), 127.0f);
        if (std::isnan (positive[0] + positive[1] + positive[2] + positive[3]))
            continue;
        _mm_storeu_ps (lanes, fm::simd::exp2Positive (_mm_loadu_ps (positive)));
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ (bits (lanes[k]), bits (fm::exp2 (positive[k]))) << "exp2 " << positive[k];
    }
}

TEST (FastMath, FourLaneSineOfAPhase)
{
    // The drum oscillators' sin (2 pi p): within 2e-7 of the exact value over the whole turn.
    constexpr float twoPi = 6.28318530717958647692f;
    double worst = 0.0;
    for (int i = 0; i < 1 << 20; i += 4)
    {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k)
            x[k] = twoPi * ((float) (i + k) / (float) (1 << 20));
        _mm_storeu_ps (y, fm::simd::sin (_mm_loadu_ps (x)));
        for (int k = 0; k < 4; ++k)
            worst = std::max (worst, std::abs ((double) y[k] - std::sin ((double) x[k])));
    }
    EXPECT_LT (worst, 2e-7);
}
#endif
