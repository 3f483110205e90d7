/*
 * Checks the hall reverb at 24 kHz against a slow double-precision model, against its own output
 * under other predelays and block sizes, and over long runs for freeze, switching off, extreme
 * settings and resting. Each test fills a parameter array from the defaults, prepares a hall and
 * feeds it blocks, usually through render, which carries on from whatever state the hall already
 * holds. The freeze and on/off tests rely on that by rendering one hall several times with changed
 * parameters. Comparisons that demand bit-equal output start both halls from a fresh prepare.
 */
#include "engine/FdnHall.h"
#include "support/MasterDefaults.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using trova::FdnHall;
using trova::MP;
using trova::test::masterDefaults;
using trova::test::mv;
using trova::test::Stereo;
using trova::test::noise;
using trova::test::peakIn;
using trova::test::rmsIn;

namespace
{

// Cuts the signal into calls of at most block samples and never resets the hall, so a second
// render continues the tail of the first. The last call takes the remainder: 30000 samples in
// blocks of 37 make 810 full calls and one of 30.
Stereo render (FdnHall& hall, const Stereo& in, const std::array<float, 68>& v, int block, double bpm = 120.0)
{
    const size_t n = in.l.size();
    Stereo out (n);
    for (size_t pos = 0; pos < n; pos += (size_t) block)
    {
        const int len = (int) std::min ((size_t) block, n - pos);
        hall.process (in.l.data() + pos, in.r.data() + pos, out.l.data() + pos, out.r.data() + pos, len, v, bpm);
    }
    return out;
}

// The hall written out plainly in double: explicit matrix, modulo indexing, no shortcuts.
// Constant parameters, free predelay, one call for the whole signal.
Stereo referenceHall (const Stereo& in, const std::array<float, 68>& v, double rate)
{
    const double lengthsMs[3][8] = { { 12.7, 15.1, 16.9, 18.7, 21.3, 23.9, 26.1, 29.3 },
                                     { 31.7, 37.9, 41.3, 45.1, 53.9, 59.3, 67.1, 73.7 },
                                     { 9.7, 12.3, 14.9, 17.1, 20.3, 23.9, 27.1, 31.3 } };
    const double diffMs[4] = { 9.3, 12.7, 3.6, 4.7 };
    auto val = [&] (MP p) { return (double) v[(size_t) p]; };

    const int type = (int) std::lround (val (MP::hallType));
    const double gd[3] = { 0.5, 0.62, 0.75 }, mult[3] = { 0.7, 1.0, 0.6 };
    // The rings outlast the longest delays read from them. At 24 kHz lineLen is 3848 and diffLen
    // 488, while the longest line at full size needs 73.7 ms * 1.65, about 2919 samples, and the
    // longest diffuser 304.
    const int lineLen = (int) (0.16 * rate) + 8, preLen = (int) (1.1 * rate) + 8, diffLen = (int) (0.02 * rate) + 8;
    const double scale = 0.35 + 1.3 * val (MP::reverbSize);
    double len[8], g[8];
    for (int l = 0; l < 8; ++l)
    {
        // Size 0.2 gives a scale of 0.61, so the 12.7 ms line becomes about 186 samples at 24 kHz.
        // The upper clamp leaves room for the second interpolation point; the cast rounds the
        // length to single precision, fraction included.
        len[l] = std::clamp ((double) (float) (lengthsMs[type][l] * scale * 0.001 * rate), 8.0, lineLen - 4.0);
        // The gain follows the line's length so that short and long lines decay at the same rate:
        // hallDecay seconds of round trips multiply to 10^-3, or 60 dB. With a 2 s decay at 24
        // kHz, a 186-sample line gets about 0.974.
        g[l] = std::pow (10.0, -3.0 * len[l] / (val (MP::hallDecay) * rate));
    }
    int dd[4];
    for (int k = 0; k < 4; ++k)
        dd[k] = (int) (diffMs[k] * mult[type] * 0.001 * rate);
    const int pre = (int) (val (MP::hallPredelay) * 0.001 * rate);
    const double c = 1.0 - 0.85 * val (MP::hallDamping);
    const double wet = std::pow (10.0, val (MP::hallLevel) / 20.0);
    // One-pole coefficient for a cutoff in Hz. The cap keeps the cutoff below Nyquist: 20 kHz
    // becomes 10.8 kHz at a rate of 24 kHz.
    auto pole = [&] (double f) { return std::exp (-2.0 * M_PI * std::min (0.45 * rate, f) / rate); };
    const double aL = pole (val (MP::hallLowCut)), aH = pole (val (MP::hallHighCut));

    std::vector<std::vector<double>> lines (8, std::vector<double> ((size_t) lineLen));
    std::vector<std::vector<double>> diff (4, std::vector<double> ((size_t) diffLen));
    std::vector<double> preL ((size_t) preLen), preR ((size_t) preLen);
    double z[8] {}, lo[2] {}, hi[2] {};
    Stereo out (in.l.size());

    for (size_t i = 0; i < in.l.size(); ++i)
    {
        const size_t w = i % (size_t) preLen;
        preL[w] = in.l[i];
        preR[w] = in.r[i];
        // Adding preLen first keeps the unsigned subtraction from wrapping. The input is already
        // stored, so a predelay of 0 reads the current sample.
        const size_t rd = (i + (size_t) preLen - (size_t) pre) % (size_t) preLen;
        double x = 0.5 * (preL[rd] + preR[rd]);
        for (int k = 0; k < 4; ++k)
        {
            const size_t p = i % (size_t) diffLen;
            const double vk = diff[(size_t) k][(p + (size_t) diffLen - (size_t) dd[k]) % (size_t) diffLen];
            // A Schroeder all-pass: the same gain feeds forward with a minus and back with a plus,
            // which leaves the magnitude response flat. The four stages therefore smear the input
            // in time without colouring it.
            const double y = vk - gd[type] * x;
            diff[(size_t) k][p] = x + gd[type] * y;
            x = y;
        }
        double y[8];
        const size_t wp = i % (size_t) lineLen;
        for (int l = 0; l < 8; ++l)
        {
            // The read point usually falls between two samples. With wp 100 and a length of 185.9,
            // r is -85.9 and wraps to 3762.1, so the value lies a tenth of the way from sample
            // 3762 to 3763.
            double r = (double) wp - len[l];
            while (r < 0.0)
                r += lineLen;
            const size_t j = (size_t) r % (size_t) lineLen;
            const double frac = r - std::floor (r);
            const auto& line = lines[(size_t) l];
            const double s = line[j] + (line[(j + 1) % (size_t) lineLen] - line[j]) * frac;
            // Without damping c is 1 and the sample passes through; at full damping it is 0.15, a
            // strong low-pass. As this sits inside the loop, highs lose more on each round trip
            // than g alone takes.
            z[l] += (s - z[l]) * c;
            y[l] = z[l];
        }
        for (int l = 0; l < 8; ++l)
        {
            double acc = 0.0;
            // The sign is negative when l and m share an odd number of set bits: 3 and 1 share one
            // bit and give -1, 3 and 3 share two and give +1. This is the 8 by 8 Hadamard matrix.
            for (int m = 0; m < 8; ++m)
                acc += ((std::popcount ((unsigned) (l & m)) & 1) ? -1.0 : 1.0) * y[m];
            // Mixing needs the outputs of all eight lines, hence a second loop after the reads.
            // Dividing by sqrt(8) makes the matrix orthogonal, so it moves energy between lines
            // without adding any, and only g and the damping drain the loop.
            lines[(size_t) l][wp] = acc / std::sqrt (8.0) * g[l] + (l % 2 == 0 ? 0.5 : -0.5) * x;
        }
        double L = 0.5 * (y[0] - y[2] + y[4] - y[6]);
        double R = 0.5 * (y[1] - y[3] + y[5] - y[7]);
        // Subtracting the low-passed signal leaves a high-pass. A low cut of 20 Hz skips the
        // stage, so the first case of the comparison runs without it and the other two run through
        // it.
        if (val (MP::hallLowCut) > 21.0)
        {
            lo[0] += (L - lo[0]) * (1.0 - aL);
            lo[1] += (R - lo[1]) * (1.0 - aL);
            L -= lo[0];
            R -= lo[1];
        }
        hi[0] += (L - hi[0]) * (1.0 - aH);
        hi[1] += (R - hi[1]) * (1.0 - aH);
        L = hi[0];
        R = hi[1];
        // Only the difference between the channels is scaled. L 0.6 and R 0.2 at width 0.7 give
        // mid 0.4 and side 0.14, hence 0.54 and 0.26; width 0 puts mid on both channels.
        const double mid = 0.5 * (L + R), side = 0.5 * (L - R) * val (MP::hallWidth);
        out.l[i] = (float) ((mid + side) * wet);
        out.r[i] = (float) ((mid - side) * wet);
    }
    return out;
}

} // namespace

// The match is asked from the first sample on, so a freshly prepared hall has to start at the
// given parameters instead of gliding towards them. The three cases cover each hall type once.
TEST (FdnHall, MatchesAPlainDoubleReference)
{
    constexpr double rate = 24000.0;
    struct Case { float type, size, damping, lowCut, width; };
    const Case cases[] = {
        { 0, 0.2f, 0.0f, 20.0f, 1.0f },
        { 1, 0.55f, 0.45f, 60.0f, 0.7f },
        { 2, 1.0f, 1.0f, 400.0f, 0.0f },
    };
    const auto in = noise (12000, 3000, 0.5f, 9);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto v = masterDefaults();
        mv (v, MP::hallType) = c.type;
        mv (v, MP::reverbSize) = c.size;
        mv (v, MP::hallDamping) = c.damping;
        mv (v, MP::hallLowCut) = c.lowCut;
        mv (v, MP::hallWidth) = c.width;
        mv (v, MP::hallPredelay) = 12.0f;

        FdnHall hall;
        hall.prepare (rate);
        const auto fast = render (hall, in, v, 512);
        const auto ref = referenceHall (in, v, rate);
        // The tolerance is relative to the louder channel's peak. The check that this peak exceeds
        // 0.01 keeps two silent outputs from counting as a match.
        const float scale = std::max (peakIn (ref.l, 0, ref.l.size()), peakIn (ref.r, 0, ref.r.size()));
        ASSERT_GT (scale, 0.01f);
        for (size_t i = 0; i < in.l.size(); ++i)
        {
            ASSERT_NEAR (fast.l[i], ref.l[i], 2.0e-4f * scale) << i;
            ASSERT_NEAR (fast.r[i], ref.r[i], 2.0e-4f * scale) << i;
        }
    }
}

TEST (FdnHall, PredelayShiftsTheWholeHall)
{
    constexpr double rate = 24000.0;
    // The same length as preLen in the reference, 26408 samples here. Four seconds would be 96000
    // samples, so the last case expects a shift of 26406.
    const int ring = (int) (1.1 * rate) + 8;
    struct Case { float preMs; float sync; double bpm; int shift; };
    const Case cases[] = {
        { 100.0f, 0.0f, 120.0, 2400 },
        { 0.0f, 3.0f, 120.0, 3000 },       // "1/16" at 120 bpm: 125 ms
        { 0.0f, 3.4f, 120.0, 3000 },       // rounded to "1/16"
        { 0.0f, 14.0f, 60.0, ring - 2 },   // "1/1" at 60 bpm asks 4 s: held at the ring
    };
    const auto in = noise (40000, 2000, 0.5f, 2);
    auto v0 = masterDefaults();
    mv (v0, MP::hallPredelay) = 0.0f;
    FdnHall plain;
    plain.prepare (rate);
    const auto base = render (plain, in, v0, 256);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shift);
        auto v = v0;
        mv (v, MP::hallPredelay) = c.preMs;
        mv (v, MP::hallPreSync) = c.sync;
        FdnHall hall;
        hall.prepare (rate);
        const auto out = render (hall, in, v, 256, c.bpm);
        // Bit equality can be asked because the predelay comes before everything else and the
        // parameters stay constant: a later input only runs the same arithmetic later. Until the
        // shift has passed, the output has to be exactly zero.
        EXPECT_EQ (peakIn (out.l, 0, (size_t) c.shift), 0.0f);
        for (size_t i = (size_t) c.shift; i < in.l.size(); ++i)
        {
            ASSERT_EQ (out.l[i], base.l[i - (size_t) c.shift]) << i;
            ASSERT_EQ (out.r[i], base.r[i - (size_t) c.shift]) << i;
        }
    }
}

TEST (FdnHall, OutputDoesNotDependOnTheBlockSize)
{
    constexpr double rate = 24000.0;
    auto v = masterDefaults();
    mv (v, MP::hallType) = 2.0f;
    mv (v, MP::hallLowCut) = 200.0f;
    mv (v, MP::hallWidth) = 0.5f;
    const auto in = noise (30000, 5000, 0.5f, 4);

    FdnHall ref;
    ref.prepare (rate);
    // Single-sample calls are the yardstick. The vectors are compared without tolerance, so even a
    // rounding difference caused by where a block ends fails the test.
    const auto expected = render (ref, in, v, 1);
    for (int block : { 37, 64, 512, 2000 })
    {
        SCOPED_TRACE (block);
        FdnHall hall;
        hall.prepare (rate);
        const auto out = render (hall, in, v, block);
        EXPECT_EQ (out.l, expected.l);
        EXPECT_EQ (out.r, expected.r);
    }
}

TEST (FdnHall, FreezeHoldsTheTailAndShutsTheInput)
{
    constexpr double rate = 24000.0;
    auto v = masterDefaults();
    mv (v, MP::hallDecay) = 0.5f;
    mv (v, MP::hallWidth) = 1.0f;

    // Frozen from the start: nothing ever enters.
    {
        auto frozen = v;
        mv (frozen, MP::hallFreeze) = 1.0f;
        FdnHall hall;
        hall.prepare (rate);
        const auto out = render (hall, noise (24000, 24000, 0.8f, 1), frozen, 512);
        EXPECT_EQ (peakIn (out.l, 0, 24000), 0.0f);
        EXPECT_EQ (peakIn (out.r, 0, 24000), 0.0f);
    }

    FdnHall hall;
    hall.prepare (rate);
    // The output is dropped; this call only charges the lines with half a second of sound for the
    // freeze that follows.
    render (hall, noise (12000, 12000, 0.5f, 6), v, 512);

    // Frozen: later input is not heard and the tail holds for many decay times.
    auto frozen = v;
    mv (frozen, MP::hallFreeze) = 1.0f;
    const auto held = render (hall, noise ((size_t) (4 * rate), (size_t) (4 * rate), 0.8f, 8), frozen, 512);
    // The windows lie 3 s apart, six decay times, in which an unfrozen tail would fall by about
    // 360 dB. Skipping the first half second keeps the change into freeze out of the measurement.
    const double early = rmsIn (held.l, 12000, 24000);
    const double late = rmsIn (held.l, 84000, 96000);
    EXPECT_GT (early, 1.0e-3);
    EXPECT_GT (late, 0.5 * early);
    EXPECT_LT (late, 1.01 * early);

    // Released: the tail decays with the 0.5 s decay time again.
    const auto released = render (hall, Stereo ((size_t) (2 * rate)), v, 512);
    // The window opens 1.5 s after release, three decay times or a nominal 180 dB. The bound asks
    // for only 80 dB.
    EXPECT_LT (rmsIn (released.l, 36000, 48000), 1.0e-4 * early);
}

TEST (FdnHall, OffDiscardsTheTailAndOnStartsFromSilence)
{
    constexpr double rate = 24000.0;
    auto v = masterDefaults();
    FdnHall hall;
    hall.prepare (rate);
    render (hall, noise (12000, 12000, 0.5f, 3), v, 512);

    mv (v, MP::hallOn) = 0.0f;
    // Noise keeps arriving while the hall is off, so the later silence shows that neither the old
    // tail nor this input was kept.
    const auto off = render (hall, noise (4096, 4096, 0.5f, 3), v, 512);
    EXPECT_EQ (peakIn (off.l, 0, 4096), 0.0f);

    mv (v, MP::hallOn) = 1.0f;
    const auto on = render (hall, Stereo (24000), v, 512);
    EXPECT_EQ (peakIn (on.l, 0, 24000), 0.0f);
    EXPECT_EQ (peakIn (on.r, 0, 24000), 0.0f);
}

TEST (FdnHall, ExtremesStayFiniteAndBoundedForAMinute)
{
    constexpr double rate = 24000.0;
    const size_t n = (size_t) (60 * rate);
    const auto in = noise (n, (size_t) rate, 1.0f, 12);

    struct Case { float type, decay, size, damping, freeze; };
    const Case cases[] = {
        { 1, 20.0f, 1.0f, 0.0f, 0.0f },
        { 2, 20.0f, 0.0f, 0.0f, 0.0f },
        { 0, 0.2f, 1.0f, 1.0f, 0.0f },
        { 1, 20.0f, 1.0f, 0.0f, 1.0f }, // frozen after the burst below
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.type << " " << c.decay << " " << c.freeze);
        auto v = masterDefaults();
        mv (v, MP::hallType) = c.type;
        mv (v, MP::hallDecay) = c.decay;
        mv (v, MP::reverbSize) = c.size;
        mv (v, MP::hallDamping) = c.damping;
        mv (v, MP::hallLevel) = 6.0f;
        mv (v, MP::hallLowCut) = 20.0f;
        mv (v, MP::hallHighCut) = 20000.0f;

        FdnHall hall;
        hall.prepare (rate);
        // The freeze value is applied only from 1.5 s on, so the last case freezes a charged
        // network, not an empty one.
        const size_t split = (size_t) (1.5 * rate);
        Stereo first (split), rest (n - split);
        std::copy (in.l.begin(), in.l.begin() + (long) split, first.l.begin());
        std::copy (in.r.begin(), in.r.begin() + (long) split, first.r.begin());
        const auto a = render (hall, first, v, 512);
        mv (v, MP::hallFreeze) = c.freeze;
        const auto b = render (hall, rest, v, 512);

        bool finite = true;
        float peakLate = 0.0f;
        for (const auto* ch : { &b.l, &b.r })
            for (float x : *ch)
            {
                // std::max keeps its first argument when the second is NaN, so peakLate alone
                // would hide a NaN. The separate flag catches it.
                finite = finite && std::isfinite (x);
                peakLate = std::max (peakLate, std::abs (x));
            }
        const float peakEarly = std::max (peakIn (a.l, 0, split), peakIn (a.r, 0, split));
        EXPECT_TRUE (finite);
        EXPECT_LT (peakEarly, 20.0f);
        EXPECT_LE (peakLate, peakEarly); // a passive network never grows once the input stops
    }
}

// A 2 s decay loses 30 dB per second and would reach the smallest normal float, near 1.2e-38,
// after about 25 s. The 60 s tail thus passes well beyond the point where subnormal values would
// show up.
TEST (FdnHall, OrdinaryTailDiesOutWithoutDenormals)
{
    constexpr double rate = 24000.0;
    const size_t n = (size_t) (61 * rate);
    auto v = masterDefaults(); // decay 2 s
    mv (v, MP::hallDamping) = 0.9f;
    mv (v, MP::hallLowCut) = 100.0f;
    FdnHall hall;
    hall.prepare (rate);
    const auto out = render (hall, noise (n, (size_t) rate, 1.0f, 13), v, 512);

    bool subnormal = false;
    for (const auto* ch : { &out.l, &out.r })
        for (float x : *ch)
            subnormal = subnormal || std::fpclassify (x) == FP_SUBNORMAL;
    EXPECT_FALSE (subnormal);
    EXPECT_LT (peakIn (out.l, n - (size_t) rate, n), 1.0e-30f);
    EXPECT_LT (peakIn (out.r, n - (size_t) rate, n), 1.0e-30f);
}

TEST (FdnHall, EveryRowAtItsLimitsStaysFinite)
{
    constexpr double rate = 24000.0;
    const auto in = noise (12000, 6000, 1.0f, 19);
    for (int p = (int) MP::hallType; p <= (int) MP::hallOn; ++p)
        for (bool top : { false, true })
        {
            const auto& spec = trova::masterSpec ((MP) p);
            SCOPED_TRACE (testing::Message() << spec.id << (top ? " max" : " min"));
            auto v = masterDefaults();
            mv (v, MP::hallDecay) = 20.0f;
            mv (v, MP::hallDamping) = 0.0f;
            // Set after decay and damping, so that when p is one of those two rows its own limit
            // replaces the value above. The loop relies on the hall's rows being contiguous in MP.
            v[(size_t) p] = top ? spec.max : spec.min;
            FdnHall hall;
            hall.prepare (rate);
            const auto out = render (hall, in, v, 333, 300.0);
            for (const auto* ch : { &out.l, &out.r })
                for (float x : *ch)
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 40.0f);
        }
}

TEST (FdnHall, RestsOnceItsTailHasEndedAndWakesAsIfItHadRunOn)
{
    // A twin that is never allowed to rest (its quiet count is wiped after every block) plays the
    // same: a burst, silence long enough to rest, room size, type and predelay moved while resting
    // (the line lengths glide on), a second burst, and silence again.
    constexpr double rate = 24000.0;
    constexpr int block = 300;
    auto v = masterDefaults();
    mv (v, MP::hallDecay) = 0.4f;
    mv (v, MP::hallPredelay) = 80.0f;
    mv (v, MP::hallLowCut) = 120.0f;
    const size_t n = (size_t) (40 * rate);
    Stereo in (n);
    const auto burst = noise ((size_t) rate / 2, (size_t) rate / 2, 0.7f, 9);
    for (const size_t at : { (size_t) 0, (size_t) (25 * rate) })
    {
        std::copy (burst.l.begin(), burst.l.end(), in.l.begin() + (long) at);
        std::copy (burst.r.begin(), burst.r.end(), in.r.begin() + (long) at);
    }

    FdnHall resting, running;
    resting.prepare (rate);
    running.prepare (rate);
    Stereo a (n), b (n);
    bool restedBeforeTheChange = false, restedAfterTheSecondBurst = false, wokeForIt = false;
    for (size_t pos = 0; pos < n; pos += block)
    {
        // True for exactly one block, as 480000 is a multiple of 300. Both halls see the change in
        // the same call, while one rests and the other runs.
        if (pos >= (size_t) (20 * rate) && pos < (size_t) (20 * rate) + block)
        {
            mv (v, MP::reverbSize) = 0.9f;
            mv (v, MP::hallType) = 2.0f;
            mv (v, MP::hallPredelay) = 310.0f;
        }
        const int len = (int) std::min ((size_t) block, n - pos);
        resting.process (in.l.data() + pos, in.r.data() + pos, a.l.data() + pos, a.r.data() + pos, len, v, 120.0);
        running.process (in.l.data() + pos, in.r.data() + pos, b.l.data() + pos, b.r.data() + pos, len, v, 120.0);
        // Has to follow each call: wiping the count before it can add up keeps this hall computing
        // throughout.
        running.quietSamples = 0;
        EXPECT_FALSE (running.resting);
        restedBeforeTheChange = restedBeforeTheChange || (resting.resting && pos < (size_t) (20 * rate));
        // Waking has to happen in the very block that brings the second burst; one block later
        // would already lose input.
        wokeForIt = wokeForIt || (! resting.resting && pos >= (size_t) (25 * rate) && pos < (size_t) (25 * rate) + block);
        // Overwritten on each pass, not accumulated, so the final value tells whether the hall is
        // resting at the very end.
        restedAfterTheSecondBurst = resting.resting && pos > (size_t) (25 * rate);
    }
    EXPECT_TRUE (restedBeforeTheChange);
    EXPECT_TRUE (wokeForIt);
    EXPECT_TRUE (restedAfterTheSecondBurst);
    // Makes sure the second burst is really heard, as two silent outputs would also be equal.
    EXPECT_GT (peakIn (a.l, (size_t) (25 * rate), (size_t) (27 * rate)), 0.01f);
    EXPECT_EQ (a.l, b.l);
    EXPECT_EQ (a.r, b.r);
    // Equal output alone could hide a drift. Write positions and gliding lengths have to agree
    // too, which means a resting hall still advances them.
    EXPECT_EQ (resting.state.predelayPos, running.state.predelayPos);
    for (int l = 0; l < FdnHall::numLines; ++l)
    {
        EXPECT_EQ (resting.state.linePos[l], running.state.linePos[l]);
        EXPECT_EQ (resting.state.lineLength[l], running.state.lineLength[l]);
    }
}
