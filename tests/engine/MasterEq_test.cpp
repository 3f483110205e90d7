/*
 * Measures the master equalizer's gain with sine probes, checks that it leaves the signal
 * untouched when flat or off, and follows the master volume through a glide. Both processors work
 * in place, so inputs are copied before a call where they are needed afterwards. Their state
 * carries over between blocks, which the measurements and the glide depend on.
 */
#include "engine/MasterEq.h"
#include "engine/MasterVolume.h"
#include "support/MasterDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using trova::MasterEq;
using trova::MasterVolume;
using trova::MP;
using trova::test::masterDefaults;
using trova::test::mv;

namespace
{

std::vector<float> sine (double hz, double rate, size_t n)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (0.1 * std::sin (2.0 * M_PI * hz * (double) i / rate));
    return x;
}

// Compares the energy of output and input on the left channel. The first half second lets the
// filter settle, and each probe used here fits whole cycles into the second half, even 20 Hz with
// ten.
double gainDbAt (MasterEq& eq, const std::array<float, 68>& v, double hz, double rate)
{
    const size_t n = (size_t) rate; // one second; the last half is measured
    auto l = sine (hz, rate, n), r = l;
    const auto in = l;
    for (size_t pos = 0; pos < n; pos += 512)
        eq.process (l.data() + pos, r.data() + pos, (int) std::min<size_t> (512, n - pos), v, rate);
    double eIn = 0.0, eOut = 0.0;
    for (size_t i = n / 2; i < n; ++i)
    {
        eIn += (double) in[i] * in[i];
        eOut += (double) l[i] * l[i];
    }
    return 10.0 * std::log10 (eOut / eIn);
}

} // namespace

TEST (MasterEq, BandsHaveTheirDesignedGains)
{
    constexpr double rate = 48000.0;
    struct Case { MP gain; float db; MP freq; float f0; double probe; double expectedDb; double tol; };
    const Case cases[] = {
        { MP::mEqMid, 12.0f, MP::mEqMidFreq, 1000.0f, 1000.0, 12.0, 0.05 },
        { MP::mEqMid, -9.0f, MP::mEqMidFreq, 3000.0f, 3000.0, -9.0, 0.05 },
        { MP::mEqMid, 12.0f, MP::mEqMidFreq, 1000.0f, 15000.0, 0.0, 0.3 },
        { MP::mEqLow, 6.0f, MP::mEqLowFreq, 200.0f, 200.0, 3.0, 0.1 },   // half the gain at f0
        { MP::mEqLow, 6.0f, MP::mEqLowFreq, 200.0f, 20.0, 6.0, 0.1 },
        { MP::mEqLow, 6.0f, MP::mEqLowFreq, 200.0f, 8000.0, 0.0, 0.05 },
        { MP::mEqHigh, -12.0f, MP::mEqHighFreq, 4000.0f, 4000.0, -6.0, 0.1 },
        { MP::mEqHigh, -12.0f, MP::mEqHighFreq, 4000.0f, 20000.0, -12.0, 0.3 },
        { MP::mEqHigh, -12.0f, MP::mEqHighFreq, 4000.0f, 100.0, 0.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (int) c.gain << " " << c.db << " dB at " << c.f0 << ", probe " << c.probe);
        auto v = masterDefaults();
        mv (v, c.gain) = c.db;
        mv (v, c.freq) = c.f0;
        // A new equalizer per case keeps one probe's filter state out of the next. The other bands
        // stay flat at their defaults.
        MasterEq eq;
        EXPECT_NEAR (gainDbAt (eq, v, c.probe, rate), c.expectedDb, c.tol);
    }
}

TEST (MasterEq, FlatOrOffPassesUnchangedAndOffForgetsItsState)
{
    constexpr double rate = 44100.0;
    auto l = sine (300.0, rate, 2048), r = sine (500.0, rate, 2048);
    const auto inL = l, inR = r;
    auto v = masterDefaults();
    mv (v, MP::mEqLow) = 0.04f; // below the 0.05 dB threshold: the band is left out
    MasterEq eq;
    eq.process (l.data(), r.data(), 2048, v, rate);
    EXPECT_EQ (l, inL);
    EXPECT_EQ (r, inR);

    mv (v, MP::mEqMid) = 9.0f;
    // Fills the filter state with a real boost; without this run the zero check at the end would
    // pass trivially.
    eq.process (l.data(), r.data(), 2048, v, rate);
    mv (v, MP::mEqOn) = 0.0f;
    auto l2 = inL, r2 = inR;
    eq.process (l2.data(), r2.data(), 2048, v, rate);
    EXPECT_EQ (l2, inL);
    for (const auto& band : eq.states)
        for (const auto& ch : band)
            EXPECT_TRUE (ch[0] == 0.0f && ch[1] == 0.0f);
}

TEST (MasterVolume, GlidesLinearlyOverTwentyMilliseconds)
{
    constexpr double rate = 48000.0;
    MasterVolume vol;
    vol.prepare (rate);
    auto v = masterDefaults();

    std::vector<float> l (2000, 1.0f), r (2000, 1.0f);
    // Lets the volume settle at 0 dB, so the glide below starts from a gain of exactly 1.
    vol.process (l.data(), r.data(), 1000, v);
    EXPECT_EQ (l[999], 1.0f); // 0 dB from the start: untouched

    mv (v, MP::volume) = -60.0f; // the bottom of the knob: silence
    std::vector<float> a (2000, 1.0f), b (2000, 1.0f);
    for (size_t pos = 0; pos < a.size(); pos += 100)
        vol.process (a.data() + pos, b.data() + pos, 100, v);
    // 20 ms are 960 samples: the gain is about 0.999 at the first, 0.5 at index 479 and 0 at index
    // 959. The glide spans ten calls of 100, so its progress has to carry across blocks.
    for (size_t i = 0; i < 960; ++i)
        ASSERT_NEAR (a[i], 1.0 - (double) (i + 1) / 960.0, 1.0e-5) << i;
    // Converted as plain decibels, -60 dB would leave a gain of 0.001. The exact comparison
    // demands true zero, with no rounding residue from the steps.
    for (size_t i = 960; i < a.size(); ++i)
        ASSERT_EQ (a[i], 0.0f) << i;
    EXPECT_EQ (a, b);
}
