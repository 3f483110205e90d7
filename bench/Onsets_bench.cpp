// The slicer's onset analysis runs on the message thread whenever the shown loop changes: a
// 10-minute stereo loop at 44.1 kHz must take at most 1 s, an 8-second one at most 15 ms.
#include "engine/Onsets.h"
#include "support/SlicerLoops.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

namespace
{
// A drum loop at 120 BPM over a little noise: a kick on every beat, a noise hit on every eighth
// and a quiet one on every sixteenth, so that the detector has plenty to find and refine.
std::shared_ptr<const trova::SampleData> drumLoop (double seconds)
{
    constexpr double rate = 44100.0;
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (2, n);
    juce::Random rng (17);
    const int sixteenth = (int) (rate * 0.125);
    for (int i = 0; i < n; ++i)
    {
        const int step = i / sixteenth, t = i % sixteenth;
        const float decay = std::exp (-(float) t / 1500.0f);
        float v = 0.003f * (2.0f * rng.nextFloat() - 1.0f);
        if (step % 4 == 0)
            v += 0.8f * decay * (float) std::sin (2.0 * 3.14159265358979 * 55.0 * t / rate);
        v += (step % 2 == 0 ? 0.4f : 0.1f) * decay * decay * (2.0f * rng.nextFloat() - 1.0f);
        b.setSample (0, i, v);
        b.setSample (1, i, 0.9f * v);
    }
    return trova::test::sampleFrom (std::move (b), rate);
}

// Made once per length, on first use.
const trova::SampleData& loopOf (int seconds)
{
    static std::map<int, std::shared_ptr<const trova::SampleData>> made;
    auto& loop = made[seconds];
    if (loop == nullptr)
        loop = drumLoop (seconds);
    return *loop;
}

void findOnsets (benchmark::State& state)
{
    const auto& loop = loopOf ((int) state.range (0));

    size_t found = 0;
    for (auto _ : state)
    {
        const auto onsets = trova::slicer::findOnsets (loop);
        found = onsets.size();
        benchmark::DoNotOptimize (onsets.data());
    }
    state.counters["onsets"] = (double) found;
}
BENCHMARK (findOnsets)->Arg (8)->Arg (600)->ArgName ("seconds")->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
