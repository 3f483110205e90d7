// Snapshot publication, the three-slot hand-over and the audio callback.
#include "processor/TrovalinProcessor.h"

#include "engine/Limiter.h"
#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "processor/BlockPieces.h"

#include <algorithm>
#include <cmath>

using trova::MP;
using trova::P;

// Lays the preview over the kit without changing k; the caller holds the kit lock. A previewed
// preset replaces its cell in a copy of the kit before the build, while a plain sample is patched
// into the finished snapshot, which spares that copy. When both are set, the preset wins and the
// patch is skipped.
std::shared_ptr<trova::EngineKit> TrovalinProcessor::buildSnapshotLocked (const KitState& k)
{
    const bool cellOk = k.previewCell >= 0 && k.previewCell < numCells;
    std::shared_ptr<trova::EngineKit> snap;

    if (cellOk && k.previewContent.has_value())
    {
        // A cell preset previewed in context sounds in the cell, on the cell's own keys.
        trova::Kit copy = k.kit;
        auto& target = copy.cells[(size_t) k.previewCell];
        const int keyLow = target.keyLow, keyHigh = target.keyHigh;
        target = *k.previewContent;
        target.keyLow = keyLow;
        target.keyHigh = keyHigh;
        snap = trova::EngineKit::build (copy);
    }
    else
    {
        snap = trova::EngineKit::build (k.kit);
    }

    if (cellOk && k.previewSample != nullptr && ! k.previewContent.has_value())
    {
        auto& cell = snap->cells[(size_t) k.previewCell];
        cell.layers.clear();
        cell.layers.push_back ({ k.previewSample, 0, 127 });
        cell.isSynth = false;
        cell.loop = k.previewLoop;

        if (! k.previewWithCellParams)
        {
            // These three survive the reset below; every other parameter of the cell goes to its
            // default for the preview.
            const float output = cell.params[(size_t) P::output];
            const float choke = cell.params[(size_t) P::choke];
            const float voices = cell.params[(size_t) P::voices];
            for (int i = 0; i < trova::kNumParams; ++i)
                cell.params[(size_t) i] = trova::spec ((P) i).def;
            cell.params[(size_t) P::output] = output;
            cell.params[(size_t) P::choke] = choke;
            cell.params[(size_t) P::voices] = voices;
        }
    }

    return snap;
}

// Takes the kit lock first and the slot lock inside it. stopPreview nests them the same way
// through audition, and the reverse order elsewhere could deadlock.
void TrovalinProcessor::publish()
{
    std::shared_ptr<const trova::EngineKit> oldPending, oldRetired;

    {
        const auto k = lockKit();
        std::shared_ptr<const trova::EngineKit> snap = buildSnapshotLocked (*k);

        // The swap happens before the kit lock is released: publishers are thereby ordered by the
        // kit lock, so a snapshot built earlier can never replace one built from a newer kit.
        const juce::SpinLock::ScopedLockType sl (slotLock);
        // Emptying the retired slot is what allows the next handOver to take the new snapshot. A
        // pending one not yet picked up is replaced, so of two publications between two audio
        // blocks only the later is played.
        oldRetired = std::move (kitRetired);
        oldPending = std::move (kitPending);
        kitRetired = nullptr;
        kitPending = std::move (snap);
    }

    // Freed here, on the publishing thread, with both locks released.
    oldPending.reset();
    oldRetired.reset();

    cache.evictUnused();
}

void TrovalinProcessor::audition (std::shared_ptr<const trova::SampleData> sample, float start, float end, bool loop)
{
    std::shared_ptr<Audition> player = Audition::make (std::move (sample), start, end, loop, deviceRate.load());
    // Declared outside the lock's scope, so displaced players are destroyed after the unlock. As
    // the new player is also built beforehand, the lock covers only a few pointer moves and
    // handOver's try-lock seldom fails.
    std::shared_ptr<Audition> oldPending, oldRetired;

    {
        const juce::SpinLock::ScopedLockType sl (slotLock);
        oldPending = std::move (auditionPending);
        oldRetired = std::move (auditionRetired);
        auditionRetired = nullptr;
        auditionPending = std::move (player);
    }
}

void TrovalinProcessor::clearAuditionLoop()
{
    // The audio thread reads the flag per sample; the lock keeps the players from being handed
    // over (and the live one retired) between finding and clearing them.
    const juce::SpinLock::ScopedLockType sl (slotLock);
    // A retired player needs no clearing, since the callback renders only the live one.
    for (auto* player : { auditionPending.get(), auditionLive.get() })
        if (player != nullptr)
            player->loop.store (false);
}

// Never waits: if another thread holds the lock, the block plays on with the live objects and the
// next block tries again. Kit and audition move independently of each other.
void TrovalinProcessor::handOver() noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (slotLock);
    if (! sl.isLocked())
        return;

    // Moves only into an empty retired slot, so the audio thread never drops a last reference.
    if (kitPending != nullptr && kitRetired == nullptr)
    {
        // With A live and B pending, this retires A and plays B. If C is then published, publish
        // takes A out and frees it, and the next block can retire B.
        kitRetired = std::move (kitLive);
        kitLive = std::move (kitPending);
        kitPending = nullptr;
    }
    if (auditionPending != nullptr && auditionRetired == nullptr)
    {
        auditionRetired = std::move (auditionLive);
        auditionLive = std::move (auditionPending);
        auditionPending = nullptr;
    }
}

void TrovalinProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    // Blocks longer than this are cut up in processBlock, because the engine is prepared for b
    // samples at most.
    const int b = std::max (minSubBlock, samplesPerBlock);

    maxSubBlock = b;
    deviceRate.store (rate);
    engine.prepare (rate, b);
    // Reserved here so that filling a piece up to this size needs no allocation in the callback.
    pieceMidi.ensureSize ((size_t) trova::kPieceMidiBytes);
    keyboardState.reset();
    updateLatency();
}

void TrovalinProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;

    // Comes before any use of the live kit or player; both then stay the same for the whole block.
    handOver();

    // The exchange consumes the request, so a cell is faded once. It precedes the engine's
    // processing, so a preview note arriving in this block starts after the fade was asked for.
    if (const int k = killCell.exchange (-1); k >= 0)
        engine.fadeCell (k);

    // Adds notes pressed on the keyboard state, previews among them, to the incoming events. The
    // learn queue and the engine below both read the merged buffer.
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    buffer.clear();

    if (auto* head = getPlayHead())
    {
        if (const auto pos = head->getPosition())
        {
            // A tempo of 20 or less, or one that is not finite, becomes 120; when the host reports
            // none, the last value stays.
            if (const auto bpm = pos->getBpm())
                engine.bpm = (*bpm > 20.0 && std::isfinite (*bpm)) ? *bpm : 120.0;

            const auto ppq = pos->getPpqPosition();
            engine.ppq = (pos->getIsPlaying() && ppq && std::isfinite (*ppq)) ? *ppq : -1.0;
        }
        else
        {
            engine.ppq = -1.0;
        }
    }
    else
    {
        engine.ppq = -1.0;
    }

    const bool queueControllers = forwardControllers.load (std::memory_order_relaxed);
    const bool queueNotes = forwardNotes.load (std::memory_order_relaxed);
    if (queueControllers || queueNotes)
    {
        for (const auto m : midi)
        {
            if (m.numBytes < 3)
                continue;
            const int status = m.data[0];
            const int type = status & 0xf0;
            const bool isController = type == 0xb0 && queueControllers;
            // A note-on with velocity 0 means a release in MIDI and is not queued.
            const bool isNote = type == 0x90 && m.data[2] > 0 && queueNotes;
            if (! isController && ! isNote)
                continue;

            // The bytes 0x93, 60, 100 become note flag 1, channel 4, number 60, value 100:
            // channels count from 1 here.
            const MidiEvent e { (std::uint8_t) (isNote ? 1 : 0), (std::uint8_t) ((status & 0x0f) + 1),
                                (std::uint8_t) (m.data[1] & 0x7f), (std::uint8_t) (m.data[2] & 0x7f) };
            // One item lands in one of the two blocks, depending on where the ring wraps. The
            // write is committed when w leaves scope, after the event has been stored.
            const auto w = learnFifo.write (1);
            if (w.blockSize1 > 0)
                learnQueue[(size_t) w.startIndex1] = e.pack();
            else if (w.blockSize2 > 0)
                learnQueue[(size_t) w.startIndex2] = e.pack();
            // else: the queue is full and the event is lost
        }
    }

    trova::Engine::Outputs outs {};
    {
        const int buses = std::min (getBusCount (false), numOutputBuses);
        int first = 0;
        for (int i = 0; i < buses; ++i)
        {
            const auto* bus = getBus (false, i);
            const int channels = bus != nullptr ? bus->getNumberOfChannels() : 0;
            if (bus != nullptr && bus->isEnabled() && channels >= 2 && first + 1 < buffer.getNumChannels())
                outs[(size_t) i] = { buffer.getWritePointer (first), buffer.getWritePointer (first + 1) };
            // Skipped buses advance it too, because their channels still occupy the buffer: with
            // widths 2, 1 and 2 the third bus starts at channel 3.
            first += channels;
        }
    }

    // Without a main pair or a first kit the cleared buffer goes out silent, audition included.
    if (outs[0][0] == nullptr || kitLive == nullptr)
        return;

    trova::Engine::MasterValues master;
    for (int i = 0; i < numHostParams; ++i)
    {
        // A host can automate a NaN (the framework's clamp lets it through); the engine never sees one.
        const auto* v = hostValues[(size_t) i];
        const float x = v != nullptr ? v->load (std::memory_order_relaxed) : trova::masterSpec ((MP) i).def;
        master[(size_t) i] = std::isfinite (x) ? x : trova::masterSpec ((MP) i).def;
    }

    // A plain reference is enough: kitLive changes only in handOver, which has already run for
    // this block.
    const trova::EngineKit& snapshot = *kitLive;
    if (n <= maxSubBlock)
    {
        engine.process (snapshot, midi, outs, n, master);
    }
    else
    {
        trova::forEachPiece (midi, n, maxSubBlock, pieceMidi, trova::kPieceMidiBytes,
                             [&] (int offset, int length, const juce::MidiBuffer& events)
                             {
                                 trova::Engine::Outputs shifted {};
                                 // Unrouted outputs must stay null, since adding an offset would
                                 // make them look like real channels.
                                 for (size_t b = 0; b < outs.size(); ++b)
                                     if (outs[b][0] != nullptr)
                                         shifted[b] = { outs[b][0] + offset, outs[b][1] + offset };
                                 engine.process (snapshot, events, shifted, length, master);
                             });
    }

    // Goes to the main pair in one run of n samples, even when the engine worked in pieces.
    if (auditionLive != nullptr)
        auditionLive->render (outs[0][0], outs[0][1], n);
}
