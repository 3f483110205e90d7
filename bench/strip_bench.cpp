// Cost of the cell strips and the drum-synth voices. The scenes run through the offline player at
// 48 kHz in 512-sample blocks; "rtf" is audio seconds rendered per CPU second, "perVoiceSample"
// the CPU time of one voice for one output sample (the whole engine's time shared out over the
// voices, as in engine_bench).
#include "engine/ChannelStrip.h"
#include "engine/DrumVoice.h"
#include "support/DenseScene.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace trova;
using namespace trova::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void runScene (benchmark::State& state, const Kit& kit, int cells)
{
    const auto seq = denseSequence (600.0, rate, cells);
    RenderSettings s { rate, block };
    s.keepOutput = false;
    RenderHarness h (kit, s);
    h.render (seq, (std::int64_t) rate); // fill all 64 voices first

    const std::int64_t chunk = 48 * block;
    std::int64_t rendered = 0, voiceSamples = 0;
    h.afterBlock = [&h, &voiceSamples] (std::int64_t)
    {
        int busy = 0;
        for (const auto& v : h.engine().voices)
            busy += v.active ? 1 : 0;
        voiceSamples += (std::int64_t) busy * block;
    };
    for (auto _ : state)
    {
        if (h.position() + chunk > (std::int64_t) (590.0 * rate))
        {
            state.PauseTiming();
            h = RenderHarness (kit, s);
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

// Every stage of every strip working: three EQ bands and a level change, saturation with tone,
// mix and level (the five characters spread over the cells), the compressor and all four sends.
void stripsFullyOn (Kit& kit, int cells)
{
    for (int c = 0; c < cells; ++c)
    {
        auto& cell = kit.cells[(size_t) c];
        cell[P::eqLow] = 4.0f;
        cell[P::eqMid] = -3.0f;
        cell[P::eqMidQ] = 1.5f;
        cell[P::eqHigh] = 3.0f;
        cell[P::eqLevel] = -1.0f;
        cell[P::satDrive] = 12.0f;
        cell[P::satMode] = (float) (c % 5);
        cell[P::satTone] = 8000.0f;
        cell[P::satMix] = 0.8f;
        cell[P::satLevel] = -2.0f;
        cell[P::compRatio] = 4.0f;
        cell[P::compThreshold] = -18.0f;
        cell[P::compKnee] = 6.0f;
        cell[P::compGain] = 3.0f;
        cell[P::compMix] = 0.9f;
        cell[P::sendA] = 0.2f;
        cell[P::sendB] = 0.2f;
        cell[P::sendC] = 0.2f;
        cell[P::sendD] = 0.2f;
    }
}

void DenseSceneStripsOff (benchmark::State& state)
{
    runScene (state, denseKit ({}), 8);
}

void DenseSceneStripsFullyOn (benchmark::State& state)
{
    Kit kit = denseKit ({});
    stripsFullyOn (kit, 8);
    runScene (state, kit, 8);
}

// 64 drum-synth voices: metal noise, FM, drive, filter and pitch envelopes, and the cell's
// 24 dB high-pass behind them.
void SynthVoices64 (benchmark::State& state)
{
    Kit kit;
    const int cells = 8;
    for (int c = 0; c < cells; ++c)
    {
        auto& cell = kit.cells[(size_t) c];
        cell.source = Source::synth;
        cell[P::voices] = 16.0f;
        cell[P::attack] = 0.0f;
        cell[P::decay] = 2000.0f;
        cell[P::filterOn] = 1.0f;
        cell[P::filterType] = 5.0f; // "Hochpass 24"
        cell[P::cutoff] = 150.0f;
        auto& s = cell.synth;
        s.wave1 = c % 4;
        s.pitch = 60.0f + 20.0f * (float) c;
        s.pitchEnv = 24.0f;
        s.decay = 1.5f;
        s.fm = 0.5f;
        s.ring = 0.2f;
        s.mix = 0.3f;
        s.noiseType = 1; // "Metall"
        s.noise = 0.7f;
        s.noiseDecay = 1.0f;
        s.filterType = c % 3;
        s.cutoff = 6000.0f;
        s.filterEnv = 0.3f;
        s.filterDecay = 0.3f;
        s.drive = 0.5f;
        s.click = 0.3f;
    }
    runScene (state, kit, cells);
}

void StripProcessAlone (benchmark::State& state)
{
    ChannelStrip::Params q {};
    for (int i = 0; i < kNumParams; ++i)
        q[(size_t) i] = spec ((P) i).def;
    Kit kit;
    stripsFullyOn (kit, 1);
    for (int i = 0; i < kNumParams; ++i)
        q[(size_t) i] = kit.cells[0].params[(size_t) i];
    q[(size_t) P::satMode] = (float) state.range (0);

    std::vector<float> l (block), r (block);
    std::mt19937 gen (1);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    ChannelStrip strip;
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            l[(size_t) i] = d (gen);
            r[(size_t) i] = d (gen);
        }
        benchmark::DoNotOptimize (strip.process (q, rate, l.data(), r.data(), block));
    }
    state.counters["nsPerSample"] = benchmark::Counter ((double) state.iterations() * block * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DrumVoiceAlone (benchmark::State& state)
{
    drum::PadParams s;
    s.wave1 = 0;
    s.pitchEnv = 24.0f;
    s.decay = 1000.0f;
    s.fm = 0.5f;
    s.noiseType = (int) state.range (0);
    s.noise = 0.7f;
    s.noiseDecay = 1000.0f;
    s.filterEnv = 0.3f;
    s.filterDecay = 1000.0f;
    s.drive = 0.5f;
    drum::Voice v;
    v.prepare (rate);
    v.start (s, 7);
    const juce::ScopedNoDenormals noDenormals;
    std::vector<float> l (block), r (block);
    for (auto _ : state)
    {
        // In the engine's 32-sample steps; a sound that has ended (after 12 s) starts again.
        for (int i = 0; i < block; i += 32)
        {
            if (! v.active)
                v.start (s, 7);
            v.render (l.data() + i, r.data() + i, 32);
        }
        benchmark::DoNotOptimize (l.data());
    }
    state.counters["nsPerSample"] = benchmark::Counter ((double) state.iterations() * block * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (DenseSceneStripsOff)->Unit (benchmark::kMillisecond);
BENCHMARK (DenseSceneStripsFullyOn)->Unit (benchmark::kMillisecond);
BENCHMARK (SynthVoices64)->Unit (benchmark::kMillisecond);
BENCHMARK (StripProcessAlone)->DenseRange (0, 4);
BENCHMARK (DrumVoiceAlone)->DenseRange (0, 3);
BENCHMARK_MAIN();
