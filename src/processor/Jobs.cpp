// The two worker pools, the jobs that load files into cells and the impulse-response slot, and the
// files that text dragged from a DAW stands for.
#include "processor/TrovalinProcessor.h"

#include "i18n/I18n.h"
#include "model/CellParams.h"
#include "model/DawText.h"
#include "model/RegularFile.h"

#include <algorithm>

namespace
{

// Linux keeps 15 bytes of a thread's name; cut at a character boundary.
juce::String shortThreadName (const juce::String& name)
{
    juce::String shortName;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto longer = shortName + juce::String::charToString (*p);
        if (longer.getNumBytesAsUTF8() > 15)
            break;
        shortName = longer;
    }
    return shortName;
}

// A decoded file becomes the layer's sample; the layer stops waiting for a missing one.
void install (trova::Layer& layer, const trova::SampleRef& ref, std::shared_ptr<const trova::SampleData> sample)
{
    layer.ref = ref;
    layer.sample = std::move (sample);
    layer.missing = false;
}

} // namespace

TrovalinProcessor::WorkerPool::WorkerPool (const char* threadName) : juce::ThreadPool (1)
{
    // The framework names every pool thread alike; the first job gives this one its own name.
    addJob ([name = shortThreadName (threadName)] { juce::Thread::setCurrentThreadName (name); });
}

void TrovalinProcessor::queueCounted (juce::ThreadPool& pool, std::function<void()> fn)
{
    ++busy;
    pool.addJob ([this, fn = std::move (fn)]
    {
        // A job that only gets the thread once shutdown has begun has nothing left to do.
        if (! jobShouldStop())
            fn();
        --busy;
        broadcaster.sendChangeMessage();
    });
}

void TrovalinProcessor::runJob (std::function<void()> fn)
{
    queueCounted (samplePool, std::move (fn));
}

void TrovalinProcessor::runSearch (std::function<void()> fn)
{
    queueCounted (searchPool, std::move (fn));
}

bool TrovalinProcessor::jobShouldStop() const
{
    if (shuttingDown.load())
        return true;
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

void TrovalinProcessor::stopJobs()
{
    // Queued jobs of both pools go first, so that none of them starts while the other pool is
    // waited for; the running ones are told to stop.
    searchPool.removeAllJobs (true, 0);
    samplePool.removeAllJobs (true, 0);
    shuttingDown.store (true);

    // A job polls for the stop between files, layers and decodes, but one decode of a long file
    // runs to its end. Past the bounded wait the pools are waited for without limit: the framework
    // would otherwise kill the thread, or the job would outlive the members it touches.
    if (! searchPool.removeAllJobs (true, 10000))
        searchPool.removeAllJobs (true, -1);
    if (! samplePool.removeAllJobs (true, 10000))
        samplePool.removeAllJobs (true, -1);
}

int TrovalinProcessor::currentGeneration() const
{
    auto k = lockKit();
    return k->generation;
}

trova::SampleRef TrovalinProcessor::refFor (const juce::File& file, const trova::SampleData& sample)
{
    // The cache hashed the file when it decoded it (keyed by its modification time); reading the
    // whole file again for the same digest would double the cost of every load.
    trova::SampleRef ref;
    ref.path = file.getFullPathName();
    ref.file = file.getFileName();
    const auto info = trova::regularFileInfo (file);
    ref.size = info.regular ? info.size : 0;
    ref.md5 = sample.md5.isNotEmpty() ? sample.md5 : trova::md5OfFile (file);
    return ref;
}

void TrovalinProcessor::loadSamples (int cell, juce::Array<juce::File> files)
{
    if (cell < 0)
        return;

    if (files.size() > 1)
        std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                          { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });

    for (const auto& file : files)
    {
        if (cell >= numCells)
            break;
        if (! file.existsAsFile() || ! trova::matchesAudioWildcard (file.getFileName()))
            continue;
        loadSample (cell, file);
        ++cell;
    }
}

void TrovalinProcessor::loadSample (int cell, const juce::File& file)
{
    if (cell < 0 || cell >= numCells)
        return;
    const int g = currentGeneration();
    runJob ([this, cell, file, g] { sampleJob (cell, file, g); });
}

// Decodes a chosen file outside the kit lock (hashing too), or gives null: when the processor is
// stopping, or when the file cannot be read, which then becomes the notice.
std::shared_ptr<const trova::SampleData> TrovalinProcessor::decodeForJob (const juce::File& file, trova::SampleRef& ref)
{
    if (jobShouldStop())
        return nullptr;

    juce::String error;
    auto sample = cache.get (file, error);
    if (jobShouldStop())
        return nullptr;
    if (sample == nullptr)
    {
        setError (error);
        return nullptr;
    }
    ref = refFor (file, *sample);
    return sample;
}

void TrovalinProcessor::sampleJob (int cellIndex, const juce::File& file, int g)
{
    trova::SampleRef ref;
    const auto sample = decodeForJob (file, ref);
    if (sample == nullptr)
        return;

    {
        auto k = lockKit();
        if (k->generation != g)
            return;

        if (k->previewCell == cellIndex)
            endPreviewLocked (*k);

        auto& cell = k->kit.cells[(size_t) cellIndex];
        if (! cell.layers.empty() && cell.layers[0].sample == nullptr && ! cell.layers[0].ref.isEmpty())
        {
            // The cell waits for a missing sample: the file becomes its new home everywhere.
            relinkWith (*k, cell.layers[0].ref, ref, sample);
            auto& first = cell.layers[0];
            install (first, ref, sample);
        }
        else
        {
            trova::Layer layer = cell.layers.empty() ? trova::Layer {} : cell.layers[0];
            install (layer, ref, sample);
            if (cell.layers.empty())
                cell.layers.push_back (std::move (layer));
            else
                cell.layers[0] = std::move (layer);

            cell.source = trova::Source::sample;
            if (cell.name == "Synth")
                cell.name = {};
            cell[trova::P::start] = trova::spec (trova::P::start).def;
            cell[trova::P::end] = trova::spec (trova::P::end).def;
        }
    }

    publish();
}

void TrovalinProcessor::assignSample (int cell, int layer, const juce::File& file)
{
    if (cell < 0 || cell >= numCells)
        return;
    const int g = currentGeneration();
    runJob ([this, cell, layer, file, g] { layerJob (cell, layer, file, g); });
}

void TrovalinProcessor::layerJob (int cellIndex, int layerIndex, const juce::File& file, int g)
{
    trova::SampleRef ref;
    const auto sample = decodeForJob (file, ref);
    if (sample == nullptr)
        return;

    {
        auto k = lockKit();
        // Chosen for a layer of the kit of its time: a replacement kit is none of its business.
        if (k->generation != g)
            return;

        auto& layers = k->kit.cells[(size_t) cellIndex].layers;
        if (layerIndex < 0 || layerIndex >= (int) layers.size())
            return;

        auto& layer = layers[(size_t) layerIndex];
        if (layer.sample == nullptr && ! layer.ref.isEmpty())
            relinkWith (*k, layer.ref, ref, sample);

        // Also when the layer's own reference had neither digest nor name to match itself by.
        install (layer, ref, sample);
    }

    publish();
}

void TrovalinProcessor::loadIr (const juce::File& file)
{
    int g = 0;
    trova::SampleRef slotBefore;
    {
        auto k = lockKit();
        g = k->generation;
        slotBefore = k->kit.ir.ref;
    }
    runJob ([this, file, g, slotBefore] { irJob (file, g, slotBefore); });
}

void TrovalinProcessor::irJob (const juce::File& file, int g, const trova::SampleRef& slotBefore)
{
    trova::SampleRef ref;
    const auto sample = decodeForJob (file, ref);
    if (sample == nullptr)
        return;

    auto k = lockKit();
    // A new kit, or a kit file without an impulse response, keeps the slot as it was: the choice
    // made just before still belongs there. A kit that brought its own impulse response is left alone.
    const auto& now = k->kit.ir.ref;
    if (k->generation != g && (now.path != slotBefore.path || now.file != slotBefore.file || now.md5 != slotBefore.md5))
        return;

    install (k->kit.ir, ref, sample);
    // No publication: the timer sees the new sample and rebuilds the convolution hall from it.
}

juce::File TrovalinProcessor::dawExcerptFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Trovalin")
        .getChildFile (juce::String::fromUTF8 ("Aus der DAW"));
}

juce::StringArray TrovalinProcessor::pathsFromDawText (const juce::String& text)
{
    const auto drop = trova::resolveDroppedText (text, dawExcerptFolder());

    if (! drop.unresolved.isEmpty())
    {
        const auto names = drop.unresolved.joinIntoString (", ");
        juce::String message;

        if (text.contains ("vstsound://"))
        {
            message = trova::tr ("„") + names
                    + trova::tr ("“ steckt in einer VST-Sound-Bibliothek, die nur Steinberg-Instrumente lesen. In Cubase auf eine Audiospur legen, Audio > Auswahl als Datei, dann dieses Event herziehen.");
        }
        else
        {
            const auto unreadable = trova::tr ("Nicht lesbar: ");
            message = unreadable + names;

            // A folder that cannot be made or an excerpt that cannot be written is not the
            // source's fault: say so rather than only calling the file unreadable.
            for (const auto& detail : drop.details)
                if (! detail.startsWith (unreadable))
                    message << "\n" << detail;
        }

        setError (message);
    }

    return drop.files;
}
