// Engine cost on the dense scene: 64 voices of 44.1 kHz stereo samples at 48 kHz, 200 notes a
// second, 512-sample blocks. "rtf" is audio seconds rendered per CPU second, "perVoiceSample" the
// CPU time of one voice for one output sample (the whole engine's time shared out over the voices).
// The master chain is at its defaults (both tape delays and the hall on, no send feeding them);
// SampleVoicesOnlyEffectsOff is the twin of SampleVoicesOnly with the three switched off.
#include "support/DenseScene.h"

#include <benchmark/benchmark.h>

using namespace trova;
using namespace trova::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// effectsOn false: both tape delays and the hall switched off (they are on by default, and with
// every send at 0 they only rest).
void runScene (benchmark::State& state, const DenseOptions& options, bool effectsOn = true)
{
    const Kit kit = denseKit (options);
    const auto seq = denseSequence (600.0, rate, options.cells);
    RenderSettings s { rate, block };
    s.keepOutput = false;
    const auto effectsOff = [effectsOn] (RenderHarness& harness)
    {
        if (! effectsOn)
            for (const MP p : { MP::d1On, MP::d2On, MP::hallOn })
                harness.master[(size_t) p] = 0.0f;
    };
    RenderHarness h (kit, s);
    effectsOff (h);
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
            effectsOff (h);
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

void SampleVoicesOnlyEffectsOff (benchmark::State& state)
{
    DenseOptions o;
    o.filters = false;
    runScene (state, o, false);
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
BENCHMARK (SampleVoicesOnlyEffectsOff)->Unit (benchmark::kMillisecond);
BENCHMARK (DenseSceneModulated)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
