#pragma once

// The main of the benchmarks that build views or a processor: a temporary home (the language
// switches, settings and files they write stay out of the user's own), the framework's GUI
// initialiser, and the benchmark run; and the timing of a view's paint.
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trova::bench
{

/** Runs the benchmarks of the command line. `before` runs once the framework is initialised,
    `after` once the benchmarks are done, while the framework still is (for the state a
    benchmark keeps across runs: it has to go before the framework shuts down). Returns 2 when
    the temporary home cannot be made. */
inline int runBenchmarks (int argc, char** argv, const std::function<void()>& before = {},
                          const std::function<void()>& after = {})
{
    const trova::test::TemporaryHome home ("trovalin-bench");
    if (! home.isReady())
        return 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    if (before)
        before();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}

/** Times painting `view` whole into an image of its size at `scale`. One paint before the timing
    builds what a first paint caches (block tables, glyphs). */
inline void paintAtScale (benchmark::State& state, juce::Component& view, int scale)
{
    juce::Image image (juce::Image::ARGB, view.getWidth() * scale, view.getHeight() * scale, true);
    const auto paint = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        view.paintEntireComponent (g, true);
    };
    paint();
    for (auto _ : state)
    {
        paint();
        benchmark::ClobberMemory();
    }
}

} // namespace trova::bench
