#pragma once

// The main of the benchmarks that build views or a processor: a temporary home (the language
// switches, settings and files they write stay out of the user's own), the framework's GUI
// initialiser, and the benchmark run.
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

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

} // namespace trova::bench
