#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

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
