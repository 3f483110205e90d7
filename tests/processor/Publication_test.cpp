// Snapshot hand-over, prepareToPlay and the audio callback.
#include "ProcessorFixture.h"

#include "model/MasterParams.h"
#include "processor/BlockPieces.h"
#include "support/AllocCounter.h"
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using trova::MP;
using trova::P;
using trova::test::liveSnapshot;
using trova::test::pendingSnapshot;
using trova::test::ProcessorAccess;

namespace
{
constexpr int cellKey = 36; // cell 0 of a new kit

// Cell 0 plays a constant 0.5 for a second; the limiter (whose look-ahead would delay everything)
// is switched off so that onsets can be read straight off the output.
void prepareConstantCell (TrovalinProcessor& p)
{
    {
        // The guard ends with this block, so the kit is unlocked again before the parameter is set
        // and the snapshot is published.
        auto k = p.lockKit();
        trova::test::setSampleCell (k->kit, 0, trova::test::constantSample (0.5f, 48000));
    }
    p.parameters.getParameter ("limiter")->setValueNotifyingHost (0.0f);
    // The edit above changes only the kit under the guard. The audio thread plays from snapshots,
    // so it hears the new cell only after a publish and the next block that takes it.
    p.publish();
}

// Returns the index of the first sample louder than the threshold, or -1 for a silent or empty
// buffer. Index 0 is a real onset, so callers compare with -1 to test for silence.
int firstSound (const juce::AudioBuffer<float>& b, int channel = 0, float threshold = 1.0e-6f)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > threshold)
            return i;
    return -1;
}

// Reports whatever a test puts into `position`. Left empty, it acts as a host that has a play head
// but gives no information.
struct FakeHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// An empty bpm or ppq leaves that field unset, which differs from a value of zero: it stands for a
// host that does not report it.
juce::AudioPlayHead::PositionInfo positionOf (juce::Optional<double> bpm, bool playing, juce::Optional<double> ppq)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setPpqPosition (ppq);
    return info;
}
} // namespace

TEST (Publication, ConstructorPublishesAndTheFirstBlockTakesIt)
{
    TrovalinProcessor p;
    // The constructor fills the pending slot only. Live stays null until a block moves the
    // snapshot over, since the audio thread is the one that takes it.
    const auto first = pendingSnapshot (p);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (liveSnapshot (p), nullptr);

    p.prepareToPlay (48000.0, 512);
    // 32 channels give room for all 16 stereo buses, though only Main is enabled here.
    juce::AudioBuffer<float> buffer (32, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // The same object must arrive in live: the block moves the pointer and leaves pending empty,
    // so no kit is copied on the audio thread.
    EXPECT_EQ (liveSnapshot (p), first);
    EXPECT_EQ (pendingSnapshot (p), nullptr);
}

TEST (Publication, TwoPublishesBeforeABlockFreeTheFirstOnThePublishingThread)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (32, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // A weak pointer watches the snapshot without keeping it alive; a shared one would hide the
    // moment at which the processor frees it.
    std::weak_ptr<const trova::EngineKit> firstLive = liveSnapshot (p);

    p.publish();
    // No block runs between the two publishes, so this snapshot is never played. The audio thread
    // has not seen it, and the second publish can drop it directly.
    std::weak_ptr<const trova::EngineKit> never = pendingSnapshot (p);
    p.publish();
    const auto second = pendingSnapshot (p);
    EXPECT_TRUE (never.expired()) << "the replaced pending snapshot is freed by the second publish";

    // This block shifts both slots at once: the live snapshot goes to retired and the pending one
    // becomes live. Dropping the old one here could run its destructor, and so free memory, inside
    // the callback.
    p.processBlock (buffer, midi);
    EXPECT_EQ (liveSnapshot (p), second);
    {
        const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
        EXPECT_EQ (ProcessorAccess::kitRetired (p), firstLive.lock()) << "the audio thread parks, never frees";
    }
    EXPECT_FALSE (firstLive.expired());

    p.publish(); // the next publication frees what was retired
    EXPECT_TRUE (firstLive.expired());
}

TEST (Publication, AFullRetiredSlotOrAHeldSpinLockMovesNothing)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (32, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    const auto live = liveSnapshot (p);

    p.publish();
    const auto pending = pendingSnapshot (p);
    {
        // The test holds the lock on the thread that then calls processBlock. A SpinLock is not
        // re-entrant, so a block that waited for it instead of trying would hang here. The slots
        // are read directly for the same reason: liveSnapshot would take the lock again.
        const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
        p.processBlock (buffer, midi); // the try fails: this block keeps the old snapshot
        EXPECT_EQ (ProcessorAccess::kitLive (p), live);
        EXPECT_EQ (ProcessorAccess::kitPending (p), pending);
    }
    // With the lock free the same pending snapshot goes through, so a failed try only delays the
    // hand-over by a block and loses nothing.
    p.processBlock (buffer, midi);
    EXPECT_EQ (liveSnapshot (p), pending);

    // Retired is now occupied; a new pending waits until a publish empties it.
    p.publish();
    const auto third = pendingSnapshot (p);
    p.processBlock (buffer, midi);
    EXPECT_EQ (liveSnapshot (p), third) << "publish emptied retired, so the block moved";
}

TEST (Publication, PiecesOfALongHostBlock)
{
    juce::MidiBuffer midi;
    // Chosen for the edges: one time before the block, both sides of the first cut at 512, the
    // last valid sample 1999 and one time past the end.
    const int times[] = { -3, 0, 511, 512, 1500, 1999, 2005 };
    for (int t : times)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), t);
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x01, 0xf7 };
    midi.addEvent (sysex, 4, 700); // skipped: the engine plays channel messages only

    juce::MidiBuffer scratch;
    scratch.ensureSize (4096);
    std::vector<std::pair<int, int>> pieces;
    std::vector<int> absolute;
    std::vector<std::vector<int>> local;
    // The arguments are the events, the block length, the longest piece, the buffer for each
    // piece's events and its room in bytes. 4096 bytes hold all of these events, so here only the
    // length of 512 makes cuts.
    trova::forEachPiece (midi, 2000, 512, scratch, 4096,
                         [&] (int offset, int length, const juce::MidiBuffer& events)
                         {
                             pieces.push_back ({ offset, length });
                             local.emplace_back();
                             // Times in the callback count from the start of the piece, not of the
                             // host block. They are copied out at once because the scratch buffer
                             // is passed in for reuse by the pieces.
                             for (const auto m : events)
                                 local.back().push_back (m.samplePosition);
                         });

    // 2000 is three times 512 plus a rest of 464.
    const std::vector<std::pair<int, int>> expectedPieces { { 0, 512 }, { 512, 512 }, { 1024, 512 }, { 1536, 464 } };
    EXPECT_EQ (pieces, expectedPieces);
    // Each time has its piece's offset taken off: 1500 - 1024 = 476 and 1999 - 1536 = 463. The
    // early -3 is moved to 0. The late 2005 goes to the last piece as 2005 - 1536 = 469, which
    // lies beyond that piece's 464 samples. The sysex at 700 would have been 188 in the second
    // piece.
    const std::vector<std::vector<int>> expectedTimes { { 0, 0, 511 }, { 0 }, { 476 }, { 463, 469 } };
    EXPECT_EQ (local, expectedTimes);
}

TEST (Publication, PiecesNeverDropEventsWhenTheRoomIsSmall)
{
    // 40 events of 9 bytes each; room for 4 at a time.
    juce::MidiBuffer midi;
    // Twenty events share sample 100, so cutting by time alone cannot bring them down to four per
    // piece. They must still all arrive, with their time unchanged. A MidiBuffer entry takes 4
    // bytes for the time, 2 for the size and 3 for the message, hence 9.
    for (int i = 0; i < 20; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i), 100);
    // These lie at 300, 310 and so on up to 490, all inside the first 512 samples, so it is the
    // byte limit and not the length that forces cuts here.
    for (int i = 0; i < 20; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 8, i), 300 + i * 10);

    juce::MidiBuffer scratch;
    scratch.ensureSize (64);
    std::vector<std::pair<int, int>> got; // (absolute time, value)
    int covered = 0;
    trova::forEachPiece (midi, 1200, 512, scratch, 40,
                         [&] (int offset, int length, const juce::MidiBuffer& events)
                         {
                             // `covered` is the end of the pieces so far. An offset equal to it
                             // rules out gaps and overlaps, and the final sum of 1200 shows that
                             // the whole block was handed out.
                             EXPECT_EQ (offset, covered) << "pieces are consecutive";
                             EXPECT_LE (length, 512);
                             EXPECT_LE (events.data.size(), 40);
                             covered += length;
                             for (const auto m : events)
                                 got.push_back ({ offset + m.samplePosition, m.getMessage().getControllerValue() });
                         });
    EXPECT_EQ (covered, 1200);
    ASSERT_EQ (got.size(), 40u);
    // Comparing by position also checks the order. The events at sample 100 have nothing but their
    // values to tell them apart, and a swapped pair could let an older controller value win.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (got[(size_t) i], std::make_pair (100, i));
        EXPECT_EQ (got[(size_t) (20 + i)], std::make_pair (300 + i * 10, i));
    }
}

TEST (Publication, ALongHostBlockSoundsLikeShortOnes)
{
    // One block of 2000 after prepareToPlay(256) (sub-block 512) against blocks of 250.
    auto render = [] (int block, std::vector<float>& out)
    {
        TrovalinProcessor p;
        {
            // Cell 1 has to be in the kit before prepareConstantCell runs, because the publish in
            // there takes both cells into the one snapshot.
            auto k = p.lockKit();
            trova::test::setSampleCell (k->kit, 1, trova::test::constantSample (0.25f, 48000));
        }
        prepareConstantCell (p);
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (ProcessorAccess::maxSubBlock (p), 512);
        out.assign (2000, 0.0f);
        juce::AudioBuffer<float> buffer (32, block);
        // 2000 is a multiple of both block lengths, so the last block ends exactly at the end of
        // `out`.
        for (int s = 0; s < 2000; s += block)
        {
            juce::MidiBuffer midi;
            // A note goes into the block that contains it, with its time counted from that block's
            // start. In blocks of 250 the note at 600 falls into the one starting at 500, at time
            // 100, and the note at 1500 opens its block at time 0.
            for (int t : { 600, 1500 })
                if (t >= s && t < s + block)
                    midi.addEvent (juce::MidiMessage::noteOn (1, t == 600 ? cellKey : cellKey + 1, (juce::uint8) 100),
                                   t - s);
            p.processBlock (buffer, midi);
            for (int i = 0; i < block; ++i)
                out[(size_t) (s + i)] = buffer.getSample (0, i);
        }
    };

    std::vector<float> whole, parts;
    render (2000, whole);
    render (250, parts);

    // Finds the first sample above the noise floor from `from` on, or returns -1 if the rest is
    // silent.
    auto onset = [] (const std::vector<float>& v, int from)
    {
        for (int i = from; i < (int) v.size(); ++i)
            if (std::abs (v[(size_t) i]) > 1.0e-6f)
                return i;
        return -1;
    };
    EXPECT_EQ (onset (whole, 0), 600);
    EXPECT_EQ (onset (parts, 0), 600);
    // Cell 0 already sounds at this point, so the second onset cannot be found by looking for
    // silence; it shows as a jump between two neighbouring samples.
    EXPECT_GT (whole[1500] - whole[1499], 0.05f) << "the second cell joins at 1500, inside the third piece";
    // Comparing each sample and not just the onsets also catches envelopes or smoothing that would
    // depend on where a block is cut.
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR (whole[i], parts[i], 1.0e-5f) << "sample " << i;
}

TEST (Publication, ProcessBlockAllocatesNothing)
{
    TrovalinProcessor p;
    prepareConstantCell (p);
    p.prepareToPlay (48000.0, 256);
    // Both switches are on so that controllers and notes also pass through the learn queue while
    // allocations are counted.
    ProcessorAccess::forwardControllers (p) = true;
    ProcessorAccess::forwardNotes (p) = true;

    juce::AudioBuffer<float> buffer (32, 2000);
    juce::MidiBuffer midi;
    // Reserved up front, as the on-screen key pressed below is merged with the block's events and
    // a growing buffer would count as an allocation. Clearing a MidiBuffer keeps its room.
    midi.ensureSize (8192);
    juce::AudioBuffer<float> empty (32, 0);

    // First block outside the count: the snapshot moves in.
    p.processBlock (buffer, midi);
    // Pressed after the uncounted block, so that merging the key falls into the first counted
    // round.
    p.keyboardState.noteOn (1, cellKey + 5, 0.8f);

    std::uint64_t allocations = 0, deallocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        // prepareToPlay with 256 gives a sub-block of 512: 2000 samples are cut into pieces, 300
        // fit into one.
        const int n = round % 2 == 0 ? 2000 : 300; // the split path and the plain one
        buffer.setSize (32, n, false, false, true);
        midi.clear();
        // The step of 97 spreads notes over the block and, taken modulo 3, over three keys: 0
        // gives cellKey, 97 the next one and 194 the one after. Only the first of them has a
        // sample set by this test.
        for (int t = 0; t < n; t += 97)
            midi.addEvent (juce::MidiMessage::noteOn (1, cellKey + (t % 3), (juce::uint8) 90), t);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 20), n / 2);
        midi.addEvent (juce::MidiMessage::noteOff (1, cellKey), n - 1);

        // The counts are per thread and the window holds nothing but the two callbacks, so work by
        // other threads or by the test itself does not show. Sums are checked after the loop for
        // the same reason.
        const auto before = trova::test::threadAllocCounts();
        p.processBlock (buffer, midi);
        p.processBlock (empty, midi);
        const auto used = trova::test::threadAllocCounts() - before;
        allocations += used.allocations;
        deallocations += used.deallocations;
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (deallocations, 0u);
}

TEST (Publication, NonFiniteHostValuesNeverReachTheEngine)
{
    TrovalinProcessor p;
    prepareConstantCell (p);
    p.prepareToPlay (48000.0, 256);
    // Storing into the raw atomics bypasses the parameters' own conversion and limits, so the NaN
    // stands exactly where the audio thread reads its values.
    for (auto* v : ProcessorAccess::hostValues (p))
        if (v != nullptr)
            v->store (std::numeric_limits<float>::quiet_NaN());

    juce::AudioBuffer<float> buffer (32, 512);
    juce::MidiBuffer midi;
    // Several blocks, each with a new note, because a NaN that got into a filter or delay would
    // stay in its memory and might come out only later.
    for (int block = 0; block < 8; ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, cellKey, (juce::uint8) 100), 10);
        p.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << " channel " << c;
    }
    // Silence is finite too, so the checks above would also pass if the bad values had simply
    // muted the output.
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f) << "the cell still sounds";
}

TEST (Publication, AnEmptyBlockReturnsAtOnce)
{
    TrovalinProcessor p;
    // Serves as a probe: a block that does its work takes the request and sets it back to -1, so
    // an unchanged 3 shows that the callback left before that step.
    ProcessorAccess::killCell (p) = 3;
    juce::AudioBuffer<float> empty (32, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
    EXPECT_NE (pendingSnapshot (p), nullptr) << "no hand-over in an empty block";
    EXPECT_EQ (ProcessorAccess::killCell (p).load(), 3);
}

TEST (Publication, HostTempoAndPosition)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (32, 64);
    juce::MidiBuffer midi;
    FakeHead head;

    // The steps run in order on one processor and depend on each other, since a tempo stays until
    // a new one comes. An empty `position` with a head means that the head reports nothing, which
    // is a different case from having no head.
    struct Step
    {
        const char* what;
        bool withHead;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        double bpm, ppq;
    };
    // A ppq of -1 stands for no usable position. It is expected when the host is stopped even
    // though 8.5 is reported, as a standing position must not drive anything in time. The 140 and
    // later the 133 carry over into the steps that bring no tempo. A tempo of exactly 20 already
    // counts as unusable.
    const Step steps[] = {
        { "no play head at start", false, {}, 120.0, -1.0 },
        { "playing at 140", true, positionOf (140.0, true, 8.5), 140.0, 8.5 },
        { "no tempo keeps the last", true, positionOf ({}, true, 2.0), 140.0, 2.0 },
        { "stopped: the tempo, no position", true, positionOf (96.0, false, 8.5), 96.0, -1.0 },
        { "a tempo of 20 or less means 120", true, positionOf (20.0, true, 1.0), 120.0, 1.0 },
        { "tempo 133 without a position", true, positionOf (133.0, true, {}), 133.0, -1.0 },
        { "no position", true, {}, 133.0, -1.0 },
        { "no play head", false, {}, 133.0, -1.0 },
    };
    for (const auto& s : steps)
    {
        head.position = s.position;
        // The last step passes null, so the processor keeps no pointer to `head`, which is
        // destroyed before it.
        p.setPlayHead (s.withHead ? &head : nullptr);
        p.processBlock (buffer, midi);
        EXPECT_DOUBLE_EQ (ProcessorAccess::engine (p).bpm, s.bpm) << s.what;
        EXPECT_DOUBLE_EQ (ProcessorAccess::engine (p).ppq, s.ppq) << s.what;
    }
}

TEST (Publication, LearnQueue)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (32, 64);

    // Runs one block with the messages at samples 0, 1, 2 and so on, which keeps their order
    // clear.
    auto block = [&] (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int t = 0;
        for (const auto& m : messages)
            midi.addEvent (m, t++);
        p.processBlock (buffer, midi);
    };
    auto drain = [&]
    {
        std::vector<TrovalinProcessor::MidiEvent> events;
        auto& fifo = ProcessorAccess::learnFifo (p);
        const auto& queue = ProcessorAccess::learnQueue (p);
        // Takes everything that is ready. The range may come in two parts when it wraps round the
        // end of the ring, and forEach walks through both. The slots are given back when `r` goes
        // out of scope, so the next call sees only new events.
        const auto r = fifo.read (fifo.getNumReady());
        r.forEach ([&] (int i) { events.push_back (TrovalinProcessor::MidiEvent::unpack (queue[(size_t) i])); });
        return events;
    };

    block ({ juce::MidiMessage::controllerEvent (3, 74, 99), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    EXPECT_TRUE (drain().empty()) << "neither learning nor mappings: nothing queued";

    ProcessorAccess::forwardControllers (p) = true;
    // Only controllers are switched on, so the note in the same block must stay out. Channels are
    // kept as 1 to 16: channel 3 comes back as 3.
    block ({ juce::MidiMessage::controllerEvent (3, 74, 99), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    auto got = drain();
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].isNote, 0);
    EXPECT_EQ (got[0].channel, 3);
    EXPECT_EQ (got[0].number, 74);
    EXPECT_EQ (got[0].value, 99);

    // A key of the on-screen keyboard is merged before the learn step; a note-on of velocity 0 is
    // a note-off and is not queued.
    ProcessorAccess::forwardControllers (p) = false;
    ProcessorAccess::forwardNotes (p) = true;
    // A velocity of 0.5 is 63.5 of 127 and arrives as 64.
    p.keyboardState.noteOn (2, 61, 0.5f);
    block ({ juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0) });
    got = drain();
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].isNote, 1);
    EXPECT_EQ (got[0].channel, 2);
    EXPECT_EQ (got[0].number, 61);
    EXPECT_EQ (got[0].value, 64);

    // 1024 slots hold 1023 events; the 1024th is dropped.
    for (int i = 0; i < 1024; i += 4)
        block ({ juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), juce::MidiMessage::noteOn (1, 2, (juce::uint8) 1),
                 juce::MidiMessage::noteOn (1, 3, (juce::uint8) 1), juce::MidiMessage::noteOn (1, 4, (juce::uint8) 1) });
    // A ring of this kind leaves one slot free to tell full from empty. The two events read
    // earlier have moved the start to slot 2, so this filling also wraps round the end.
    EXPECT_EQ (ProcessorAccess::learnFifo (p).getNumReady(), 1023);
    // The last block finds room for three of its four notes. Ending on number 3 shows that a full
    // queue drops the newest event and keeps those already waiting.
    EXPECT_EQ (drain().back().number, 3);
}

TEST (Publication, KillCellFadesThatCellsVoices)
{
    TrovalinProcessor p;
    prepareConstantCell (p);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (32, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, cellKey, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    midi.clear();

    // Counts the active voices of a cell, either those in the fade stage or those in any other
    // stage, so that a killed voice can be told from one still playing.
    auto voicesOf = [&] (int cell, bool fading)
    {
        int count = 0;
        for (const auto& v : ProcessorAccess::engine (p).voices)
            if (v.active && v.cell == cell && (v.ampStage == trova::EngineVoice::fadeStage) == fading)
                ++count;
        return count;
    };
    ASSERT_EQ (voicesOf (0, false), 1);
    // The value is the index of the cell, so 0 is a real request and -1 means none. The block
    // resets it, which makes each request act once.
    ProcessorAccess::killCell (p) = 0;
    p.processBlock (buffer, midi);
    EXPECT_EQ (ProcessorAccess::killCell (p).load(), -1);
    EXPECT_EQ (voicesOf (0, false), 0);
    // 4 ms at 48000 Hz are 192 samples, less than one block of 256, so four more blocks leave
    // ample time for the voice to end.
    for (int i = 0; i < 4; ++i)
        p.processBlock (buffer, midi);
    EXPECT_EQ (voicesOf (0, true) + voicesOf (0, false), 0) << "gone after the 4 ms fade";
}

TEST (Publication, OutputPairsFollowTheEnabledBuses)
{
    // Cell 0 routed to "Out 3" (bus index 2).
    auto render = [] (bool enableOut3)
    {
        TrovalinProcessor p;
        {
            auto k = p.lockKit();
            trova::test::setSampleCell (k->kit, 0, trova::test::constantSample (0.5f, 48000));
            // The routing is written before the publish below, because the snapshot is what the
            // engine reads it from. The value is a bus index held as a float: 2 means the third
            // output bus.
            k->kit.cells[0][P::output] = 2.0f;
        }
        p.parameters.getParameter ("limiter")->setValueNotifyingHost (0.0f);
        p.publish();
        // Enabled before prepareToPlay and before the buffer is sized, as the channel count
        // follows from the enabled buses: 2 with Main alone, 4 with "Out 3".
        if (enableOut3)
            EXPECT_TRUE (p.getBus (false, 2)->enable (true));
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, cellKey, (juce::uint8) 100), 10);
        p.processBlock (buffer, midi);
        return buffer;
    };

    const auto mainOnly = render (false);
    ASSERT_EQ (mainOnly.getNumChannels(), 2);
    EXPECT_EQ (firstSound (mainOnly, 0), 10) << "a disabled bus sends its cells to Main";

    const auto withOut3 = render (true);
    ASSERT_EQ (withOut3.getNumChannels(), 4);
    // Buffer channels are packed by enabled bus. "Out 2" is off and takes none, so "Out 3" is on
    // channels 2 and 3 and not on 4 and 5. An index-times-two mapping would fail here.
    EXPECT_EQ (firstSound (withOut3, 2), 10);
    EXPECT_EQ (firstSound (withOut3, 3), 10);
    // A cell sent to its own bus must not be heard on Main as well.
    EXPECT_EQ (firstSound (withOut3, 0), -1);
}

TEST (Publication, NoSnapshotOrNoMainMeansSilence)
{
    TrovalinProcessor p;
    prepareConstantCell (p);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (1, 128); // too few channels for Main
    buffer.clear();
    // A stray sample shows that the callback clears the buffer itself. Without it, a block that
    // returned and left the host's data in place would pass.
    buffer.setSample (0, 5, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, cellKey, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (firstSound (buffer), -1) << "cleared, and nothing played";
}

TEST (Publication, LatencyFollowsTheLimiterSwitch)
{
    TrovalinProcessor p;
    auto* limiter = p.parameters.getParameter ("limiter");

    struct Case
    {
        bool on;
        double rate;
        int latency;
    };
    // The latency is one millisecond of samples: 48 at 48000 Hz and 44 at 44100 Hz, where 44.1
    // loses its fraction. At 4000 Hz that would be 4, but 8 is expected, so there is a lower
    // limit. The cases share one processor, and the last one checks that the latency goes back to
    // 0.
    const Case cases[] = { { false, 48000.0, 0 }, { true, 48000.0, 48 }, { true, 44100.0, 44 },
                           { true, 4000.0, 8 }, { false, 44100.0, 0 } };
    for (const auto& c : cases)
    {
        // The switch is set before prepareToPlay, so that the call finds it when it reports the
        // latency.
        limiter->setValueNotifyingHost (c.on ? 1.0f : 0.0f);
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.on << " " << c.rate;
        EXPECT_DOUBLE_EQ (ProcessorAccess::deviceRate (p).load(), c.rate);
    }
}

TEST (Publication, AuditionPlayerRules)
{
    using A = TrovalinProcessor::Audition;
    // The value of each sample gives its position, i / 1000, so an output value shows which source
    // sample was read.
    const auto ramp = trova::test::makeSample (1, 1000, 48000.0, [] (int, int i) { return (float) i / 1000.0f; });

    // Start and end are equal, at 0.5 of 1000 samples. The end is moved to 501 so that at least
    // one sample plays. The fade of 144 samples is 3 ms at 48000 Hz.
    auto one = A::make (ramp, 0.5f, 0.5f, false, 48000.0);
    EXPECT_DOUBLE_EQ (one->pos, 500.0);
    EXPECT_DOUBLE_EQ (one->end, 501.0);
    EXPECT_EQ (one->fadeLen, 144);
    std::vector<float> l (8, 0.0f), r (8, 0.0f);
    one->render (l.data(), r.data(), 8);
    EXPECT_TRUE (one->done);
    // 0.8 is the player's gain, 0.5 the ramp at sample 500 and 1/144 the fade with one sample
    // left.
    EXPECT_NEAR (l[0], 0.8f * 0.5f / 144.0f, 1.0e-6f) << "one source sample, faded nearly to nothing";
    EXPECT_EQ (l[1], 0.0f);
    EXPECT_EQ (l[0], r[0]) << "a mono sample plays on both sides";

    // A whole loop at constant gain, no fade at the wrap.
    auto loop = A::make (ramp, 0.0f, 1.0f, true, 48000.0);
    std::vector<float> out (2500, 0.0f), dummy (2500, 0.0f);
    // Two and a half rounds of 1000 samples, so the player stops at position 500. Output 999 has
    // full gain, which a fade before the wrap would have lowered, and output 2100 is position 100
    // of the third round.
    loop->render (out.data(), dummy.data(), 2500);
    EXPECT_FALSE (loop->done);
    EXPECT_NEAR (out[999], 0.8f * 0.999f, 1.0e-6f);
    EXPECT_NEAR (out[1000], 0.0f, 1.0e-6f);
    EXPECT_NEAR (out[2100], 0.8f * 0.1f, 1.0e-6f);
    // Cleared loop flag: plays to the end, fades out, stops.
    loop->loop = false;
    // Emptied so that the zero expected at 500 cannot be mistaken for, or hidden by, a sample left
    // from the looped rendering.
    std::fill (out.begin(), out.end(), 0.0f);
    loop->render (out.data(), dummy.data(), 1000);
    EXPECT_TRUE (loop->done);
    // The player carries on at 500, where the loop left off, and has 500 samples to go.
    EXPECT_NEAR (out[0], 0.8f * 0.5f, 1.0e-6f);
    // Output 427 is position 927, with 73 samples left, hence 73/144. Position 999 has one left
    // and so 1/144.
    EXPECT_NEAR (out[499 - 72], 0.8f * 0.927f * (73.0f / 144.0f), 1.0e-5f) << "half way down the fade";
    EXPECT_EQ (out[500], 0.0f) << "stopped at the end";
    EXPECT_NEAR (out[499], 0.8f * 0.999f * (1.0f / 144.0f), 1.0e-5f);

    // A step far longer than the loop stays inside the sample.
    auto fast = A::make (ramp, 0.25f, 0.26f, true, 1.0);
    EXPECT_GT (fast->step, 1000.0);
    fast->render (out.data(), dummy.data(), 64);
    EXPECT_GE (fast->pos, 250.0);
    EXPECT_LT (fast->pos, 260.0 + fast->step);

    // Without a sample the player is done from the start. Handed over like any other, it replaces
    // the one that sounds, and this is how an audition is stopped.
    auto stop = A::make (nullptr, 0.0f, 1.0f, true, 48000.0);
    EXPECT_TRUE (stop->done);
    EXPECT_EQ (stop->fadeLen, 64);
}

TEST (Publication, AuditionReachesMainThroughTheHandOver)
{
    TrovalinProcessor p;
    // Half the sample's rate, so that the player has to advance two source samples for each output
    // sample.
    p.prepareToPlay (24000.0, 512);
    juce::AudioBuffer<float> buffer (32, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    const auto tone = trova::test::constantSample (0.5f, 48000, 48000.0, 2);
    p.audition (tone, 0.0f, 1.0f, false);
    std::weak_ptr<TrovalinProcessor::Audition> first;
    {
        const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
        // Assigned to a weak pointer, so the test can see below when the player is freed without
        // holding it itself.
        first = ProcessorAccess::auditionPending (p);
        EXPECT_DOUBLE_EQ (ProcessorAccess::auditionPending (p)->step, 2.0) << "sample rate over device rate";
    }
    p.processBlock (buffer, midi);
    // 0.8 times 0.5. At sample 100 the player is far from its end, so no fade lowers the value.
    EXPECT_NEAR (buffer.getSample (0, 100), 0.4f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 100), 0.4f, 1.0e-6f);

    p.audition (nullptr, 0.0f, 1.0f, false); // stop
    p.processBlock (buffer, midi);
    // The whole block is silent from its first sample, so the replaced player adds nothing once
    // the stop has been taken.
    EXPECT_EQ (firstSound (buffer), -1);
    EXPECT_FALSE (first.expired()) << "the stopped player is parked in retired";
    p.audition (nullptr, 0.0f, 1.0f, false);
    EXPECT_TRUE (first.expired()) << "and freed by the next call, not by the audio thread";
}

TEST (Publication, ClearingTheAuditionLoopLetsPendingAndLivePlayersEnd)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (32, 256);
    juce::MidiBuffer midi;
    // At this device rate a round takes 100 output samples, so one block of 256 holds two whole
    // rounds and 56 samples of a third. The tests below can thus tell one round from several
    // within a block.
    const auto tone = trova::test::constantSample (0.5f, 100, 48000.0, 2); // shorter than a block
    // Copies the pointer while holding the lock and gives it back after release, so the player
    // stays valid for the caller even if the slots change.
    const auto player = [&p] (bool live)
    {
        const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
        return live ? ProcessorAccess::auditionLive (p) : ProcessorAccess::auditionPending (p);
    };

    // Cleared before the audio thread takes it: plays once.
    p.audition (tone, 0.0f, 1.0f, true);
    // Has to reach the player that is still pending; a flag cleared only on the live one would let
    // this one start as a loop.
    p.clearAuditionLoop();
    EXPECT_FALSE (player (false)->loop.load());
    p.processBlock (buffer, midi);
    // Sample 50 lies in the first round, and 150 would lie in a second one.
    EXPECT_GT (buffer.getSample (0, 50), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 150), 0.0f) << "no second round";

    // Cleared while it plays: the current round is the last.
    p.audition (tone, 0.0f, 1.0f, true);
    p.processBlock (buffer, midi);
    EXPECT_GT (buffer.getSample (0, 250), 0.0f) << "looping";
    p.clearAuditionLoop();
    // This copy keeps the player alive over the next block, so `done` can be read wherever the
    // processor has put it by then.
    const auto live = player (true);
    ASSERT_NE (live, nullptr);
    EXPECT_FALSE (live->loop.load());
    // The player stands at position 56 after the looped block, so 44 samples remain: sound starts
    // at sample 0 and is over well before 100.
    p.processBlock (buffer, midi);
    EXPECT_TRUE (live->done);
    EXPECT_EQ (firstSound (buffer, 0), 0);
    EXPECT_EQ (buffer.getSample (0, 100), 0.0f) << "ended at the end of the sample";

    p.clearAuditionLoop(); // nothing looping: nothing happens
    EXPECT_FALSE (live->loop.load());
}

TEST (Publication, StressLiveSnapshotEndsAsTheLatestKit)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 512);
    std::atomic<bool> stop { false };

    // Plays the audio thread without any pause between blocks, so that hand-overs fall into as
    // many different moments of the two writers as possible.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (32, 128);
        juce::MidiBuffer midi;
        while (! stop.load())
            p.processBlock (buffer, midi);
    });

    // The worker and this thread change different cells and run at the same time. A publisher that
    // took its copy of the kit early but handed it over late would put an outdated snapshot on top
    // of a newer one.
    std::thread worker ([&]
    {
        for (int i = 0; i < 60; ++i)
        {
            {
                auto k = p.lockKit();
                k->kit.cells[5][P::volume] = -(float) i * 0.5f;
            }
            p.publish();
        }
    });

    for (int i = 0; i < 60; ++i)
        p.setCellParams ({ 1, 2 }, P::pan, (float) i / 60.0f, 1, false);

    // Both writers finish while blocks are still running; only then is the audio thread stopped,
    // so the slots and the kit no longer change when they are compared.
    worker.join();
    stop = true;
    audio.join();

    std::shared_ptr<const trova::EngineKit> newest;
    {
        const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
        const auto& pending = ProcessorAccess::kitPending (p);
        // The audio thread may have stopped before taking the last snapshot. A pending one is
        // therefore newer than live and goes first; with none pending, live is the latest.
        newest = pending != nullptr ? pending : ProcessorAccess::kitLive (p);
    }
    ASSERT_NE (newest, nullptr);
    auto k = p.lockKit();
    // Exact equality is right here, as the values are copied and not computed. The two checks at
    // the end make sure that the last step of each writer is in the kit: 59 times 0.5 is 29.5.
    for (int c = 0; c < trova::kNumCells; ++c)
        for (int i = 0; i < trova::kNumParams; ++i)
            ASSERT_EQ (newest->cells[(size_t) c].params[(size_t) i], k->kit.cells[(size_t) c].params[(size_t) i])
                << "cell " << c << " parameter " << i;
    EXPECT_FLOAT_EQ (k->kit.cells[5][P::volume], -29.5f);
    EXPECT_FLOAT_EQ (k->kit.cells[2][P::pan], 59.0f / 60.0f);
}

TEST (Publication, PublishPutsThePreviewIntoItsCell)
{
    TrovalinProcessor p;
    const auto kitSample = trova::test::constantSample (0.1f, 100);
    const auto previewed = trova::test::constantSample (0.3f, 200);
    const int c = 3;
    {
        // The cell gets values that differ from what the preview should give, such as velLow 90
        // against 0 and a synth source, so a field that is not replaced shows up.
        auto k = p.lockKit();
        auto& cell = k->kit.cells[(size_t) c];
        trova::test::setSampleCell (k->kit, c, kitSample);
        cell.layers[0].velLow = 90;
        cell.source = trova::Source::synth;
        cell.keyLow = cell.keyHigh = 40;
        cell[P::volume] = -12.0f;
        cell[P::output] = 2.0f;
        cell[P::choke] = 4.0f;
        cell[P::voices] = 3.0f;
        k->previewCell = c;
        k->previewSample = previewed;
        k->previewLoop = true;
    }

    // A sample previewed in a drum-synth cell: the only layer, the whole velocity range, looped,
    // with the cell's own parameters.
    p.publish();
    auto snap = pendingSnapshot (p);
    {
        const auto& e = snap->cells[(size_t) c];
        ASSERT_EQ (e.layers.size(), 1u);
        EXPECT_EQ (e.layers[0].sample, previewed);
        EXPECT_EQ (e.layers[0].velLow, 0);
        EXPECT_EQ (e.layers[0].velHigh, 127);
        EXPECT_FALSE (e.isSynth);
        EXPECT_TRUE (e.loop);
        EXPECT_EQ (e[P::volume], -12.0f);
        EXPECT_FALSE (snap->cells[(size_t) c + 1].loop) << "only the preview cell";
    }

    // Without the cell's parameters: defaults, except bus, choke group and voice count.
    {
        auto k = p.lockKit();
        // The volume of -12 must now give way to its default, while the three values that decide
        // where and how the cell plays along in the kit (2, 4 and 3) remain.
        k->previewWithCellParams = false;
        k->previewLoop = false;
    }
    p.publish();
    snap = pendingSnapshot (p);
    {
        const auto& e = snap->cells[(size_t) c];
        EXPECT_FALSE (e.loop);
        for (int i = 0; i < trova::kNumParams; ++i)
        {
            const auto k = (P) i;
            const float expected = k == P::output ? 2.0f : k == P::choke ? 4.0f : k == P::voices ? 3.0f
                                                                                               : trova::spec (k).def;
            EXPECT_EQ (e[k], expected) << trova::spec (k).id;
        }
    }

    // A cell preset previewed in context: its sound on the cell's own keys; the kit is untouched.
    trova::Cell preset;
    // Keys away from the cell's key 40, so the snapshot shows whose keys were used.
    preset.keyLow = 60;
    preset.keyHigh = 70;
    preset.name = "Preset";
    preset[P::volume] = -3.0f;
    preset[P::output] = 5.0f;
    {
        auto k = p.lockKit();
        // previewSample is still set and previewWithCellParams still false from the steps before.
        // The preset must win over both.
        k->previewContent = preset;
    }
    p.publish();
    snap = pendingSnapshot (p);
    {
        const auto& e = snap->cells[(size_t) c];
        EXPECT_EQ (e[P::volume], -3.0f);
        EXPECT_EQ (e[P::output], 5.0f) << "the preset's own parameters, whatever previewWithCellParams says";
        EXPECT_TRUE (e.layers.empty()) << "the preset's layers, not the previewed sample";
        EXPECT_FALSE (e.isSynth);
        EXPECT_EQ (e.rootNote, 40);
        // noteMap lists the cells that a key triggers. Looking at 40 and at 60 shows that the cell
        // was mapped by its own key and not additionally by the preset's.
        const auto& on40 = snap->noteMap[40];
        EXPECT_NE (std::find (on40.begin(), on40.end(), c), on40.end()) << "plays on key 40";
        const auto& on60 = snap->noteMap[60];
        EXPECT_EQ (std::find (on60.begin(), on60.end(), c), on60.end()) << "not on the preset's keys";
    }
    // Previews go into the snapshot alone. The stored cell has to keep its key, volume, source and
    // layer, or ending a preview could not bring the old sound back.
    const auto kept = p.getCell (c);
    EXPECT_EQ (kept.keyLow, 40);
    EXPECT_EQ (kept[P::volume], -12.0f);
    EXPECT_EQ (kept.source, trova::Source::synth);
    EXPECT_EQ (kept.layers.size(), 1u);
}
