/*
 * Checks how EngineKit::build turns an editable Kit into the snapshot the engine plays from. Each
 * test edits a default kit, builds it and reads the result: note lists, kept layers, modulation
 * flags, mutes and cleaned-up values. A snapshot shows the kit as it stood at the call, so the
 * edits come before the build. The last test counts heap allocations on the calling thread, which
 * makes the order of its builds and counter readings matter.
 */
#include "engine/EngineKit.h"
#include "support/AllocCounter.h"
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace trova;

TEST (EngineKit, NoteMapFollowsKeyRangesInCellOrder)
{
    Kit kit;
    kit.cells[1].keyLow = 36; // overlaps cell 0 (note 36) and cell 4 (note 40)
    kit.cells[1].keyHigh = 40;
    kit.cells[2].keyLow = -1;
    kit.cells[2].keyHigh = 60;
    kit.cells[3].keyLow = 50; // high below low: no note at all
    kit.cells[3].keyHigh = 45;
    // Cell 91 starts at note 127, so a high key of 200 leaves it just that one note.
    kit.cells[91].keyHigh = 200; // past the last note: clipped

    const auto snap = EngineKit::build (kit);
    EXPECT_EQ (snap->noteMap[36], (std::vector<int> { 0, 1 }));
    EXPECT_EQ (snap->noteMap[40], (std::vector<int> { 1, 4 }));
    EXPECT_EQ (snap->noteMap[38], (std::vector<int> { 1 }));
    EXPECT_EQ (snap->noteMap[127], (std::vector<int> { 91 }));
    EXPECT_TRUE (snap->noteMap[35].empty());
    for (const auto& list : snap->noteMap)
        for (const int c : list)
        {
            EXPECT_NE (c, 2);
            EXPECT_NE (c, 3);
        }
    // The root note follows the low key, even when that is -1 and the cell has no notes.
    EXPECT_EQ (snap->cells[1].rootNote, 36);
    EXPECT_EQ (snap->cells[2].rootNote, -1);
}

TEST (EngineKit, LayersSlotsAndFlags)
{
    Kit kit;
    auto s = test::constantSample (1.0f, 100);
    Layer unloaded;
    unloaded.ref.file = "gone.wav";
    Layer loaded;
    loaded.sample = s;
    loaded.velLow = 10;
    loaded.velHigh = 20;
    // Layers without a sample are dropped, so three layers leave one, which keeps its own velocity
    // range of 10 to 20.
    kit.cells[0].layers = { unloaded, loaded, unloaded };
    kit.cells[1].layers = { unloaded };

    // A drum-synth target on a sample cell can act (hasAudioMods) but is no synth modulation.
    kit.cells[0].mods[3] = { 1, 1000 + (int) drum::PadParam::pitch, 74, 0.5f, false };
    // The same slot as on cell 0, but on a synth cell, where it must set both flags.
    kit.cells[2].source = Source::synth;
    kit.cells[2].mods[0] = { 1, 1000 + (int) drum::PadParam::pitch, 74, 0.5f, false };
    kit.cells[3].mods[0] = { 1, (int) P::cutoff, 74, 0.5f, true };                   // off
    kit.cells[4].mods[0] = { 0, (int) P::cutoff, 74, 0.5f, false };                  // no source
    kit.cells[5].mods[0] = { 2, (int) P::cutoff, 74, 0.0f, false };                  // no amount
    // NaN compares unequal to zero, so this slot counts as having an amount, unlike the 0.0f on
    // cell 5.
    kit.cells[6].mods[0] = { 2, (int) P::cutoff, 74, std::numeric_limits<float>::quiet_NaN(), false };
    kit.masterMods[7] = { 5, 3, 74, -0.25f, false };

    const auto snap = EngineKit::build (kit);
    ASSERT_EQ (snap->cells[0].layers.size(), 1u);
    EXPECT_EQ (snap->cells[0].layers[0].sample, s);
    EXPECT_EQ (snap->cells[0].layers[0].velLow, 10);
    EXPECT_EQ (snap->cells[0].layers[0].velHigh, 20);
    EXPECT_TRUE (snap->cells[1].layers.empty());

    EXPECT_TRUE (snap->cells[0].hasAudioMods);
    EXPECT_FALSE (snap->cells[0].hasSynthMods);
    EXPECT_TRUE (snap->cells[2].isSynth && snap->cells[2].hasAudioMods && snap->cells[2].hasSynthMods);
    EXPECT_FALSE (snap->cells[3].hasAudioMods);
    EXPECT_FALSE (snap->cells[4].hasAudioMods);
    EXPECT_FALSE (snap->cells[5].hasAudioMods);
    EXPECT_TRUE (snap->cells[6].hasAudioMods);
    EXPECT_TRUE (snap->hasMasterMods);
    EXPECT_FALSE (snap->cells[0].loop);
}

TEST (EngineKit, SoloMutesEveryUnsoloedCellAndMuteWins)
{
    Kit kit;
    kit.cells[5].mute = true;
    EXPECT_TRUE (EngineKit::build (kit)->cells[5].muted);
    EXPECT_FALSE (EngineKit::build (kit)->cells[6].muted);

    // With a solo anywhere, cells that set neither switch fall silent too, up to cell 127. Cell 2
    // has both set and stays muted.
    kit.cells[1].solo = true;
    kit.cells[2].solo = true;
    kit.cells[2].mute = true;
    const auto snap = EngineKit::build (kit);
    EXPECT_FALSE (snap->cells[1].muted);
    EXPECT_TRUE (snap->cells[2].muted);
    EXPECT_TRUE (snap->cells[0].muted);
    EXPECT_TRUE (snap->cells[127].muted);
}

TEST (EngineKit, NonFiniteAndOutOfRangeValuesAreTamedOnce)
{
    Kit kit;
    // Two rules apply: NaN and either infinity fall back to the parameter's default, while finite
    // values are clamped to the nearest limit, so decay 0 becomes 1 and voices 40 becomes 16.
    kit.cells[0][P::cutoff] = std::numeric_limits<float>::quiet_NaN();
    kit.cells[0][P::decay] = 0.0f;       // below its minimum of 1 ms
    kit.cells[0][P::tune] = std::numeric_limits<float>::infinity();
    kit.cells[0][P::voices] = 40.0f;
    kit.cells[0].synth.cutoff = -std::numeric_limits<float>::infinity();
    kit.cells[0].synth.pitch = std::numeric_limits<float>::quiet_NaN();
    const auto snap = EngineKit::build (kit);
    EXPECT_EQ (snap->cells[0][P::cutoff], spec (P::cutoff).def);
    EXPECT_EQ (snap->cells[0][P::decay], 1.0f);
    EXPECT_EQ (snap->cells[0][P::tune], spec (P::tune).def);
    EXPECT_EQ (snap->cells[0][P::voices], 16.0f);
    // Values already in range must come through unchanged.
    EXPECT_EQ (snap->cells[1][P::attack], kit.cells[1][P::attack]);
    EXPECT_EQ (snap->cells[0].synth.cutoff, synthSpec (drum::PadParam::cutoff).def);
    EXPECT_EQ (snap->cells[0].synth.pitch, synthSpec (drum::PadParam::pitch).def);
    EXPECT_TRUE (snap->cells[1].synth == kit.cells[1].synth);
}

TEST (EngineKit, OneAllocationPerMappedNoteAndPerLoadedCell)
{
    // Overlapping ranges: notes 36..40 hold five cells each, the other cells one note each.
    Kit kit;
    for (int c = 0; c < 5; ++c)
    {
        kit.cells[(size_t) c].keyLow = 36;
        kit.cells[(size_t) c].keyHigh = 40;
    }
    // Only cells 0 to 91 keep notes: the first five share 36 to 40 and cells 5 to 91 take 41 to
    // 127, which makes 92 mapped notes.
    for (int c = 92; c < 128; ++c)
        kit.cells[(size_t) c].keyLow = kit.cells[(size_t) c].keyHigh = -1;
    Layer loaded;
    loaded.sample = test::constantSample (1.0f, 10);
    kit.cells[7].layers = { loaded, loaded, Layer {} };

    // The probe build has its own scope so that its snapshot is freed before the counter is first
    // read; otherwise those frees could be counted below.
    int mappedNotes = 0;
    {
        const auto probe = EngineKit::build (kit);
        for (const auto& list : probe->noteMap)
            mappedNotes += list.empty() ? 0 : 1;
        EXPECT_EQ (probe->noteMap[38].size(), 5u);
    }

    const auto before = test::threadAllocCounts();
    const auto snap = EngineKit::build (kit);
    const auto used = test::threadAllocCounts() - before;
    // With 92 mapped notes this is 94. A five-cell note list and cell 7's two kept layers may each
    // allocate just once, so their sizes must be known before filling; growing them step by step
    // would allocate again.
    EXPECT_EQ (used.allocations, 1u + (std::uint64_t) mappedNotes + 1u); // snapshot, note lists, cell 7's layers
    // The snapshot is still alive here, so a free could only come from a temporary or a regrown
    // list inside build.
    EXPECT_EQ (used.deallocations, 0u);
}
