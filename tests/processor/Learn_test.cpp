// The processor timer's MIDI side: learning, controller mappings, key learn, cell selection by
// note, the forwarding flags, and the latency it keeps in step with the limiter.
#include "ProcessorFixture.h"

#include "model/CellParams.h"
#include "model/MasterParams.h"

#include <gtest/gtest.h>

#include <vector>

using trova::MP;
using trova::P;
using trova::test::ChangeCounter;
using trova::test::pendingSnapshot;
using trova::test::ProcessorAccess;
using Mode = TrovalinProcessor::LearnMode;

namespace
{
// Queues an event as the audio thread does.
void push (TrovalinProcessor& p, bool note, int channel, int number, int value)
{
    // Byte-sized fields, with a 1 in the first for a note and a 0 for a controller. The queue
    // holds them packed into one value, so each event takes a single slot.
    const TrovalinProcessor::MidiEvent e { (std::uint8_t) (note ? 1 : 0), (std::uint8_t) channel,
                                           (std::uint8_t) number, (std::uint8_t) value };
    int s1, n1, s2, n2;
    // AbstractFifo answers with two ranges because the free space may wrap round the end of the
    // buffer. For one slot exactly one range has length 1, or neither when the queue is full.
    ProcessorAccess::learnFifo (p).prepareToWrite (1, s1, n1, s2, n2);
    // In a void helper ASSERT only leaves the helper: a full queue marks the test as failed, yet
    // the caller carries on without the event.
    ASSERT_EQ (n1 + n2, 1);
    ProcessorAccess::learnQueue (p)[(size_t) (n1 > 0 ? s1 : s2)] = e.pack();
    // The slot must be filled before this call, since it is what makes the event visible to the
    // reader.
    ProcessorAccess::learnFifo (p).finishedWrite (1);
}

// Puts the processor into a learn mode by writing the fields directly. Controller learn for a cell
// uses cells and param, host learn uses host with param left unbound, and key learn uses cells and
// step.
void startLearn (TrovalinProcessor& p, Mode mode, std::vector<int> cells, int param = (int) P::unbound,
                 juce::String host = {}, int step = 0)
{
    auto k = p.lockKit();
    k->learnMode = mode;
    k->learnCells = std::move (cells);
    k->learnParam = param;
    k->learnHostId = host;
    k->learnKeyStep = (std::uint8_t) step;
    // The assignments above touch plain data only, so the forwarding flags have to be recomputed
    // by hand. This runs while k still holds the kit lock.
    p.refreshForwarding();
}

Mode learnModeOf (TrovalinProcessor& p)
{
    const auto k = p.lockKit();
    return k->learnMode;
}

// Hands back a copy, so the tests compare it after the lock is released.
std::vector<trova::MidiMapping> mappings (TrovalinProcessor& p)
{
    auto k = p.lockKit();
    return k->kit.mappings;
}

float cellValue (TrovalinProcessor& p, int cell, P param)
{
    return p.getCell (cell)[param];
}

// The value is in the parameter's own units, not normalised to 0..1, which is why the tests
// compare it with the min and max of masterSpec.
float hostRaw (TrovalinProcessor& p, MP m)
{
    return ProcessorAccess::hostValues (p)[(size_t) m]->load();
}

void setMidiSelect (TrovalinProcessor& p, bool on)
{
    {
        auto k = p.lockKit();
        k->ui.midiSelect = on;
    }
    // Done after the inner scope has given the lock back; changing midiSelect alone would leave
    // the note flag as it was.
    p.refreshForwarding();
}

// Channel 0 stands for any channel, 1 to 16 for just that one.
trova::MidiMapping cellMap (int cc, int cell, P param, int channel = 0)
{
    return { cc, channel, cell, (int) param, {} };
}

// A host mapping has -1 for both cell and parameter, and is identified by its host id alone.
trova::MidiMapping hostMap (int cc, const char* id, int channel = 0)
{
    return { cc, channel, -1, -1, id };
}
} // namespace

TEST (Learn, CellLearnReplacesOnlyTheLearnedCellsMappingsAndMovesThem)
{
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        // One mapping of each kind: cell 2 volume is about to be learned anew, cell 5 volume
        // belongs to a cell outside the selection, and cell 2 pan is a different parameter of a
        // learned cell.
        k->kit.mappings = { cellMap (1, 2, P::volume), cellMap (2, 5, P::volume), cellMap (3, 2, P::pan) };
    }
    startLearn (p, Mode::cellParam, { 1, 2, 3 }, (int) P::volume);
    EXPECT_TRUE (ProcessorAccess::forwardControllers (p).load());

    // Counter and snapshot are taken after the learn has started, so the checks below see only
    // what the tick did.
    ChangeCounter changes (p.broadcaster);
    const auto before = pendingSnapshot (p);
    // push() writes straight into the queue and so bypasses the forwarding flags; the event
    // reaches the timer whatever they say.
    push (p, false, 9, 20, 127);
    ProcessorAccess::tick (p);

    // Only CC 1 on cell 2 volume goes. The two survivors keep their order, and the new mappings
    // follow in the order of the learned cells. The event came on channel 9, but the mappings are
    // stored for any channel.
    const std::vector<trova::MidiMapping> expected { cellMap (2, 5, P::volume), cellMap (3, 2, P::pan),
                                                     cellMap (20, 1, P::volume), cellMap (20, 2, P::volume),
                                                     cellMap (20, 3, P::volume) };
    EXPECT_EQ (mappings (p), expected);
    EXPECT_EQ (learnModeOf (p), Mode::none);
    // The learning event already moves its targets, on any channel.
    for (int c : { 1, 2, 3 })
        EXPECT_EQ (cellValue (p, c, P::volume), trova::spec (P::volume).max);
    EXPECT_EQ (cellValue (p, 5, P::volume), trova::spec (P::volume).def);
    EXPECT_NE (pendingSnapshot (p), before);
    // Three cells were mapped and moved, yet listeners get a single message.
    EXPECT_EQ (changes.take(), 1);
    EXPECT_TRUE (ProcessorAccess::forwardControllers (p).load()); // mappings remain
}

TEST (Learn, HostLearnTwiceLeavesOneMappingAndSetsTheParameter)
{
    TrovalinProcessor p;
    startLearn (p, Mode::hostParam, {}, (int) P::unbound, "irWidth");
    push (p, false, 1, 10, 0);
    ProcessorAccess::tick (p);
    // The second learn for the same id must replace CC 10 by CC 11 instead of adding a mapping
    // beside it.
    startLearn (p, Mode::hostParam, {}, (int) P::unbound, "irWidth");
    push (p, false, 1, 11, 127);
    ProcessorAccess::tick (p);

    EXPECT_EQ (mappings (p), std::vector<trova::MidiMapping> { hostMap (11, "irWidth") });
    EXPECT_EQ (p.mappedHostCC ("irWidth"), 11);
    // An id without a mapping answers -1.
    EXPECT_EQ (p.mappedHostCC ("irLevel"), -1);
    EXPECT_FLOAT_EQ (hostRaw (p, MP::irWidth), trova::masterSpec (MP::irWidth).max);

    // A mapping whose host id names nothing is skipped, the others still act.
    {
        auto k = p.lockKit();
        // Placed at the front, so the unknown id comes before the valid mapping and would expose a
        // loop that stops at the first miss.
        k->kit.mappings.insert (k->kit.mappings.begin(), hostMap (11, "noSuchParameter"));
    }
    push (p, false, 1, 11, 0);
    ProcessorAccess::tick (p);
    EXPECT_FLOAT_EQ (hostRaw (p, MP::irWidth), trova::masterSpec (MP::irWidth).min);
}

TEST (Learn, MappingsFilterByChannelAndFollowTheKnobTravel)
{
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        // CC 7 has three targets that differ in channel and kind. CC 8 is kept apart for the
        // checks of travel and order, so those events leave the first three alone.
        k->kit.mappings = { cellMap (7, 0, P::pan, 5), cellMap (7, 1, P::cutoff), hostMap (7, "irWidth"),
                           cellMap (8, 2, P::cutoff) };
    }
    p.refreshForwarding();
    ASSERT_TRUE (ProcessorAccess::forwardControllers (p).load());

    // Channel 1: the channel-5 mapping stays put, the any-channel ones act (cell and host alike).
    push (p, false, 1, 7, 127);
    ProcessorAccess::tick (p);
    // Still the default: the event came on channel 1, and this mapping listens to channel 5.
    EXPECT_EQ (cellValue (p, 0, P::pan), trova::spec (P::pan).def);
    EXPECT_EQ (cellValue (p, 1, P::cutoff), trova::spec (P::cutoff).max);
    EXPECT_FLOAT_EQ (hostRaw (p, MP::irWidth), trova::masterSpec (MP::irWidth).max);

    push (p, false, 5, 7, 0);
    ProcessorAccess::tick (p);
    // On channel 5 both the channel-5 mapping and the any-channel mapping of cell 1 act.
    EXPECT_EQ (cellValue (p, 0, P::pan), trova::spec (P::pan).min);
    EXPECT_EQ (cellValue (p, 1, P::cutoff), trova::spec (P::cutoff).min);

    // A centred controller gives about the knob's centre on a skewed parameter.
    push (p, false, 16, 8, 64);
    ProcessorAccess::tick (p);
    // 64 of 127 is 0.504 of the travel, slightly past the middle, so the result can only be near
    // the centre; a tenth of the centre value is allowed.
    EXPECT_NEAR (cellValue (p, 2, P::cutoff), trova::spec (P::cutoff).centre, 0.1f * trova::spec (P::cutoff).centre);

    // Events of one batch apply in queue order: the last one wins.
    push (p, false, 1, 8, 127);
    push (p, false, 1, 8, 0);
    // One tick drains both events. Applied the other way round, the cell would end at the maximum.
    ProcessorAccess::tick (p);
    EXPECT_EQ (cellValue (p, 2, P::cutoff), trova::spec (P::cutoff).min);
}

TEST (Learn, KeyLearnStepsUpAndRunsOutOfKeys)
{
    TrovalinProcessor p;
    // Selection by note is switched on too, so the test can tell that a note used for learning is
    // not also taken as a choice of cell.
    setMidiSelect (p, true);

    startLearn (p, Mode::keys, { 10, 11, 12 }, (int) P::unbound, {}, 1);
    EXPECT_TRUE (ProcessorAccess::forwardNotes (p).load());
    push (p, true, 1, 126, 100);
    ProcessorAccess::tick (p);
    EXPECT_EQ (learnModeOf (p), Mode::none);
    // With step 1 the keys count up from the played note: 126, then 127. The third would be 128,
    // beyond the MIDI range, so cell 12 loses its key and gets -1.
    for (auto [cell, key] : { std::pair { 10, 126 }, { 11, 127 }, { 12, -1 } })
    {
        EXPECT_EQ (p.getCell (cell).keyLow, key) << cell;
        EXPECT_EQ (p.getCell (cell).keyHigh, key) << cell;
    }
    EXPECT_EQ (p.takeMidiSelectedCell(), -1); // a learned note selects nothing

    // Step 0 gives each selected cell the same key.
    startLearn (p, Mode::keys, { 20, 21 }, (int) P::unbound, {}, 0);
    push (p, true, 1, 60, 100);
    ProcessorAccess::tick (p);
    EXPECT_EQ (p.getCell (20).keyLow, 60);
    EXPECT_EQ (p.getCell (21).keyLow, 60);
    EXPECT_EQ (p.getCell (21).keyHigh, 60);
}

TEST (Learn, MidiSelectionPrefersACellThatCanSound)
{
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        // A new kit has a key on its cells already; they are cleared so that only the ranges set
        // below can answer.
        for (auto& c : k->kit.cells)
            c.keyLow = c.keyHigh = -1;
        for (int c : { 3, 5, 7, 9 })
        {
            // Four cells share keys 40 to 50. Cells 3 and 5 stay empty, 7 gets a layer and 9
            // becomes a synth, so only the last two can sound.
            k->kit.cells[(size_t) c].keyLow = 40;
            k->kit.cells[(size_t) c].keyHigh = 50;
        }
        k->kit.cells[7].layers.emplace_back();
        k->kit.cells[9].source = trova::Source::synth;
        k->kit.cells[20].keyLow = 70; // a range written high to low still holds its low key
        k->kit.cells[20].keyHigh = 60;
    }

    push (p, true, 1, 45, 100); // midiSelect off: nothing
    ProcessorAccess::tick (p);
    EXPECT_EQ (p.takeMidiSelectedCell(), -1);
    EXPECT_FALSE (ProcessorAccess::forwardNotes (p).load());

    setMidiSelect (p, true);
    EXPECT_TRUE (ProcessorAccess::forwardNotes (p).load());

    struct Case { int note; int cell; };
    // Note 45 lies in four ranges: 3 and 5 are passed over as empty, and 7 comes before 9. Note 70
    // matches only the low key of the reversed range, and note 30 matches nothing.
    for (auto c : { Case { 45, 7 }, Case { 70, 20 }, Case { 30, -1 } })
    {
        push (p, true, 1, c.note, 100);
        ProcessorAccess::tick (p);
        EXPECT_EQ (p.takeMidiSelectedCell(), c.cell) << c.note;
    }

    {
        auto k = p.lockKit();
        // Now none of the four can sound, so the choice falls back to the first match, cell 3.
        // Note 50 also checks that the high key belongs to the range.
        k->kit.cells[7].layers.clear();
        k->kit.cells[9].source = trova::Source::sample;
    }
    push (p, true, 1, 50, 100);
    ProcessorAccess::tick (p);
    EXPECT_EQ (p.takeMidiSelectedCell(), 3);
    EXPECT_EQ (p.takeMidiSelectedCell(), -1) << "a choice is taken once";
}

TEST (Learn, MidiSelectionTakesOnlyTheCellsTheGridShows)
{
    TrovalinProcessor p;
    setMidiSelect (p, true);

    // The default 4 x 8 kit: cell k answers to note 36 + k, the grid shows cells 0 to 31.
    struct Case { int rows, columns, note, cell; };
    // A grid shows rows x columns cells counted from 0. Note 68 belongs to cell 68 - 36 = 32:
    // hidden with 4 x 8 = 32 cells, shown with 5 x 8 = 40.
    for (auto c : { Case { 4, 8, 67, 31 },  // the last cell shown
                    Case { 4, 8, 68, -1 },  // cell 32 is hidden: nothing is chosen
                    Case { 4, 8, 100, -1 },
                    Case { 5, 8, 68, 32 },  // one more row shows it
                    Case { 8, 16, 127, 91 }, // the whole kit shows: the highest keyed cell
                    Case { 1, 1, 36, 0 },
                    Case { 1, 1, 37, -1 } })
    {
        p.setGrid (c.rows, c.columns);
        push (p, true, 1, c.note, 100);
        ProcessorAccess::tick (p);
        EXPECT_EQ (p.takeMidiSelectedCell(), c.cell) << c.rows << " x " << c.columns << ", note " << c.note;
    }

    // A hidden cell that can sound loses to a shown empty one on the same key.
    {
        auto k = p.lockKit();
        // The last case of the loop left a 1 x 1 grid, so the size is put back first.
        k->kit.rows = 4;
        k->kit.columns = 8;
        // Cell 4 has key 40 from the default kit (36 + 4). Cell 40 now shares that key and has a
        // layer, but lies outside cells 0 to 31.
        k->kit.cells[40].keyLow = k->kit.cells[40].keyHigh = 40;
        k->kit.cells[40].layers.emplace_back();
    }
    push (p, true, 1, 40, 100);
    ProcessorAccess::tick (p);
    EXPECT_EQ (p.takeMidiSelectedCell(), 4);
}

TEST (Learn, CancelEndsLearnAndPreviewAndRecomputesForwarding)
{
    TrovalinProcessor p;
    startLearn (p, Mode::cellParam, { 0 }, (int) P::volume);
    {
        auto k = p.lockKit();
        // The preview state is set by hand, without a file or a job, so cancelLearn() has
        // something to end.
        k->previewCell = 4;
        k->previewContent = trova::Cell();
    }
    ASSERT_TRUE (ProcessorAccess::forwardControllers (p).load());

    ChangeCounter changes (p.broadcaster);
    p.cancelLearn();
    {
        const auto k = p.lockKit();
        // learnModeOf() takes the kit lock again while k holds it, so this relies on a lock that
        // one thread may take twice.
        EXPECT_EQ (learnModeOf (p), Mode::none);
        EXPECT_EQ (k->previewCell, -1);
        EXPECT_FALSE (k->previewContent.has_value());
    }
    // The kit has no mappings, so the learn alone kept this flag up.
    EXPECT_FALSE (ProcessorAccess::forwardControllers (p).load());
    EXPECT_EQ (changes.take(), 1);

    p.cancelLearn(); // nothing running: still a change message
    // take() reports a running total and does not reset it: one message from each of the two
    // cancels.
    EXPECT_EQ (changes.take(), 2);

    // Controller events after the cancel change nothing.
    push (p, false, 1, 20, 127);
    ProcessorAccess::tick (p);
    EXPECT_TRUE (mappings (p).empty());
}

TEST (Learn, ForwardingRuleTable)
{
    struct Case { Mode mode; bool mapping; bool midiSelect; bool controllers; bool notes; };
    // Controllers pass while a cell or host parameter is being learned or a mapping exists; notes
    // pass during key learn or with midiSelect on. The last row shows that the two conditions are
    // independent.
    const Case cases[] = {
        { Mode::none, false, false, false, false },     { Mode::cellParam, false, false, true, false },
        { Mode::hostParam, false, false, true, false }, { Mode::keys, false, false, false, true },
        { Mode::none, true, false, true, false },       { Mode::none, false, true, false, true },
        { Mode::keys, true, true, true, true },
    };
    TrovalinProcessor p;
    for (const auto& c : cases)
    {
        {
            // One processor serves all the rows, so each row sets all three inputs afresh and
            // nothing carries over.
            auto k = p.lockKit();
            k->learnMode = c.mode;
            k->kit.mappings.clear();
            if (c.mapping)
                k->kit.mappings.push_back (cellMap (1, 0, P::pan));
            k->ui.midiSelect = c.midiSelect;
        }
        p.refreshForwarding();
        EXPECT_EQ (ProcessorAccess::forwardControllers (p).load(), c.controllers)
            << (int) c.mode << c.mapping << c.midiSelect;
        EXPECT_EQ (ProcessorAccess::forwardNotes (p).load(), c.notes) << (int) c.mode << c.mapping << c.midiSelect;
    }
}

TEST (Learn, EventsArriveFromTheAudioCallback)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 256);
    {
        auto k = p.lockKit();
        k->kit.mappings = { cellMap (74, 0, P::cutoff, 3) };
    }
    p.refreshForwarding();

    // Covers all output channels of the plug-in and matches the block size given to prepareToPlay;
    // the event at sample 10 lies inside it.
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 0), 10);
    // Unlike push(), this takes the whole path: the callback queues the event and the tick applies
    // it.
    p.processBlock (buffer, midi);
    ProcessorAccess::tick (p);
    EXPECT_EQ (cellValue (p, 0, P::cutoff), trova::spec (P::cutoff).min);
}

TEST (Timer, LatencyFollowsTheLimiterSwitch)
{
    TrovalinProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto* limiter = p.parameters.getParameter ("limiter");

    // The host side takes normalised values, so 1 is on and 0 is off.
    limiter->setValueNotifyingHost (1.0f);
    ProcessorAccess::tick (p);
    // 48 samples at 48 kHz are 1 ms. The value is read after a tick because the timer is what
    // reports the latency.
    EXPECT_EQ (p.getLatencySamples(), 48);

    limiter->setValueNotifyingHost (0.0f);
    ProcessorAccess::tick (p);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (Timer, ReleasesThePreviewNoteAndFreesRetiredConvolvers)
{
    TrovalinProcessor p;
    p.keyboardState.noteOn (1, 60, 0.85f);
    // A minute ahead, so even a slow machine does not reach the release time before the first
    // tick.
    ProcessorAccess::previewNoteOffAt (p).store (juce::Time::getMillisecondCounter() + 60000);
    ProcessorAccess::previewNote (p).store (60);
    ProcessorAccess::tick (p);
    EXPECT_EQ (ProcessorAccess::previewNote (p).load(), 60); // not yet due
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 60));

    // One millisecond in the past makes the note due at the next tick.
    ProcessorAccess::previewNoteOffAt (p).store (juce::Time::getMillisecondCounter() - 1);
    juce::AudioBuffer<float> ir (1, 100);
    ir.clear();
    ir.setSample (0, 0, 1.0f);
    // The convolver is handed over as a raw pointer. It then sits in a slot of retired until the
    // tick empties that slot.
    ASSERT_TRUE (ProcessorAccess::engine (p).convolutionHall.retire (new trova::Convolver (ir)));
    ProcessorAccess::tick (p);
    EXPECT_EQ (ProcessorAccess::previewNote (p).load(), -1);
    EXPECT_FALSE (p.keyboardState.isNoteOn (1, 60));
    for (auto& slot : ProcessorAccess::engine (p).convolutionHall.retired)
        EXPECT_EQ (slot.load(), nullptr);
}
