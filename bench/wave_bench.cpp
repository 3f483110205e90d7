// Drawing cost of the waveform editor and of its drum-synth picture.
//
// Paint: the whole editor (592 x 168) into an image at scale 1 and 2, showing a 10-minute stereo
// sample at 44.1 kHz at full view, just under the peak overview's threshold (span 0.56, where the
// columns read frames), at a 1-second span and at the minimum span. Bar: at most 4 ms a paint
// (it repaints at 30 Hz while the cell plays).
// Synth picture: one rendering of the 3-second maximum with its overview. Bar: at most 10 ms.
// Block table: building it once for the 10-minute sample (reported, no bar).
#include "BenchMain.h"
#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "model/SampleCache.h"
#include "processor/TrovalinProcessor.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/wave/ColumnReader.h"
#include "ui/wave/SynthPreview.h"
#include "ui/wave/WaveEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr double rate = 44100.0;
constexpr int tenMinutes = (int) (600 * rate);

// Ten minutes of stereo material that moves (so no column is flat), made once.
std::shared_ptr<const trova::SampleData> longSample()
{
    static const auto sample = []
    {
        auto s = std::make_shared<trova::SampleData>();
        s->buffer.setSize (2, tenMinutes);
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = s->buffer.getWritePointer (ch);
            for (int i = 0; i < tenMinutes; ++i)
                d[i] = 0.6f * std::sin ((float) i * (0.013f + 0.002f * (float) ch)) * (0.5f + 0.5f * std::sin ((float) i * 1.1e-5f))
                     + 0.1f * (random.nextFloat() - 0.5f);
        }
        s->sampleRate = rate;
        s->path = "/bench/ten minutes.wav";
        s->peaks = trova::computePeaks (s->buffer);
        return std::shared_ptr<const trova::SampleData> (std::move (s));
    }();
    return sample;
}

struct Scene
{
    Scene()
    {
        {
            auto k = processor.lockKit();
            auto& cell = k->kit.cells[0];
            trova::Layer l;
            l.sample = longSample();
            l.ref.path = l.sample->path;
            l.ref.file = "ten minutes.wav";
            cell.layers = { l };
            cell[trova::P::start] = 0.1f;
            cell[trova::P::end] = 0.9f;
            cell[trova::P::envMode] = 1.0f;
        }
        wave = std::make_unique<WaveEditor> (processor);
        wave->setSize (592, 168);
        wave->refresh();
        wave->setLookAndFeel (&lookAndFeel);
        wave->playhead = 0.31f;
    }
    ~Scene() { wave->setLookAndFeel (nullptr); }

    void view (double start, double span)
    {
        wave->viewStart = (float) start;
        wave->viewEnd = (float) (start + span);
    }

    OstrelLookAndFeel lookAndFeel;
    TrovalinProcessor processor;
    std::unique_ptr<WaveEditor> wave;
};

// Made on first use and gone before the framework shuts down.
std::unique_ptr<Scene> theScene;

Scene& scene()
{
    if (theScene == nullptr)
        theScene = std::make_unique<Scene>();
    return *theScene;
}

// range(0): 0 full view, 1 span 0.56, 2 one second, 3 the minimum span; range(1): scale.
void BM_WavePaint (benchmark::State& state)
{
    auto& s = scene();
    const double seconds = 600.0;
    switch (state.range (0))
    {
        case 0: s.view (0.0, 1.0); break;
        case 1: s.view (0.2, 0.56); break;
        case 2: s.view (0.3, 1.0 / seconds); break;
        default: s.view (0.3, s.wave->minSpan()); break;
    }
    trova::bench::paintAtScale (state, *s.wave, (int) state.range (1));
}
BENCHMARK (BM_WavePaint)
    ->ArgNames ({ "view", "scale" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 2 } })
    ->Unit (benchmark::kMillisecond);

void BM_SynthPreview (benchmark::State& state)
{
    drum::PadParams longest;
    longest.decay = trova::synthSpec (drum::PadParam::decay).max;
    longest.noise = 0.5f;
    longest.noiseDecay = trova::synthSpec (drum::PadParam::noiseDecay).max;
    for (auto _ : state)
        benchmark::DoNotOptimize (trova::wave::renderSynthPreview (longest));
}
BENCHMARK (BM_SynthPreview)->Unit (benchmark::kMillisecond);

void BM_BlockTableBuild (benchmark::State& state)
{
    const auto sample = longSample();
    for (auto _ : state)
        benchmark::DoNotOptimize (trova::wave::BlockTable (sample->buffer));
}
BENCHMARK (BM_BlockTableBuild)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv, [] { trova::setLanguageSetting (trova::german); }, [] { theScene.reset(); });
}
