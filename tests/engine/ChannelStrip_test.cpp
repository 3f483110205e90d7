/*
 * Checks a channel strip of EQ, saturation, compressor and routing against references that can be
 * worked out by hand. The first group of tests alters a few default parameters and gives noise,
 * ramps or constant blocks to process, which overwrites its buffers and returns the gain reduction
 * in dB. The results are held against a double-precision filter, closed-form arithmetic or the
 * untouched input. Filter memories, envelope, hold counter and level memory stay in the strip
 * between calls, so a case that needs a clean start makes its own strip. The last group renders
 * whole kits through the engine.
 */
#include "engine/ChannelStrip.h"

#include "model/CellParams.h"
#include "support/DenseScene.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace trova;

namespace
{

constexpr double rate = 48000.0;

ChannelStrip::Params defaults()
{
    ChannelStrip::Params p {};
    for (int i = 0; i < kNumParams; ++i)
        p[(size_t) i] = spec ((P) i).def;
    return p;
}

// Only the stage under test on.
ChannelStrip::Params bare()
{
    auto p = defaults();
    p[(size_t) P::eqOn] = 0.0f;
    p[(size_t) P::satOn] = 0.0f;
    p[(size_t) P::compOn] = 0.0f;
    return p;
}

// Stores the value as given, without clamping it to the parameter's range; the saturation test
// relies on this to ask for a mode outside the list.
void set (ChannelStrip::Params& p, P id, float v) { p[(size_t) id] = v; }

// Equal arguments give equal samples, so a test can repeat a run from the same input. The
// comparing tests seed left and right differently, so that swapped channels show up.
std::vector<float> noise (int n, unsigned seed, float amp = 1.0f)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-amp, amp);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (gen);
    return v;
}

// The published cookbook formulas in their general form (shelf slope S, RBJ alpha), run as a
// direct-form-I filter in double: the slow, obvious reference.
struct RefBiquad
{
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // Type 0 is a low shelf, 1 a peak and anything else a high shelf; q matters for the peak
    // alone. A is the square root of the linear gain, because numerator and denominator both
    // contribute: +12 dB gives A = 10^0.3 = 1.995, and A squared is the wanted 3.98.
    static RefBiquad make (int type, double fs, double f0, double dB, double q)
    {
        const double A = std::pow (10.0, dB / 40.0);
        const double w0 = 2.0 * M_PI * f0 / fs;
        const double c = std::cos (w0), s = std::sin (w0);
        double b[3], a[3];
        if (type == 1)
        {
            const double alpha = s / (2.0 * q);
            b[0] = 1 + alpha * A; b[1] = -2 * c; b[2] = 1 - alpha * A;
            a[0] = 1 + alpha / A; a[1] = -2 * c; a[2] = 1 - alpha / A;
        }
        else
        {
            const double S = 1.0;
            const double alpha = s / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0);
            const double k = 2.0 * std::sqrt (A) * alpha;
            // The shelves mirror each other: turning the sign of the cosine terms, b1 and a1 makes
            // one set of formulas serve both.
            const double sign = type == 0 ? 1.0 : -1.0; // low shelf, high shelf
            b[0] = A * ((A + 1) - sign * (A - 1) * c + k);
            b[1] = sign * 2 * A * ((A - 1) - sign * (A + 1) * c);
            b[2] = A * ((A + 1) - sign * (A - 1) * c - k);
            a[0] = (A + 1) + sign * (A - 1) * c + k;
            a[1] = -sign * 2 * ((A - 1) + sign * (A + 1) * c);
            a[2] = (A + 1) + sign * (A - 1) * c - k;
        }
        return { b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0] };
    }

    double run (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }
};

// Evaluates the transfer function on the unit circle, so a design is measured without running a
// signal. The denominator starts at 1 because the coefficients are already divided by a0.
double magnitudeDb (const Biquad& c, double f, double fs)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * f / fs);
    const auto h = ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z1 * z1)
                 / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z1 * z1);
    return 20.0 * std::log10 (std::abs (h));
}

} // namespace

TEST (ChannelStrip, DefaultStripIsTransparent)
{
    // Every stage switched on at its default (EQ flat, no drive, ratio 1): nothing may change.
    ChannelStrip strip;
    const auto q = defaults();
    auto l = noise (512, 1), r = noise (512, 2);
    // Copies are needed because process writes into the buffers it reads. The comparison is exact,
    // so a neutral stage must give back the very same values, not the result of a nearly flat
    // filter.
    const auto l0 = l, r0 = r;
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (strip.process (q, rate, l.data() + b * 128, r.data() + b * 128, 128), 0.0f);
    EXPECT_EQ (l, l0);
    EXPECT_EQ (r, r0);
}

TEST (ChannelStrip, CookbookDesignsMatchTheReferenceAndTheirCurves)
{
    struct Band { int type; float freq; float gain; float q; };
    const Band bands[] = { { 0, 200.0f, 6.0f, 0 }, { 1, 2000.0f, -9.0f, 2.0f }, { 2, 8000.0f, 12.0f, 0 }, { 1, 500.0f, 18.0f, 0.3f } };

    for (const auto& band : bands)
    {
        SCOPED_TRACE (band.type);
        auto q = bare();
        set (q, P::eqOn, 1.0f);
        set (q, band.type == 0 ? P::eqLow : band.type == 1 ? P::eqMid : P::eqHigh, band.gain);
        set (q, band.type == 0 ? P::eqLowFreq : band.type == 1 ? P::eqMidFreq : P::eqHighFreq, band.freq);
        if (band.type == 1)
            set (q, P::eqMidQ, band.q);

        ChannelStrip strip;
        const int n = 4096;
        auto l = noise (n, 3), r = noise (n, 4);
        auto ref = RefBiquad::make (band.type, rate, band.freq, band.gain, band.q);
        auto refR = ref;
        std::vector<double> el ((size_t) n), er ((size_t) n);
        // The reference has to run first, since process overwrites l and r with its own output.
        for (int i = 0; i < n; ++i)
        {
            el[(size_t) i] = ref.run (l[(size_t) i]);
            er[(size_t) i] = refR.run (r[(size_t) i]);
        }
        for (int b = 0; b < n / 256; ++b)
            strip.process (q, rate, l.data() + b * 256, r.data() + b * 256, 256);
        double worst = 0;
        for (int i = 0; i < n; ++i)
            worst = std::max ({ worst, std::abs (l[(size_t) i] - el[(size_t) i]), std::abs (r[(size_t) i] - er[(size_t) i]) });
        EXPECT_LT (worst, 1e-4); // a float filter beside a double one: better than -80 dB

        // The curves the designs promise: shelves reach the gain at their far end and half of it at
        // their frequency; the peak reaches the gain at its centre and nothing far away.
        const double g = band.gain;
        if (band.type == 0)
        {
            const auto c = Biquad::lowShelf (rate, band.freq, g);
            EXPECT_NEAR (magnitudeDb (c, 1.0, rate), g, 0.01);
            EXPECT_NEAR (magnitudeDb (c, band.freq, rate), g / 2, 0.01);
            EXPECT_NEAR (magnitudeDb (c, 20000.0, rate), 0.0, 0.01);
        }
        else if (band.type == 1)
        {
            const auto c = Biquad::peak (rate, band.freq, g, band.q);
            EXPECT_NEAR (magnitudeDb (c, band.freq, rate), g, 0.01);
            EXPECT_NEAR (magnitudeDb (c, 1.0, rate), 0.0, 0.01);
        }
        else
        {
            // The far end of a high shelf is half the sample rate, 24000 Hz, so the full gain is
            // measured just below it.
            const auto c = Biquad::highShelf (rate, band.freq, g);
            EXPECT_NEAR (magnitudeDb (c, 23999.0, rate), g, 0.05);
            EXPECT_NEAR (magnitudeDb (c, band.freq, rate), g / 2, 0.01);
            EXPECT_NEAR (magnitudeDb (c, 1.0, rate), 0.0, 0.01);
        }
    }

    // Frequencies are held to 10 Hz .. 0.45 x rate, Q to at least 0.1.
    const auto lo = Biquad::lowShelf (rate, 1.0, 6.0), lo10 = Biquad::lowShelf (rate, 10.0, 6.0);
    // One coefficient is enough, because each of the three compared here depends on the value
    // being held. 0.45 x 48000 is 21600 Hz, so a request for 30000 Hz must give the same filter as
    // 21600.
    EXPECT_EQ (lo.b0, lo10.b0);
    const auto hi = Biquad::highShelf (rate, 30000.0, 6.0), hi45 = Biquad::highShelf (rate, 0.45 * rate, 6.0);
    EXPECT_EQ (hi.a1, hi45.a1);
    EXPECT_EQ (Biquad::peak (rate, 1000, 6, 0.01).a1, Biquad::peak (rate, 1000, 6, 0.1).a1);
}

// A change of level is spread over the next block, from the remembered gain to the new one. The
// first block therefore has to run at 0 dB to leave a remembered gain; without it -6 dB would
// apply at once, as it does after the EQ has been off.
TEST (ChannelStrip, EqLevelRampsOverOneBlockAndLandsOnTheLastSample)
{
    ChannelStrip strip;
    auto q = bare();
    set (q, P::eqOn, 1.0f);
    const int n = 64;
    std::vector<float> l ((size_t) n, 1.0f), r ((size_t) n, 1.0f);

    strip.process (q, rate, l.data(), r.data(), n); // 0 dB: memory 1, nothing moves
    EXPECT_EQ (l, std::vector<float> ((size_t) n, 1.0f));

    set (q, P::eqLevel, -6.0f);
    const float g = std::pow (10.0f, -6.0f / 20.0f);
    std::fill (l.begin(), l.end(), 1.0f);
    std::fill (r.begin(), r.end(), 1.0f);
    strip.process (q, rate, l.data(), r.data(), n);
    EXPECT_EQ (l[(size_t) n - 1], g);
    EXPECT_EQ (r[(size_t) n - 1], g);
    for (int i = 0; i < n; ++i)
    {
        // g is about 0.501, so sample 0 is 1 - 0.499 / 64 = 0.992 and sample 63 is g: the ramp has
        // already taken one step at the first sample.
        EXPECT_NEAR (l[(size_t) i], 1.0f + (g - 1.0f) * (float) (i + 1) / (float) n, 1e-6f) << i;
        EXPECT_EQ (l[(size_t) i], r[(size_t) i]);
    }

    // Settled: the whole block at g.
    std::fill (l.begin(), l.end(), 1.0f);
    std::fill (r.begin(), r.end(), 1.0f);
    strip.process (q, rate, l.data(), r.data(), n);
    for (float v : l)
        EXPECT_EQ (v, g);

    // EQ off forgets the level: switched on again, -6 dB applies at once, without a ramp.
    set (q, P::eqOn, 0.0f);
    std::fill (l.begin(), l.end(), 1.0f);
    strip.process (q, rate, l.data(), r.data(), n);
    // A gain computed from dB is positive, so -1 can mark that none is remembered.
    EXPECT_EQ (strip.eqLevelMemory, -1.0f);
    EXPECT_EQ (l[0], 1.0f);
    set (q, P::eqOn, 1.0f);
    std::fill (l.begin(), l.end(), 1.0f);
    strip.process (q, rate, l.data(), r.data(), n);
    EXPECT_EQ (l[0], g);
}

// The slope is 1 - 1/4 = 0.75 and the knee reaches 3 dB to either side of -20 dB. An input of -10
// dB lies 10 dB over, past the knee: 0.75 x 10 = 7.5. At the threshold the quadratic knee gives
// 0.75 x 3 x 3 / (2 x 6) = 0.5625. -24 dB lies below the knee's start at -23, so nothing is
// reduced.
TEST (ChannelStrip, CompressorReductionFollowsKneeArithmetic)
{
    auto q = bare();
    set (q, P::compOn, 1.0f);
    set (q, P::compThreshold, -20.0f);
    set (q, P::compRatio, 4.0f);
    set (q, P::compKnee, 6.0f);
    set (q, P::compAttack, 0.1f);

    struct Case { float inputDb; float reductionDb; };
    const Case cases[] = { { -10.0f, 7.5f }, { -20.0f, 0.75f * 9.0f / 12.0f }, { -24.0f, 0.0f } };
    for (const auto& c : cases)
    {
        ChannelStrip strip;
        const float a = std::pow (10.0f, c.inputDb / 20.0f);
        std::vector<float> l (512), r (512);
        float gr = 0;
        for (int b = 0; b < 10; ++b)
        {
            std::fill (l.begin(), l.end(), a);
            std::fill (r.begin(), r.end(), -a * 0.5f); // linked: the louder side rules both
            gr = strip.process (q, rate, l.data(), r.data(), 512);
        }
        EXPECT_NEAR (gr, c.reductionDb, 2e-4) << c.inputDb;
        EXPECT_NEAR (l.back(), a * std::pow (10.0f, -c.reductionDb / 20.0f), 1e-5f);
        // One gain for both sides keeps their ratio at -0.5; separate detectors would compress the
        // quieter side less and shift the stereo image.
        EXPECT_NEAR (r.back(), -0.5f * l.back(), 1e-6f);
    }

    // Off, or ratio at most 1.01: no reduction reported, the envelope waits.
    ChannelStrip strip;
    // Put in by hand: if the stage ran at ratio 1.01, this loud input would move the envelope away
    // from 3.
    strip.compEnv = 3.0f;
    std::vector<float> l (64, 1.0f), r (64, 1.0f);
    set (q, P::compRatio, 1.01f);
    EXPECT_EQ (strip.process (q, rate, l.data(), r.data(), 64), 0.0f);
    EXPECT_EQ (strip.compEnv, 3.0f);
    EXPECT_EQ (l[10], 1.0f);
}

TEST (ChannelStrip, BitcrusherHoldsBothChannelsTogether)
{
    auto q = bare();
    set (q, P::satOn, 1.0f);
    set (q, P::satDrive, 24.0f); // bits 2.9999992, hold 6: each value lasts 7 samples
    set (q, P::satMode, 3.0f);
    // 24 x 0.5416667 takes 13 bits from 16, which leaves 3 bits and a step of 2^(1 - 3) = 0.25.
    const float step = std::exp2 (1.0f - (16.0f - 0.5416667f * 24.0f));
    EXPECT_NEAR (step, 0.25f, 1e-6f);

    const int n = 70;
    std::vector<float> l ((size_t) n), r ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        l[(size_t) i] = 0.013f * (float) i;
        r[(size_t) i] = -0.021f * (float) i;
    }
    auto l2 = l, r2 = r;

    ChannelStrip whole;
    whole.process (q, rate, l.data(), r.data(), n);
    for (int i = 0; i < n; ++i)
    {
        // The input sample being held. For i = 20 it is 14: 0.013 x 14 = 0.182 is 0.728 steps and
        // rounds to one, so the left output is 0.25; the right has -0.294, or -1.176 steps, and
        // gives -0.25.
        const int first = i - i % 7;
        EXPECT_NEAR (l[(size_t) i], step * std::round (0.013f * (float) first / step), 1e-6f) << i;
        EXPECT_NEAR (r[(size_t) i], step * std::round (-0.021f * (float) first / step), 1e-6f) << i;
    }

    // The counter carries across blocks.
    ChannelStrip pieces;
    // Blocks of 5 do not line up with holds of 7: the first hold runs to sample 6, inside the
    // second block. A counter restarted per block would take a new value at sample 5.
    for (int b = 0; b < n / 5; ++b)
        pieces.process (q, rate, l2.data() + b * 5, r2.data() + b * 5, 5);
    EXPECT_EQ (l, l2);
    EXPECT_EQ (r, r2);
}

// A constant input exposes both properties. The first sample shows the bare curve, about 1 for
// positive and -0.6 for negative input; by sample 4096 the constant part has to be filtered away.
// Each polarity needs a new strip, since the offset filter remembers what it was fed.
TEST (ChannelStrip, FuzzIsAsymmetricAndItsOffsetIsRemoved)
{
    auto q = bare();
    set (q, P::satOn, 1.0f);
    set (q, P::satDrive, 12.0f);
    set (q, P::satMode, 4.0f);

    for (float in : { 1.0f, -1.0f })
    {
        ChannelStrip strip;
        std::vector<float> l (4096, in), r (4096, in);
        strip.process (q, rate, l.data(), r.data(), 4096);
        EXPECT_NEAR (l[0], in > 0 ? 1.0f : -0.6f, 1e-4f);
        EXPECT_LT (std::abs (l.back()), 1e-3f);
    }
}

TEST (ChannelStrip, SaturationModesStayInTheirBounds)
{
    for (int mode = 0; mode <= 5; ++mode) // 5 is outside the list and plays as "Röhre"
    {
        auto q = bare();
        set (q, P::satOn, 1.0f);
        set (q, P::satDrive, 40.0f);
        set (q, P::satMode, (float) mode);
        ChannelStrip strip;
        auto l = noise (256, 9, 4.0f), r = noise (256, 10, 4.0f);
        strip.process (q, rate, l.data(), r.data(), 256);
        // Mode 3 is the bitcrusher, which rounds its input instead of bending it, so its limit is
        // the noise amplitude of 4. The fuzz, mode 4, gets room above 1 because removing an offset
        // can push the signal past the curve's own limits.
        for (float v : l)
            EXPECT_LE (std::abs (v), mode == 1 ? 1.2f : (mode == 3 ? 4.0f : (mode == 4 ? 3.5f : 1.0001f))) << mode;
    }

    // Level applies with the switch on even without drive; 0 dB and the switch off leave it alone.
    auto q = bare();
    set (q, P::satOn, 1.0f);
    set (q, P::satLevel, -6.0f);
    ChannelStrip strip;
    std::vector<float> l (8, 1.0f), r (8, 1.0f);
    strip.process (q, rate, l.data(), r.data(), 8);
    EXPECT_FLOAT_EQ (l[3], std::pow (10.0f, -0.3f));
}

// route mixes the strip's output into the chosen bus and into stereo sends whose channels lie in
// pairs: send A is 0 and 1, send D starts at 6. It returns true when a send was fed. The buffers
// are kept from step to step, so later checks also show what a call left alone.
TEST (ChannelStrip, RoutingPanSendsAndBusFallback)
{
    std::vector<float> mainL (16), mainR (16), out5L (16), out5R (16);
    std::array<std::vector<float>, 8> sendData;
    for (auto& s : sendData)
        s.assign (16, 0.0f);
    float* sends[8];
    for (int i = 0; i < 8; ++i)
        sends[i] = sendData[(size_t) i].data();

    ChannelStrip::Buses only {};
    // The empty braces leave null pointers in the other buses, which is how a bus the host has not
    // enabled is passed in.
    only[0] = { mainL.data(), mainR.data() };

    std::vector<float> l (16, 1.0f), r (16, 0.5f);
    auto q = bare();
    set (q, P::output, 4.0f);  // "Out 5", not enabled by the host
    set (q, P::pan, -1.0f);    // hard left mutes the right side
    set (q, P::sendA, 0.5f);
    EXPECT_TRUE (ChannelStrip::route (q, l.data(), r.data(), 16, only, sends));
    EXPECT_EQ (mainL[5], 1.0f);
    EXPECT_EQ (mainR[5], 0.0f);
    EXPECT_EQ (sendData[0][5], 0.5f);
    // The sends are taken after the pan: hard left leaves nothing for the right channel of send A.
    EXPECT_EQ (sendData[1][5], 0.0f);
    for (int s = 2; s < 8; ++s)
        EXPECT_EQ (sendData[(size_t) s][5], 0.0f);

    // With the bus enabled it goes there, at the volume, pan centred.
    auto both = only;
    both[4] = { out5L.data(), out5R.data() };
    set (q, P::pan, 0.0f);
    set (q, P::volume, -6.0f);
    set (q, P::sendA, 0.0f);
    EXPECT_FALSE (ChannelStrip::route (q, l.data(), r.data(), 16, both, sends));
    EXPECT_FLOAT_EQ (out5L[0], std::pow (10.0f, -0.3f));
    EXPECT_FLOAT_EQ (out5R[0], 0.5f * std::pow (10.0f, -0.3f));
    EXPECT_EQ (mainL[0], 1.0f); // unchanged from before

    // The bottom of the volume knob is silence, sends included.
    set (q, P::volume, -59.9f);
    set (q, P::sendD, 1.0f);
    ChannelStrip::route (q, l.data(), r.data(), 16, both, sends);
    // Still the value from the previous call: the silent call added nothing and did not clear the
    // bus.
    EXPECT_FLOAT_EQ (out5L[0], std::pow (10.0f, -0.3f));
    EXPECT_EQ (sendData[6][0], 0.0f);
}

TEST (ChannelStrip, BlockSizeDoesNotChangeTheResult)
{
    // Parameters stay fixed during a run. A change of eqLevel would ramp over one block and make
    // the result depend on the block size, whereas the first block of a new strip takes the level
    // without a ramp.
    auto q = defaults();
    set (q, P::eqLow, 4.0f);
    set (q, P::eqMid, -5.0f);
    set (q, P::eqHigh, 3.0f);
    set (q, P::eqLevel, -3.0f);
    set (q, P::satDrive, 12.0f);
    set (q, P::satTone, 5000.0f);
    set (q, P::satMix, 0.7f);
    set (q, P::compRatio, 6.0f);
    set (q, P::compThreshold, -18.0f);

    const int n = 2000;
    const auto l0 = noise (n, 11), r0 = noise (n, 12);
    std::vector<float> refL, refR;
    for (int block : { 2000, 512, 37, 1 })
    {
        ChannelStrip strip;
        auto l = l0, r = r0;
        for (int at = 0; at < n; at += block)
            strip.process (q, rate, l.data() + at, r.data() + at, std::min (block, n - at));
        if (refL.empty())
        {
            refL = l;
            refR = r;
            continue;
        }
        EXPECT_EQ (l, refL) << block;
        EXPECT_EQ (r, refR) << block;
    }
}

TEST (ChannelStrip, SilenceStaysSilent)
{
    auto q = defaults();
    set (q, P::eqLow, 6.0f);
    set (q, P::satDrive, 20.0f);
    set (q, P::compRatio, 8.0f);
    set (q, P::compThreshold, -40.0f);
    for (int mode = 0; mode <= 4; ++mode)
    {
        set (q, P::satMode, (float) mode);
        ChannelStrip strip;
        auto l = noise (256, 5), r = noise (256, 6);
        strip.process (q, rate, l.data(), r.data(), 256);
        const int n = 24000;
        std::vector<float> zl ((size_t) n, 0.0f), zr ((size_t) n, 0.0f);
        {
            // Recursive filters fade through denormal numbers and can get stuck there. Flushing
            // these to zero lets the tail end at exactly 0 within the first 22000 samples, which
            // the check below relies on.
            juce::ScopedNoDenormals noDenormals;
            strip.process (q, rate, zl.data(), zr.data(), n);
        }
        // After the filters' tail the output is exactly zero.
        for (int i = n - 2000; i < n; ++i)
            ASSERT_EQ (zl[(size_t) i], 0.0f) << mode << " " << i;
    }
}

TEST (ChannelStrip, ExtremeParametersKeepTheOutputFinite)
{
    const P strip[] = { P::eqLow, P::eqLowFreq, P::eqMid, P::eqMidFreq, P::eqMidQ, P::eqHigh, P::eqHighFreq,
                        P::eqLevel, P::satDrive, P::satMix, P::satTone, P::satLevel, P::satMode,
                        P::compThreshold, P::compRatio, P::compAttack, P::compRelease, P::compGain,
                        P::compKnee, P::compMix, P::volume, P::pan };
    std::mt19937 gen (1234);
    std::vector<float> mainL (128), mainR (128);
    ChannelStrip::Buses buses {};
    buses[0] = { mainL.data(), mainR.data() };

    for (int trial = 0; trial < 600; ++trial)
    {
        auto q = defaults();
        for (P p : strip)
        {
            const auto& s = spec (p);
            const float choices[] = { s.min, s.max, s.def, s.min + (s.max - s.min) * std::uniform_real_distribution<float> (0, 1) (gen) };
            q[(size_t) p] = choices[gen() % 4];
        }
        for (P p : { P::eqOn, P::satOn, P::compOn })
            q[(size_t) p] = (float) (gen() % 2);
        q[(size_t) P::satMode] = std::round (q[(size_t) P::satMode]);

        ChannelStrip st;
        for (int b = 0; b < 3; ++b)
        {
            // One strip takes three blocks: normal noise, then a left side 30 times as loud, then
            // single peaks of 1000. A NaN left in a filter memory or the envelope would carry on
            // into the next block.
            auto l = noise (128, (unsigned) (trial * 3 + b), b == 1 ? 30.0f : 1.0f);
            auto r = noise (128, (unsigned) (trial * 7 + b), 1.0f);
            if (b == 2)
                l[7] = 1000.0f, r[9] = -1000.0f;
            // route adds to the bus, so without clearing the check would also see earlier blocks.
            std::fill (mainL.begin(), mainL.end(), 0.0f);
            std::fill (mainR.begin(), mainR.end(), 0.0f);
            const float gr = st.process (q, rate, l.data(), r.data(), 128);
            ChannelStrip::route (q, l.data(), r.data(), 128, buses, nullptr);
            ASSERT_TRUE (std::isfinite (gr)) << trial;
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (mainL[(size_t) i]) && std::isfinite (mainR[(size_t) i])) << trial << " " << i;
        }
    }
}

// --- through the engine ------------------------------------------------------------------------

TEST (ChannelStripEngine, MutedCellSilencesItsSendsAndAMissingBusFallsBackToMain)
{
    Kit kit;
    test::setSampleCell (kit, 0, test::constantSample (0.5f, 48000));
    kit.cells[0][P::output] = 4.0f; // "Out 5"
    kit.cells[0][P::sendA] = 0.5f;
    kit.cells[0][P::sendB] = 0.5f;
    const std::vector<test::TimedMidi> note { test::noteOn (0, 36, 127) };

    test::RenderSettings mainOnly;
    mainOnly.enabledBuses = 1u;
    {
        test::RenderHarness h (kit, mainOnly);
        h.render (note, 4800);
        EXPECT_GT (std::abs (h.channel (0, 0)[1000]), 0.1f);
        // The flag tells whether the buffer was opened for writing since it was cleared, so it
        // shows that the sends were fed without looking at samples.
        EXPECT_FALSE (h.engine().sendBuffers.hasBeenCleared());
    }
    {
        test::RenderHarness h (kit); // with "Out 5" enabled the cell plays there, dry
        h.render (note, 4800);
        EXPECT_GT (std::abs (h.channel (4, 0)[1000]), 0.1f);
    }

    kit.cells[0].mute = true;
    test::RenderHarness h (kit, mainOnly);
    h.render (note, 48000);
    // Muting stops the sound, not the trigger. The counted hit also proves that the note arrived
    // and that the silence below comes from the mute.
    EXPECT_EQ (h.engine().hitCounts[0].load(), 1);
    EXPECT_TRUE (h.engine().sendBuffers.hasBeenCleared());
    for (int side = 0; side < 2; ++side)
        for (float x : h.channel (0, side))
            ASSERT_EQ (x, 0.0f);
}

TEST (ChannelStripEngine, ACellThatFallsSilentKeepsItsStripState)
{
    Kit kit;
    test::setSampleCell (kit, 0, test::constantSample (0.9f, 4800)); // a tenth of a second
    auto& cell = kit.cells[0];
    cell[P::compRatio] = 4.0f;
    cell[P::compThreshold] = -20.0f;
    // A slow release on purpose: if the strip kept running on silence, the envelope and the
    // reported reduction would change during the second render.
    cell[P::compRelease] = 1000.0f;
    cell[P::eqLow] = 6.0f;

    test::RenderHarness h (kit);
    h.render ({ test::noteOn (0, 36, 127) }, 9600);
    const auto& engine = h.engine();
    // The sample ends after 4800 of 9600 samples, so the voice must be free. The checks on gr and
    // eq0 make sure there is a state to keep; comparing zeros would prove nothing.
    ASSERT_FALSE (engine.voices[0].active);
    const float gr = engine.compGr[0].load();
    const float env = engine.cellState[0].strip.compEnv;
    const float eq0 = engine.cellState[0].strip.eqStates[0][0];
    EXPECT_GT (gr, 1.0f);
    EXPECT_NE (eq0, 0.0f);

    h.render ({}, 48000); // silent blocks: the strip does not run
    EXPECT_EQ (engine.compGr[0].load(), gr);
    EXPECT_EQ (engine.cellState[0].strip.compEnv, env);
    EXPECT_EQ (engine.cellState[0].strip.eqStates[0][0], eq0);
}

TEST (ChannelStripEngine, EveryStageOnWithStripModulationStaysRealTimeSafe)
{
    test::DenseOptions o;
    o.modulation = true;
    o.synthCells = true;
    Kit kit = test::denseKit (o);
    for (int c = 0; c < o.cells; ++c)
    {
        auto& cell = kit.cells[(size_t) c];
        cell[P::eqLow] = 6.0f;
        cell[P::eqMid] = -4.0f;
        cell[P::eqHigh] = 5.0f;
        cell[P::eqLevel] = -2.0f;
        cell[P::satDrive] = 18.0f;
        cell[P::satMode] = (float) (c % 5);
        cell[P::satTone] = 6000.0f;
        cell[P::satMix] = 0.8f;
        cell[P::compRatio] = 6.0f;
        cell[P::compThreshold] = -24.0f;
        cell[P::sendB] = 0.3f;
        cell[P::sendC] = 0.3f;
        cell[P::sendD] = 0.3f;
        // Modulation aimed at EQ, drive and send keeps strip values moving during the render, so
        // following them is part of what is measured.
        cell.mods[4] = { 8, (int) P::eqMidFreq, 74, 0.3f, false };
        cell.mods[5] = { 1, (int) P::satDrive, 74, 0.4f, false };
        cell.mods[6] = { 7, (int) P::sendB, 74, 0.4f, false };
        cell.mods[7] = { 9, (int) P::eqLevel, 74, -0.2f, false };
    }
    kit.masterMods[0] = { 5, (int) MP::hallLevel, 74, -0.3f, false };
    kit.masterMods[1] = { 6, (int) MP::mEqLow, 74, 0.5f, false };
    kit.masterMods[2] = { 1, (int) MP::d1Level, 74, -0.2f, false };

    const auto seq = test::denseSequence (1.5, 48000.0, o.cells, true);
    test::RenderHarness h (kit, { 48000.0, 256 });
    h.master[(size_t) MP::mLfo2Shape] = 4.0f;
    h.master[(size_t) MP::mLfo1Sync] = 6.0f;
    h.render (seq, 24000); // warm-up: every cell has sounded, every voice is taken

    // Counting starts afresh after the warm-up, so the zeros below describe the steady state.
    h.processAllocations = {};
    h.render (seq, 48000);
    EXPECT_EQ (h.processAllocations.allocations, 0u);
    EXPECT_EQ (h.processAllocations.deallocations, 0u);

    for (int ch = 0; ch < 32; ++ch)
        for (const float x : h.channel (ch / 2, ch % 2))
            ASSERT_TRUE (std::isfinite (x)) << ch;
    float reduction = 0.0f;
    for (int c = 0; c < o.cells; ++c)
        reduction = std::max (reduction, h.engine().compGr[(size_t) c].load());
    // At least one cell has to be compressing, or the test would have measured idle compressors.
    EXPECT_GT (reduction, 1.0f);
}
