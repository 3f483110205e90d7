/*
 * Checks a convolver sample by sample against a direct convolution computed in double. Seeded
 * noise impulses, or recorded ones read from disk, go into a Convolver; a sparse test signal is
 * fed through it in host-sized blocks, and the largest deviation is judged relative to the peak of
 * the reference. The convolver adds into its output and carries history from one block to the
 * next, so a comparison needs a cleared output buffer and a convolver that is either new or reset.
 * Further tests cover the mono case, reset, decay to exact silence and non-finite taps.
 */
#include "engine/Convolver.h"
#include "support/AllocCounter.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

using trova::Convolver;
using trova::test::Stereo;

namespace
{

// Decaying noise, different in each channel: every tap different, so a partition
// taken from the wrong place or a channel mixed into the other shows.
juce::AudioBuffer<float> noiseImpulse (int length, int channels, int seed)
{
    juce::AudioBuffer<float> ir (channels, length);
    juce::Random rng (seed);

    // One generator runs on through both loops, so the second channel continues the sequence
    // instead of repeating it. Swapping the loops would change every multi-channel impulse. The
    // envelope falls from 1 at the first tap to about exp(-3) = 0.05 at the last, so late
    // partitions still carry enough level for an error to show.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            ir.setSample (c, i, (rng.nextFloat() * 2.0f - 1.0f) * std::exp (-3.0f * (float) i / (float) length));

    return ir;
}

// A dense noise burst, then single clicks spread far enough apart that every
// stage sees input in several of its partitions. Sparse, so that the double
// reference costs (non-zero inputs × taps) and stays fast.
Stereo testInput (size_t length, int seed, size_t span = SIZE_MAX)
{
    Stereo x (length);
    juce::Random rng (seed);

    for (size_t i = 0; i < std::min<size_t> (400, length); ++i)
    {
        x.l[i] = rng.nextFloat() * 2.0f - 1.0f;
        x.r[i] = rng.nextFloat() * 2.0f - 1.0f;
    }

    // Steps are 97 to 496 samples. The bound adds 300 to i instead of subtracting it from the
    // length, which would wrap around for short unsigned lengths. It also keeps the right
    // channel's offset write inside the buffer. A smaller span ends the clicks early and leaves
    // the rest silent, which limits the cost of the reference for long impulses.
    for (size_t i = 400; i + 300 < std::min (length, span); i += 97 + (size_t) rng.nextInt (400))
    {
        x.l[i] = rng.nextFloat() * 2.0f - 1.0f;
        // The right click lands 0 to 49 samples after the left one, so the channels differ in
        // timing as well as value. The smallest step is 97, so it can't overwrite the next click.
        x.r[i + (size_t) rng.nextInt (50)] = rng.nextFloat() * 2.0f - 1.0f;
    }

    return x;
}

// Direct convolution in double, one channel.
std::vector<double> reference (const std::vector<float>& x, const float* h, int taps, size_t length)
{
    std::vector<double> y (length, 0.0);

    for (size_t i = 0; i < x.size(); ++i)
    {
        if (x[i] == 0.0f)
            continue;

        // Echoes past the end of the output are cut off. With 3 taps, length 5 and i = 4, end is
        // min (5, 7) = 5 and only h[0] contributes.
        const size_t end = std::min (length, i + (size_t) taps);

        for (size_t t = i; t < end; ++t)
            y[t] += (double) x[i] * (double) h[t - i];
    }

    return y;
}

void runInto (Convolver& c, const Stereo& in, Stereo& out, int block)
{
    for (size_t pos = 0; pos < in.size(); pos += (size_t) block)
    {
        // The last block may be shorter: 3064 samples in blocks of 2000 run as 2000 and then 1064.
        const int n = (int) std::min ((size_t) block, in.size() - pos);
        c.process (in.l.data() + pos, in.r.data() + pos, out.l.data() + pos, out.r.data() + pos, n);
    }
}

Stereo run (Convolver& c, const Stereo& in, int block)
{
    // A new buffer for each run, because process adds to what is already there.
    Stereo out (in.size());
    runInto (c, in, out, block);
    return out;
}

// Largest deviation from the reference, relative to the reference's peak.
double relativeError (const std::vector<float>& got, const std::vector<double>& want)
{
    double peak = 0.0, err = 0.0;

    for (size_t i = 0; i < want.size(); ++i)
    {
        peak = std::max (peak, std::abs (want[i]));
        err = std::max (err, std::abs ((double) got[i] - want[i]));
    }

    // A silent reference has no peak to divide by, so the absolute error is returned instead. With
    // a peak of 20, an error of 0.0001 gives 0.000005, which passes a tolerance of 1e-5.
    return peak > 0.0 ? err / peak : err;
}

juce::File findSystemFile (const juce::String& name, const juce::StringArray& likelyFolders)
{
    // Keyed by name alone: a later call with other folders gets the first answer. Failed searches
    // are stored too, so the recursive walk through /usr/share happens at most once per name.
    static std::map<juce::String, juce::File> cache;

    if (auto it = cache.find (name); it != cache.end())
        return it->second;

    // Stays a default File if nothing matches, so callers must test existsAsFile before using the
    // result.
    juce::File found;

    for (const auto& folder : likelyFolders)
    {
        const juce::File dir (folder);

        if (! dir.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (dir, true, name, juce::File::findFiles))
        {
            found = entry.getFile();
            break;
        }

        if (found.existsAsFile())
            break;
    }

    if (! found.existsAsFile())
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/usr/share"), true, name, juce::File::findFiles))
        {
            found = entry.getFile();
            break;
        }

    cache[name] = found;
    return found;
}

bool readAudio (const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // On failure buffer and rate are left as they were.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    rate = reader->sampleRate;
    return true;
}

void expectMatchesReference (const juce::AudioBuffer<float>& ir, const Stereo& in, const Stereo& out,
                             double tolerance, const std::string& what)
{
    const float* hl = ir.getReadPointer (0);
    // A mono impulse serves as the reference for both sides; channels beyond the second are
    // ignored.
    const float* hr = ir.getReadPointer (ir.getNumChannels() > 1 ? 1 : 0);
    const auto wantL = reference (in.l, hl, ir.getNumSamples(), in.size());
    const auto wantR = reference (in.r, hr, ir.getNumSamples(), in.size());

    EXPECT_LT (relativeError (out.l, wantL), tolerance) << what << " left";
    EXPECT_LT (relativeError (out.r, wantR), tolerance) << what << " right";
}

//==============================================================================
struct LengthCase
{
    int length;
    int stages;
};

class ConvolverLength : public ::testing::TestWithParam<LengthCase> {};

// Zero latency and the same output whatever the host's block size: every sample,
// from the first on, matches a direct convolution in double.
TEST_P (ConvolverLength, MatchesDirectConvolutionForEveryBlockSize)
{
    const auto [length, stages] = GetParam();
    const auto ir = noiseImpulse (length, 2, length);
    const Stereo in = testInput ((size_t) length + 3000, 7);

    const auto wantL = reference (in.l, ir.getReadPointer (0), length, in.size());
    const auto wantR = reference (in.r, ir.getReadPointer (1), length, in.size());

    // One sample at a time, a size that doesn't divide the powers of two, and blocks below and
    // above the 1024-tap boundary.
    for (int block : { 1, 37, 64, 512, 2000 })
    {
        // Built anew for each block size, so no history from the previous pass reaches the
        // comparison.
        Convolver c (ir);
        ASSERT_EQ (c.numStages(), stages);
        ASSERT_EQ (c.length, length);

        const Stereo out = run (c, in, block);
        EXPECT_LT (relativeError (out.l, wantL), 1e-5) << "block " << block;
        EXPECT_LT (relativeError (out.r, wantR), 1e-5) << "block " << block;
    }
}

// The lengths sit on both sides of each point where a stage is added: 64 and 65, 1024 and 1025,
// 8192 and 8193. The length forms the test name, so it must be unique in this list.
INSTANTIATE_TEST_SUITE_P (Lengths, ConvolverLength,
                          ::testing::Values (LengthCase { 1, 0 }, LengthCase { 64, 0 }, LengthCase { 65, 1 },
                                             LengthCase { 1024, 1 }, LengthCase { 1025, 2 }, LengthCase { 8192, 2 },
                                             LengthCase { 8193, 3 }, LengthCase { 30000, 3 }),
                          [] (const auto& info) { return "taps" + std::to_string (info.param.length); });

TEST (Convolver, MonoImpulseServesBothChannels)
{
    const auto ir = noiseImpulse (3000, 1, 3);
    // The two input channels differ, so sharing one impulse must not merge their signals.
    const Stereo in = testInput (6000, 11);
    Convolver c (ir);
    expectMatchesReference (ir, in, run (c, in, 128), 1e-5, "mono impulse");
}

TEST (Convolver, AddsIntoWhatTheOutputHolds)
{
    // With a single tap of 0.5, outL[0] becomes 1 + 1 × 0.5 = 1.5, while outR[2] starts at zero
    // and becomes 2 × 0.5 = 1.
    juce::AudioBuffer<float> ir (1, 1);
    ir.setSample (0, 0, 0.5f);
    Convolver c (ir);

    const float in[4] { 1.0f, -1.0f, 2.0f, 0.0f };
    float outL[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float outR[4] {};
    c.process (in, in, outL, outR, 4);

    EXPECT_FLOAT_EQ (outL[0], 1.5f);
    EXPECT_FLOAT_EQ (outL[1], 0.5f);
    EXPECT_FLOAT_EQ (outR[2], 1.0f);
}

// After reset the convolver behaves exactly like a new one: nothing of what it
// heard before leaks into later output. It does so without touching the heap.
TEST (Convolver, ResetForgetsEverythingWithoutAllocating)
{
    // 20000 taps are enough for three stages, so reset has history to clear in each of them.
    const auto ir = noiseImpulse (20000, 2, 5);
    const Stereo noise = testInput (30000, 1);
    const Stereo probe = testInput (30000, 2);

    Convolver used (ir);
    run (used, noise, 100);

    // Allocated before counting starts. For the same reason runInto is used here and not run,
    // which would allocate its output inside the counted stretch.
    Stereo afterReset (probe.size());
    const auto before = trova::test::threadAllocCounts();
    used.reset();
    runInto (used, probe, afterReset, 256);
    const auto delta = trova::test::threadAllocCounts() - before;

    Convolver fresh (ir);
    const Stereo expected = run (fresh, probe, 256);

    // Exact equality is fair because both runs use the same impulse, input and block size, and so
    // the same arithmetic.
    EXPECT_EQ (afterReset.l, expected.l);
    EXPECT_EQ (afterReset.r, expected.r);
    EXPECT_EQ (delta.allocations, 0u);
    EXPECT_EQ (delta.deallocations, 0u);
}

TEST (Convolver, SilenceAfterTheTailIsExactlyZero)
{
    const int length = 9000;
    const auto ir = noiseImpulse (length, 2, 9);
    Stereo in (40000);

    for (size_t i = 0; i < 500; ++i)
        in.l[i] = in.r[i] = std::sin ((float) i * 0.05f);

    Convolver c (ir);
    const Stereo out = run (c, in, 300);

    // Input ends at 499, its last echo is at 498 + length. The FFT stages leave rounding
    // residue (far below the signal) until the input has left every partition of the
    // 4096 stage, at most 8192 samples later; from then on the output is exactly zero.
    float peak = 0.0f;

    for (float v : out.l)
        peak = std::max (peak, std::abs (v));

    for (size_t i = 500 + length; i < in.size(); ++i)
    {
        // The small allowance covers samples 9500 to 17691; from 17692 to the end at 39999 the
        // limit is zero. The left channel's peak sets the scale for both sides.
        const float limit = i < 500 + length + 8192 ? 1e-6f * peak : 0.0f;
        ASSERT_LE (std::abs (out.l[i]), limit) << "sample " << i;
        ASSERT_LE (std::abs (out.r[i]), limit) << "sample " << i;
    }
}

TEST (Convolver, NonFiniteTapsAreTreatedAsZero)
{
    auto ir = noiseImpulse (2000, 2, 4);
    ir.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    // The bad taps lie in different regions: 10 is within the first 64 taps, 1500 beyond the first
    // 1024.
    ir.setSample (1, 1500, std::numeric_limits<float>::infinity());

    // The reference needs its own cleaned copy, since a NaN tap would spread through its sums. The
    // convolver still gets the impulse with the bad values.
    auto clean = ir;
    clean.setSample (0, 10, 0.0f);
    clean.setSample (1, 1500, 0.0f);

    const Stereo in = testInput (5000, 3);
    Convolver c (ir);
    expectMatchesReference (clean, in, run (c, in, 64), 1e-5, "cleaned impulse");
}

//==============================================================================
// Impulses recorded by others, as shipped by Debian packages.
TEST (Convolver, RealHallImpulse)
{
    const auto file = findSystemFile ("greathall.wav", { "/usr/share/gx_head" });

    if (! file.existsAsFile())
        GTEST_SKIP() << "greathall.wav not found under /usr/share (Debian package guitarix-common)";

    juce::AudioBuffer<float> ir;
    double rate = 0.0;
    ASSERT_TRUE (readAudio (file, ir, rate)) << file.getFullPathName();
    ASSERT_GT (ir.getNumSamples(), 8192); // reaches the 4096 stage

    // Clicks stop before sample 11700, although the signal lasts as long as the impulse plus 2000
    // samples.
    const Stereo in = testInput (ir.getNumSamples() + 2000, 21, 12000);

    for (int block : { 37, 512 })
    {
        Convolver c (ir);
        EXPECT_EQ (c.numStages(), 3);
        expectMatchesReference (ir, in, run (c, in, block), 1e-5, "greathall, block " + std::to_string (block));
    }
}

TEST (Convolver, RealStereoImpulseFromTwoMonoFiles)
{
    const auto left = findSystemFile ("street2-L.wav", { "/usr/share/jconvolver" });
    // Taken from the folder where the left file was found, so that both halves come from the same
    // set.
    const auto right = left.getSiblingFile ("street2-R.wav");

    if (! left.existsAsFile() || ! right.existsAsFile())
        GTEST_SKIP() << "street2-L/R.wav not found under /usr/share (Debian package jconvolver-config-files)";

    juce::AudioBuffer<float> l, r;
    double rateL = 0.0, rateR = 0.0;
    ASSERT_TRUE (readAudio (left, l, rateL));
    ASSERT_TRUE (readAudio (right, r, rateR));

    // The shorter file sets the length, so neither copy reads past its source.
    const int n = std::min (l.getNumSamples(), r.getNumSamples());
    juce::AudioBuffer<float> ir (2, n);
    ir.copyFrom (0, 0, l, 0, 0, n);
    ir.copyFrom (1, 0, r, 0, 0, n);

    const Stereo in = testInput ((size_t) n + 1000, 5);
    Convolver c (ir);
    expectMatchesReference (ir, in, run (c, in, 100), 1e-5, "street2");
}

} // namespace
