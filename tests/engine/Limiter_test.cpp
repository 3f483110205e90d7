/*
 * Drives the limiter in place with clicks, sines and noise and checks its delay, its gain curve,
 * its ceiling and its meter. The helper run feeds one signal block by block and then takes the
 * meter's reading, clearing it, so each run reports only its own largest reduction. Limiter and
 * meter both outlive a run, which lets a test chain several runs and look at what one leaves
 * behind for the next. Ceiling checks compare without tolerance.
 */
#include "engine/Limiter.h"
#include "support/MasterDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using trova::Limiter;
using trova::MP;
using trova::test::masterDefaults;
using trova::test::mv;

namespace
{

struct Run
{
    std::vector<float> l, r;
    float gr = 0.0f;
};

// Owned by the test and handed to process by reference, so the held maximum survives from one call
// to the next until somebody clears it.
struct Meter
{
    std::atomic<float> gr { 0.0f };
    std::atomic<bool> active { false };
};

// The vectors come in by value because process overwrites its buffers; callers keep their input
// for comparison.
Run run (Limiter& lim, Meter& meter, std::vector<float> l, std::vector<float> r,
         const std::array<float, 68>& v, int block)
{
    for (size_t pos = 0; pos < l.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, l.size() - pos);
        lim.process (l.data() + pos, r.data() + pos, n, v, meter.gr, meter.active);
    }
    return { std::move (l), std::move (r), meter.gr.exchange (0.0f) };
}

std::array<float, 68> limiterOn (float ceilingDb, float releaseMs = 100.0f, float gainDb = 0.0f)
{
    auto v = masterDefaults();
    mv (v, MP::limiter) = 1.0f;
    mv (v, MP::limCeiling) = ceilingDb;
    mv (v, MP::limRelease) = releaseMs;
    mv (v, MP::limGain) = gainDb;
    return v;
}

// A fixed seed repeats the same samples, so separate limiters can be compared exactly. Values run
// from -level up to just below +level.
std::vector<float> noise (size_t n, float level, int seed)
{
    juce::Random rng (seed);
    std::vector<float> x (n);
    for (auto& s : x)
        s = level * (2.0f * rng.nextFloat() - 1.0f);
    return x;
}

} // namespace

TEST (Limiter, LookAheadIsOneMillisecondAndNeverBelowEight)
{
    // 44.1 samples are cut to 44, and the 4 samples of a 4 kHz rate are raised to the floor of 8.
    // The delay ring is exactly as long as the look-ahead.
    const std::pair<double, int> cases[] = { { 44100.0, 44 }, { 48000.0, 48 }, { 96000.0, 96 },
                                             { 8000.0, 8 }, { 4000.0, 8 } };
    for (auto [rate, expected] : cases)
    {
        EXPECT_EQ (Limiter::lookAheadFor (rate), expected) << rate;
        Limiter lim;
        lim.prepare (rate);
        EXPECT_EQ (lim.lookAhead, expected);
        EXPECT_EQ (lim.delay.getNumSamples(), expected);
    }
}

TEST (Limiter, ClickPeaksAtTheCeilingWithALinearRampBeforeIt)
{
    constexpr double rate = 44100.0;
    Limiter lim;
    lim.prepare (rate);
    const int L = lim.lookAhead;
    const double C = std::pow (10.0, -1.0 / 20.0);

    const size_t at = 1000;
    std::vector<float> l (4000, 0.25f), r (4000, 0.0f);
    l[at] = 1.0f;
    Meter meter;
    const auto out = run (lim, meter, l, r, limiterOn (-1.0f), 128);

    for (size_t i = 0; i < (size_t) L; ++i)
        EXPECT_EQ (out.l[i], 0.0f); // the look-ahead delay fills first
    for (size_t i = (size_t) L; i < at; ++i)
        ASSERT_FLOAT_EQ (out.l[i], 0.25f) << i;
    // The gain falls in L equal steps to the ceiling's gain as the click reaches the output.
    for (int i = 0; i < L; ++i)
    {
        // With L at 44 and C about 0.891, the first step gives 0.9975 and the last gives C. The
        // fall begins as the click enters the delay, so the quiet samples ahead of it are turned
        // down too.
        const double gain = 1.0 - (1.0 - C) * (i + 1) / L;
        ASSERT_NEAR (out.l[at + (size_t) i], 0.25 * gain, 1.0e-6) << i;
    }
    // The click entered at 1000 and leaves at 1044, where the gain has just arrived at C. A
    // shorter ramp distance would let it through above the ceiling.
    EXPECT_EQ (out.l[at + (size_t) L], std::pow (10.0f, -1.0f / 20.0f));
    float peak = 0.0f;
    for (float x : out.l)
        peak = std::max (peak, std::abs (x));
    EXPECT_EQ (peak, std::pow (10.0f, -1.0f / 20.0f));
    EXPECT_NEAR (out.gr, 1.0f, 1.0e-3f);
}

TEST (Limiter, InputGainBelowTheCeilingOnlyDelaysAndAmplifies)
{
    constexpr double rate = 48000.0;
    Limiter lim;
    lim.prepare (rate);
    const int L = lim.lookAhead;
    std::vector<float> l (4800), r (4800);
    const float a = std::pow (10.0f, -12.0f / 20.0f);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = a * (float) std::sin (2.0 * M_PI * 440.0 * (double) i / rate);
    Meter meter;
    // The sine peaks at -12 dB and gains 6 dB, about 0.5 against a ceiling of 0.97. The limiter's
    // gain thus has to stay exactly 1, and the output is the plain product, bit for bit.
    const auto out = run (lim, meter, l, r, limiterOn (-0.3f, 100.0f, 6.0f), 512);
    const float g = std::pow (10.0f, 6.0f / 20.0f);
    for (size_t i = (size_t) L; i < l.size(); ++i)
    {
        ASSERT_EQ (out.l[i], l[i - (size_t) L] * g) << i;
        ASSERT_EQ (out.r[i], r[i - (size_t) L] * g) << i;
    }
    EXPECT_EQ (out.gr, 0.0f);
}

TEST (Limiter, NeverExceedsTheCeilingAndIsBlockSizeIndependent)
{
    constexpr double rate = 48000.0;
    const auto l = noise (20000, 1.0f, 1), r = noise (20000, 1.0f, 2);
    // Up to 24 dB of gain against a ceiling of -6 dB asks for as much as 30 dB of reduction, and
    // the short release lets the gain move constantly between peaks.
    const auto v = limiterOn (-6.0f, 10.0f, 24.0f);
    const float C = std::pow (10.0f, -6.0f / 20.0f);

    Limiter ref;
    ref.prepare (rate);
    Meter m0;
    const auto expected = run (ref, m0, l, r, v, 1);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_LE (std::abs (expected.l[i]), C);
        ASSERT_LE (std::abs (expected.r[i]), C);
    }
    for (int block : { 37, 64, 512, 2000 })
    {
        Limiter lim;
        lim.prepare (rate);
        Meter m;
        const auto out = run (lim, m, l, r, v, block);
        EXPECT_EQ (out.l, expected.l) << block;
        EXPECT_EQ (out.r, expected.r) << block;
    }
}

TEST (Limiter, ReleasesFullyAndTheMeterHoldsItsMaximum)
{
    constexpr double rate = 48000.0;
    Limiter lim;
    lim.prepare (rate);
    Meter meter;
    const auto v = limiterOn (-6.0f, 1000.0f);

    std::vector<float> click (256, 0.0f);
    click[10] = 1.0f;
    for (int b = 0; b < 2; ++b)
        lim.process (click.data(), click.data(), 128, v, meter.gr, meter.active);
    std::vector<float> quiet (512, 0.0f);
    lim.process (quiet.data(), quiet.data(), 512, v, meter.gr, meter.active);
    // Read with load, which leaves the value in place; a full-scale click against -6 dB needs 6 dB
    // of reduction.
    EXPECT_NEAR (meter.gr.load(), 6.0f, 1.0e-3f); // later quiet blocks do not lower it
    EXPECT_TRUE (meter.active.load());

    // After 40 release time constants nothing is left: the meter reads (practically) 0.
    std::vector<float> silence ((size_t) (40 * rate), 0.0f);
    // This run also empties the held 6 dB through its exchange, so the next one measures only its
    // own 512 samples.
    run (lim, meter, silence, silence, v, 512);
    silence.assign (512, 0.0f);
    const auto last = run (lim, meter, silence, silence, v, 512);
    EXPECT_LT (last.gr, 1.0e-6f);
}

TEST (Limiter, OffPassesUndelayedAndOnStartsNeutral)
{
    constexpr double rate = 44100.0;
    const auto l = noise (3000, 1.0f, 5), r = noise (3000, 1.0f, 6);
    const auto on = limiterOn (-3.0f);
    auto off = on;
    mv (off, MP::limiter) = 0.0f;

    Limiter lim;
    lim.prepare (rate);
    Meter meter;
    run (lim, meter, l, r, on, 256);

    // A stale reading is planted so that the zero below proves the switched-off limiter clears the
    // meter.
    meter.gr.store (5.0f);
    const auto bypass = run (lim, meter, l, r, off, 256);
    EXPECT_EQ (bypass.l, l);
    EXPECT_EQ (bypass.r, r);
    EXPECT_EQ (bypass.gr, 0.0f);
    EXPECT_FALSE (meter.active.load());

    const auto again = run (lim, meter, l, r, on, 256);
    Limiter fresh;
    fresh.prepare (rate);
    Meter m2;
    // A new limiter gives the expected result: the earlier loud run must leave neither delayed
    // samples nor reduced gain behind once the limiter has been off.
    const auto expected = run (fresh, m2, l, r, on, 256);
    EXPECT_EQ (again.l, expected.l);
    EXPECT_EQ (again.r, expected.r);
}

TEST (Limiter, EveryRowAtItsLimitsStaysFiniteAndUnderTheCeiling)
{
    constexpr double rate = 44100.0;
    const auto l = noise (4000, 2.0f, 8), r = noise (4000, 2.0f, 9);
    for (MP p : { MP::limCeiling, MP::limRelease, MP::limGain })
        for (bool top : { false, true })
        {
            const auto& spec = trova::masterSpec (p);
            SCOPED_TRACE (testing::Message() << spec.id << (top ? " max" : " min"));
            auto v = limiterOn (-0.3f);
            v[(size_t) p] = top ? spec.max : spec.min;
            // Taken after the override, since the row under test may be the ceiling itself. A NaN
            // sample fails the comparison with C as well, so only the meter needs a separate
            // finite check.
            const float C = std::pow (10.0f, v[(size_t) MP::limCeiling] / 20.0f);
            Limiter lim;
            lim.prepare (rate);
            Meter meter;
            const auto out = run (lim, meter, l, r, v, 256);
            for (size_t i = 0; i < l.size(); ++i)
                ASSERT_TRUE (std::abs (out.l[i]) <= C && std::abs (out.r[i]) <= C) << i;
            EXPECT_TRUE (std::isfinite (out.gr));
        }
}
