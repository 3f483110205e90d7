// Storing cut points and spreading a loop's slices over cells.
#include "ProcessorFixture.h"

#include "model/CellParams.h"
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using trova::P;
using trova::test::ChangeCounter;
using trova::test::pendingSnapshot;

namespace
{
// Cell `cell` holds the loop "Loop.wav" with the given cut points, on output bus 3.
void makeLoop (TrovalinProcessor& p, int cell, std::vector<float> cuts, const char* file = "Loop.wav",
               const char* md5 = "0123456789abcdef0123456789abcdef")
{
    auto k = p.lockKit();
    auto& c = k->kit.cells[(size_t) cell];
    trova::Layer layer;
    layer.ref.file = file;
    layer.ref.path = juce::String ("/samples/") + file;
    layer.ref.md5 = md5;
    layer.sample = trova::test::constantSample (0.5f, 4800);
    layer.velLow = 10;
    // Only layers, cuts and output are replaced. The cell's record of its last distribution stays,
    // which lets a second call on the same cell stand for the same loop cut anew.
    c.layers = { layer };
    c.slices = std::move (cuts);
    c[P::output] = 3.0f;
}

std::vector<trova::MidiMapping> mappings (TrovalinProcessor& p)
{
    // The copy is made while the lock is held, so callers can read it afterwards.
    auto k = p.lockKit();
    return k->kit.mappings;
}

std::vector<float> range (TrovalinProcessor& p, int cell)
{
    const auto c = p.getCell (cell);
    return { c[P::start], c[P::end] };
}
} // namespace

TEST (Slices, OneSliceWithoutCutPoints)
{
    TrovalinProcessor p;
    makeLoop (p, 0, {});
    ChangeCounter changes (p.broadcaster);
    // Taken after makeLoop, so a difference later can only come from distributeSlices.
    const auto before = pendingSnapshot (p);

    EXPECT_EQ (p.distributeSlices (0, 4), std::vector<int> { 4 });
    const auto c = p.getCell (4);
    EXPECT_EQ (c.name, "Loop 01");
    EXPECT_EQ (range (p, 4), (std::vector<float> { 0.0f, 1.0f }));
    ASSERT_EQ (c.layers.size(), 1u);
    EXPECT_EQ (c.layers[0].ref.md5, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (c.layers[0].velLow, 10);
    // Pointers are compared: the slice shares the source's sample instead of holding a copy.
    EXPECT_EQ (c.layers[0].sample, p.getCell (0).layers[0].sample);
    EXPECT_EQ (c[P::output], 3.0f);
    // The keys expected in these tests are 36 plus the cell number, here 36 + 4 = 40.
    EXPECT_EQ (c.keyLow, 40); // its own key
    EXPECT_EQ (p.getCell (0).sliceTarget, 4);
    EXPECT_EQ (p.getCell (0).sliceCount, 1);
    EXPECT_NE (pendingSnapshot (p), before);
    // The whole distribution is announced as one change, though it writes both the target and the
    // source's record.
    EXPECT_EQ (changes.take(), 1);

    // A source without layers changes nothing.
    EXPECT_TRUE (p.distributeSlices (1, 10).empty());
    EXPECT_TRUE (p.getCell (10).name.isEmpty());
    EXPECT_TRUE (p.distributeSlices (-1, 10).empty());
}

TEST (Slices, SourceIsSkippedAndTheEndOfTheKitCutsOff)
{
    TrovalinProcessor p;
    makeLoop (p, 3, { 0.25f, 0.5f, 0.75f });
    // Slice 02 would land on cell 3, the source, and is left out instead of being moved on: cell 4
    // gets Loop 03 with 0.5 to 0.75.
    EXPECT_EQ (p.distributeSlices (3, 2), (std::vector<int> { 2, 4, 5 }));
    EXPECT_EQ (p.getCell (2).name, "Loop 01");
    EXPECT_EQ (p.getCell (4).name, "Loop 03");
    EXPECT_EQ (p.getCell (5).name, "Loop 04");
    EXPECT_EQ (range (p, 4), (std::vector<float> { 0.5f, 0.75f }));
    EXPECT_EQ (range (p, 5), (std::vector<float> { 0.75f, 1.0f }));
    EXPECT_EQ (p.getCell (3).name, ""); // the source keeps itself
    EXPECT_EQ (p.getCell (3).slices.size(), 3u);

    makeLoop (p, 0, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f }, "Break.wav", "ffff");
    // Seven cuts make eight slices, but only cells 124 to 127 are left from the start. The source
    // still records all eight.
    EXPECT_EQ (p.distributeSlices (0, 124), (std::vector<int> { 124, 125, 126, 127 }));
    EXPECT_EQ (p.getCell (127).name, "Break 04");
    EXPECT_EQ (p.getCell (0).sliceCount, 8);
}

TEST (Slices, RedistributionClearsOnlyOldSlicesOfTheSameLoop)
{
    TrovalinProcessor p;
    makeLoop (p, 0, { 0.25f, 0.5f, 0.75f });
    ASSERT_EQ (p.distributeSlices (0, 10), (std::vector<int> { 10, 11, 12, 13 }));

    // The user adjusts slice 1, maps a controller to slice 3, and loads something else into 13.
    p.setCellParams ({ 10 }, P::volume, -6.0f, 10, false);
    {
        auto k = p.lockKit();
        // The third field is the cell: 12 is an old slice about to be cleared, 20 a cell no slice
        // has used yet.
        k->kit.mappings = { { 1, 0, 12, (int) P::pan, {} }, { 2, 0, 20, (int) P::pan, {} } };
        k->kit.cells[13].layers[0].ref.md5 = "another";
    }

    makeLoop (p, 0, { 0.5f });
    // The recorded run is cells 10 to 13 and the new one needs 10 and 11. Of the rest, 12 still
    // has the loop's md5 and is emptied, while 13 does not and stays.
    ASSERT_EQ (p.distributeSlices (0, 10), (std::vector<int> { 10, 11 }));

    EXPECT_EQ (p.getCell (10)[P::volume], -6.0f); // its own change survives
    EXPECT_EQ (range (p, 10), (std::vector<float> { 0.0f, 0.5f }));
    EXPECT_EQ (range (p, 11), (std::vector<float> { 0.5f, 1.0f }));

    const auto cleared = p.getCell (12);
    EXPECT_TRUE (cleared.name.isEmpty());
    EXPECT_TRUE (cleared.layers.empty());
    EXPECT_EQ (cleared.keyLow, 48);
    EXPECT_EQ (mappings (p).size(), 2u); // cleared old slices keep their mappings

    EXPECT_EQ (p.getCell (13).name, "Loop 04"); // no longer this loop's: untouched
    EXPECT_EQ (p.getCell (13).layers.size(), 1u);

    // Onto a foreign cell: default cell with the source's output, its mappings gone.
    ASSERT_EQ (p.distributeSlices (0, 19), (std::vector<int> { 19, 20 }));
    EXPECT_TRUE (p.getCell (10).layers.empty()); // the previous run at 10 is this loop's: cleared
    const auto taken = p.getCell (20);
    EXPECT_EQ (taken.name, "Loop 02");
    EXPECT_EQ (taken[P::output], 3.0f);
    EXPECT_EQ (taken.keyLow, 56);
    // The mapping on cell 20 went when the slice took that cell over; the one on 12 is left, as no
    // slice was put there this time.
    ASSERT_EQ (mappings (p).size(), 1u);
    EXPECT_EQ (mappings (p)[0].slot, 12);
}

TEST (Slices, RowsGrowToShowTheLastSlice)
{
    TrovalinProcessor p;
    makeLoop (p, 0, { 0.5f });
    ASSERT_EQ (p.distributeSlices (0, 39), (std::vector<int> { 39, 40 }));
    auto k = p.lockKit();
    // With 8 columns, cell 40 is the first of the sixth row (40 / 8 = 5, counted from 0); cell 39
    // alone would need five.
    EXPECT_EQ (k->kit.rows, 6);
    EXPECT_EQ (k->kit.columns, 8);
}

TEST (Slices, StoredCutPointsAreCleanAndSorted)
{
    TrovalinProcessor p;
    ChangeCounter changes (p.broadcaster);
    const auto before = pendingSnapshot (p);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.setCellSlices (5, { 0.7f, nan, 0.2f, -0.1f, 1.5f, 1.0f, 0.0f }, 0.3f, 4, 16);
    auto c = p.getCell (5);
    // NaN and values outside 0 to 1 are dropped, while 0 and 1 themselves stay. NaN has to go
    // before sorting, since it has no order against other numbers.
    EXPECT_EQ (c.slices, (std::vector<float> { 0.0f, 0.2f, 0.7f, 1.0f }));
    EXPECT_EQ (c.sliceSens, 0.3f);
    EXPECT_EQ (c.sliceBars, 4);
    EXPECT_EQ (c.sliceGrid, 16);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (pendingSnapshot (p), before); // cut points alone change no sound

    p.setCellSlices (5, { 0.5f }, 0.6f, 2, -1);
    c = p.getCell (5);
    EXPECT_EQ (c.slices, std::vector<float> { 0.5f });
    // A grid of -1 keeps the 16 stored before.
    EXPECT_EQ (c.sliceGrid, 16);
}
