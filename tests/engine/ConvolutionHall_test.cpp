/*
 * Checks a convolution reverb against direct convolution in double precision and follows the life
 * of its convolvers. setImpulse builds one for the engine rate and leaves it in `pending`; process
 * moves it to `current`, keeps the old one in `previous` while it fades, and then parks it in a
 * `retired` slot for another thread to free. The render helper drives process block by block, with
 * a hook between blocks that swaps impulses or changes values at a known position. Other tests
 * cover sleeping on silence, resampling, the tone controls and the path from a cell's send through
 * the engine.
 */
#include "engine/ConvolutionHall.h"
#include "support/AllocCounter.h"
#include "support/MasterDefaults.h"
#include "support/RenderHarness.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using trova::ConvolutionHall;
using trova::Convolver;
using trova::MP;
using trova::test::masterDefaults;
using trova::test::mv;
using Values = ConvolutionHall::MasterValues;
using trova::test::Stereo;

namespace
{

constexpr double rate = 48000.0;
// The block size the hall is prepared for. The renders stay within it, and the sleep limit counts
// it twice.
constexpr int prepared = 512;

// Noise that decays to e^-4, about 2 percent, at its end. smoothing sets how slowly a running
// average follows the noise: 1 passes it raw, 32 keeps mainly low frequencies, so neighbouring
// taps differ little. The crossfade test needs that to tell a jump from ordinary movement.
juce::AudioBuffer<float> noiseImpulse (int length, int seed, int smoothing = 1)
{
    juce::AudioBuffer<float> ir (2, length);
    juce::Random rng (seed);

    for (int c = 0; c < 2; ++c)
    {
        float avg = 0.0f;

        for (int i = 0; i < length; ++i)
        {
            const float x = rng.nextFloat() * 2.0f - 1.0f;
            avg += (x - avg) / (float) smoothing;
            ir.setSample (c, i, avg * std::exp (-4.0f * (float) i / (float) length));
        }
    }

    return ir;
}

juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> c;
    c.makeCopyOf (b);
    return c;
}

Stereo burst (size_t length, size_t from, size_t count, int seed)
{
    Stereo x (length);
    juce::Random rng (seed);

    for (size_t i = from; i < std::min (length, from + count); ++i)
    {
        x.l[i] = rng.nextFloat() - 0.5f;
        x.r[i] = rng.nextFloat() - 0.5f;
    }

    return x;
}

// The direct convolution in double of x (from sample `from` on, earlier input
// ignored) with the impulse, delayed by `delay` samples.
std::vector<double> reference (const std::vector<float>& x, const float* h, int taps, size_t from = 0, size_t delay = 0)
{
    std::vector<double> y (x.size(), 0.0);

    for (size_t i = from; i < x.size(); ++i)
    {
        // Zero input adds nothing, so skipping it changes no result and saves a whole inner loop
        // for each silent sample.
        if (x[i] == 0.0f)
            continue;

        // The tail past the end of x is dropped, as the rendered output has the same length. A 1
        // at i = 0 with a delay of 960 puts h[0] at y[960].
        for (size_t j = 0; j < (size_t) taps && i + j + delay < x.size(); ++j)
            y[i + j + delay] += (double) x[i] * (double) h[j];
    }

    return y;
}

double maxError (const std::vector<float>& got, const std::vector<double>& want, size_t from = 0, size_t to = SIZE_MAX)
{
    double err = 0.0;

    for (size_t i = from; i < std::min (to, want.size()); ++i)
        err = std::max (err, std::abs ((double) got[i] - want[i]));

    return err;
}

double peakOf (const std::vector<double>& v)
{
    double p = 0.0;

    for (double x : v)
        p = std::max (p, std::abs (x));

    return p;
}

float maxStep (const std::vector<float>& v, size_t from, size_t to)
{
    float m = 0.0f;

    // Starts at 1 at the earliest, because sample i is compared with the one before it; `to` must
    // not exceed the size.
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        m = std::max (m, std::abs (v[i] - v[i - 1]));

    return m;
}

using BlockHook = std::function<void (size_t pos, Values& values)>;

// Runs the hall block by block into a cleared Main; counts what process() itself
// allocates and frees on this thread.
Stereo render (ConvolutionHall& hall, const Stereo& in, int block, Values values, const BlockHook& hook = {},
               trova::test::AllocCounts* counts = nullptr)
{
    Stereo out (in.size());

    for (size_t pos = 0; pos < in.size(); pos += (size_t) block)
    {
        // The hook runs before the block that starts at pos and outside the counted stretch, so
        // setting an impulse in it may allocate. It changes render's own copy of the values, and a
        // change stays for later blocks. A test that waits for one exact position has to choose a
        // multiple of the block size.
        if (hook)
            hook (pos, values);

        const int n = (int) std::min ((size_t) block, in.size() - pos);
        const auto before = trova::test::threadAllocCounts();
        hall.process (in.l.data() + pos, in.r.data() + pos, out.l.data() + pos, out.r.data() + pos, n, values);
        const auto delta = trova::test::threadAllocCounts() - before;

        if (counts != nullptr)
        {
            counts->allocations += delta.allocations;
            counts->deallocations += delta.deallocations;
        }
    }

    return out;
}

// prepare comes first, so that setImpulse knows the engine rate and builds the convolver at once.
// It then waits in `pending` until the first processed block takes it over; `current` is still
// empty when this returns.
std::unique_ptr<ConvolutionHall> preparedHall (const juce::AudioBuffer<float>& ir, double engineRate = rate)
{
    auto hall = std::make_unique<ConvolutionHall>();
    hall->prepare (engineRate, prepared);
    hall->setImpulse (copyOf (ir), engineRate);
    return hall;
}

int occupiedRetireSlots (const ConvolutionHall& hall)
{
    int n = 0;

    for (const auto& slot : hall.retired)
        n += slot.load() != nullptr ? 1 : 0;

    return n;
}

juce::File findSystemFile (const juce::String& name, const juce::String& likelyFolder)
{
    for (const auto& root : { likelyFolder, juce::String ("/usr/share") })
        if (juce::File (root).isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (juce::File (root), true, name, juce::File::findFiles))
                return entry.getFile();

    return {};
}

//==============================================================================
struct RateCase
{
    double engineRate;
};

class HallResampling : public ::testing::TestWithParam<RateCase> {};

// A 44.1 kHz impulse in another engine: as many taps as the time it spans needs,
// its features at the same time, and the same level (sum of taps = DC gain).
TEST_P (HallResampling, KeepsLengthTimingAndLevel)
{
    const double engineRate = GetParam().engineRate;
    const int n = 4000;
    juce::AudioBuffer<float> ir (2, n);
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double bump = std::exp (-0.5 * std::pow ((i - 441) / 20.0, 2.0));           // at 10 ms
        // The second factor starts the tail at zero, so the impulse has no hard edge that
        // resampling would smear.
        const double tail = 0.3 * std::exp (-i / 800.0) * (1.0 - std::exp (-i / 30.0));
        ir.setSample (0, i, (float) (bump + tail));
        ir.setSample (1, i, (float) (0.5 * bump + tail));
        sum += bump + tail;
    }

    const auto resampled = ConvolutionHall::resample (ir, 44100.0, engineRate);
    // At 48 kHz the 4000 samples become 4353.7, rounded up to 4354. More taps add up to a larger
    // sum, so keeping the level means scaling them by 44100 / 48000 = 0.919; the DC check below
    // would show 1.09 without that.
    const int expectedLength = (int) std::ceil (n * engineRate / 44100.0);
    ASSERT_EQ (resampled.getNumSamples(), expectedLength);
    ASSERT_EQ (resampled.getNumChannels(), 2);

    double got = 0.0;
    int peakAt = 0;

    for (int i = 0; i < expectedLength; ++i)
    {
        got += resampled.getSample (0, i);

        if (resampled.getSample (0, i) > resampled.getSample (0, peakAt))
            peakAt = i;
    }

    // The interpolator itself passes a constant at 0.99; the rest is the tap gain.
    EXPECT_NEAR (got / sum, 1.0, 0.015);
    EXPECT_NEAR (peakAt, 0.01 * engineRate, 1.0);

    // And the hall builds from it.
    ConvolutionHall hall;
    hall.prepare (engineRate, prepared);
    hall.setImpulse (copyOf (ir), 44100.0);
    ASSERT_NE (hall.pending.load(), nullptr);
    EXPECT_EQ (hall.pending.load()->length, expectedLength);
}

// Covers a lower, a slightly higher and a much higher rate. Test names may hold only letters,
// digits and underscores, so the cast to int drops the decimal point.
INSTANTIATE_TEST_SUITE_P (Rates, HallResampling,
                          ::testing::Values (RateCase { 22050.0 }, RateCase { 48000.0 }, RateCase { 96000.0 }),
                          [] (const auto& info) { return std::to_string ((int) info.param.engineRate) + "Hz"; });

// Time at which the backward-integrated energy of a channel falls 20 dB.
double decaySeconds (const juce::AudioBuffer<float>& ir, double sampleRate)
{
    const float* h = ir.getReadPointer (0);
    const int n = ir.getNumSamples();
    // edc[i] is the energy from sample i to the end, and the extra last entry is zero so that the
    // sum needs no special case. The curve can only fall, whereas single samples of a hall jump up
    // and down. 20 dB down means a hundredth of the energy.
    std::vector<double> edc ((size_t) n + 1, 0.0);

    for (int i = n - 1; i >= 0; --i)
        edc[(size_t) i] = edc[(size_t) i + 1] + (double) h[i] * h[i];

    for (int i = 0; i < n; ++i)
        if (edc[(size_t) i] < edc[0] * 0.01)
            return i / sampleRate;

    return n / sampleRate;
}

TEST (ConvolutionHall, RealHallKeepsItsDecayInAnotherEngineRate)
{
    const auto file = findSystemFile ("greathall.wav", "/usr/share/gx_head");

    if (! file.existsAsFile())
        GTEST_SKIP() << "greathall.wav not found under /usr/share (Debian package guitarix-common)";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> ir ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&ir, 0, ir.getNumSamples(), 0, true, true);
    const double irRate = reader->sampleRate;
    const double original = decaySeconds (ir, irRate);

    for (double engineRate : { 44100.0, 96000.0 })
    {
        const auto resampled = ConvolutionHall::resample (ir, irRate, engineRate);
        EXPECT_EQ (resampled.getNumSamples(), (int) std::ceil (ir.getNumSamples() * engineRate / irRate));
        // An impulse played at the wrong rate would stretch or shrink the decay by the ratio of
        // the rates, far beyond this 1 percent.
        EXPECT_NEAR (decaySeconds (resampled, engineRate), original, 0.01 * original) << engineRate;
    }
}

//==============================================================================
TEST (ConvolutionHall, BuildsNothingBeforePrepareAndPrepareBuilds)
{
    const auto ir = noiseImpulse (3000, 1);
    ConvolutionHall hall;
    // The engine rate is not known yet, so the impulse is kept and no convolver is built. prepare
    // then puts one straight into `current`, not into `pending`.
    hall.setImpulse (copyOf (ir), rate);

    EXPECT_TRUE (hall.hasImpulse.load());
    EXPECT_EQ (hall.pending.load(), nullptr);
    EXPECT_EQ (hall.current, nullptr);

    hall.prepare (rate, prepared);
    ASSERT_NE (hall.current, nullptr);
    EXPECT_EQ (hall.current->length, 3000);
    EXPECT_EQ (hall.irLength.load(), 3000);

    // A click comes back as the impulse itself, from the first sample on.
    Stereo click (4000);
    click.l[0] = click.r[0] = 1.0f;
    const Stereo out = render (hall, click, 256, masterDefaults());

    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_NEAR (out.l[(size_t) i], ir.getSample (0, i), 1e-6f) << i;
        ASSERT_NEAR (out.r[(size_t) i], ir.getSample (1, i), 1e-6f) << i;
    }
}

TEST (ConvolutionHall, PrepareRebuildsOnlyForANewRate)
{
    ConvolutionHall hall;
    hall.prepare (rate, prepared);
    hall.setImpulse (noiseImpulse (4800, 2), rate);
    Stereo silence (512);
    // One block, even a silent one, moves the convolver from `pending` to `current`; before it
    // `first` would be null.
    render (hall, silence, 512, masterDefaults());
    const Convolver* first = hall.current.get();
    ASSERT_NE (first, nullptr);

    // A difference of 0.2 Hz counts as the same rate, and a new block size alone is no reason to
    // rebuild. 44.1 kHz is: the 4800 taps become 4800 x 44100 / 48000 = 4410.
    hall.prepare (rate + 0.2, 1024);
    EXPECT_EQ (hall.current.get(), first);

    hall.prepare (44100.0, 512);
    ASSERT_NE (hall.current, nullptr);
    EXPECT_EQ (hall.current->length, 4410);
    EXPECT_EQ (hall.irLength.load(), 4410);

    // Removing the impulse stops the path; a prepare for another rate builds nothing.
    hall.setImpulse ({}, 0.0);
    EXPECT_FALSE (hall.hasImpulse.load());
    EXPECT_EQ (hall.impulse.getNumSamples(), 0);
    hall.prepare (rate, prepared);
    EXPECT_EQ (hall.current, nullptr);
    EXPECT_EQ (hall.pending.load(), nullptr);
}

// A new impulse while the hall rings: the old reverb fades out and the new one in,
// no step in the output larger than the signal's own, then only the new one plays.
TEST (ConvolutionHall, NewImpulseWhilePlayingCrossfadesWithoutAJump)
{
    const auto a = noiseImpulse (6000, 3, 32);
    const auto b = noiseImpulse (6000, 4, 32);
    // 12800 is 50 blocks of 256. The hook compares positions for equality, so a swap off the block
    // grid would not happen.
    const size_t length = 30000, swapAt = 12800;
    Stereo in (length);

    for (size_t i = 0; i < length; ++i)
        in.l[i] = in.r[i] = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / (float) rate);

    auto hall = preparedHall (a);
    const Stereo out = render (*hall, in, 256, masterDefaults(), [&] (size_t pos, Values&) {
        if (pos == swapAt)
            hall->setImpulse (copyOf (b), rate);
    });

    const auto beforeL = reference (in.l, a.getReadPointer (0), 6000);
    // The new convolver starts empty at the swap, so its reference ignores earlier input instead
    // of convolving the whole signal.
    const auto afterL = reference (in.l, b.getReadPointer (0), 6000, swapAt);
    const auto afterR = reference (in.r, b.getReadPointer (1), 6000, swapAt);
    const double tol = 1e-5 * peakOf (beforeL);

    EXPECT_LT (maxError (out.l, beforeL, 0, swapAt), tol);
    // Between the swap and 2048 samples later both reverbs may sound together, so neither
    // reference fits; from then on the old one must be gone completely.
    EXPECT_LT (maxError (out.l, afterL, swapAt + 2048), tol);
    EXPECT_LT (maxError (out.r, afterR, swapAt + 2048), tol);

    // The signal's own steps: the old reverb's steady state, and the new one's
    // onset (it starts from the input at the swap). A switch without the fade
    // would step by about the whole amplitude.
    const std::vector<float> onsetL (afterL.begin(), afterL.end());
    const std::vector<float> onsetR (afterR.begin(), afterR.end());
    const float ownL = std::max (maxStep (out.l, swapAt - 6000, swapAt), maxStep (onsetL, swapAt, swapAt + 2304));
    const float ownR = std::max (maxStep (out.r, swapAt - 6000, swapAt), maxStep (onsetR, swapAt, swapAt + 2304));
    EXPECT_LE (maxStep (out.l, swapAt, swapAt + 2304), ownL * 1.01f);
    EXPECT_LE (maxStep (out.r, swapAt, swapAt + 2304), ownR * 1.01f);
    const auto ringing = std::minmax_element (out.l.begin() + swapAt - 2000, out.l.begin() + swapAt);
    EXPECT_GT (*ringing.second - *ringing.first, 10.0f * ownL) << "the test signal must be able to show a jump";

    EXPECT_EQ (hall->previous, nullptr);
    // The audio thread must not free memory, so it hands the faded-out convolver to a retire slot,
    // and releaseRetired deletes it when called outside the audio path.
    EXPECT_EQ (occupiedRetireSlots (*hall), 1);
    hall->releaseRetired();
    EXPECT_EQ (occupiedRetireSlots (*hall), 0);
}

TEST (ConvolutionHall, NewImpulseWhileAsleepTakesOverAtOnce)
{
    const auto a = noiseImpulse (2000, 5);
    const auto b = noiseImpulse (2000, 6);
    // The first burst ends at 500. With 2000 taps the path sleeps after 2000 + 2 x 512 + 8192 =
    // 11216 silent samples, well before the swap at 20480. The second burst comes after the swap,
    // so it must be heard through b alone.
    const size_t length = 30000, swapAt = 20480, second = 22000;
    Stereo in = burst (length, 0, 500, 1);
    const Stereo later = burst (length, second, 500, 2);

    for (size_t i = second; i < length; ++i)
    {
        in.l[i] = later.l[i];
        in.r[i] = later.r[i];
    }

    auto hall = preparedHall (a);
    const Stereo out = render (*hall, in, 512, masterDefaults(), [&] (size_t pos, Values&) {
        if (pos == swapAt)
        {
            EXPECT_TRUE (hall->idle);
            hall->setImpulse (copyOf (b), rate);
        }
    });

    // Asleep there is no tail to fade out, so the old convolver goes straight to a retire slot and
    // `previous` stays empty.
    EXPECT_EQ (hall->previous, nullptr);
    EXPECT_EQ (occupiedRetireSlots (*hall), 1);

    const auto wantL = reference (in.l, b.getReadPointer (0), 2000, second);
    EXPECT_LT (maxError (out.l, wantL, swapAt), 1e-5 * peakOf (wantL));
}

TEST (ConvolutionHall, TwoImpulsesBeforeTakeOverOnlyTheSecondPlays)
{
    const auto a = noiseImpulse (1500, 7);
    const auto b = noiseImpulse (2500, 8);
    ConvolutionHall hall;
    hall.prepare (rate, prepared);

    std::thread worker ([&] {
        hall.setImpulse (copyOf (a), rate);
        hall.setImpulse (copyOf (b), rate);
    });
    worker.join();

    // The first one never left `pending`: the worker freed it, nothing was parked.
    EXPECT_EQ (occupiedRetireSlots (hall), 0);
    ASSERT_NE (hall.pending.load(), nullptr);
    EXPECT_EQ (hall.pending.load()->length, 2500);

    Stereo click (3000);
    click.l[0] = click.r[0] = 1.0f;
    trova::test::AllocCounts counts;
    const Stereo out = render (hall, click, 128, masterDefaults(), {}, &counts);

    for (int i = 0; i < 2500; ++i)
        ASSERT_NEAR (out.l[(size_t) i], b.getSample (0, i), 1e-6f) << i;

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.deallocations, 0u);
}

// Take-over, crossfade, hand-off, sleep, take-over while asleep, switching off and
// on: the audio thread allocates and frees nothing through all of it.
TEST (ConvolutionHall, AudioPathNeverAllocatesOrFrees)
{
    auto hall = preparedHall (noiseImpulse (9000, 9));
    const size_t length = 120000;
    Stereo in = burst (length, 0, 20000, 3);
    const Stereo tail = burst (length, 60000, 30000, 4);

    for (size_t i = 60000; i < length; ++i)
    {
        in.l[i] = tail.l[i];
        in.r[i] = tail.r[i];
    }

    // The first burst ends at 20000, and with 3000 taps the path sleeps after 12216 silent
    // samples, so positions 49152 and 51200 find it asleep. The burst at 60000 wakes it with the
    // 20000-tap impulse. The switch is off for the blocks at 80384 and 80896, in the middle of
    // that burst. A count left at -1 would mean that the hook missed its position.
    int parkedAsleep = -1, parkedAfterSwap = -1;
    trova::test::AllocCounts counts;
    render (*hall, in, 512, masterDefaults(), [&] (size_t pos, Values& v) {
        if (pos == 10240)
            hall->setImpulse (noiseImpulse (3000, 10), rate);  // while playing: crossfade
        if (pos == 51200)
            hall->setImpulse (noiseImpulse (20000, 11), rate); // while asleep: at once
        if (pos == 49152)
            parkedAsleep = occupiedRetireSlots (*hall);
        if (pos == 58880)
            parkedAfterSwap = occupiedRetireSlots (*hall);
        mv (v, MP::irOn) = pos >= 80000 && pos < 81000 ? 0.0f : 1.0f;
    }, &counts);

    EXPECT_EQ (parkedAsleep, 1);    // the one faded out
    EXPECT_EQ (parkedAfterSwap, 1); // setImpulse freed that one; the one replaced asleep
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.deallocations, 0u);
}

TEST (ConvolutionHall, WaitsForAFreeRetireSlot)
{
    auto hall = preparedHall (noiseImpulse (1000, 12));
    Stereo in = burst (2048, 0, 2048, 5);
    render (*hall, in, 512, masterDefaults());
    ASSERT_FALSE (hall->idle);

    hall->setImpulse (noiseImpulse (1000, 13), rate);
    // The blockers go in after setImpulse, because that call frees what it finds in the slots and
    // would delete objects this vector owns. With no slot free there is nowhere to put the old
    // convolver, so the new one has to stay in `pending`.
    std::vector<std::unique_ptr<Convolver>> blockers;

    for (auto& slot : hall->retired)
    {
        blockers.push_back (std::make_unique<Convolver> (noiseImpulse (10, 1)));
        slot.store (blockers.back().get());
    }

    render (*hall, in, 512, masterDefaults());
    EXPECT_NE (hall->pending.load(), nullptr);

    // Emptied before the hall can free them itself, which would delete the blockers a second time.
    for (auto& slot : hall->retired)
        slot.store (nullptr); // the blockers belong to the test

    // One block of 512 is shorter than the crossfade, so the take-over has happened but the old
    // convolver is still held.
    render (*hall, burst (512, 0, 512, 6), 512, masterDefaults());
    EXPECT_EQ (hall->pending.load(), nullptr);
    EXPECT_NE (hall->previous, nullptr); // fading
}

//==============================================================================
// A burst, then silence: the whole tail (predelay + impulse) is played, then the
// path sleeps after predelay + impulse + 2 blocks + 8192 samples of silence, and
// from then on adds exactly nothing. Waking up later starts from a clean state.
TEST (ConvolutionHall, SleepsOnSilenceAfterTheWholeTail)
{
    const auto ir = noiseImpulse (5000, 14);
    auto values = masterDefaults();
    mv (values, MP::irPredelay) = 20.0f; // 960 samples
    const size_t length = 40960;
    Stereo in = burst (length, 0, 1000, 6);

    // Silence from the start: nothing at all, and the path stays asleep.
    {
        auto hall = preparedHall (ir);
        const Stereo out = render (*hall, Stereo (length), 512, values);
        EXPECT_TRUE (hall->idle);
        EXPECT_TRUE (std::all_of (out.l.begin(), out.l.end(), [] (float v) { return v == 0.0f; }));
    }

    auto hall = preparedHall (ir);
    // The hook runs before a block and sees the state the previous one left: entry 0 belongs to
    // block 0, recorded at position 512.
    std::vector<bool> idleAfter;
    const Stereo out = render (*hall, in, 512, values, [&] (size_t pos, Values&) {
        if (pos > 0)
            idleAfter.push_back (hall->idle);
    });

    // Blocks 2.. are silent; the limit 960 + 5000 + 2 × 512 + 8192 = 15176 is passed in block 31.
    EXPECT_FALSE (idleAfter[30]);
    // The burst ends inside block 1. Blocks 2 to 30 are 29 x 512 = 14848 silent samples, still
    // below the limit; block 31 brings them to 15360.
    EXPECT_TRUE (idleAfter[31]);

    const auto wantL = reference (in.l, ir.getReadPointer (0), 5000, 0, 960);
    EXPECT_LT (maxError (out.l, wantL), 1e-5 * peakOf (wantL));

    // The last tap sounds at 999 + 960 + 4999 = 6958. After that the FFT may leave rounding
    // residue, but from this block on the output must be exactly zero.
    for (size_t i = 31 * 512; i < length; ++i)
        ASSERT_EQ (out.l[i], 0.0f) << i;

    const Stereo again = burst (length, 100, 700, 7);
    const Stereo woken = render (*hall, again, 512, values);
    auto fresh = preparedHall (ir);
    const Stereo expected = render (*fresh, again, 512, values);
    // Exact equality with a new hall: sound left in the convolver or the predelay ring from before
    // the sleep would show here.
    EXPECT_EQ (woken.l, expected.l);
    EXPECT_EQ (woken.r, expected.r);
}

// Hosts may send empty blocks; one in the middle of a tail must change nothing.
TEST (ConvolutionHall, EmptyBlockMidTailChangesNothing)
{
    const auto ir = noiseImpulse (5000, 16);
    const auto values = masterDefaults();
    const Stereo in = burst (16384, 0, 2048, 17);

    auto plain = preparedHall (ir);
    const Stereo want = render (*plain, in, 512, values);

    auto hall = preparedHall (ir);
    float dummy[1] {};
    const Stereo got = render (*hall, in, 512, values, [&] (size_t, Values& v) {
        // An empty block before each real one. It must not move the predelay ring or the
        // convolver's position, nor be taken for silence that ends the tail.
        hall->process (dummy, dummy, dummy, dummy, 0, v);
    });

    EXPECT_EQ (got.l, want.l);
    EXPECT_EQ (got.r, want.r);
}

// The ring keeps sound older than the predelay in use; asleep, raising the predelay
// must not bring it back.
TEST (ConvolutionHall, RaisingThePredelayWhileAsleepReplaysNothing)
{
    const auto ir = noiseImpulse (100, 16);
    const size_t length = 24576, clickAt = 12288;
    Stereo in = burst (length, 0, 2000, 10);
    in.l[clickAt] = in.r[clickAt] = 1.0f;

    auto hall = preparedHall (ir);
    const Stereo out = render (*hall, in, 512, masterDefaults(), [&] (size_t pos, Values& v) {
        if (pos == clickAt)
        {
            EXPECT_TRUE (hall->idle);
            // 250 ms are 12000 samples, so the first read after the change reaches back to sample
            // 288, inside the burst of 0 to 1999; old ring content would sound again here. The
            // click itself must come out at 12288 + 12000 = 24288.
            mv (v, MP::irPredelay) = 250.0f;
        }
    });

    for (size_t i = clickAt; i < length; ++i)
    {
        const float want = i >= clickAt + 12000 && i < clickAt + 12100 ? ir.getSample (0, (int) (i - clickAt - 12000)) : 0.0f;
        ASSERT_NEAR (out.l[i], want, 1e-6f) << i;
    }
}

// Switching the send off mid-tail, or a prepare that keeps the convolver, must not
// let the frozen old tail (convolver or predelay ring) resume later.
TEST (ConvolutionHall, SwitchingOffOrPreparingForgetsTheOldTail)
{
    const auto ir = noiseImpulse (7000, 15);
    auto values = masterDefaults();
    // 4800 samples, so the ring as well as the convolver still holds sound when the first render
    // ends.
    mv (values, MP::irPredelay) = 100.0f;
    const Stereo sound = burst (8192, 0, 8192, 8);
    Stereo click (20000);
    click.l[0] = click.r[0] = 1.0f;

    auto fresh = preparedHall (ir);
    const Stereo expected = render (*fresh, click, 512, values);

    {
        auto hall = preparedHall (ir);
        render (*hall, sound, 512, values);
        auto off = values;
        // One block with the switch off is enough: the path falls asleep at once, without waiting
        // for the silence limit, and the next click must sound as in a new hall.
        mv (off, MP::irOn) = 0.0f;
        const Stereo during = render (*hall, Stereo (512), 512, off);
        EXPECT_TRUE (hall->idle);
        EXPECT_TRUE (std::all_of (during.l.begin(), during.l.end(), [] (float v) { return v == 0.0f; }));

        const Stereo out = render (*hall, click, 512, values);
        EXPECT_EQ (out.l, expected.l);
        EXPECT_EQ (out.r, expected.r);
    }
    {
        auto hall = preparedHall (ir);
        render (*hall, sound, 512, values);
        // At the same rate prepare keeps the convolver object, so the pointer stays equal, but it
        // has to empty the object and the ring.
        const Convolver* kept = hall->current.get();
        hall->prepare (rate, prepared);
        EXPECT_EQ (hall->current.get(), kept);

        const Stereo out = render (*hall, click, 512, values);
        EXPECT_EQ (out.l, expected.l);
        EXPECT_EQ (out.r, expected.r);
    }
}

// With a one-tap impulse the path shows its predelay, width, level and filters.
TEST (ConvolutionHall, PredelayWidthLevelAndFilters)
{
    // Convolving with a single 1 gives back the input, so the settings show by themselves. The
    // mono impulse serves both sides.
    juce::AudioBuffer<float> unit (1, 1);
    unit.setSample (0, 0, 1.0f);
    const size_t length = 9600;
    const Stereo in = burst (length, 0, length, 9);

    // Makes a new hall for each setting, so no filter or ring memory passes from one to the next.
    auto play = [&] (const std::function<void (Values&)>& set) {
        auto values = masterDefaults();
        set (values);
        auto hall = preparedHall (unit);
        return render (*hall, in, 480, values);
    };

    const Stereo plain = play ([] (Values&) {});
    for (size_t i = 0; i < length; ++i)
        ASSERT_NEAR (plain.l[i], in.l[i], 1e-7f) << "no filtering at 20 Hz and 20 kHz";

    const Stereo delayed = play ([] (Values& v) { mv (v, MP::irPredelay) = 10.0f; });
    // 10 ms are 480 samples. A pure delay must not alter the values, hence the exact comparison.
    for (size_t i = 0; i < length; ++i)
        ASSERT_EQ (delayed.l[i], i < 480 ? 0.0f : plain.l[i - 480]) << i;

    const Stereo narrow = play ([] (Values& v) { mv (v, MP::irWidth) = 0.0f; });
    for (size_t i = 0; i < length; ++i)
    {
        // At width 0 the difference between the sides is gone and both carry the middle, (L + R) /
        // 2.
        ASSERT_EQ (narrow.l[i], narrow.r[i]);
        ASSERT_NEAR (narrow.l[i], 0.5f * (in.l[i] + in.r[i]), 1e-7f);
    }

    const Stereo quieter = play ([] (Values& v) { mv (v, MP::irLevel) = -6.0f; });
    EXPECT_NEAR (quieter.l[100], plain.l[100] * std::pow (10.0f, -6.0f / 20.0f), 1e-7f);

    const Stereo muted = play ([] (Values& v) { mv (v, MP::irLevel) = -59.9f; });
    EXPECT_TRUE (std::all_of (muted.l.begin(), muted.l.end(), [] (float v) { return v == 0.0f; }));

    // High-pass at 300 Hz then low-pass at 3 kHz, against the same cookbook design in double.
    const Stereo filtered = play ([] (Values& v) {
        mv (v, MP::irLowCut) = 300.0f;
        mv (v, MP::irHighCut) = 3000.0f;
    });

    // In both designs b2 equals b0, so b0 appears twice in the difference equation. x is taken by
    // value and returned, which lets the two calls nest and leaves the input signal untouched.
    auto biquad = [] (std::vector<double> x, double f, bool highPass) {
        const double w0 = 2.0 * juce::MathConstants<double>::pi * f / rate, q = 1.0 / 1.4142;
        const double cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q), a0 = 1.0 + alpha;
        const double b0 = (highPass ? (1.0 + cw) : (1.0 - cw)) * 0.5 / a0;
        const double b1 = (highPass ? -(1.0 + cw) : (1.0 - cw)) / a0;
        const double a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (auto& v : x)
        {
            const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = v; y2 = y1; y1 = y;
            v = y;
        }

        return x;
    };

    std::vector<double> want (in.l.begin(), in.l.end());
    want = biquad (biquad (want, 300.0, true), 3000.0, false);
    EXPECT_LT (maxError (filtered.l, want), 1e-4 * peakOf (want));
}

} // namespace

//==============================================================================
// In the engine: send D of a cell reaches Main through the hall and nothing else.

TEST (ConvolutionHall, EngineSendDPlaysThroughTheHallIntoMain)
{
    using namespace trova::test;
    trova::Kit kit;
    setSampleCell (kit, 0, constantSample (0.25f, 480));
    auto& cell = kit.cells[0];
    cell[trova::P::velVolume] = 0.0f;
    cell[trova::P::output] = 1.0f; // dry on "Out 2"
    cell[trova::P::sendD] = 1.0f;

    juce::AudioBuffer<float> ir (1, 1001);
    // A new AudioBuffer is not zeroed; without this the taps before the one set below would hold
    // arbitrary values.
    ir.clear();
    ir.setSample (0, 1000, 0.5f);

    auto renderWith = [&] (bool irOn) {
        RenderHarness h (kit, { rate, 512 });
        auto& m = h.master;
        // The other effects are off, so that what reaches Main must have come through the hall.
        // The limiter is off too, since a changing gain would break the fixed ratio checked below.
        m[(size_t) MP::d1On] = 0.0f;
        m[(size_t) MP::d2On] = 0.0f;
        m[(size_t) MP::hallOn] = 0.0f;
        m[(size_t) MP::limiter] = 0.0f;
        m[(size_t) MP::irOn] = irOn ? 1.0f : 0.0f;
        h.engine().convolutionHall.setImpulse (copyOf (ir), rate);
        h.render ({ noteOn (0, 36, 127) }, 4096);
        EXPECT_EQ (h.processAllocations.allocations, 0u);
        EXPECT_EQ (h.processAllocations.deallocations, 0u);
        return std::make_pair (h.channel (0, 0), h.channel (1, 0));
    };

    const auto [mainOff, dryOff] = renderWith (false);
    // With the hall off Main must be exactly silent, which shows that send D has no other way
    // there.
    EXPECT_TRUE (std::all_of (mainOff.begin(), mainOff.end(), [] (float v) { return v == 0.0f; }));

    const auto [main, dry] = renderWith (true);
    ASSERT_NE (dry[100], 0.0f);

    for (size_t i = 0; i < 1000; ++i) // FFT rounding residue only
        ASSERT_LT (std::abs (main[i]), 1e-6f) << i;

    // The one tap at 1000 gives the send back 1000 samples later, at a fixed ratio to the dry cell.
    const float ratio = main[1100] / dry[100];
    // The ratio is measured at one sample instead of computed, so the gains on the way, the tap of
    // 0.5 among them, need not be known here. It divides by dry[100], hence the assertion above.
    // The loop then requires the same ratio at 400 positions, which stay within the 480 samples of
    // the sound.
    EXPECT_GT (ratio, 0.0f);

    for (size_t k = 0; k < 400; ++k)
        ASSERT_NEAR (main[1000 + k], ratio * dry[k], 1e-6f) << k;
}
