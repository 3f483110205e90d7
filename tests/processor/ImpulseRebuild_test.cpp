// The impulse prepared for the convolution hall, and the timer's rebuild scheduling.
#include "ProcessorFixture.h"

#include "model/MasterParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

using trova::MP;
using trova::test::drain;
using trova::test::Gate;
using trova::test::ProcessorAccess;

namespace
{
// Checks how an impulse sample is turned into what the convolution hall plays, and when that work
// is started. The first three tests call the static makeImpulse directly and compare its length,
// gain, fade and reversal with values worked out in the test. The others drive a whole processor:
// setIr and setHost change the inputs, a tick notices the change and queues a build on the sample
// pool, drain waits for it, and hallImpulse copies the result out. The irRebuilds counter ties the
// steps together, since it shows whether a tick started a build at all.
constexpr double rate = 48000.0;

// A decaying stereo noise burst whose channels differ, seconds long.
std::shared_ptr<trova::SampleData> burst (double seconds, int channels = 2, double sampleRate = rate)
{
    // The fixed seed makes each burst of one shape identical, so results repeat from run to run.
    // Channel 0 peaks at 0.7 and channel 1 at 0.3, which makes channel 0 the louder one. The
    // envelope falls to about 0.05 at the end whatever the length, so an unfaded burst has no
    // silent tail.
    auto s = std::make_shared<trova::SampleData>();
    const int n = (int) std::lround (seconds * sampleRate);
    s->buffer.setSize (channels, n);
    s->sampleRate = sampleRate;
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            s->buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * (float) std::exp (-3.0 * i / n) * (ch == 0 ? 0.7f : 0.3f));
    return s;
}

// The cast makes each product a double before it is summed; float sums over hundreds of thousands
// of samples would drift past the test's tolerances.
double energy (const float* x, int n)
{
    double e = 0.0;
    for (int i = 0; i < n; ++i)
        e += (double) x[i] * x[i];
    return e;
}

// Needs two channels. Takes the larger energy, not the sum, because the gain under test is set by
// the louder channel alone.
double louderEnergy (const juce::AudioBuffer<float>& b)
{
    return std::max (energy (b.getReadPointer (0), b.getNumSamples()), energy (b.getReadPointer (1), b.getNumSamples()));
}

// The end-fade weight at distance i from the last sample, for a fade of f samples.
double fadeWeight (int i, int f)
{
    // f must not be 0. For f = 480 the last sample (i = 0) gets about 0.00001, and the first faded
    // one (i = 479) about 0.9999975, so the fade joins the untouched part without a step.
    return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * 0.999 * (i + 1) / f);
}

// Stores the raw value directly into the entry for m, past any parameter setter. Nothing is
// rebuilt until a later tick compares the values.
void setHost (TrovalinProcessor& p, MP m, float raw)
{
    ProcessorAccess::hostValues (p)[(size_t) m]->store (raw);
}

// Replaces only the sample of the impulse slot, under the kit lock; its reference fields stay as
// they were. A null pointer empties the slot.
void setIr (TrovalinProcessor& p, std::shared_ptr<const trova::SampleData> s)
{
    auto k = p.lockKit();
    k->kit.ir.sample = std::move (s);
}

// Copies under the hall's mutex so the caller can inspect the buffer after the lock is gone. Drain
// the sample pool first, or the copy may still be the previous impulse.
juce::AudioBuffer<float> hallImpulse (TrovalinProcessor& p)
{
    auto& hall = ProcessorAccess::engine (p).convolutionHall;
    const std::lock_guard<std::mutex> l (hall.mutex);
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (hall.impulse);
    return copy;
}
} // namespace

// Each row is checked against a slow reference. The fade is 40 % of the length, but only where
// something was cut off: half of 96000 is 48000, faded over 19200. For the shortest length 40 % of
// 960 would be 384, so the 10 ms minimum of 480 applies. Anything beyond 6 s, 288000 samples, is
// cut and therefore faded too.
TEST (ImpulseRebuild, LengthsFadesAndGainFollowTheThreeValues)
{
    const auto twoSeconds = burst (2.0);
    const auto sevenSeconds = burst (7.0);

    struct Case
    {
        const char* what;
        std::shared_ptr<trova::SampleData> sample;
        // len is the fraction kept, size the factor by which the duration is stretched.
        float len, size;
        int length;  // expected samples
        int fade;    // expected fade length, 0 = none
    };
    const Case cases[] = {
        { "whole 2 s impulse", twoSeconds, 1.0f, 1.0f, 96000, 0 },
        { "half of it", twoSeconds, 0.5f, 1.0f, 48000, 19200 },
        { "7 s cut to 6 s", sevenSeconds, 1.0f, 1.0f, 288000, 115200 },
        { "stretched twice", twoSeconds, 1.0f, 2.0f, 191999, 0 },
        { "squeezed to half", twoSeconds, 1.0f, 0.5f, 48000, 0 },
        { "stretched past 6 s", sevenSeconds, 1.0f, 2.0f, 288000, 115200 },
        { "shortest length", twoSeconds, 0.0f, 1.0f, 960, 480 }, // 1 %, the fade at least 10 ms
        { "a hair off 1", twoSeconds, 1.0f, 1.0000005f, 96000, 0 }, // stretched, but gain from the source
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = TrovalinProcessor::makeImpulse (*c.sample, c.len, c.size, false);
        // Fatal checks, because the sample reads below would otherwise run outside the buffer.
        ASSERT_EQ (out.getNumChannels(), 2);
        ASSERT_EQ (out.getNumSamples(), c.length);

        const double stretch = c.size;
        // Up to this distance from 1 the gain is taken from the unstretched source. The float
        // 1.0000005f is really about 1.00000048, so its row is interpolated yet falls on this side
        // of the limit.
        const bool stretchedGain = std::abs (stretch - 1.0) > 1e-6;
        const int n = c.sample->buffer.getNumSamples();
        // Counts the output positions whose source position does not pass the last sample: for
        // 96000 samples stretched twice, 95999 * 2 = 191998, plus one is 191999.
        const int m = (int) std::floor ((n - 1) * stretch) + 1;

        // Reference in double: the stretched source, normalised over its whole length.
        auto reference = [&] (int ch, int j)
        {
            // Linear interpolation between neighbours: at stretch 2, index 1 reads position 0.5,
            // the mean of x[0] and x[1]. From the last source sample on there is no right
            // neighbour, so that sample itself is returned.
            const float* x = c.sample->buffer.getReadPointer (ch);
            const double p = j / stretch;
            const int i = (int) p;
            return i + 1 < n ? x[i] + ((double) x[i + 1] - x[i]) * (p - i) : (double) x[n - 1];
        };
        // One gain serves both channels, so their balance survives. The energy covers the whole
        // stretched length m, even where the output is cut to 6 s.
        double e = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            double ec = 0.0;
            if (stretchedGain)
                for (int j = 0; j < m; ++j)
                    ec += reference (ch, j) * reference (ch, j);
            else
                ec = energy (c.sample->buffer.getReadPointer (ch), n);
            e = std::max (e, ec);
        }
        // Brings the louder channel to an energy of 0.125 squared, the 1/64 expected further down.
        const double gain = 0.125 / std::sqrt (e);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Picks the start, a point in the body, the last sample before the fade, the middle of
            // the fade and the end.
            for (int j : { 0, 1, c.length / 3, c.length - c.fade - 1, c.length - c.fade / 2, c.length - 1 })
            {
                // Without a fade the mid-fade index equals the length and is left out.
                if (j < 0 || j >= c.length)
                    continue;
                const int fromEnd = c.length - 1 - j;
                const double w = fromEnd < c.fade ? fadeWeight (fromEnd, c.fade) : 1.0;
                EXPECT_NEAR (out.getSample (ch, j), reference (ch, j) * gain * w, 1e-6) << "channel " << ch << " index " << j;
            }
        }

        // The total energy is only predictable when nothing was cut or faded. The row a hair off 1
        // is left out as well, since its gain comes from the source and not from the interpolated
        // result.
        if (c.fade == 0)
        {
            if (stretchedGain || stretch == 1.0)
                EXPECT_NEAR (louderEnergy (out), 1.0 / 64.0, 1e-6);
        }
        else
            EXPECT_LT (std::abs (out.getSample (0, c.length - 1)), 0.01f * std::abs ((float) (reference (0, c.length - 1) * gain)) + 1e-9f);
    }
}

// Covers inputs that need special handling: one channel, almost no energy, no sample rate, no
// samples and a huge sample rate. The two channels made from mono are compared exactly, as both
// come from the same data.
TEST (ImpulseRebuild, MonoFeedsBothChannelsAndSilenceKeepsUnityGain)
{
    const auto mono = burst (0.5, 1);
    const auto out = TrovalinProcessor::makeImpulse (*mono, 1.0f, 1.0f, false);
    ASSERT_EQ (out.getNumSamples(), 24000);
    for (int j : { 0, 100, 23999 })
        EXPECT_EQ (out.getSample (0, j), out.getSample (1, j));

    // Normalising this one tiny sample would multiply it by 0.125 / 0.00001 = 12500. Below the
    // energy floor the gain stays 1 and the sample comes out bit for bit.
    auto silent = burst (0.1);
    silent->buffer.clear();
    silent->buffer.setSample (0, 10, 1e-5f); // energy 1e-10: below the floor
    const auto quiet = TrovalinProcessor::makeImpulse (*silent, 1.0f, 1.0f, false);
    EXPECT_EQ (quiet.getSample (0, 10), 1e-5f);

    auto rateless = burst (0.1);
    rateless->sampleRate = 0.0;
    EXPECT_EQ (TrovalinProcessor::makeImpulse (*rateless, 1.0f, 1.0f, false).getNumSamples(), 0);
    EXPECT_EQ (TrovalinProcessor::makeImpulse (trova::SampleData(), 1.0f, 1.0f, false).getNumSamples(), 0);

    // A crafted header may claim any rate: its 6 s limit and 10 ms fade exceed an int.
    auto absurd = burst (0.1);
    // The buffer still holds 4800 samples; only the claimed rate changes. Six seconds would be
    // 2.4e12 samples and 10 ms 4e9, both above 2147483647, so the limits must be applied before a
    // conversion to int.
    absurd->sampleRate = 4.0e11;
    EXPECT_EQ (TrovalinProcessor::makeImpulse (*absurd, 1.0f, 1.0f, false).getNumSamples(), 4800);
    const auto halfAbsurd = TrovalinProcessor::makeImpulse (*absurd, 0.5f, 1.0f, false);
    ASSERT_EQ (halfAbsurd.getNumSamples(), 2400);
    EXPECT_LT (std::abs (halfAbsurd.getSample (0, 2399)), 1e-3f * std::abs (halfAbsurd.getSample (0, 0)) + 1e-6f);
}

TEST (ImpulseRebuild, ReverseTrimsTheSilentTailAndKeepsASingleSample)
{
    auto one = std::make_shared<trova::SampleData>();
    one->sampleRate = rate;
    one->buffer.setSize (1, 1);
    one->buffer.setSample (0, 0, -0.5f);
    const auto single = TrovalinProcessor::makeImpulse (*one, 1.0f, 1.0f, true);
    ASSERT_EQ (single.getNumSamples(), 1);
    EXPECT_FLOAT_EQ (single.getSample (0, 0), -0.125f);
    EXPECT_FLOAT_EQ (single.getSample (1, 0), -0.125f);

    // A click, a quieter echo at 1000, then silence: reversed it starts at the echo.
    auto echo = std::make_shared<trova::SampleData>();
    echo->sampleRate = rate;
    echo->buffer.setSize (2, 4000);
    echo->buffer.clear();
    echo->buffer.setSample (0, 0, 1.0f);
    echo->buffer.setSample (1, 1000, 0.25f);
    echo->buffer.setSample (0, 3000, 0.00005f); // below -80 dB of the peak: trimmed
    // The last sample that counts is at 1000 in channel 1, so 1001 samples remain and the click at
    // 0 moves to index 1000. The trim has to look at both channels: channel 0 alone would leave
    // just the click.
    const auto rev = TrovalinProcessor::makeImpulse (*echo, 1.0f, 1.0f, true);
    ASSERT_EQ (rev.getNumSamples(), 1001);
    EXPECT_FLOAT_EQ (rev.getSample (1, 0), 0.25f * 0.125f);
    EXPECT_FLOAT_EQ (rev.getSample (0, 1000), 0.125f);

    // A faded impulse reversed begins with its fade as a fade-in.
    const auto loop = burst (1.0);
    const auto fwd = TrovalinProcessor::makeImpulse (*loop, 0.5f, 1.0f, false);
    const auto back = TrovalinProcessor::makeImpulse (*loop, 0.5f, 1.0f, true);
    // The quiet end of the fade may be trimmed before the reversal, so back can be shorter. Index
    // j of back is then index kept - 1 - j of fwd.
    ASSERT_LE (back.getNumSamples(), fwd.getNumSamples());
    const int kept = back.getNumSamples();
    for (int j : { 0, kept / 2, kept - 1 })
        EXPECT_EQ (back.getSample (0, j), fwd.getSample (0, kept - 1 - j));
}

// With the pool gated, the first build stays unfinished while the length changes three times. Each
// tick sees a build under way and starts none. The finished build still has the 96000 samples of
// the values it began with; the next tick notices the difference and builds once for 0.25, giving
// 24000.
TEST (ImpulseRebuild, ChangesDuringARebuildCauseExactlyOneMoreWithTheLatestValue)
{
    TrovalinProcessor p;
    setIr (p, burst (2.0));
    {
        Gate gate (ProcessorAccess::samplePool (p));
        ProcessorAccess::tick (p);
        // The counter already moves when a build is queued, not when it ends.
        EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 1);
        EXPECT_TRUE (ProcessorAccess::irBuilding (p).load());

        for (float len : { 0.8f, 0.6f, 0.25f })
        {
            setHost (p, MP::irLen, len);
            ProcessorAccess::tick (p);
        }
        EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 1);
    }
    drain (ProcessorAccess::samplePool (p));
    EXPECT_EQ (hallImpulse (p).getNumSamples(), 96000);

    ProcessorAccess::tick (p);
    EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 2);
    drain (ProcessorAccess::samplePool (p));
    EXPECT_EQ (hallImpulse (p).getNumSamples(), 24000);

    // Nothing changed since the last build, so further ticks must stay idle.
    ProcessorAccess::tick (p);
    ProcessorAccess::tick (p);
    EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 2);
}

// Taking the sample away counts as a rebuild of its own, hence 2, and clears hasImpulse. After
// that an empty slot causes no work.
TEST (ImpulseRebuild, RemovingTheSampleRemovesTheImpulseOnce)
{
    TrovalinProcessor p;
    ProcessorAccess::tick (p); // nothing loaded: nothing to build
    EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 0);

    setIr (p, burst (0.5));
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    EXPECT_TRUE (ProcessorAccess::engine (p).convolutionHall.hasImpulse.load());

    setIr (p, nullptr);
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 2);
    EXPECT_FALSE (ProcessorAccess::engine (p).convolutionHall.hasImpulse.load());

    setHost (p, MP::irLen, 0.3f); // values are not watched without a sample
    ProcessorAccess::tick (p);
    ProcessorAccess::tick (p);
    EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 2);
}

// A restored kit decodes its impulse anew; the new sample may well land where the old one lived.
// Placing both in the same storage makes that certain.
TEST (ImpulseRebuild, ASampleAtAReusedAddressIsStillANewImpulse)
{
    TrovalinProcessor p;
    alignas (trova::SampleData) static unsigned char storage[sizeof (trova::SampleData)];

    // Builds a copy inside the static storage; the deleter runs the destructor but frees nothing.
    // Only one such sample may exist at a time, so the previous one must be released, and jobs
    // using it drained, before the next call.
    auto inStorage = [] (double seconds)
    {
        const auto made = burst (seconds);
        auto* s = new (storage) trova::SampleData (*made);
        return std::shared_ptr<const trova::SampleData> (s, [] (const trova::SampleData* d) { d->~SampleData(); });
    };

    setIr (p, inStorage (0.5)); // A
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    EXPECT_EQ (hallImpulse (p).getNumSamples(), 24000);

    setIr (p, burst (0.25)); // B
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    EXPECT_EQ (hallImpulse (p).getNumSamples(), 12000);

    setIr (p, inStorage (0.75)); // A's place, restored with other content
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    // Three different samples, three builds, although the first and third share an address.
    // Comparing plain pointers with a remembered one would be fragile here.
    EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 3);
    EXPECT_EQ (hallImpulse (p).getNumSamples(), 36000);

    // The same trick without B in between: the first sample is gone, its address is reused.
    setIr (p, nullptr);
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    setIr (p, inStorage (0.5));
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    setIr (p, nullptr); // frees the storage's sample
    // The slot had to be emptied first, because the argument is built before setIr runs and would
    // overwrite a living sample. No tick falls in between, so the next one sees the same address
    // with other content.
    setIr (p, inStorage (0.25));
    ProcessorAccess::tick (p);
    drain (ProcessorAccess::samplePool (p));
    // Counting on from 3: the removal makes 4, the 0.5 s sample 5, the idle tick adds none, and
    // the 0.25 s sample makes 6.
    EXPECT_EQ (ProcessorAccess::irRebuilds (p).load(), 6);
    EXPECT_EQ (hallImpulse (p).getNumSamples(), 12000);
    setIr (p, nullptr);
}
