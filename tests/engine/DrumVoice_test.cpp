#include "engine/DrumVoice.h"
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using drum::PadParam;
using drum::PadParams;

namespace
{

// Nothing sounding, filter open and out of the way (type 3 passes the signal unfiltered).
PadParams silentSound()
{
    PadParams p;
    p.oscLevel = 0.0f;
    p.noise = 0.0f;
    p.click = 0.0f;
    p.filterType = 3;
    p.decay = 5.0f;
    p.noiseDecay = 3.0f;
    return p;
}

struct Render
{
    std::vector<float> left, right;
    int length = 0; // samples until the voice ended (or the limit)
};

Render render (drum::Voice& v, int maxSamples)
{
    Render r;
    r.left.reserve ((size_t) maxSamples);
    r.right.reserve ((size_t) maxSamples);
    while (v.active && r.length < maxSamples)
    {
        float l, rr, room;
        v.nextSample (l, rr, room);
        r.left.push_back (l);
        r.right.push_back (rr);
        ++r.length;
    }
    return r;
}

drum::Voice started (const PadParams& p, double rate = 48000.0, std::uint32_t seed = 99)
{
    drum::Voice v;
    v.prepare (rate);
    v.start (p, seed);
    return v;
}

double meanSquare (const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += (double) x[i] * x[i];
    return s / (double) (to - from);
}

// Mean square of the first difference over that of the signal: about 2 for white noise, near 0
// for low-passed noise, above 2 for high-passed noise.
double differenceRatio (const std::vector<float>& x, size_t from, size_t to)
{
    double d = 0;
    for (size_t i = from + 1; i < to; ++i)
        d += ((double) x[i] - x[i - 1]) * ((double) x[i] - x[i - 1]);
    return d / (double) (to - from - 1) / meanSquare (x, from, to);
}

} // namespace

TEST (DrumVoice, FixedSeedIsRepeatableAndEverySoundEndsBy12Seconds)
{
    PadParams p;
    p.noiseType = 1;
    p.noise = 0.6f;
    p.click = 0.5f;
    p.fm = 0.4f;
    p.drive = 0.5f;
    p.noiseType = 0;
    auto a = started (p), b = started (p), c = started (p, 48000.0, 12345);
    const auto ra = render (a, 48000 * 13), rb = render (b, 48000 * 13), rc = render (c, 48000 * 13);
    EXPECT_EQ (ra.left, rb.left);
    EXPECT_EQ (ra.right, rb.right);
    EXPECT_NE (ra.left, rc.left);
    EXPECT_LT (ra.length, 48000 * 6);

    // A decay far beyond its range still ends by 12 s.
    PadParams endless;
    endless.decay = 1000.0f;
    auto v = started (endless);
    const auto r = render (v, 48000 * 13);
    EXPECT_FALSE (v.active);
    EXPECT_LE (r.length, 12 * 48000 + 1);
    EXPECT_GT (r.length, 11 * 48000);
}

TEST (DrumVoice, AttackRampsLinearlyAndHoldsTheDecays)
{
    auto p = silentSound();
    p.oscLevel = 1.0f;
    p.wave1 = 3; // square: full level between its edges
    p.pitch = 20.0f;
    p.attack = 0.01f; // 480 samples at 48 kHz
    auto v = started (p);
    EXPECT_EQ (v.env, 0.0f);
    const auto r = render (v, 2000);
    for (int k = 1; k < 479; ++k)
        ASSERT_NEAR (std::abs (r.left[(size_t) k]), (k + 1) / 480.0, 2e-5) << k;
    EXPECT_NEAR (std::abs (r.left[1500]), std::pow (v.oscDecayCoef, 1500 - 480), 1e-3);

    // Half a millisecond or less starts at full level.
    p.attack = 0.0005f;
    auto w = started (p);
    EXPECT_EQ (w.env, 1.0f);
    const auto rw = render (w, 10);
    EXPECT_NEAR (std::abs (rw.left[2]), 1.0, 1e-3);
}

TEST (DrumVoice, NoiseColour)
{
    struct Case { float colour; double lo, hi; };
    const Case cases[] = {
        { 0.0f, 0.0, 0.15 }, // low-passed at 300 Hz
        { 0.5f, 1.8, 2.2 },  // nearly white: high-passed at 100 Hz
        { 1.0f, 2.6, 4.0 },  // high-passed at about 7.9 kHz
    };
    for (const auto& c : cases)
    {
        auto p = silentSound();
        p.noise = 1.0f;
        p.noiseColour = c.colour;
        auto v = started (p);
        const auto r = render (v, 24000);
        const double ratio = differenceRatio (r.left, 100, 12000);
        EXPECT_GT (ratio, c.lo) << c.colour;
        EXPECT_LT (ratio, c.hi) << c.colour;
    }
}

TEST (DrumVoice, FrequenciesAreHeldBelowNyquist)
{
    auto p = silentSound();
    p.oscLevel = 1.0f;
    p.pitch = 5000.0f;
    p.detune = 24.0f;
    auto v = started (p);
    v.pitchRatio = 16.0f;
    render (v, 1);
    EXPECT_FLOAT_EQ (v.phase1, 0.45f);
    EXPECT_FLOAT_EQ (v.phase2, 0.45f); // detune cannot push the second oscillator past it

    p.pitch = 20.0f;
    auto w = started (p);
    w.pitchRatio = 0.001f;
    render (w, 1);
    EXPECT_FLOAT_EQ (w.phase1, 1.0f / 48000.0f); // at least 1 Hz

    // An engine below 8 kHz runs the voice at 8 kHz.
    drum::Voice slow;
    slow.prepare (4000.0);
    EXPECT_EQ (slow.sampleRate, 8000.0f);
    EXPECT_FALSE (slow.active);
}

TEST (DrumVoice, SquareRoundsOnlyItsEdges)
{
    const float dt = 0.01f;
    for (int i = 0; i < 1000; ++i)
    {
        const float p = (float) i / 1000.0f;
        const float s = drum::oscillator (drum::Wave::square, p, dt);
        const float edge = std::min ({ p, std::abs (p - 0.5f), 1.0f - p });
        if (edge > dt + 1e-6f)
            ASSERT_EQ (std::abs (s), 1.0f) << p;
        else
            ASSERT_LE (std::abs (s), 1.0f) << p;
    }
    // Saw and triangle start at 0; a wave outside the list is silent.
    EXPECT_FLOAT_EQ (drum::oscillator (drum::Wave::saw, 0.0f, dt), 0.0f);
    EXPECT_FLOAT_EQ (drum::oscillator (drum::Wave::triangle, 0.0f, dt), 0.0f);
    EXPECT_EQ (drum::oscillator ((drum::Wave) 7, 0.3f, dt), 0.0f);
}

TEST (DrumVoice, FrequencyModulationWrapsNegativePhasesIntoTheCycle)
{
    // Oscillator 2 swings negative, so phase1 + 1.2 x fm x o2 falls below 0; its cycle position
    // must be x - floor(x). Compare the square's sign with that worked out in double.
    auto p = silentSound();
    p.oscLevel = 1.0f;
    p.wave1 = 3;
    p.wave2 = 0;
    p.pitch = 110.0f;
    p.detune = 7.0f;
    p.fm = 1.0f;
    auto v = started (p);
    const auto r = render (v, 4800);

    const double i1 = 110.0 / 48000.0, i2 = 110.0 * std::pow (2.0, 7.0 / 12.0) / 48000.0;
    int checked = 0, wrong = 0;
    for (int n = 0; n < 4800; ++n)
    {
        const double o2 = std::sin (2.0 * M_PI * (n * i2 - std::floor (n * i2)));
        const double x = n * i1 + 1.2 * o2;
        const double ph = x - std::floor (x);
        if (std::min ({ ph, std::abs (ph - 0.5), 1.0 - ph }) < 0.02)
            continue;
        ++checked;
        if ((r.left[(size_t) n] > 0) != (ph < 0.5))
            ++wrong;
    }
    EXPECT_GT (checked, 3000);
    EXPECT_EQ (wrong, 0);
}

TEST (DrumVoice, BandPassAtZeroResonanceIsScaled)
{
    // A sine at the cutoff through the band-pass (k = 2, unit band gain / k = 0.5 there) comes out
    // at 0.5 x 1.3 x sqrt(2) of the unfiltered level.
    auto p = silentSound();
    p.oscLevel = 1.0f;
    p.pitch = 1000.0f;
    p.cutoff = 1000.0f;
    p.resonance = 0.0f;
    p.filterType = 1;
    auto band = started (p);
    p.filterType = 3;
    auto dry = started (p);
    const auto rb = render (band, 9600), rd = render (dry, 9600);
    const double ratio = std::sqrt (meanSquare (rb.left, 4800, 9600) / meanSquare (rd.left, 4800, 9600));
    EXPECT_NEAR (ratio, 0.5 * 1.3 * std::sqrt (2.0), 2e-3);
}

TEST (DrumVoice, SilentSoundEndsWhenTheAttackHasFinished)
{
    auto p = silentSound();
    p.filterType = 0;
    auto v = started (p);
    EXPECT_EQ (render (v, 100).length, 1);

    p.attack = 0.1f;
    auto w = started (p);
    const int n = render (w, 10000).length;
    EXPECT_GE (n, 4799);
    EXPECT_LE (n, 4801);

    // Pan is equal-power: hard left puts sqrt(2) on the left, nothing on the right.
    auto q = silentSound();
    q.click = 1.0f;
    q.pan = -1.0f;
    auto c = started (q);
    const auto rc = render (c, 100);
    EXPECT_NEAR (rc.right[0], 0.0f, 1e-7f);
    EXPECT_GT (rc.left[0], 0.9f);
}

TEST (DrumVoice, DecaysEndInExactZerosWithoutDenormalFlushing)
{
    // The waveform preview renders on the message thread, where nothing flushes denormals.
    auto p = silentSound();
    p.noise = 0.5f;
    p.click = 1.0f;
    p.oscLevel = 0.5f;
    p.decay = 0.01f;
    p.pitchEnv = 12.0f;
    p.pitchDecay = 0.01f;
    p.filterEnv = 0.5f;
    auto v = started (p);
    const auto r = render (v, 96000);
    EXPECT_TRUE (v.active); // the noise still sounds
    EXPECT_EQ (v.clickEnv, 0.0f);
    EXPECT_EQ (v.oscEnv, 0.0f);
    EXPECT_EQ (v.pitchEnvValue, 0.0f);
    for (float x : r.left)
        ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL);
}

TEST (DrumVoice, ExtremeParametersStayFinite)
{
    std::mt19937 gen (42);
    for (int trial = 0; trial < 300; ++trial)
    {
        PadParams p;
        for (int i = 0; i < drum::kNumPadParams; ++i)
        {
            const auto& s = trova::synthSpec ((PadParam) i);
            const float u = std::uniform_real_distribution<float> (0, 1) (gen);
            const float choices[] = { s.min, s.max, s.def, s.min + (s.max - s.min) * u };
            drum::setValue (p, (PadParam) i, choices[gen() % 4]);
        }
        auto v = started (p, trial % 2 ? 44100.0 : 96000.0, (std::uint32_t) gen());
        v.pitchRatio = trial % 3 == 0 ? 16.0f : 1.0f;
        const auto r = render (v, 2400);
        for (int i = 0; i < r.length; ++i)
            ASSERT_TRUE (std::isfinite (r.left[(size_t) i]) && std::abs (r.left[(size_t) i]) < 100.0f
                         && std::isfinite (r.right[(size_t) i]))
                << trial << " " << i;
    }
}

TEST (DrumVoiceEngine, SynthCellPlaysRepeatablyAndRingsOut)
{
    trova::Kit kit;
    auto& cell = kit.cells[0];
    cell.source = trova::Source::synth;
    cell.synth.noise = 0.5f;
    cell.synth.noiseType = 3;
    const std::vector<trova::test::TimedMidi> note { trova::test::noteOn (100, 36, 100) };
    const auto a = trova::test::renderKit (kit, note, 96000);
    const auto b = trova::test::renderKit (kit, note, 96000);
    EXPECT_EQ (a, b);
    double energy = 0;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (a[0][(size_t) i], 0.0f); // nothing before the note
    for (size_t i = 100; i < 9600; ++i)
        energy += (double) a[0][i] * a[0][i];
    EXPECT_GT (energy, 1.0);

    trova::test::RenderHarness h (kit);
    h.render (note, 96000);
    for (const auto& v : h.engine().voices)
        EXPECT_FALSE (v.active);
}

TEST (DrumVoice, RunsOfAnyLengthSoundAsSampleBySample)
{
    // The engine renders the voice in runs (four lanes at a time inside them); the waveform preview
    // sample by sample. Both must give the same samples, up to and including the one that ends the
    // sound, for every wave, noise, filter and envelope.
    struct Case
    {
        const char* name;
        std::function<void (PadParams&)> set;
    };
    const Case cases[] = {
        { "sine, FM, pitch and filter envelopes, drive",
          [] (PadParams& p) { p.wave1 = 0; p.fm = 0.5f; p.pitchEnv = 24.0f; p.filterEnv = 0.3f; p.drive = 0.5f; } },
        { "triangle and saw, ring, mix, detune",
          [] (PadParams& p) { p.wave1 = 1; p.wave2 = 2; p.ring = 0.3f; p.mix = 0.4f; p.detune = 7.0f; p.fm = 0.2f; } },
        { "square, band-pass, attack",
          [] (PadParams& p) { p.wave1 = 3; p.wave2 = 3; p.filterType = 1; p.resonance = 0.8f; p.attack = 0.003f; } },
        { "metal noise, high-pass, click",
          [] (PadParams& p) { p.oscLevel = 0.0f; p.noise = 1.0f; p.noiseType = 1; p.filterType = 2; p.click = 0.5f; } },
        { "metal noise, bright", [] (PadParams& p) { p.noise = 0.8f; p.noiseType = 1; p.noiseColour = 1.0f; } },
        { "crackle, short decay",
          [] (PadParams& p) { p.noise = 0.7f; p.noiseType = 2; p.noiseColour = 0.2f; p.decay = 0.05f; } },
        { "clap", [] (PadParams& p) { p.noise = 0.7f; p.noiseType = 3; p.click = 0.2f; p.filterEnv = -0.5f; } },
    };
    for (const auto& c : cases)
        for (const int run : { 32, 7 })
            for (const double rate : { 8000.0, 48000.0 })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", runs of " << run << " at " << rate);
                PadParams p;
                p.decay = 0.4f;
                p.noiseDecay = 0.3f;
                c.set (p);
                auto runs = started (p, rate, 5), samples = started (p, rate, 5);
                std::vector<float> l ((size_t) run), r ((size_t) run);
                int total = 0;
                while (runs.active && total < 13 * (int) rate)
                {
                    const int got = runs.render (l.data(), r.data(), run);
                    ASSERT_TRUE (got == run || ! runs.active);
                    for (int i = 0; i < got; ++i)
                    {
                        float sl, sr, room;
                        ASSERT_TRUE (samples.active) << total + i;
                        samples.nextSample (sl, sr, room);
                        ASSERT_EQ (sl, l[(size_t) i]) << total + i;
                        ASSERT_EQ (sr, r[(size_t) i]) << total + i;
                    }
                    total += got;
                }
                EXPECT_FALSE (runs.active);
                EXPECT_FALSE (samples.active) << "both end on the same sample";
                EXPECT_GT (total, 100);
            }
}
