// Drawing cost of the slicer's slice view at its enlarged size (908 x 554), into an image at scale 1
// and 2, showing a 10-minute stereo loop at 44.1 kHz cut at 2,000 points (a slice selected and one
// highlighted), at full view, at a span of 0.56 (the columns read frames through the block table),
// at one second and at the narrowest span. Bar: at most 4 ms a paint at scale 1 and 12 ms at
// scale 2 (it repaints while a marker is dragged).
#include "BenchMain.h"
#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "model/SampleCache.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/slicer/SliceView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr double rate = 44100.0;
constexpr int tenMinutes = (int) (600 * rate);
constexpr int viewW = 908, viewH = 554;

// Ten minutes of stereo material that moves (so no column is flat), made once.
std::shared_ptr<const trova::SampleData> longLoop()
{
    static const auto sample = []
    {
        auto s = std::make_shared<trova::SampleData>();
        s->buffer.setSize (2, tenMinutes);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = s->buffer.getWritePointer (ch);
            for (int i = 0; i < tenMinutes; ++i)
                d[i] = 0.6f * std::sin ((float) i * (0.011f + 0.002f * (float) ch)) * (0.5f + 0.5f * std::sin ((float) i * 1.7e-5f))
                     + 0.1f * (random.nextFloat() - 0.5f);
        }
        s->sampleRate = rate;
        s->path = "/bench/ten minute loop.wav";
        s->peaks = trova::computePeaks (s->buffer);
        return std::shared_ptr<const trova::SampleData> (std::move (s));
    }();
    return sample;
}

struct Scene
{
    Scene()
    {
        view.setSize (viewW, viewH);
        view.sample = longLoop();
        // 2,000 cut points, unevenly spread as onsets are.
        juce::Random random (9);
        double at = 0.0;
        for (int i = 0; i < 2000; ++i)
        {
            at += (0.5 + random.nextDouble()) / 2001.0;
            view.cuts.push_back ((float) std::min (at, 0.9999));
        }
        view.selected = 1000;
        view.playingSlice = 1000;
        view.setLookAndFeel (&lookAndFeel);
    }
    ~Scene() { view.setLookAndFeel (nullptr); }

    OstrelLookAndFeel lookAndFeel;
    SliceView view;
};

std::unique_ptr<Scene> theScene;

Scene& scene()
{
    if (theScene == nullptr)
        theScene = std::make_unique<Scene>();
    return *theScene;
}

// range(0): 0 full view, 1 span 0.56, 2 one second, 3 the narrowest span; range(1): scale.
void BM_SliceViewPaint (benchmark::State& state)
{
    auto& s = scene();
    const double around = s.view.cuts[1000];
    switch (state.range (0))
    {
        case 0: s.view.setView (0.0, 1.0); break;
        case 1: s.view.setView (0.2, 0.56); break;
        case 2: s.view.setView (around - 0.5 / 600.0, 1.0 / 600.0); break;
        default: s.view.setView (around - 0.0002, s.view.minSpan()); break;
    }
    trova::bench::paintAtScale (state, s.view, (int) state.range (1));
}
BENCHMARK (BM_SliceViewPaint)
    ->ArgNames ({ "view", "scale" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 2 } })
    ->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv, [] { trova::setLanguageSetting (trova::german); }, [] { theScene.reset(); });
}
