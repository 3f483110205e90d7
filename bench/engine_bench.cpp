// Engine cost on the dense scene: 64 voices of 44.1 kHz stereo samples at 48 kHz, 200 notes a
// second, 512-sample blocks. "rtf" is audio seconds rendered per CPU second, "perVoiceSample" the
// CPU time of one voice for one output sample (the whole engine's time shared out over the voices).
#include "support/DenseScene.h"

#include <benchmark/benchmark.h>

using namespace trova;
using namespace trova::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void runScene (benchmark::State& state, const DenseOptions& options)
{
    const Kit kit = denseKit (options);
    const auto seq = denseSequence (600.0, rate, options.cells);
    RenderSettings s { rate, block };
    s.keepOutput = false;
    RenderHarness h (kit, s);
    h.render (seq, (std::int64_t) rate); // fill all 64 voices first

    const std::int64_t chunk = 48 * block; // about half a second per iteration
    std::int64_t rendered = 0, voiceSamples = 0;
    const auto countVoices = [&h, &voiceSamples] (std::int64_t)
    {
        int busy = 0;
        for (const auto& v : h.engine().voices)
            busy += v.active ? 1 : 0;
        voiceSamples += (std::int64_t) busy * block;
    };
    h.afterBlock = countVoices;
    for (auto _ : state)
    {
        if (h.position() + chunk > (std::int64_t) (590.0 * rate))
        {
            state.PauseTiming();
            h = RenderHarness (kit, s);
            h.afterBlock = countVoices;
            state.ResumeTiming();
        }
        h.render (seq, chunk);
        rendered += chunk;
    }
    state.counters["rtf"] = benchmark::Counter ((double) rendered / rate, benchmark::Counter::kIsRate);
    state.counters["voices"] = (double) voiceSamples / (double) std::max<std::int64_t> (1, rendered);
    state.counters["perVoiceSample"] = benchmark::Counter ((double) voiceSamples,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DenseScene (benchmark::State& state)
{
    runScene (state, {});
}

void SampleVoicesOnly (benchmark::State& state)
{
    DenseOptions o;
    o.filters = false;
    runScene (state, o);
}

void DenseSceneModulated (benchmark::State& state)
{
    DenseOptions o;
    o.modulation = true;
    runScene (state, o);
}
} // namespace

BENCHMARK (DenseScene)->Unit (benchmark::kMillisecond);
BENCHMARK (SampleVoicesOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (DenseSceneModulated)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
