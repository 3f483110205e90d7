/*
 * Plays impulses and noise through a TapeDelay and checks where the echoes land, that the output
 * is exactly zero where nothing may sound, and that long or extreme runs stay bounded. A test
 * takes its rows from masterDefaults or cleanDelay1, changes single ones through mv, and calls
 * prepare before the first process. Apart from the resting test, input goes through render, which
 * cuts it into blocks. The delay keeps its tape and glide between calls, so a second render on the
 * same object carries on from the first. Where sound alone proves too little, tests read fields
 * such as smoothed or resting directly.
 */
#include "engine/TapeDelay.h"
#include "support/MasterDefaults.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using trova::MP;
using trova::TapeDelay;
using trova::test::masterDefaults;
using trova::test::mv;
using trova::test::Stereo;
using trova::test::noise;
using trova::test::peakIn;

namespace
{

struct Rendered
{
    // The hall feed is kept apart from Main because it has its own amount. Both are as long as the
    // input, so one index means the same moment in all of them.
    Stereo out, hall;
};

// Delay 1 with its feedback filters opened up and everything off that colours an echo.
std::array<float, 68> cleanDelay1()
{
    auto v = masterDefaults();
    mv (v, MP::d1Mode) = 0.0f;
    mv (v, MP::d1Offset) = 0.0f;
    // Without feedback an impulse gives a single echo, so any other non-zero sample is an error.
    mv (v, MP::delayFeedback) = 0.0f;
    mv (v, MP::d1LowCut) = 20.0f;
    mv (v, MP::d1HighCut) = 20000.0f;
    mv (v, MP::d1ModDepth) = 0.0f;
    mv (v, MP::d1Drive) = 0.0f;
    // 0 dB is unity gain, so an impulse of 1 can be expected back as exactly 1.
    mv (v, MP::d1Level) = 0.0f;
    mv (v, MP::d1ToHall) = 0.0f;
    return v;
}

// Rows and tempo stay fixed for the whole call and d is not reset. Tests therefore call this twice
// on one delay to provoke a glide or a switch, and build another delay when they need a clean
// start.
Rendered render (TapeDelay& d, const Stereo& in, const std::array<float, 68>& v, int block,
                 double bpm = 120.0)
{
    const size_t n = in.l.size();
    Rendered r { Stereo (n), Stereo (n) };
    for (size_t pos = 0; pos < n; pos += (size_t) block)
    {
        // The last block takes what is left: 4800 samples in blocks of 512 make nine full blocks
        // and one of 192.
        const int len = (int) std::min ((size_t) block, n - pos);
        d.process (in.l.data() + pos, in.r.data() + pos, r.out.l.data() + pos, r.out.r.data() + pos,
                   r.hall.l.data() + pos, r.hall.r.data() + pos, len, v, bpm);
    }
    return r;
}

} // namespace

TEST (TapeDelay, ImpulseComesBackAtTheSetTime)
{
    constexpr double rate = 48000.0;
    const int maxDelay = (int) (rate * TapeDelay::maxSeconds); // the buffer's L - 8

    struct Case { float timeMs; float sync; double bpm; int expected; };
    // Expected values are samples at 48 kHz. With sync at 0 the time row counts, 250 ms × 48 =
    // 12000; otherwise it is ignored. "1/4 T" at 120 bpm is two thirds of 500 ms, 333.3 ms or
    // 16000 samples.
    const Case cases[] = {
        { 250.0f, 0.0f, 120.0, 12000 },
        { 10.0f, 0.0f, 120.0, 480 },
        { 250.0f, 9.0f, 120.0, 24000 },      // "1/4" at 120 bpm: 500 ms
        { 250.0f, 8.6f, 120.0, 24000 },      // rounds to "1/4", never reads "1/4 T"
        { 250.0f, 8.4f, 120.0, 16000 },      // rounds to "1/4 T"
        { 250.0f, 6.0f, 10.0, 72000 },       // "1/8" at 10 bpm uses 20 bpm: 1.5 s
        { 250.0f, 14.0f, 20.0, maxDelay },   // 12 s is held at the end of the tape
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "time " << c.timeMs << " sync " << c.sync << " bpm " << c.bpm);
        // A new delay for each case takes its first time at once; a shared one would glide there
        // from the previous case and miss the expected sample.
        TapeDelay d;
        d.prepare (rate);
        auto v = cleanDelay1();
        mv (v, MP::delayTime) = c.timeMs;
        mv (v, MP::d1Sync) = c.sync;

        // The 100 extra samples put the echo inside the render and leave room to see that nothing
        // follows it.
        Stereo in ((size_t) c.expected + 100);
        in.l[0] = 1.0f;
        const auto r = render (d, in, v, 512, c.bpm);

        // These delays are whole numbers of samples, so the echo must come back undivided, with
        // exact zeros on both sides. The right channel gets no input and must stay silent, which
        // also rules out crossfeed in this mode.
        EXPECT_FLOAT_EQ (r.out.l[(size_t) c.expected], 1.0f);
        EXPECT_EQ (peakIn (r.out.l, 0, (size_t) c.expected), 0.0f);
        EXPECT_EQ (peakIn (r.out.l, (size_t) c.expected + 1, in.l.size()), 0.0f);
        EXPECT_EQ (peakIn (r.out.r, 0, in.l.size()), 0.0f);
    }
}

TEST (TapeDelay, GlideSettlesExactlyOnItsTarget)
{
    constexpr double rate = 48000.0;
    TapeDelay d;
    d.prepare (rate);
    auto v = cleanDelay1();
    mv (v, MP::delayTime) = 250.0f;
    Stereo silence (4800);
    render (d, silence, v, 512);
    ASSERT_DOUBLE_EQ (d.smoothed, 12000.0);

    // After 3 s (25 time constants) the time must sit on 1 s; a float glide would stall
    // several samples short and the synced echoes would drift.
    mv (v, MP::delayTime) = 1000.0f;
    Stereo glide ((size_t) (3 * rate));
    render (d, glide, v, 512);
    // The 36000 samples between the two times shrink by e^-25 to about 5e-7, so this tolerance
    // leaves ample room for rounding but none for a stalled glide.
    EXPECT_NEAR (d.smoothed, 48000.0, 1.0e-3);

    Stereo in (48100);
    in.l[0] = 1.0f;
    const auto r = render (d, in, v, 512);
    EXPECT_NEAR (r.out.l[48000], 1.0f, 1.0e-4f);
    // The time is now only nearly whole, so interpolation may leave a trace beside the echo. The
    // range excludes its end, which leaves out sample 47999.
    EXPECT_LT (peakIn (r.out.l, 0, 47999), 1.0e-4f);
}

TEST (TapeDelay, WowAtTheEndOfTheTapeNeverWrapsIntoFreshSamples)
{
    // A time held at the end of the tape with full wow would, unclamped, read past the end
    // and play what was written a moment ago.
    constexpr double rate = 24000.0;
    TapeDelay d;
    d.prepare (rate);
    auto v = cleanDelay1();
    mv (v, MP::d1Sync) = 14.0f; // "1/1" at 20 bpm: 12 s, held at ~6.2 s
    mv (v, MP::d1ModDepth) = 1.0f;
    mv (v, MP::d1ModRate) = 8.0f;

    // Two seconds of input are far shorter than the held delay, so no true echo can arrive during
    // the render and any output at all must come from a wrapped read.
    Stereo in ((size_t) (2 * rate));
    // Pulses in both channels every 97 samples fill the freshly written tape closely enough that a
    // read head straying into it would soon meet one.
    for (size_t i = 0; i < in.l.size(); i += 97)
        in.l[i] = in.r[i] = 1.0f;
    const auto r = render (d, in, v, 256, 20.0);
    EXPECT_EQ (peakIn (r.out.l, 0, in.l.size()), 0.0f);
    EXPECT_EQ (peakIn (r.out.r, 0, in.l.size()), 0.0f);
}

TEST (TapeDelay, PingPongStartsLeftAndAlternates)
{
    constexpr double rate = 24000.0;
    TapeDelay d;
    d.prepare (rate);
    auto v = cleanDelay1();
    mv (v, MP::d1Mode) = 1.0f;
    mv (v, MP::delayFeedback) = 0.7f;
    mv (v, MP::delayTime) = 100.0f; // 2400 samples
    mv (v, MP::d1Offset) = 0.3f;    // ignored outside "Stereo"

    Stereo in (6 * 2400);
    // The first echo is expected on the left although only the right has input, so this also
    // proves that both inputs feed the ping-pong chain.
    in.r[0] = 1.0f; // one input only
    const auto r = render (d, in, v, 64);

    for (int k = 1; k <= 5; ++k)
    {
        SCOPED_TRACE (k);
        const size_t at = (size_t) (k * 2400);
        // The window opens 2 samples early and runs on to catch an echo that the loop's filters
        // have smeared. With feedback at 0.7 the fifth echo still has about 0.7^4 = 0.24 of the
        // first one's level before filtering, hence the low threshold below.
        const float left = peakIn (r.out.l, at - 2, at + 20);
        const float right = peakIn (r.out.r, at - 2, at + 20);
        if (k % 2 == 1)
        {
            EXPECT_GT (left, 0.05f);
            EXPECT_EQ (right, 0.0f);
        }
        else
        {
            EXPECT_GT (right, 0.05f);
            EXPECT_EQ (left, 0.0f);
        }
    }
}

TEST (TapeDelay, WidthZeroIsTheMidAndTheHallFeedIgnoresTheLevel)
{
    constexpr double rate = 24000.0;
    TapeDelay d;
    d.prepare (rate);
    auto v = cleanDelay1();
    // Different times left and right make the two channels differ, so the equal hall channels
    // checked below can only come from the width collapsing them to the mid.
    mv (v, MP::d1Offset) = 0.12f;
    mv (v, MP::delayFeedback) = 0.5f;
    mv (v, MP::d1Width) = 0.0f;
    mv (v, MP::d1Level) = -60.0f; // silent on Main
    mv (v, MP::d1ToHall) = 0.5f;

    const auto in = noise (24000, 2000, 0.5f, 7);
    const auto r = render (d, in, v, 128);
    EXPECT_EQ (peakIn (r.out.l, 0, in.l.size()), 0.0f);
    EXPECT_EQ (peakIn (r.out.r, 0, in.l.size()), 0.0f);
    EXPECT_EQ (r.hall.l, r.hall.r);
    EXPECT_GT (peakIn (r.hall.l, 0, in.l.size()), 0.01f);

    // Level 0 dB: Main carries twice the hall feed.
    TapeDelay d2;
    d2.prepare (rate);
    mv (v, MP::d1Level) = 0.0f;
    const auto r2 = render (d2, in, v, 128);
    // The hall amount is 0.5 and Main is now at unity, so the ratio is 1 / 0.5 = 2. It holds only
    // while the hall feed is taken before the level.
    for (size_t i = 0; i < in.l.size(); i += 101)
        EXPECT_FLOAT_EQ (r2.out.l[i], 2.0f * r2.hall.l[i]);
}

TEST (TapeDelay, SwitchingOffAndOnStartsFromSilenceAtTheNewTime)
{
    constexpr double rate = 24000.0;
    TapeDelay d;
    d.prepare (rate);
    auto v = cleanDelay1();
    mv (v, MP::delayFeedback) = 0.8f;
    mv (v, MP::delayTime) = 300.0f;
    // The result is dropped; this run only loads the tape and the filters with material that must
    // not return later.
    render (d, noise (12000, 6000, 0.8f, 3), v, 512);

    mv (v, MP::d1On) = 0.0f;
    const auto off = render (d, noise (2048, 2048, 0.8f, 4), v, 512);
    EXPECT_EQ (peakIn (off.out.l, 0, 2048), 0.0f);

    mv (v, MP::d1On) = 1.0f;
    mv (v, MP::delayTime) = 50.0f; // no glide from 300 ms: the time jumps
    const auto in = noise (9000, 3000, 0.5f, 5);
    const auto again = render (d, in, v, 100);

    TapeDelay fresh;
    // A delay that never played is the yardstick: exact equality fails if old echoes, filter state
    // or a glide from 300 ms survive the switch. Both use blocks of 100 so that nothing else
    // differs.
    fresh.prepare (rate);
    const auto expected = render (fresh, in, v, 100);
    EXPECT_EQ (again.out.l, expected.out.l);
    EXPECT_EQ (again.out.r, expected.out.r);
}

TEST (TapeDelay, OutputDoesNotDependOnTheBlockSize)
{
    constexpr double rate = 24000.0;
    auto v = masterDefaults();
    for (MP p : { MP::d2Mode }) // Delay 2 is "Ping-Pong" by default; also run it through base 14
        mv (v, p) = 1.0f;
    mv (v, MP::d2Feedback) = 0.8f;
    // Wow, drive, low cut and width are all in use, so a state that advances once per block
    // instead of once per sample would show up in the comparison.
    mv (v, MP::d2ModDepth) = 0.7f;
    mv (v, MP::d2ModRate) = 3.0f;
    mv (v, MP::d2Drive) = 9.0f;
    mv (v, MP::d2LowCut) = 150.0f;
    mv (v, MP::d2Width) = 0.6f;
    mv (v, MP::d2ToHall) = 0.3f;
    mv (v, MP::d2Time) = 37.0f;
    mv (v, MP::d2On) = 1.0f;
    mv (v, MP::d1On) = 0.0f; // the Delay 1 rows must not matter to Delay 2

    const auto in = noise (20000, 4000, 0.7f, 11);
    TapeDelay ref { 14 };
    ref.prepare (rate);
    const auto expected = render (ref, in, v, 1);
    // Guards against a hollow pass, since two silent renders would also be equal.
    EXPECT_GT (peakIn (expected.out.l, 0, in.l.size()), 0.01f);

    // 37 gives odd block borders and a last block of 20 samples, since 20000 = 540 × 37 + 20; the
    // others run up to 2000. Equality is exact, without a tolerance.
    for (int block : { 37, 64, 512, 2000 })
    {
        SCOPED_TRACE (block);
        TapeDelay d { 14 };
        d.prepare (rate);
        const auto r = render (d, in, v, block);
        EXPECT_EQ (r.out.l, expected.out.l);
        EXPECT_EQ (r.out.r, expected.out.r);
        EXPECT_EQ (r.hall.l, expected.hall.l);
        EXPECT_EQ (r.hall.r, expected.hall.r);
    }
}

TEST (TapeDelay, ExtremesStayFiniteAndBoundedForAMinute)
{
    // Feedback 1.1 self-oscillates by design; the saturation in the loop must hold it.
    constexpr double rate = 24000.0;
    const size_t n = (size_t) (60 * rate);
    const auto in = noise (n, (size_t) rate, 1.0f, 21);

    struct Case { float mode, time, drive, depth, lowCut, highCut; };
    // At 10 ms the loop turns 6000 times in a minute, and 1.1^6000 would overflow without
    // saturation. The second case puts the low cut above the high cut.
    const Case cases[] = {
        { 0, 10.0f, 0.0f, 1.0f, 20.0f, 20000.0f },
        { 1, 2000.0f, 24.0f, 1.0f, 2000.0f, 1000.0f },
        { 2, 333.0f, 12.0f, 0.0f, 20.0f, 20000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto v = masterDefaults();
        mv (v, MP::delayFeedback) = 1.1f;
        mv (v, MP::d1Mode) = c.mode;
        mv (v, MP::delayTime) = c.time;
        mv (v, MP::d1Drive) = c.drive;
        mv (v, MP::d1ModDepth) = c.depth;
        mv (v, MP::d1ModRate) = 8.0f;
        mv (v, MP::d1LowCut) = c.lowCut;
        mv (v, MP::d1HighCut) = c.highCut;
        mv (v, MP::d1Level) = 6.0f;
        mv (v, MP::d1ToHall) = 1.0f;
        mv (v, MP::d1Offset) = 0.5f;

        TapeDelay d;
        d.prepare (rate);
        const auto r = render (d, in, v, 512);
        float peak = 0.0f;
        bool finite = true;
        for (const auto* ch : { &r.out.l, &r.out.r, &r.hall.l, &r.hall.r })
            for (float x : *ch)
            {
                // Finiteness needs its own flag: std::max (peak, NaN) returns peak, so the bound
                // alone would let a NaN pass.
                finite = finite && std::isfinite (x);
                peak = std::max (peak, std::abs (x));
            }
        EXPECT_TRUE (finite);
        EXPECT_LT (peak, 8.0f); // input (1) plus a tanh-bounded loop, times +6 dB
    }
}

TEST (TapeDelay, OrdinaryTailDiesOutWithoutDenormals)
{
    constexpr double rate = 24000.0;
    const size_t n = (size_t) (61 * rate);
    const auto in = noise (n, (size_t) rate, 1.0f, 5);

    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (mode);
        auto v = masterDefaults();
        mv (v, MP::d1Mode) = mode;
        // Halving every 250 ms takes a full-scale echo below the smallest normal float, about
        // 1.2e-38, after some 126 passes or 32 s. The tail therefore crosses the subnormal range
        // within the render, and only a flush to zero keeps such values out of the output.
        mv (v, MP::delayFeedback) = 0.5f;
        mv (v, MP::delayTime) = 250.0f;
        mv (v, MP::d1ToHall) = 0.5f;

        TapeDelay d;
        d.prepare (rate);
        const auto r = render (d, in, v, 512);
        bool subnormal = false;
        for (const auto* ch : { &r.out.l, &r.out.r, &r.hall.l, &r.hall.r })
            for (float x : *ch)
                subnormal = subnormal || std::fpclassify (x) == FP_SUBNORMAL;
        EXPECT_FALSE (subnormal);
        EXPECT_LT (peakIn (r.out.l, n - (size_t) rate, n), 1.0e-30f);
        EXPECT_LT (peakIn (r.out.r, n - (size_t) rate, n), 1.0e-30f);
    }
}

TEST (TapeDelay, EveryRowAtItsLimitsStaysFinite)
{
    constexpr double rate = 24000.0;
    const auto in = noise (6000, 6000, 1.0f, 17);
    // Relies on the d2 rows being contiguous in MP from d2Time to d2On; a row inserted between
    // them is tested without further work.
    for (int p = (int) MP::d2Time; p <= (int) MP::d2On; ++p)
        for (bool top : { false, true })
        {
            const auto& spec = trova::masterSpec ((MP) p);
            SCOPED_TRACE (testing::Message() << spec.id << (top ? " max" : " min"));
            auto v = masterDefaults();
            mv (v, MP::d2Feedback) = 1.1f;
            // Must come after the feedback line, so that when p is d2Feedback itself its own limit
            // is the value in force.
            v[(size_t) p] = top ? spec.max : spec.min;
            TapeDelay d { (int) MP::d2Time };
            d.prepare (rate);
            const auto r = render (d, in, v, 333, 300.0);
            for (const auto* ch : { &r.out.l, &r.out.r, &r.hall.l, &r.hall.r })
                for (float x : *ch)
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 16.0f);
        }
}

TEST (TapeDelay, RestsOnceItsTailHasEndedAndWakesAsIfItHadRunOn)
{
    // A twin that is never allowed to rest (its quiet count is wiped after every block) plays the
    // same: a burst, silence long enough to rest, the time, mode and offset moved while resting
    // (the glide and the wow run on), a second burst, and silence again.
    constexpr double rate = 24000.0;
    constexpr int block = 256;
    auto v = masterDefaults();
    mv (v, MP::delayFeedback) = 0.2f;
    mv (v, MP::delayTime) = 250.0f;
    mv (v, MP::d1ModDepth) = 0.4f;
    mv (v, MP::d1ToHall) = 0.5f;
    mv (v, MP::d1Drive) = 4.0f;
    const size_t n = (size_t) (80 * rate);
    Stereo in (n);
    const auto burst = noise ((size_t) rate / 2, (size_t) rate / 2, 0.7f, 3);
    for (const size_t at : { (size_t) 0, (size_t) (45 * rate) })
    {
        std::copy (burst.l.begin(), burst.l.end(), in.l.begin() + (long) at);
        std::copy (burst.r.begin(), burst.r.end(), in.r.begin() + (long) at);
    }

    TapeDelay resting, running;
    resting.prepare (rate);
    running.prepare (rate);
    Rendered a { Stereo (n), Stereo (n) }, b { Stereo (n), Stereo (n) };
    bool restedBeforeTheChange = false, restedAfterTheSecondBurst = false, wokeForIt = false;
    for (size_t pos = 0; pos < n; pos += block)
    {
        // True for exactly one block. 30 s is sample 720000, which is no multiple of 256, so the
        // change falls on the block at 720128.
        if (pos >= (size_t) (30 * rate) && pos < (size_t) (30 * rate) + block)
        {
            mv (v, MP::delayTime) = 450.0f;
            mv (v, MP::d1Mode) = 0.0f;
            // The offset acts only in mode 0, so the mode has to move along with it.
            mv (v, MP::d1Offset) = 0.3f;
        }
        const int len = (int) std::min ((size_t) block, n - pos);
        resting.process (in.l.data() + pos, in.r.data() + pos, a.out.l.data() + pos, a.out.r.data() + pos,
                         a.hall.l.data() + pos, a.hall.r.data() + pos, len, v, 120.0);
        running.process (in.l.data() + pos, in.r.data() + pos, b.out.l.data() + pos, b.out.r.data() + pos,
                         b.hall.l.data() + pos, b.hall.r.data() + pos, len, v, 120.0);
        // Wiped after each block, the count never builds up beyond one block's worth, which is too
        // little to rest; the next line checks that.
        running.quietSamples = 0;
        EXPECT_FALSE (running.resting);
        restedBeforeTheChange = restedBeforeTheChange || (resting.resting && pos < (size_t) (30 * rate));
        // The burst begins at sample 1080000, inside the block at 1079808. The block looked at
        // here is the next one, at 1080064, by which time the delay must be awake.
        wokeForIt = wokeForIt || (! resting.resting && pos >= (size_t) (45 * rate) && pos < (size_t) (45 * rate) + block);
        // Assigned, not accumulated: the last block decides, so the delay must still be resting
        // when the render ends.
        restedAfterTheSecondBurst = resting.resting && pos > (size_t) (45 * rate);
    }
    EXPECT_TRUE (restedBeforeTheChange);
    EXPECT_TRUE (wokeForIt);
    EXPECT_TRUE (restedAfterTheSecondBurst);
    EXPECT_GT (peakIn (a.out.l, (size_t) (45 * rate), (size_t) (47 * rate)), 0.01f);
    EXPECT_EQ (a.out.l, b.out.l);
    EXPECT_EQ (a.out.r, b.out.r);
    EXPECT_EQ (a.hall.l, b.hall.l);
    EXPECT_EQ (a.hall.r, b.hall.r);
    // Equal sound is not enough, as a resting delay could fall behind unheard. Write position,
    // glide and wow phase must match exactly for later echoes to agree too.
    EXPECT_EQ (resting.writePos, running.writePos);
    EXPECT_EQ (resting.smoothed, running.smoothed);
    EXPECT_EQ (resting.wowPhase, running.wowPhase);
}
