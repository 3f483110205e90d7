// The processor's 50 Hz timer: MIDI learn, controller mappings, MIDI cell selection, and the
// housekeeping the audio thread must not do (freeing convolvers, impulse rebuilds, latency).
#include "processor/TrovalinProcessor.h"

#include "model/CellParams.h"
#include "model/ParamSpec.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

using trova::P;
using trova::validCell;

namespace
{
bool validParam (int p) noexcept { return p >= 0 && p < trova::kNumParams; }
} // namespace

void TrovalinProcessor::refreshForwarding()
{
    auto k = lockKit();
    const bool learningController = k->learnMode == LearnMode::cellParam || k->learnMode == LearnMode::hostParam;
    forwardControllers.store (learningController || ! k->kit.mappings.empty());
    forwardNotes.store (k->learnMode == LearnMode::keys || k->ui.midiSelect);
}

void TrovalinProcessor::cancelLearn()
{
    {
        auto k = lockKit();
        k->learnMode = LearnMode::none;
        // The engine keeps the previewed sound until the next publish; only the state ends here.
        endPreviewLocked (*k);
        refreshForwarding();
    }
    broadcaster.sendChangeMessage();
}

int TrovalinProcessor::mappedHostCC (const juce::String& hostId) const
{
    auto k = lockKit();
    for (const auto& m : k->kit.mappings)
        if (m.slot < 0 && m.host == hostId)
            return m.cc;
    return -1;
}

void TrovalinProcessor::handleControllerLocked (KitState& k, const MidiEvent& e, TimerBatch& batch)
{
    auto& maps = k.kit.mappings;

    if (k.learnMode == LearnMode::cellParam)
    {
        if (validParam (k.learnParam))
        {
            for (int c : k.learnCells)
            {
                if (! validCell (c))
                    continue;
                std::erase_if (maps, [&] (const trova::MidiMapping& m)
                               { return m.slot == c && m.param == k.learnParam; });
                maps.push_back ({ e.number, 0, c, k.learnParam, {} });
            }
        }
        k.learnMode = LearnMode::none;
        batch.notify = true;
    }
    else if (k.learnMode == LearnMode::hostParam)
    {
        if (k.learnHostId.isNotEmpty())
        {
            std::erase_if (maps, [&] (const trova::MidiMapping& m) { return m.slot < 0 && m.host == k.learnHostId; });
            maps.push_back ({ e.number, 0, -1, -1, k.learnHostId });
        }
        k.learnMode = LearnMode::none;
        batch.notify = true;
    }

    const float v = (float) e.value / 127.0f;
    for (const auto& m : maps)
    {
        if (m.cc != (int) e.number || (m.channel != 0 && m.channel != (int) e.channel))
            continue;

        if (m.slot < 0)
        {
            batch.hostValues.emplace_back (m.host, v);
            continue;
        }

        // A mapping read from a damaged file may name no real cell or parameter.
        if (! validCell (m.slot) || ! validParam (m.param))
            continue;

        // The knob's own travel, so the controller's middle is the knob's middle.
        const trova::ParamSpec& s = trova::spec ((P) m.param);
        const float x = juce::jlimit (s.min, s.max, trova::fromTravel (s, v));
        k.kit.cells[(size_t) m.slot].params[(size_t) m.param] = x;
        batch.changed = batch.notify = true;
    }
}

void TrovalinProcessor::handleNoteLocked (KitState& k, const MidiEvent& e, TimerBatch& batch)
{
    const int key = e.number;

    if (k.learnMode == LearnMode::keys)
    {
        for (size_t i = 0; i < k.learnCells.size(); ++i)
        {
            const int c = k.learnCells[i];
            if (! validCell (c))
                continue;
            const int n = key + (int) i * (int) k.learnKeyStep;
            auto& cell = k.kit.cells[(size_t) c];
            cell.keyLow = cell.keyHigh = n < 128 ? n : -1;
        }
        k.learnMode = LearnMode::none;
        batch.changed = batch.notify = true;
        return;
    }

    if (! k.ui.midiSelect)
        return;

    // Only the cells the grid shows: a hidden cell would be focused in its stead by the grid's
    // clamping, and edits meant for the note's cell would land on the last visible one.
    const int shown = std::min (numCells, std::clamp (k.kit.rows, 1, 8) * std::clamp (k.kit.columns, 1, 16));
    int firstMatch = -1;
    for (int c = 0; c < shown; ++c)
    {
        const auto& cell = k.kit.cells[(size_t) c];
        if (cell.keyLow < 0 || key < cell.keyLow || key > std::max (cell.keyHigh, cell.keyLow))
            continue;

        // A cell that can sound wins over an empty one that happens to share the key.
        if (cell.hasSound())
        {
            midiSelectedCell.store (c);
            return;
        }
        if (firstMatch < 0)
            firstMatch = c;
    }

    if (firstMatch >= 0)
        midiSelectedCell.store (firstMatch);
}

void TrovalinProcessor::drainLearnQueue()
{
    const int ready = learnFifo.getNumReady();
    if (ready <= 0)
        return;

    std::array<MidiEvent, learnQueueSize> events;
    int count = 0;
    {
        int start1, size1, start2, size2;
        learnFifo.prepareToRead (ready, start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            events[(size_t) count++] = MidiEvent::unpack (learnQueue[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            events[(size_t) count++] = MidiEvent::unpack (learnQueue[(size_t) (start2 + i)]);
        learnFifo.finishedRead (size1 + size2);
    }

    TimerBatch batch;
    {
        auto k = lockKit();
        for (int i = 0; i < count; ++i)
        {
            const MidiEvent& e = events[(size_t) i];
            if (e.isNote != 0)
                handleNoteLocked (*k, e, batch);
            else
                handleControllerLocked (*k, e, batch);
        }
        refreshForwarding();
    }

    // Host parameters notify the host and their listeners: never with the kit lock held.
    for (const auto& [id, v] : batch.hostValues)
        if (auto* param = parameters.getParameter (id))
            param->setValueNotifyingHost (v);

    if (batch.changed)
        publish();
    if (batch.notify)
        broadcaster.sendChangeMessage();
}

void TrovalinProcessor::timerCallback()
{
    drainLearnQueue();
    engine.convolutionHall.releaseRetired();
    updateImpulse();
    updateLatency();
    previewTick();
}
