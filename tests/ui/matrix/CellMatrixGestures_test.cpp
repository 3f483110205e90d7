// The grid's gestures through its mouse and key handlers: selection by clicks and headers, the
// audition notes, the badges, cell drags (swap, swap keeping keys, copy) and Shift+S / Shift+M.
#include "../UiFixture.h"
#include "processor/ProcessorFixture.h"
#include "MatrixFixture.h"

#include <gtest/gtest.h>

namespace
{
using trova::test::MatrixAccess;
using trova::test::NoteLog;
using Mods = juce::ModifierKeys;

// Plain int masks, joined with | in the tables and turned into ModifierKeys where the mouse event
// is built.
constexpr int left = Mods::leftButtonModifier;
constexpr int right = Mods::rightButtonModifier;
constexpr int shift = Mods::shiftModifier;
constexpr int ctrl = Mods::ctrlModifier; // the command key on Linux
constexpr int alt = Mods::altModifier;

// A note the keyboard state should have seen.
struct Note
{
    bool on;
    int note;
    // Between 0 and 1; the tables list a note-off with 0.
    float velocity;
};

// Calls the grid's mouse and key handlers directly with made-up events, then compares selection,
// mutes, solos, notes and kit with what the gesture should leave. down(), dragTo() and up() are
// the steps of one gesture and have to share the same press point, since a drag starts once the
// mouse is 7 px away from it. muted() and soloed() read the processor, so a change that reached
// just the grid's own copies would not pass. Drags extends this with two distinct cells and three
// mappings.
struct Gestures : trova::test::MatrixTest
{
    int menus = 0;

    void SetUp() override
    {
        {
            // Changed before MatrixTest::SetUp(), and in a block of its own so that k is gone by
            // the time the base class goes on.
            auto k = processor.lockKit();
            k->kit.cells[7].keyLow = k->kit.cells[7].keyHigh = -1; // a cell that plays nothing
        }
        MatrixTest::SetUp();
        MatrixAccess::catchMenus (*grid, [this] (juce::PopupMenu&, int) { ++menus; });
    }

    void down (juce::Point<float> at, int mods) { grid->mouseDown (trova::test::mouseAt (*grid, at, Mods (mods), at)); }
    // Takes the release point first and the press point last; dragTo() has them the other way
    // round.
    void up (juce::Point<float> at, int mods, juce::Point<float> from)
    {
        grid->mouseUp (trova::test::mouseAt (*grid, at, Mods (mods), from));
    }
    void click (juce::Point<float> at, int mods)
    {
        down (at, mods);
        up (at, mods, at);
    }
    void dragTo (juce::Point<float> from, juce::Point<float> to, int mods)
    {
        grid->mouseDrag (trova::test::mouseAt (*grid, to, Mods (mods), from));
    }

    juce::Point<float> centre (int cell) const { return grid->cellBox (cell).getCentre(); }
    // Points inside the badges, measured from the cell's bottom right corner. With the right edge
    // at 100 and the bottom at 60 the mute point is (68, 50) and the solo point (87, 50). They
    // have to follow if the grid places its badges elsewhere.
    juce::Point<float> muteBadge (int cell) const
    {
        const auto b = grid->cellBox (cell);
        return { b.getRight() - 40.0f + 8.0f, b.getBottom() - 10.0f };
    }
    juce::Point<float> soloBadge (int cell) const
    {
        const auto b = grid->cellBox (cell);
        return { b.getRight() - 21.0f + 8.0f, b.getBottom() - 10.0f };
    }

    // Ascending, and across the whole kit, so a toggle that hit a cell outside the selection shows
    // up as well.
    std::vector<int> muted()
    {
        std::vector<int> out;
        for (int i = 0; i < trova::kNumCells; ++i)
            if (processor.getCell (i).mute)
                out.push_back (i);
        return out;
    }
    std::vector<int> soloed()
    {
        std::vector<int> out;
        for (int i = 0; i < trova::kNumCells; ++i)
            if (processor.getCell (i).solo)
                out.push_back (i);
        return out;
    }
};

// ---- clicks ----

TEST_F (Gestures, ClicksSelectPlayAndToggle)
{
    enum Where
    {
        centreOf,
        topOf,
        bottomOf,
        muteOf,
        soloOf,
        columnNumber,
        rowLetter
    };
    struct Click
    {
        Where where;
        int index; // cell, column or row
        int mods;
    };
    struct Case
    {
        const char* name;
        std::vector<int> selection;
        int current;
        std::vector<Click> clicks;
        std::vector<int> selectionAfter;
        int currentAfter;
        std::vector<int> mutedAfter, soloedAfter;
        std::vector<Note> notes;
    };
    // The grid has 8 columns and 4 rows here, so column 2 is 2, 10, 18, 26 and row 1 is 8 to 15;
    // the first cell of a header becomes the current one. Cell n plays note 36 + n, so cell 9
    // plays 45. Velocity falls from 1 at the top of a cell to 0.2 at its bottom, which makes 0.6
    // at the centre.
    const Case cases[] = {
        { "shift range from the current cell", { 10 }, 10, { { centreOf, 3, left | shift } },
          { 3, 4, 5, 6, 7, 8, 9, 10 }, 3, {}, {}, {} },
        { "a second shift range", { 10 }, 10, { { centreOf, 3, left | shift }, { centreOf, 12, left | shift } },
          { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, 12, {}, {}, {} },
        { "ctrl on the only cell", { 5 }, 5, { { centreOf, 5, left | ctrl } }, { 5 }, 5, {}, {}, {} },
        { "ctrl on the current cell of three", { 2, 5, 7 }, 5, { { centreOf, 5, left | ctrl } }, { 2, 7 }, 2, {}, {}, {} },
        { "ctrl on another cell of three", { 2, 5, 7 }, 5, { { centreOf, 7, left | ctrl } }, { 2, 5 }, 5, {}, {}, {} },
        { "ctrl adds a cell", { 2 }, 2, { { centreOf, 9, left | ctrl } }, { 2, 9 }, 9, {}, {}, {} },
        { "a plain click selects and plays", { 2 }, 2, { { centreOf, 9, left } }, { 9 }, 9, {}, {},
          { { true, 45, 0.6f }, { false, 45, 0.0f } } },
        { "velocity 1 at the top", { 0 }, 0, { { topOf, 0, left } }, { 0 }, 0, {}, {},
          { { true, 36, 1.0f }, { false, 36, 0.0f } } },
        { "velocity 0.2 at the bottom edge", { 0 }, 0, { { bottomOf, 1, left } }, { 1 }, 1, {}, {},
          { { true, 37, 0.2f }, { false, 37, 0.0f } } },
        { "a cell without a key plays nothing", { 0 }, 0, { { centreOf, 7, left } }, { 7 }, 7, {}, {}, {} },
        { "column number", { 0, 1 }, 1, { { columnNumber, 2, left } }, { 2, 10, 18, 26 }, 2, {}, {}, {} },
        { "column number with shift", { 0 }, 0, { { columnNumber, 2, left | shift } }, { 0, 2, 10, 18, 26 }, 2, {}, {}, {} },
        { "column number with the right button", { 0 }, 0, { { columnNumber, 7, right } }, { 7, 15, 23, 31 }, 7, {}, {}, {} },
        { "row letter", { 0 }, 0, { { rowLetter, 1, left } }, { 8, 9, 10, 11, 12, 13, 14, 15 }, 8, {}, {}, {} },
        { "row letter with ctrl", { 0 }, 0, { { rowLetter, 1, left | ctrl } }, { 0, 8, 9, 10, 11, 12, 13, 14, 15 }, 8, {}, {}, {} },
        { "right-click on a badge toggles it", { 0 }, 0, { { muteOf, 3, right } }, { 0 }, 0, { 3 }, {}, {} },
        { "the mute badge of a selected cell", { 1, 3, 4 }, 4, { { muteOf, 3, left } }, { 1, 3, 4 }, 4, { 1, 3, 4 }, {}, {} },
        { "and once more", { 1, 3, 4 }, 4, { { muteOf, 3, left }, { muteOf, 1, left } }, { 1, 3, 4 }, 4, {}, {}, {} },
        { "the solo badge of an unselected cell", { 1, 3 }, 3, { { soloOf, 6, left | shift } }, { 1, 3 }, 3, {}, { 6 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Undoes what earlier cases toggled. The lists name just the cells that the table mutes or
        // solos, so a new case that touches another cell has to add it here.
        processor.setCellMute ({ 1, 3, 4, 6 }, false);
        processor.setCellSolo ({ 6 }, false);
        grid->refresh();
        grid->select (c.selection, c.current);
        // Made anew for each case and after select(), so it holds the notes of this case's clicks
        // alone.
        NoteLog log (processor.keyboardState, 1);
        menus = 0;

        for (const auto& k : c.clicks)
        {
            // For a column number the index is also a cell of the top row, so this box gives the
            // right x. A row letter needs the first cell of its row instead: row 1 times 8 columns
            // is cell 8.
            const auto box = grid->cellBox (k.index);
            juce::Point<float> at;
            switch (k.where)
            {
                case centreOf: at = box.getCentre(); break;
                case topOf: at = { box.getCentreX(), box.getY() }; break;
                // A rectangle does not contain its own bottom edge, so the point stays a hair
                // inside; the velocity is therefore a touch above 0.2 and is compared with a
                // tolerance.
                case bottomOf: at = { box.getCentreX(), box.getBottom() - 0.001f }; break;
                case muteOf: at = muteBadge (k.index); break;
                case soloOf: at = soloBadge (k.index); break;
                case columnNumber: at = { box.getCentreX(), 8.0f }; break;
                case rowLetter: at = { 9.0f, grid->cellBox (k.index * grid->getColumns()).getCentreY() }; break;
            }
            click (at, k.mods);
        }

        EXPECT_EQ (grid->getSelection(), c.selectionAfter);
        EXPECT_EQ (grid->getCurrent(), c.currentAfter);
        EXPECT_EQ (muted(), c.mutedAfter);
        EXPECT_EQ (soloed(), c.soloedAfter);
        // Right clicks on headers and badges are in the table too, and they must not open a menu
        // either.
        EXPECT_EQ (menus, 0);
        // Has to be an ASSERT: the loop below indexes log.events by the expected count and would
        // read past the end if notes were absent.
        ASSERT_EQ (log.events.size(), c.notes.size());
        for (size_t n = 0; n < c.notes.size(); ++n)
        {
            EXPECT_EQ (log.events[n].on, c.notes[n].on) << n;
            EXPECT_EQ (log.events[n].note, c.notes[n].note) << n;
            EXPECT_NEAR (log.events[n].velocity, c.notes[n].velocity, 0.001f) << n;
        }
    }
}

// The press makes the clicked cell current and starts its note, but leaves the selection whole.
// The release ends the note and narrows the selection to that cell, unless a drag came in between.
TEST_F (Gestures, AClickIntoASelectionNarrowsItOnReleaseOnly)
{
    grid->select ({ 1, 4, 6 }, 6);
    NoteLog log (processor.keyboardState, 1);
    const auto at = centre (4);
    down (at, left);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 1, 4, 6 }));
    EXPECT_EQ (grid->getCurrent(), 4);
    ASSERT_EQ (log.events.size(), 1u);
    EXPECT_TRUE (log.events[0].on);
    // 36 + 4.
    EXPECT_EQ (log.events[0].note, 40);

    dragTo (at, at + juce::Point<float> (6.0f, 0.0f), left); // short of a drag
    up (at + juce::Point<float> (6.0f, 0.0f), left, at);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 4 }));
    ASSERT_EQ (log.events.size(), 2u);
    EXPECT_FALSE (log.events[1].on);
    EXPECT_EQ (log.events[1].note, 40);

    // Moved 7 px it is a drag (onto its own cell): the selection stays whole.
    grid->select ({ 1, 4, 6 }, 6);
    down (at, left);
    dragTo (at, at + juce::Point<float> (7.0f, 0.0f), left);
    up (at + juce::Point<float> (7.0f, 0.0f), left, at);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 1, 4, 6 }));
    EXPECT_EQ (grid->getCurrent(), 4);
}

TEST_F (Gestures, TheRightButtonOpensTheMenuOnTheClickedCell)
{
    // -1 stands for no menu, which keeps that apart from a menu on cell 0.
    int menuCell = -1;
    MatrixAccess::catchMenus (*grid, [&menuCell] (juce::PopupMenu&, int cell) { menuCell = cell; });
    grid->select ({ 1, 2 }, 2);
    click (centre (6), right);
    EXPECT_EQ (menuCell, 6);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 6 })); // an unselected cell alone

    grid->select ({ 1, 2 }, 2);
    click (centre (1), right);
    EXPECT_EQ (menuCell, 1);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 1, 2 })); // a selected one keeps the selection

    // Ctrl is the command key: a Ctrl-click selects, no menu.
    menuCell = -1;
    click (centre (9), left | ctrl);
    EXPECT_EQ (menuCell, -1);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 1, 2, 9 }));
}

// ---- drags ----

struct Drags : Gestures
{
    void SetUp() override
    {
        Gestures::SetUp();
        {
            // A on cell 0 keeps its single key 36, while B on cell 5 gets three keys, so the tests
            // can tell whether both ends of a range moved. A's slice target and count differ in
            // what a copy does with them.
            auto k = processor.lockKit();
            auto& a = k->kit.cells[0];
            a.name = "A";
            a.layers.resize (1);
            a.layers[0].ref.file = "a.wav";
            a.sliceTarget = 20;
            a.sliceCount = 4;
            a.colour = 3;
            k->kit.cells[5].name = "B";
            k->kit.cells[5].keyHigh = 43; // 41..43
            // The third number of a mapping is its slot, the one mappingSlots() reads: 0 and 5
            // point at the two cells, -1 at no cell.
            k->kit.mappings = { { 1, 0, 0, (int) trova::P::volume, {} },
                                { 2, 0, 5, (int) trova::P::pan, {} },
                                { 3, 0, -1, -1, "delayTime" } };
        }
        // The kit was changed past the grid, so its copies of the cells have to be renewed before
        // a gesture.
        grid->refresh();
    }

    // Goes through the halfway point first, as a real drag would, then onto the target. The
    // release carries the same press point as the moves.
    void cellDrag (int from, int to, int mods)
    {
        const auto a = centre (from), b = centre (to);
        down (a, mods);
        dragTo (a, (a + b) / 2.0f, mods);
        dragTo (a, b, mods);
        up (b, mods, a);
    }

    // In the order of the mappings, not sorted, so a test sees which mapping moved where. At the
    // start this gives 0, 5, -1.
    std::vector<int> mappingSlots()
    {
        const auto k = processor.lockKit();
        std::vector<int> slots;
        for (const auto& m : k->kit.mappings)
            slots.push_back (m.slot);
        return slots;
    }
};

TEST_F (Drags, ADragSwapsTwoCellsWithTheirKeysAndMappings)
{
    trova::test::ChangeCounter changes (processor.broadcaster);
    // Taken before the drag, so the comparison at the end shows that the swap put a different
    // snapshot in its place.
    const auto before = trova::test::pendingSnapshot (processor);
    cellDrag (0, 5, left);

    const auto a = processor.getCell (5), b = processor.getCell (0);
    EXPECT_EQ (a.name, "A");
    // The key range travels with the cell: A still has 36 on cell 5, and B takes 41 to 43 along to
    // cell 0.
    EXPECT_EQ (a.keyLow, 36);
    EXPECT_EQ (a.keyHigh, 36);
    EXPECT_EQ (a.sliceTarget, 20);
    EXPECT_EQ (a.colour, 3);
    EXPECT_EQ (b.name, "B");
    EXPECT_EQ (b.keyLow, 41);
    EXPECT_EQ (b.keyHigh, 43);
    // Slot 0 became 5 and slot 5 became 0; the mapping without a cell keeps its -1.
    EXPECT_EQ (mappingSlots(), (std::vector<int> { 5, 0, -1 }));
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 5 }));
    EXPECT_EQ (grid->getCurrent(), 5);
    EXPECT_EQ (grid->cellCopy (5).name, "A"); // shown at once
    EXPECT_NE (trova::test::pendingSnapshot (processor), before);
    EXPECT_GE (changes.take(), 1);
}

TEST_F (Drags, CtrlKeepsTheKeyRangesInPlace)
{
    cellDrag (0, 5, left | ctrl);
    const auto a = processor.getCell (5), b = processor.getCell (0);
    EXPECT_EQ (a.name, "A");
    // The ranges belong to the places here: cell 5 still answers to 41 to 43, now with A's
    // content, and cell 0 to 36 with B's.
    EXPECT_EQ (a.keyLow, 41);
    EXPECT_EQ (a.keyHigh, 43);
    EXPECT_EQ (b.name, "B");
    EXPECT_EQ (b.keyLow, 36);
    EXPECT_EQ (b.keyHigh, 36);
    EXPECT_EQ (mappingSlots(), (std::vector<int> { 5, 0, -1 })); // the mappings follow the cells
}

TEST_F (Drags, AltCopiesWithTheTargetsKeys)
{
    cellDrag (0, 5, left | alt);
    const auto copy = processor.getCell (5), source = processor.getCell (0);
    EXPECT_EQ (copy.name, "A");
    EXPECT_EQ (copy.layers.size(), 1u);
    EXPECT_EQ (copy.colour, 3);
    EXPECT_EQ (copy.keyLow, 41);
    EXPECT_EQ (copy.keyHigh, 43);
    // A copy drops the slice target and keeps the slice count, while the source below still has
    // its target 20.
    EXPECT_EQ (copy.sliceTarget, -1);
    EXPECT_EQ (copy.sliceCount, 4);
    EXPECT_EQ (source.name, "A");
    EXPECT_EQ (source.sliceTarget, 20);
    EXPECT_EQ (mappingSlots(), (std::vector<int> { 0, 5, -1 })); // untouched
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 5 }));
}

TEST_F (Drags, SixPixelsStartNothingSevenDo)
{
    // From the right edge of cell 0 into cell 1, across the 5-px gap.
    const auto from = juce::Point<float> (grid->cellBox (0).getRight() - 1.0f, centre (0).y);
    // The press is 1 px inside cell 0. Six pixels on is the left edge of cell 1, seven is 1 px
    // inside it, so the distance decides here and not the cell under the mouse.
    down (from, left);
    dragTo (from, from + juce::Point<float> (6.0f, 0.0f), left);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    dragTo (from, from + juce::Point<float> (7.0f, 0.0f), left);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), 1);
    EXPECT_EQ (grid->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    up (from + juce::Point<float> (7.0f, 0.0f), left, from);
    // The release point lies in cell 1, so the short drag is a full swap.
    EXPECT_EQ (processor.getCell (1).name, "A");
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    EXPECT_EQ (grid->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (Drags, ReleaseOnTheOwnCellOrOutsideChangesNothing)
{
    // Called on the spot, so k ends with the lambda and is not held during the gestures. Comparing
    // the kit as XML covers names, keys and mappings in one go.
    const auto kitBefore = [this]
    {
        const auto k = processor.lockKit();
        return k->kit.toXml()->toString();
    }();

    // Out to another cell and back onto its own.
    const auto a = centre (0);
    down (a, left);
    dragTo (a, centre (1), left);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), 1);
    dragTo (a, a, left);
    // The own cell is no target, so coming back takes the outline away again.
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    up (a, left, a);

    // Out onto the column numbers.
    down (a, left);
    dragTo (a, { a.x, 5.0f }, left);
    up ({ a.x, 5.0f }, left, a);

    const auto k = processor.lockKit();
    EXPECT_EQ (k->kit.toXml()->toString(), kitBefore);
}

TEST_F (Drags, WithShiftADragDoesNothing)
{
    const auto a = centre (0), b = centre (5);
    down (a, left | shift);
    dragTo (a, b, left | shift);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    up (b, left | shift, a);
    // B is still in place, so the release did not swap; Shift on the press rules out a drag.
    EXPECT_EQ (processor.getCell (5).name, "B");
}

TEST_F (Drags, APreviewInAReplacedCellEnds)
{
    // Sets the cell, the sample and the content together, as previewCell() below expects them.
    auto previewIn = [this] (int cell)
    {
        auto k = processor.lockKit();
        k->previewCell = cell;
        k->previewSample = std::make_shared<trova::SampleData>();
        k->previewContent = trova::Cell();
    };
    // Checks on the way that the three fields agree: with a cell below 0 there is neither a sample
    // nor content, otherwise both are there.
    auto previewCell = [this]
    {
        const auto k = processor.lockKit();
        EXPECT_EQ (k->previewCell < 0, k->previewSample == nullptr);
        EXPECT_EQ (k->previewCell < 0, ! k->previewContent.has_value());
        return k->previewCell;
    };

    previewIn (5);
    cellDrag (0, 5, left);
    EXPECT_EQ (previewCell(), -1); // the target

    previewIn (5);
    cellDrag (5, 0, left);
    EXPECT_EQ (previewCell(), -1); // the source of a swap is replaced too

    previewIn (0);
    cellDrag (0, 5, left | alt);
    EXPECT_EQ (previewCell(), 0); // the source of a copy stays as it is

    // No new previewIn() here: the preview is still in cell 0 from the copy before, and this copy
    // has cell 0 as its target, which ends it.
    cellDrag (5, 0, left | alt);
    EXPECT_EQ (previewCell(), -1);
}

// ---- keys ----

TEST_F (Gestures, ShiftSAndShiftMToggleTheSelection)
{
    grid->select ({ 2, 3 }, 3);
    EXPECT_TRUE (grid->keyPressed (juce::KeyPress ('S', Mods::shiftModifier, 'S')));
    EXPECT_EQ (soloed(), (std::vector<int> { 2, 3 }));
    // The key code may be the small or the capital letter. The second press finds both cells
    // soloed and turns them off again.
    EXPECT_TRUE (grid->keyPressed (juce::KeyPress ('s', Mods::shiftModifier, 'S')));
    EXPECT_EQ (soloed(), (std::vector<int> {}));
    EXPECT_TRUE (grid->keyPressed (juce::KeyPress ('M', Mods::shiftModifier, 'M')));
    EXPECT_EQ (muted(), (std::vector<int> { 2, 3 }));
    EXPECT_TRUE (grid->cellCopy (2).mute); // shown at once

    // Passed on: with Ctrl too, without Shift, another letter.
    EXPECT_FALSE (grid->keyPressed (juce::KeyPress ('S', Mods::shiftModifier | Mods::ctrlModifier, 'S')));
    EXPECT_FALSE (grid->keyPressed (juce::KeyPress ('s', Mods(), 's')));
    EXPECT_FALSE (grid->keyPressed (juce::KeyPress ('Q', Mods::shiftModifier, 'Q')));
    // The keys that were passed on changed nothing: no solo came back, and the mutes set above are
    // still there.
    EXPECT_EQ (soloed(), (std::vector<int> {}));
    EXPECT_EQ (muted(), (std::vector<int> { 2, 3 }));
}

} // namespace
