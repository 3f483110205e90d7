// Decoding, the overview and the folder walk are the slow parts of loading a kit.
#include "model/SampleCache.h"
#include "model/SampleRef.h"
#include "support/AudioFixtures.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

namespace
{

struct Fixture
{
    trova::test::TempDir tmp;
    juce::File wav, flac, lib;
    trova::SampleRef renamed;

    Fixture()
    {
        // 441000 samples at 44.1 kHz are the ten seconds in the file names. Both files get the
        // same tone at 24 bits, so the two decoders can be compared.
        const auto tone = trova::test::toneBuffer (2, 441000, 44100.0);
        wav = tmp.file ("ten seconds.wav");
        flac = tmp.file ("ten seconds.flac");
        trova::test::writeWav (wav, tone, 44100.0, 24);
        trova::test::writeFlac (flac, tone, 44100.0, 24);

        // A sample library of 40 folders with 50 small files each; the
        // wanted sample is the last file of the last folder under another name.
        lib = tmp.file ("library");
        // These 2000 files are empty; create() also makes the missing parent folders.
        for (int d = 0; d < 40; ++d)
            for (int f = 0; f < 50; ++f)
                lib.getChildFile ("folder " + juce::String (d) + "/hit " + juce::String (f) + ".wav")
                    .create();

        const auto target = lib.getChildFile ("folder 39/zz renamed.wav");
        target.replaceWithText ("the sample's bytes");
        // The reference is taken while the target exists with its content. Path and name are then
        // overwritten, so neither leads to the file and the rest of the reference has to identify
        // it.
        renamed = trova::makeRef (target);
        renamed.path = "/gone/original.wav";
        renamed.file = "original.wav";
    }
};

Fixture& fixture()
{
    // Built on the first call and shared by every benchmark in the process, so they must only read
    // it.
    static Fixture f;
    return f;
}

void decodeWav (benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new cache per iteration makes every get a miss; with one cache outside the loop, later
        // rounds would measure hits.
        trova::SampleCache cache;
        juce::String error;
        benchmark::DoNotOptimize (cache.get (fixture().wav, error));
    }
}
BENCHMARK (decodeWav)->Unit (benchmark::kMillisecond);

void decodeFlac (benchmark::State& state)
{
    for (auto _ : state)
    {
        trova::SampleCache cache;
        juce::String error;
        benchmark::DoNotOptimize (cache.get (fixture().flac, error));
    }
}
BENCHMARK (decodeFlac)->Unit (benchmark::kMillisecond);

void cacheHit (benchmark::State& state)
{
    trova::SampleCache cache;
    juce::String error;
    // This first get decodes the file before timing starts, and held keeps the result alive
    // throughout the loop.
    auto held = cache.get (fixture().wav, error);

    for (auto _ : state)
        benchmark::DoNotOptimize (cache.get (fixture().wav, error));
}
BENCHMARK (cacheHit);

void peakOverview (benchmark::State& state)
{
    // The tone comes straight from memory, so neither file reading nor decoding is in the time.
    const auto tone = trova::test::toneBuffer (2, 441000, 44100.0);

    for (auto _ : state)
        benchmark::DoNotOptimize (trova::computePeaks (tone));
}
BENCHMARK (peakOverview)->Unit (benchmark::kMicrosecond);

void walkLibrary (benchmark::State& state)
{
    const juce::Array<juce::File> roots { fixture().lib };

    // With the stored path gone and no other folder given, the library root is the only place
    // named for the search.
    for (auto _ : state)
        benchmark::DoNotOptimize (trova::resolveMany ({ fixture().renamed }, {}, roots, {}));
}
BENCHMARK (walkLibrary)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
