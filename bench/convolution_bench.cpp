// Cost of the convolution hall per audio block with a 6 s stereo impulse at 48 kHz:
// the mean (Google Benchmark's time per iteration, one iteration = one block) and
// the worst block seen, which is what decides whether the audio thread keeps up.
#include "engine/ConvolutionHall.h"
#include "engine/Convolver.h"
#include "support/MasterDefaults.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int impulseSeconds = 6;

juce::AudioBuffer<float> longImpulse()
{
    const int n = (int) (impulseSeconds * rate);
    juce::AudioBuffer<float> ir (2, n);
    juce::Random rng (42);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ir.setSample (c, i, (rng.nextFloat() - 0.5f) * std::exp (-6.9f * (float) i / (float) n));

    return ir;
}

struct Input
{
    std::vector<float> l, r;

    explicit Input (int n) : l ((size_t) n), r ((size_t) n)
    {
        juce::Random rng (7);

        for (int i = 0; i < n; ++i)
        {
            l[(size_t) i] = rng.nextFloat() - 0.5f;
            r[(size_t) i] = rng.nextFloat() - 0.5f;
        }
    }
};

// Per-block times of one run: the worst, and the 99.9th percentile, which a busy
// shared machine disturbs less than the single worst block.
struct BlockTimes
{
    std::vector<double> seconds;

    BlockTimes() { seconds.reserve (1 << 21); }

    void add (std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1)
    {
        if (seconds.size() < seconds.capacity())
            seconds.push_back (std::chrono::duration<double> (t1 - t0).count());
    }
};

void report (benchmark::State& state, BlockTimes& times, int block)
{
    auto& s = times.seconds;
    std::sort (s.begin(), s.end());
    state.counters["worst_us"] = s.empty() ? 0.0 : s.back() * 1e6;
    state.counters["p999_us"] = s.empty() ? 0.0 : s[(size_t) ((double) (s.size() - 1) * 0.999)] * 1e6;
    state.counters["budget_us"] = block / rate * 1e6;
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
}

void convolverBlocks (benchmark::State& state)
{
    const int block = (int) state.range (0);
    trova::Convolver convolver (longImpulse());
    const Input in (1 << 16);
    std::vector<float> outL ((size_t) block), outR ((size_t) block);
    const juce::ScopedNoDenormals noDenormals;

    // Fill every partition's input spectrum first, as a hall playing for a while has.
    for (int pos = 0; pos + block <= (int) in.l.size(); pos += block)
        convolver.process (in.l.data() + pos, in.r.data() + pos, outL.data(), outR.data(), block);

    BlockTimes times;
    int pos = 0;

    for (auto _ : state)
    {
        if (pos + block > (int) in.l.size())
            pos = 0;

        std::fill (outL.begin(), outL.end(), 0.0f);
        std::fill (outR.begin(), outR.end(), 0.0f);
        const auto t0 = std::chrono::steady_clock::now();
        convolver.process (in.l.data() + pos, in.r.data() + pos, outL.data(), outR.data(), block);
        const auto t1 = std::chrono::steady_clock::now();
        times.add (t0, t1);
        benchmark::DoNotOptimize (outL.data());
        pos += block;
    }

    report (state, times, block);
}

// The whole send path: take-over done, predelay, convolution, both filters, width, level.
void hallBlocks (benchmark::State& state)
{
    const int block = (int) state.range (0);
    trova::ConvolutionHall hall;
    hall.prepare (rate, block);
    hall.setImpulse (longImpulse(), rate);

    auto values = trova::test::masterDefaults();
    trova::test::mv (values, trova::MP::irPredelay) = 30.0f;
    trova::test::mv (values, trova::MP::irLowCut) = 120.0f;
    trova::test::mv (values, trova::MP::irHighCut) = 9000.0f;
    trova::test::mv (values, trova::MP::irWidth) = 0.8f;

    const Input in (1 << 16);
    std::vector<float> outL ((size_t) block), outR ((size_t) block);
    const juce::ScopedNoDenormals noDenormals;

    for (int pos = 0; pos + block <= (int) in.l.size(); pos += block)
        hall.process (in.l.data() + pos, in.r.data() + pos, outL.data(), outR.data(), block, values);

    BlockTimes times;
    int pos = 0;

    for (auto _ : state)
    {
        if (pos + block > (int) in.l.size())
            pos = 0;

        const auto t0 = std::chrono::steady_clock::now();
        hall.process (in.l.data() + pos, in.r.data() + pos, outL.data(), outR.data(), block, values);
        const auto t1 = std::chrono::steady_clock::now();
        times.add (t0, t1);
        benchmark::DoNotOptimize (outL.data());
        pos += block;
    }

    report (state, times, block);
}

} // namespace

BENCHMARK (convolverBlocks)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (hallBlocks)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

BENCHMARK_MAIN();
