// Previews of browser files: raw through the audition player, or in the context of a cell, with
// the note the preview presses on the keyboard state and its release on the timer.
#include "processor/TrovalinProcessor.h"

#include "model/SampleRef.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int previewChannel = 1;
constexpr float previewVelocity = 0.85f;
constexpr int settleMs = 15; // lets the audio thread fade the cell before the new note
constexpr double minNoteMs = 100.0, maxNoteMs = 2000.0, noSampleNoteMs = 1000.0;

std::uint32_t noteLengthMs (const std::shared_ptr<const trova::SampleData>& sample)
{
    double ms = noSampleNoteMs;
    if (sample != nullptr && sample->sampleRate > 0.0 && std::isfinite (sample->sampleRate))
        ms = 1000.0 * (double) sample->buffer.getNumSamples() / sample->sampleRate;
    return (std::uint32_t) std::clamp (ms, minNoteMs, maxNoteMs);
}
} // namespace

void TrovalinProcessor::stopPreview()
{
    // All under the kit lock, so that a preview job between its settle pause and its note-on
    // sees the stop (the stop count) and a note it pressed cannot slip past the release.
    auto k = lockKit();
    ++k->previewStops;

    const int c = k->previewCell >= 0 ? k->previewCell : k->lastPreviewCell;
    if (const int n = previewNote.exchange (-1); n >= 0)
        keyboardState.noteOff (previewChannel, n, 0.0f);
    if (c >= 0)
        killCell.store (c);

    audition (nullptr, 0.0f, 1.0f, false);
}

void TrovalinProcessor::clearPreview()
{
    // The request goes up before the stop: a job finishing in between then drops its result
    // instead of starting a sound the clear has already stopped.
    {
        auto k = lockKit();
        ++k->previewRequest;
    }
    stopPreview();

    {
        auto k = lockKit();
        if (k->previewCell < 0)
            return;
        endPreviewLocked (*k);
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setPreview (int cell, const juce::File& file)
{
    int number = 0, stops = 0;
    {
        auto k = lockKit();
        number = ++k->previewRequest;
        stops = k->previewStops;
    }

    if (cell < 0 || cell >= numCells)
        return; // nothing to preview in; older jobs are outdated all the same

    runJob ([this, cell, file, number, stops] { previewJob (cell, file, number, stops); });
}

bool TrovalinProcessor::previewOutdated (int number) const
{
    auto k = lockKit();
    return k->previewRequest != number;
}

void TrovalinProcessor::findPresetSamples (trova::Cell& cell, int number, juce::String& error)
{
    std::vector<trova::SampleRef> refs;
    std::vector<size_t> layerOf;
    for (size_t i = 0; i < cell.layers.size(); ++i)
    {
        if (cell.layers[i].ref.isEmpty())
            continue;
        refs.push_back (cell.layers[i].ref);
        layerOf.push_back (i);
    }

    for (auto& layer : cell.layers)
        layer.missing = true;

    if (refs.empty())
        return;

    // The stored place beside the preset was taken by readCellPreset already; what is left is
    // the absolute path and the search folders. A file that merely has the right name is not a
    // find here: a preview plays the sample itself or nothing.
    const auto found = trova::resolveMany (refs, {}, getSearchRoots(),
                                           [this, number] { return jobShouldStop() || previewOutdated (number); });

    for (size_t k = 0; k < refs.size() && k < found.size(); ++k)
    {
        if (jobShouldStop())
            return;
        if (found[k].path.isEmpty() || found[k].changed)
            continue;

        juce::String why;
        auto& layer = cell.layers[layerOf[k]];
        layer.sample = cache.get (juce::File (found[k].path), why);
        layer.missing = layer.sample == nullptr;
        if (layer.sample == nullptr && why.isNotEmpty())
            error = why;
    }
}

void TrovalinProcessor::previewJob (int cell, const juce::File& file, int number, int stops)
{
    if (jobShouldStop() || previewOutdated (number))
        return;

    juce::String error;
    std::shared_ptr<const trova::SampleData> sample;
    std::optional<trova::Cell> preset;

    if (file.hasFileExtension ("trovazelle"))
    {
        preset = readCellPreset (file, error);
        if (preset.has_value())
        {
            findPresetSamples (*preset, number, error);
            if (! preset->layers.empty())
                sample = preset->layers.front().sample;
        }
    }
    else
    {
        sample = cache.get (file, error);
    }

    if (jobShouldStop())
        return;

    int note = -1;
    {
        auto k = lockKit();
        if (k->previewRequest != number)
            return; // a newer selection or a clear came meanwhile

        if (sample == nullptr && ! preset.has_value())
        {
            k->notice = error; // the job's end sends the change message
            return;
        }

        if (! k->previewInContext)
        {
            // Under the kit lock, so that a stop or clear cannot fall between check and start.
            if (sample != nullptr && k->playOnSelect && k->previewStops == stops)
                audition (sample, 0.0f, 1.0f, k->previewLoop);
            return;
        }

        k->previewCell = k->lastPreviewCell = cell;
        k->previewSample = sample;
        k->previewContent = std::move (preset);

        if (k->playOnSelect && k->previewStops == stops)
            note = k->kit.cells[(size_t) cell].keyLow;
    }

    publish();

    if (note < 0)
        return;

    killCell.store (cell);
    juce::Thread::sleep (settleMs);

    // Re-checked after the pause: a stop or clear during it wins over the note.
    auto k = lockKit();
    if (k->previewRequest != number || k->previewStops != stops || jobShouldStop())
        return;

    if (const int old = previewNote.exchange (-1); old >= 0)
        keyboardState.noteOff (previewChannel, old, 0.0f);
    keyboardState.noteOn (previewChannel, note, previewVelocity);
    // The release time first, so that the timer never pairs the new note with the old time.
    previewNoteOffAt.store (juce::Time::getMillisecondCounter() + noteLengthMs (sample));
    previewNote.store (note);
}

void TrovalinProcessor::previewTick()
{
    int n = previewNote.load();
    if (n < 0)
        return;

    // Signed difference: stays right when the millisecond counter wraps.
    const auto due = (std::int32_t) (juce::Time::getMillisecondCounter() - previewNoteOffAt.load());
    if (due >= 0 && previewNote.compare_exchange_strong (n, -1))
        keyboardState.noteOff (previewChannel, n, 0.0f);
}
