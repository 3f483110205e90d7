// Saving a kit with copies of its samples, as "Speichern …" does once its dialog has closed: the
// kit copied under the lock, the host values put in, the samples copied into "<kit> Samples", the
// XML written and the references taken over by the live kit (TrovalinProcessor::saveKit).
//
// Kit: 128 cells x 2 layers, each layer its own 1 MB WAV file (256 MB of samples).
// First save: every sample is copied. No bar (it is the disk's speed); reported.
// Repeated save: the same kit saved again, its layers already pointing at their copies. Bar: at
// most 100 ms (the save runs on the message thread).
#include "BenchMain.h"
#include "model/Kit.h"
#include "model/RegularFile.h"
#include "model/SampleRef.h"
#include "processor/TrovalinProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int layersPerCell = 2;
constexpr int numFiles = trova::kNumCells * layersPerCell;
constexpr int framesPerFile = (1 << 20) / 4; // 16-bit stereo: 1 MB of audio data

juce::File benchHome;

// A stereo 16-bit WAV of noise, different for every seed.
bool writeNoise (const juce::File& file, int seed)
{
    juce::AudioBuffer<float> buffer (2, framesPerFile);
    juce::Random random (seed + 1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < framesPerFile; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto out = file.createOutputStream();
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, framesPerFile);
}

// The kit as its sample jobs leave it: every layer decoded (a stand-in sample that knows its
// file and digest, which is all the save reads of it) and referenced by its original file.
struct Fixture
{
    std::unique_ptr<TrovalinProcessor> processor;
    trova::Kit original;
    juce::File kitFile, sampleFolder;
    bool ok = false;

    Fixture()
    {
        const auto sources = benchHome.getChildFile ("sources");
        for (int c = 0; c < trova::kNumCells; ++c)
        {
            auto& cell = original.cells[(size_t) c];
            for (int l = 0; l < layersPerCell; ++l)
            {
                const auto file = sources.getChildFile ("cell " + juce::String (c) + " layer " + juce::String (l) + ".wav");
                if (! writeNoise (file, c * layersPerCell + l))
                    return;
                trova::Layer layer;
                layer.ref = trova::makeRef (file);
                auto sample = std::make_shared<trova::SampleData>();
                sample->buffer.setSize (2, 16);
                sample->path = file.getFullPathName();
                sample->md5 = layer.ref.md5;
                layer.sample = std::move (sample);
                layer.velLow = l * 64;
                layer.velHigh = l * 64 + 63;
                cell.layers.push_back (std::move (layer));
            }
        }
        kitFile = benchHome.getChildFile ("Kits/Bench.trova");
        sampleFolder = benchHome.getChildFile ("Kits/Bench Samples");
        processor = std::make_unique<TrovalinProcessor>();
        ok = true;
    }

    void useOriginal()
    {
        auto k = processor->lockKit();
        k->kit = original;
        k->kitFile.clear();
    }

    bool save (benchmark::State& state)
    {
        juce::String error;
        if (processor->saveKit (kitFile, true, error))
            return true;
        state.SkipWithError (error.toRawUTF8());
        return false;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_FirstSaveWithCopies (benchmark::State& state)
{
    auto& f = fixture();
    if (! f.ok)
    {
        state.SkipWithError ("could not write the sample files");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        f.sampleFolder.deleteRecursively();
        f.useOriginal();
        state.ResumeTiming();
        if (! f.save (state))
            break;
    }
    state.SetBytesProcessed (state.iterations() * (int64_t) numFiles * f.original.cells[0].layers[0].ref.size);
}
BENCHMARK (BM_FirstSaveWithCopies)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_RepeatedSaveWithCopies (benchmark::State& state)
{
    auto& f = fixture();
    if (! f.ok)
    {
        state.SkipWithError ("could not write the sample files");
        return;
    }
    f.sampleFolder.deleteRecursively();
    f.useOriginal();
    if (! f.save (state))
        return;
    for (auto _ : state)
        if (! f.save (state))
            break;
}
BENCHMARK (BM_RepeatedSaveWithCopies)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv, [] { benchHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory); }, [] { fixture().processor.reset(); });
}
