// Cost of the master effects per 512-sample block at 48 kHz, each at busy settings.
#include "engine/FdnHall.h"
#include "engine/Limiter.h"
#include "engine/MasterEq.h"
#include "engine/TapeDelay.h"
#include "support/MasterDefaults.h"

#include <benchmark/benchmark.h>

#include <vector>

using trova::MP;
using trova::test::masterDefaults;
using trova::test::mv;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Each benchmark makes its own Signal, so none sees another's output. Every buffer is one block
// long, and the outputs start at zero.
struct Signal
{
    std::vector<float> inL, inR, outL, outR, hallL, hallR;
    Signal()
        : inL (block), inR (block), outL (block), outR (block), hallL (block), hallR (block)
    {
        // The fixed seed gives every run the same noise, so times can be compared between runs.
        juce::Random rng (1);
        for (int i = 0; i < block; ++i)
        {
            // Maps nextFloat's 0 to 1 onto -0.3 to 0.3: a draw of 0.75 gives 0.3 * (1.5 - 1) =
            // 0.15.
            inL[(size_t) i] = 0.3f * (2.0f * rng.nextFloat() - 1.0f);
            inR[(size_t) i] = 0.3f * (2.0f * rng.nextFloat() - 1.0f);
        }
    }
};
// Delay 1 with wow, drive, low cut and a send to the hall.
auto delayValues()
{
    auto v = masterDefaults();
    mv (v, MP::d1ModDepth) = 0.5f;
    mv (v, MP::d1Drive) = 6.0f;
    mv (v, MP::d1LowCut) = 100.0f;
    mv (v, MP::d1ToHall) = 0.3f;
    return v;
}
} // namespace

static void BM_TapeDelay (benchmark::State& state)
{
    auto v = delayValues();
    trova::TapeDelay d;
    d.prepare (rate);
    Signal s;
    for (auto _ : state)
    {
        // The same noise block goes in each time, while the delay keeps its state from one
        // iteration to the next.
        d.process (s.inL.data(), s.inR.data(), s.outL.data(), s.outR.data(), s.hallL.data(), s.hallR.data(),
                   block, v, 120.0);
        benchmark::DoNotOptimize (s.outL.data());
    }
    // An item is one stereo sample frame, so items per second divided by 48000 is the speed
    // relative to real time: 48 million would be 1000 times.
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_TapeDelay);

static void BM_FdnHall (benchmark::State& state)
{
    auto v = masterDefaults();
    trova::FdnHall hall;
    hall.prepare (rate);
    Signal s;
    for (auto _ : state)
    {
        hall.process (s.inL.data(), s.inR.data(), s.outL.data(), s.outR.data(), block, v, 120.0);
        benchmark::DoNotOptimize (s.outL.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_FdnHall);

// The delay and the hall fed zeros once their tails have ended: what an effect that is switched
// on but gets no send costs.
template <typename Effect, typename Process>
static void runResting (benchmark::State& state, Effect& effect, Process&& process)
{
    // The caller must have prepared the effect. The process callable hides the different argument
    // lists of the delay and the hall.
    Signal s;
    // One block of noise starts a tail, so the resting state is reached by running it out.
    process (effect, s.inL.data(), s.inR.data(), s);
    const std::vector<float> zeros (block, 0.0f);
    // Stops at the first block that leaves the effect resting. The cap of 100000 blocks is about
    // 1067 s of audio (100000 * 512 / 48000), so a tail without end cannot hang the run.
    for (int i = 0; i < 100000 && ! effect.resting; ++i)
        process (effect, zeros.data(), zeros.data(), s);
    // No return is needed: after SkipWithError the timing loop runs zero times.
    if (! effect.resting)
        state.SkipWithError ("the tail never ended");
    for (auto _ : state)
    {
        process (effect, zeros.data(), zeros.data(), s);
        benchmark::DoNotOptimize (s.outL.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}

static void BM_TapeDelayResting (benchmark::State& state)
{
    auto v = delayValues();
    trova::TapeDelay d;
    d.prepare (rate);
    runResting (state, d, [&v] (trova::TapeDelay& e, const float* l, const float* r, Signal& s)
    {
        e.process (l, r, s.outL.data(), s.outR.data(), s.hallL.data(), s.hallR.data(), block, v, 120.0);
    });
}
BENCHMARK (BM_TapeDelayResting);

static void BM_FdnHallResting (benchmark::State& state)
{
    auto v = masterDefaults();
    trova::FdnHall hall;
    hall.prepare (rate);
    runResting (state, hall, [&v] (trova::FdnHall& e, const float* l, const float* r, Signal& s)
    {
        e.process (l, r, s.outL.data(), s.outR.data(), block, v, 120.0);
    });
}
BENCHMARK (BM_FdnHallResting);

static void BM_MasterEqAndLimiter (benchmark::State& state)
{
    auto v = masterDefaults();
    mv (v, MP::mEqLow) = 3.0f;
    mv (v, MP::mEqMid) = -2.0f;
    mv (v, MP::mEqHigh) = 4.0f;
    mv (v, MP::limiter) = 1.0f;
    mv (v, MP::limGain) = 12.0f;
    trova::MasterEq eq;
    trova::Limiter lim;
    lim.prepare (rate);
    // The limiter takes these two by reference; nothing here reads them.
    std::atomic<float> gr { 0.0f };
    std::atomic<bool> active { false };
    Signal s;
    for (auto _ : state)
    {
        // Both effects work in place, so each iteration starts from the input again; otherwise the
        // gains would pile up on the previous result. The two copies are part of the measured
        // time.
        s.outL = s.inL;
        s.outR = s.inR;
        eq.process (s.outL.data(), s.outR.data(), block, v, rate);
        lim.process (s.outL.data(), s.outR.data(), block, v, gr, active);
        benchmark::DoNotOptimize (s.outL.data());
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_MasterEqAndLimiter);

BENCHMARK_MAIN();
