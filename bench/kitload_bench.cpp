// Loading a kit from real drum samples (FLAC, WAV and AIFF): finding the files again and decoding
// them through the cache, against what plain decoding of the same files costs. Bytes are those of
// the decoded float audio (at most two channels), so the MB/s of every case compare directly.
//
// Needs Debian's hydrogen-drumkits; without it every case is skipped with a message.
#include "model/RegularFile.h"
#include "model/SampleCache.h"
#include "model/SampleRef.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace
{

const juce::File drumkits ("/usr/share/hydrogen/data/drumkits");

struct RealKit
{
    std::vector<juce::File> files;
    std::vector<trova::SampleRef> inPlace; // as a kit file beside the samples stores them
    std::vector<trova::SampleRef> moved;   // the samples moved away: only a folder walk finds them
    juce::int64 fileBytes = 0;
    juce::int64 audioBytes = 0;

    RealKit()
    {
        if (! drumkits.isDirectory())
            return;

        // A few files of each format, spread over the kits that hold them.
        for (const char* ext : { "flac", "wav", "aiff" })
        {
            juce::Array<juce::File> found;
            for (const auto& entry : juce::RangedDirectoryIterator (drumkits, true, juce::String ("*.") + ext,
                                                                     juce::File::findFiles))
                if (entry.getFileSize() > 0)
                    found.add (entry.getFile());
            found.sort();

            const int step = juce::jmax (1, found.size() / 24);
            for (int i = 0; i < found.size() && i / step < 24; i += step)
                files.push_back (found.getReference (i));
        }

        for (const auto& f : files)
        {
            auto ref = trova::makeRef (f);
            ref.relative = f.getRelativePathFrom (drumkits);
            inPlace.push_back (ref);

            ref.relative = {};
            ref.path = "/gone/" + ref.file;
            moved.push_back (ref);

            fileBytes += f.getSize();
        }

        juce::String error;
        trova::SampleCache cache;
        for (const auto& f : files)
            if (auto s = cache.get (f, error))
                audioBytes += (juce::int64) s->buffer.getNumChannels() * s->buffer.getNumSamples() * (juce::int64) sizeof (float);
    }
};

const RealKit& kit()
{
    static const RealKit k;
    return k;
}

bool skipWithoutKit (benchmark::State& state)
{
    if (! kit().files.empty())
        return false;
    state.SkipWithError ("hydrogen-drumkits is not installed (apt-get install hydrogen-drumkits)");
    return true;
}

void report (benchmark::State& state)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * kit().audioBytes);
    state.counters["files"] = (double) kit().files.size();
    state.counters["fileMB"] = (double) kit().fileBytes / 1.0e6;
}

// What the resolve job does with a kit: find every sample, then decode each through a cold cache,
// handing the cache the digest the search worked out.
void resolveAndDecode (benchmark::State& state, const std::vector<trova::SampleRef>& refs,
                       const juce::Array<juce::File>& roots)
{
    for (auto _ : state)
    {
        trova::SampleCache cache;
        const auto found = trova::resolveMany (refs, drumkits, roots, {});
        juce::String error;
        for (const auto& r : found)
            if (r.path.isNotEmpty())
                benchmark::DoNotOptimize (cache.get (juce::File (r.path), error, r.digest));
    }
}

void kitInPlace (benchmark::State& state)
{
    if (skipWithoutKit (state))
        return;
    resolveAndDecode (state, kit().inPlace, {});
    report (state);
}
BENCHMARK (kitInPlace)->Unit (benchmark::kMillisecond)->UseRealTime();

void kitMovedFoundByWalk (benchmark::State& state)
{
    if (skipWithoutKit (state))
        return;
    resolveAndDecode (state, kit().moved, { drumkits });
    report (state);
}
BENCHMARK (kitMovedFoundByWalk)->Unit (benchmark::kMillisecond)->UseRealTime();

// The cache alone: decode, overview and digest, no search.
void cacheDecode (benchmark::State& state)
{
    if (skipWithoutKit (state))
        return;
    for (auto _ : state)
    {
        trova::SampleCache cache;
        juce::String error;
        for (const auto& f : kit().files)
            benchmark::DoNotOptimize (cache.get (f, error));
    }
    report (state);
}
BENCHMARK (cacheDecode)->Unit (benchmark::kMillisecond)->UseRealTime();

// The framework's reader of one file into a float buffer of at most two channels (none for a
// file it cannot read).
std::unique_ptr<juce::AudioBuffer<float>> plainRead (const juce::File& f)
{
    std::unique_ptr<juce::AudioFormatReader> reader (trova::formats().createReaderFor (f));
    if (reader == nullptr)
        return {};
    auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) juce::jmin (2u, reader->numChannels),
                                                              (int) reader->lengthInSamples);
    reader->read (buffer.get(), 0, buffer->getNumSamples(), 0, true, true);
    benchmark::DoNotOptimize (buffer->getReadPointer (0));
    return buffer;
}

// The floor: the framework's readers into a float buffer, nothing else.
void plainDecode (benchmark::State& state)
{
    if (skipWithoutKit (state))
        return;
    for (auto _ : state)
        for (const auto& f : kit().files)
            benchmark::DoNotOptimize (plainRead (f));
    report (state);
}
BENCHMARK (plainDecode)->Unit (benchmark::kMillisecond)->UseRealTime();

// The floor of a kit load: the plain decode and one digest of each file, nothing else.
void plainDecodeAndMd5 (benchmark::State& state)
{
    if (skipWithoutKit (state))
        return;
    for (auto _ : state)
    {
        for (const auto& f : kit().files)
        {
            benchmark::DoNotOptimize (plainRead (f));
            benchmark::DoNotOptimize (trova::md5OfFile (f));
        }
    }
    report (state);
}
BENCHMARK (plainDecodeAndMd5)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same floor keeping every buffer until the kit is complete, as a loaded kit does: the kernel's
// first touch of forty fresh buffers is a cost of any kit load that the floor above, reusing the
// memory of one buffer, never pays.
void plainDecodeAndMd5Kept (benchmark::State& state)
{
    if (skipWithoutKit (state))
        return;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<juce::AudioBuffer<float>>> kept;
        for (const auto& f : kit().files)
        {
            kept.push_back (plainRead (f));
            benchmark::DoNotOptimize (trova::md5OfFile (f));
        }
    }
    report (state);
}
BENCHMARK (plainDecodeAndMd5Kept)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
