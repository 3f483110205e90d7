// The kit editing operations: what they write, what they clamp, what they publish.
#include "ProcessorFixture.h"

#include "model/CellParams.h"
#include "model/ParamSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using trova::P;
using trova::test::ChangeCounter;
using trova::test::pendingSnapshot;

namespace
{
// Travel is the position along a parameter's scale from 0 to 1. These two convert by the
// parameter's own spec, so a test can state positions and compare them whatever the scale's curve.
float travelOf (P p, float v) { return trova::toTravel (trova::spec (p), v); }
float valueAt (P p, float t) { return trova::fromTravel (trova::spec (p), t); }

// Holds the kit lock just for this one read, so the call can stand between edit operations without
// keeping the kit locked.
float param (TrovalinProcessor& proc, int cell, P p)
{
    auto k = proc.lockKit();
    return k->kit.cells[(size_t) cell][p];
}

// Writes directly into the kit and not through setCellParams, so the starting values of a test owe
// nothing to the clamping and relative logic under test.
void setParam (TrovalinProcessor& proc, int cell, P p, float v)
{
    auto k = proc.lockKit();
    k->kit.cells[(size_t) cell][p] = v;
}
} // namespace

TEST (EditOps, RelativeEditingMovesEveryCellByTheAnchorsTravel)
{
    // cutoff: 20..20000 with its centre 1000 at mid-travel, so travel and value differ a lot.
    const P cutoff = P::cutoff;
    // The test needs a curved scale. On a straight one equal travel would also be equal value, and
    // the comparison in Hz further down could not tell the two apart.
    ASSERT_GT (trova::spec (cutoff).centre, 0.0f);

    TrovalinProcessor p;
    setParam (p, 10, cutoff, valueAt (cutoff, 0.5f)); // anchor
    setParam (p, 11, cutoff, valueAt (cutoff, 0.95f));
    setParam (p, 12, cutoff, valueAt (cutoff, 0.0f));
    setParam (p, 13, cutoff, valueAt (cutoff, 0.3f));
    const float untouched = param (p, 14, cutoff);

    ChangeCounter changes (p.broadcaster);
    const auto before = pendingSnapshot (p);
    // The indices -1 and 128 lie outside the 128 cells and must not stop the four usable ones from
    // being written.
    p.setCellParams ({ 11, 12, 13, 10, -1, 128 }, cutoff, valueAt (cutoff, 0.6f), 10, true);

    EXPECT_NEAR (travelOf (cutoff, param (p, 10, cutoff)), 0.6f, 1.0e-5f);
    EXPECT_FLOAT_EQ (param (p, 11, cutoff), 20000.0f) << "stops at the end of the range";
    EXPECT_NEAR (travelOf (cutoff, param (p, 12, cutoff)), 0.1f, 1.0e-5f);
    EXPECT_NEAR (travelOf (cutoff, param (p, 13, cutoff)), 0.4f, 1.0e-5f);
    EXPECT_FLOAT_EQ (param (p, 14, cutoff), untouched);
    // Equal travel, not equal value: cell 13 moved by far less in Hz than the anchor did.
    EXPECT_LT (param (p, 13, cutoff) - valueAt (cutoff, 0.3f), param (p, 10, cutoff) - valueAt (cutoff, 0.5f));

    // Snapshots are compared by identity: a different one means that the edit was published.
    EXPECT_NE (pendingSnapshot (p), before);
    EXPECT_EQ (changes.take(), 1);
    const auto& live = *pendingSnapshot (p);
    // The published copy must hold the edited value too, not just the kit behind the lock.
    EXPECT_FLOAT_EQ (live.cells[13].params[(size_t) cutoff], param (p, 13, cutoff));
}

TEST (EditOps, SetCellParamsCases)
{
    TrovalinProcessor p;

    // Relative on a choice parameter: every selected cell takes the chosen value.
    setParam (p, 1, P::filterType, 0.0f);
    // Starts away from the anchor's 0 on purpose. A relative shift of +3 would not leave this cell
    // at 3, so the result shows that the choice was taken as it is.
    setParam (p, 2, P::filterType, 5.0f);
    p.setCellParams ({ 1, 2 }, P::filterType, 3.0f, 1, true);
    EXPECT_EQ (param (p, 1, P::filterType), 3.0f);
    EXPECT_EQ (param (p, 2, P::filterType), 3.0f);

    // Absolute with an empty selection still sets the anchor; the anchor is clamped into 0..127.
    p.setCellParams ({}, P::tune, 7.0f, 4, false);
    EXPECT_EQ (param (p, 4, P::tune), 7.0f);
    // Anchor 900 becomes cell 127, and -9 below becomes cell 0. Selected indices outside the kit
    // are treated differently: they are ignored.
    p.setCellParams ({}, P::tune, 5.0f, 900, false);
    EXPECT_EQ (param (p, 127, P::tune), 5.0f);
    // With nothing selected, relative mode still brings the anchor itself to the given value.
    p.setCellParams ({}, P::tune, 3.0f, -9, true);
    EXPECT_EQ (param (p, 0, P::tune), 3.0f);

    // A value outside the range is clamped before use, also as the anchor's value.
    p.setCellParams ({ 5, 6 }, P::tune, 1000.0f, 5, false);
    EXPECT_EQ (param (p, 5, P::tune), 48.0f);
    EXPECT_EQ (param (p, 6, P::tune), 48.0f);
    // Infinity has an order and so clamps to the lower end, -48. NaN has none, which is why it is
    // refused as a whole further down.
    p.setCellParams ({ 5 }, P::tune, -std::numeric_limits<float>::infinity(), 5, false);
    EXPECT_EQ (param (p, 5, P::tune), -48.0f);

    // No number, or no parameter: nothing is written and nothing published.
    const auto before = pendingSnapshot (p);
    p.setCellParams ({ 5 }, P::tune, std::numeric_limits<float>::quiet_NaN(), 5, false);
    p.setCellParams ({ 5 }, P::unbound, 1.0f, 5, false);
    // A negative parameter would index in front of the cell's value array, so it has to be turned
    // away before any access.
    p.setCellParams ({ 5 }, (P) -3, 1.0f, 5, false);
    EXPECT_EQ (param (p, 5, P::tune), -48.0f);
    EXPECT_EQ (pendingSnapshot (p), before);
}

TEST (EditOps, SeveralParamsAreOneEdit)
{
    TrovalinProcessor p;
    setParam (p, 3, P::cutoff, valueAt (P::cutoff, 0.5f)); // anchor
    setParam (p, 4, P::cutoff, valueAt (P::cutoff, 0.2f));
    ChangeCounter changes (p.broadcaster);
    changes.take();

    // Each pair as one parameter alone would be written; unusable pairs are skipped.
    const auto before = pendingSnapshot (p);
    // One call carries four pairs. Cutoff moves the anchor from 0.5 to 0.6, so cell 4 goes from
    // 0.2 to 0.3; tune 100 is clamped to 48; the NaN and the unbound pair are dropped without
    // harming the others.
    p.setCellParams ({ 3, 4 },
                     { { P::cutoff, valueAt (P::cutoff, 0.6f) },
                       { P::tune, 100.0f },
                       { P::decay, std::numeric_limits<float>::quiet_NaN() },
                       { P::unbound, 1.0f } },
                     3, true);
    EXPECT_NEAR (travelOf (P::cutoff, param (p, 4, P::cutoff)), 0.3f, 1.0e-5f);
    EXPECT_EQ (param (p, 3, P::tune), 48.0f);
    EXPECT_EQ (param (p, 4, P::tune), 48.0f);
    EXPECT_FLOAT_EQ (param (p, 3, P::decay), trova::spec (P::decay).def);
    EXPECT_NE (pendingSnapshot (p), before);
    // Two usable parameters on two cells must still arrive as one change message.
    EXPECT_EQ (changes.take(), 1);
    const auto& live = *pendingSnapshot (p);
    EXPECT_FLOAT_EQ (live.cells[4].params[(size_t) P::cutoff], param (p, 4, P::cutoff));
    EXPECT_EQ (live.cells[4].params[(size_t) P::tune], 48.0f);

    // Nothing usable: nothing published, no change message.
    const auto after = pendingSnapshot (p);
    p.setCellParams ({ 3 }, { { P::tune, std::numeric_limits<float>::quiet_NaN() }, { (P) -1, 1.0f } }, 3, false);
    p.setCellParams ({ 3 }, std::vector<std::pair<P, float>> {}, 3, false);
    EXPECT_EQ (pendingSnapshot (p), after);
    // The count is a running total: it is still the 1 from the edit above, so the two empty calls
    // sent nothing.
    EXPECT_EQ (changes.take(), 1);
}

TEST (EditOps, OperationsOnCellsIgnoreIndicesOutsideTheKit)
{
    TrovalinProcessor p;
    // A copy of the whole kit, taken under the lock before the edits. The inner scope releases the
    // lock again before the operations run.
    trova::Kit reference;
    {
        auto k = p.lockKit();
        reference = k->kit;
    }
    // Filled with a real source, target and amount, so that a slot written to a wrong place would
    // show in the comparison at the end.
    trova::ModSlot slot;
    slot.source = 2;
    slot.target = (int) P::cutoff;
    slot.amount = 0.5f;

    const std::vector<int> outside { -1, 128, 1000, -128 };
    p.setCellMod (outside, 0, slot);
    p.setCellSource (outside, trova::Source::synth);
    p.setSynthParam (outside, drum::PadParam::pitch, 300.0f);
    p.setCellMute (outside, true);
    p.setCellSolo (outside, true);
    p.setCellColour (outside, 3);
    p.setCellKeyRange (-1, 10, 20);
    p.setCellKeyRange (128, 10, 20);
    // Here the cell is valid and the slot index is not: slots run from 0 to 7, for cells and for
    // the master alike.
    p.setCellMod ({ 0 }, 8, slot);
    p.setCellMod ({ 0 }, -1, slot);
    p.setMasterMod (8, slot);
    p.setMasterMod (-1, slot);

    auto k = p.lockKit();
    // Comparing the XML covers every field the kit writes out at once, instead of checking cell by
    // cell. The false makes the order of attributes count as well.
    const auto xml = k->kit.toXml();
    EXPECT_TRUE (xml->isEquivalentTo (reference.toXml().get(), false)) << "nothing in the kit changed";
}

TEST (EditOps, CellFieldOperations)
{
    TrovalinProcessor p;
    ChangeCounter changes (p.broadcaster);

    // The first two numbers are the range asked for, the last two what the cell must hold
    // afterwards.
    struct KeyCase
    {
        int lo, hi, low, high;
    };
    // Each end is clamped to -1..127 and the high key may not lie below the low one: 60..40
    // becomes 60..60, and 200..10 becomes 127..127. A low end of -1 takes the high end with it, so
    // -5..70 becomes -1..-1.
    for (const auto& k : { KeyCase { 60, 40, 60, 60 }, KeyCase { -5, 70, -1, -1 }, KeyCase { 200, 10, 127, 127 },
                           KeyCase { 40, 300, 40, 127 }, KeyCase { 0, 0, 0, 0 } })
    {
        p.setCellKeyRange (3, k.lo, k.hi);
        const auto c = p.getCell (3);
        EXPECT_EQ (c.keyLow, k.low) << k.lo << ".." << k.hi;
        EXPECT_EQ (c.keyHigh, k.high) << k.lo << ".." << k.hi;
    }

    {
        auto k = p.lockKit();
        k->kit.cells[8].name = "Kick";
    }
    // Switching to synth names a cell only if it has no name yet: cell 7 becomes "Synth", cell 8
    // keeps "Kick".
    p.setCellSource ({ 7, 8 }, trova::Source::synth);
    EXPECT_EQ (p.getCell (7).name, "Synth");
    EXPECT_EQ (p.getCell (8).name, "Kick");
    EXPECT_EQ (p.getCell (7).source, trova::Source::synth);
    p.setCellSource ({ 7 }, trova::Source::sample);
    EXPECT_EQ (p.getCell (7).name, "Synth") << "switching back keeps the name";
    EXPECT_EQ (p.getCell (7).source, trova::Source::sample);

    const auto& pitch = trova::synthSpec (drum::PadParam::pitch);
    p.setSynthParam ({ 7 }, drum::PadParam::pitch, pitch.max * 10.0f);
    EXPECT_EQ (p.getCell (7).synth.pitch, pitch.max);
    // The wave is stored as a whole number and rounded to the nearest: 2.6 gives 3, where cutting
    // off would give 2.
    p.setSynthParam ({ 7 }, drum::PadParam::wave1, 2.6f);
    EXPECT_EQ (p.getCell (7).synth.wave1, 3);

    p.setCellMute ({ 1, 2 }, true);
    p.setCellSolo ({ 2 }, true);
    EXPECT_TRUE (p.getCell (1).mute && p.getCell (2).mute && p.getCell (2).solo && ! p.getCell (1).solo);

    trova::ModSlot slot;
    slot.source = 3;
    slot.target = (int) P::pan;
    slot.amount = -0.25f;
    // The slot is stored whole, with its off flag, so a switched-off slot keeps its source, target
    // and amount.
    slot.off = true;
    p.setCellMod ({ 1, 4 }, 7, slot);
    EXPECT_EQ (p.getCell (4).mods[7], slot);
    EXPECT_EQ (p.getCell (1).mods[7], slot);

    // Messages may coalesce, so the number of edits does not fix the count; at least one must have
    // come.
    EXPECT_GE (changes.take(), 1);
}

TEST (EditOps, DisplayOnlyEditsSkipThePublication)
{
    TrovalinProcessor p;
    ChangeCounter changes (p.broadcaster);
    // Stays the reference for the whole test: none of the edits below may replace the snapshot.
    const auto before = pendingSnapshot (p);

    // Colours are kept within 0..12, so 20 is stored as 12 and -4 as 0.
    p.setCellColour ({ 2, 3 }, 20);
    EXPECT_EQ (p.getCell (2).colour, 12);
    p.setCellColour ({ 3 }, -4);
    EXPECT_EQ (p.getCell (3).colour, 0);
    // Rows are kept within 1..8 and columns within 1..16: 0 by 40 becomes 1 by 16, and 9 by 0
    // becomes 8 by 1.
    p.setGrid (0, 40);
    p.setShowSampleNames (true);
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->kit.rows, 1);
        EXPECT_EQ (k->kit.columns, 16);
        EXPECT_TRUE (k->kit.showSampleNames);
    }
    p.setGrid (9, 0);
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->kit.rows, 8);
        EXPECT_EQ (k->kit.columns, 1);
    }

    EXPECT_EQ (pendingSnapshot (p), before);
    EXPECT_EQ (changes.take(), 1) << "change messages coalesce, but there was one";
}

TEST (EditOps, SetMasterModPublishesOnlyAChange)
{
    TrovalinProcessor p;
    ChangeCounter changes (p.broadcaster);

    trova::ModSlot slot;
    {
        auto k = p.lockKit();
        // Reads the slot as it stands, so that writing it back is an edit without a change.
        slot = k->kit.masterMods[2];
    }
    const auto before = pendingSnapshot (p);
    p.setMasterMod (2, slot);
    EXPECT_EQ (pendingSnapshot (p), before);
    EXPECT_EQ (changes.take(), 0);

    slot.amount = 0.5f;
    slot.target = 0;
    slot.source = 1;
    p.setMasterMod (2, slot);
    const auto after = pendingSnapshot (p);
    EXPECT_NE (after, before);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (after->masterMods[2].amount, 0.5f);

    // Only the amount differs, by one float step.
    slot.amount = std::nextafter (0.5f, 1.0f);
    p.setMasterMod (2, slot);
    EXPECT_NE (pendingSnapshot (p), after);
    // The running total again: one message for the first real change and one for this step.
    EXPECT_EQ (changes.take(), 2);
}

TEST (EditOps, ModSlotsAreStoredWithinTheirRanges)
{
    TrovalinProcessor p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Cell and master get the same input but have their own expected slots, since their sources
    // end at different numbers: 12 becomes 9 in a cell and 6 in the master. In both, cc is kept
    // within 0..127 and the amount within -1..1, with NaN stored as 0.
    struct Case
    {
        trova::ModSlot in, cell, master;
    };
    // (source, target, cc, amount, off)
    const Case cases[] = {
        { { 3, 5, 20, 0.5f, true }, { 3, 5, 20, 0.5f, true }, { 3, 5, 20, 0.5f, true } },
        { { 12, 5, 200, 3.0f, false }, { 9, 5, 127, 1.0f, false }, { 6, 5, 127, 1.0f, false } },
        { { -4, 5, -1, -2.0f, false }, { 0, 5, 0, -1.0f, false }, { 0, 5, 0, -1.0f, false } },
        { { 1, 5, 74, nan, false }, { 1, 5, 74, 0.0f, false }, { 1, 5, 74, 0.0f, false } },
        { { 1, 5, 74, -inf, false }, { 1, 5, 74, -1.0f, false }, { 1, 5, 74, -1.0f, false } },
    };
    for (const auto& c : cases)
    {
        p.setCellMod ({ 2 }, 1, c.in);
        p.setMasterMod (1, c.in);
        EXPECT_EQ (p.getCell (2).mods[1], c.cell) << c.in.source << " " << c.in.cc << " " << c.in.amount;
        // Locked only after both setters and getCell have run, and released at the end of each
        // pass.
        auto k = p.lockKit();
        EXPECT_EQ (k->kit.masterMods[1], c.master) << c.in.source << " " << c.in.cc << " " << c.in.amount;
    }

    // Equal once clamped: an out-of-range copy of the stored slot changes nothing.
    p.broadcaster.dispatchPendingMessages();
    ChangeCounter changes (p.broadcaster);
    const auto before = pendingSnapshot (p);
    // The amount -5 clamps to -1, which is what the last case left in this slot. The comparison
    // must therefore use the clamped slot, not the raw input.
    p.setMasterMod (1, { 1, 5, 74, -5.0f, false });
    EXPECT_EQ (pendingSnapshot (p), before);
    EXPECT_EQ (changes.take(), 0);
}
