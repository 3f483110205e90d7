// Selection, audition, mute and solo, and cell drags: what the mouse and two keys do on the grid.
#include "ui/matrix/CellMatrix.h"

#include "processor/TrovalinProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int auditionChannel = 1;
constexpr int dragThreshold = 7;   // px before a press on a cell becomes a cell drag
constexpr float badgeMinWidth = 60.0f, badgeMinHeight = 30.0f;

// `sorted` must be ascending, since a binary search can miss entries otherwise; the callers here
// pass `selection`.
bool isIn (const std::vector<int>& sorted, int i)
{
    return std::binary_search (sorted.begin(), sorted.end(), i);
}
} // namespace

// ---- mouse down ----

void CellMatrix::mouseDown (const juce::MouseEvent& e)
{
    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();

    // mouseDrag and mouseUp work from this cell. The badge and menu branches set it back to -1, so
    // the rest of their gesture moves and selects nothing.
    dragFrom = cellAt (e.position);
    dragging = false;
    clickedInSelection = false;

    if (dragFrom < 0)
    {
        headerClick (e);
        return;
    }

    const int i = dragFrom;
    const auto& cell = cells[(size_t) i];
    const bool isSelected = isIn (selection, i);

    // Badges win over every button and modifier, so a right-click on one toggles it too.
    if (const int badge = badgeAt (i, e.position); badge != 0)
    {
        // A badge on a selected cell acts for the whole selection, and the new state is the
        // opposite of the clicked cell's: with one muted and two unmuted cells selected, clicking
        // the muted one's badge unmutes all three.
        const auto targets = isSelected ? selection : std::vector<int> { i };
        if (badge == 1)
            processor.setCellMute (targets, ! cell.mute);
        else
            processor.setCellSolo (targets, ! cell.solo);
        dragFrom = -1;
        refresh();
        return;
    }

    // On Linux the menu is the right button's alone: Ctrl is the command key here, and a Ctrl-click
    // adds a cell to the selection.
    if (e.mods.isPopupMenu())
    {
        // The selection is settled before the menu opens because buildMenu copies it into its
        // actions; a right-click inside a selection keeps it whole.
        if (! isSelected)
            select ({ i }, i);
        dragFrom = -1;
        showMenu (i);
        return;
    }

    if (e.mods.isShiftDown())
    {
        // The range runs either way and includes both ends: with current 5, a click on 2 gives 2,
        // 3, 4, 5.
        std::vector<int> range;
        for (int c = std::min (current, i); c <= std::max (current, i); ++c)
            range.push_back (c);
        select (std::move (range), i);
        return;
    }

    if (e.mods.isCommandDown())
    {
        // The last selected cell cannot be taken out: it falls to the branch below, where it is
        // listed twice. That branch appends at the end, so select may also get an unsorted list.
        if (isSelected && selection.size() >= 2)
        {
            auto rest = selection;
            rest.erase (std::find (rest.begin(), rest.end(), i));
            // Removing the current cell hands its role to the first one left: {2, 5, 7} with
            // current 5 and a click on 5 leaves {2, 7} and current 2.
            const int next = i == current ? rest.front() : current;
            select (std::move (rest), next);
        }
        else
        {
            auto more = selection;
            more.push_back (i);
            select (std::move (more), i);
        }
        return;
    }

    if (isSelected)
    {
        clickedInSelection = selection.size() >= 2;
        select (selection, i);
    }
    else
    {
        select ({ i }, i);
    }

    if (cell.keyLow >= 0)
    {
        endAudition(); // a press whose release never came
        const auto box = cellBox (i);
        // The height of the click sets the velocity: 1.0 at the cell's top edge, 0.6 in the
        // middle, 0.2 at the bottom.
        const float v = juce::jlimit (0.1f, 1.0f, 1.0f - 0.8f * (e.position.y - box.getY()) / box.getHeight());
        auditionNote = juce::jlimit (0, 127, cell.keyLow);
        processor.keyboardState.noteOn (auditionChannel, auditionNote, v);
    }
}

void CellMatrix::headerClick (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto size = cellSize();
    const int c = juce::jmax (1, columns), r = juce::jmax (1, rows);
    const bool extend = e.mods.isShiftDown() || e.mods.isCommandDown();
    // With a modifier the header's cells are added to the selection, so the list that reaches
    // select may hold duplicates and be out of order.
    auto chosen = extend ? selection : std::vector<int>();

    if (p.y < columnHeaderHeight)
    {
        for (int col = 0; col < c; ++col)
        {
            const float x = rowHeaderWidth + (float) col * (size.w + gap);
            if (x <= p.x && p.x <= x + size.w)
            {
                // Cells are numbered row by row: with 8 columns, column 2 collects 2, 10, 18 and
                // so on. Places past kNumCells have no cell and are skipped.
                for (int row = 0; row < r; ++row)
                    if (const int i = col + row * c; i < trova::kNumCells)
                        chosen.push_back (i);
                select (std::move (chosen), col);
                return;
            }
        }
        return;
    }

    if (p.x < rowHeaderWidth)
    {
        for (int row = 0; row < r; ++row)
        {
            const float y = columnHeaderHeight + (float) row * (size.h + gap);
            if (y <= p.y && p.y <= y + size.h)
            {
                for (int col = 0; col < c; ++col)
                    if (const int i = row * c + col; i < trova::kNumCells)
                        chosen.push_back (i);
                if (! chosen.empty())
                    select (std::move (chosen), row * c);
                return;
            }
        }
    }
}

int CellMatrix::badgeAt (int i, juce::Point<float> p) const noexcept
{
    const auto box = cellBox (i);
    if (box.getWidth() < badgeMinWidth || box.getHeight() < badgeMinHeight)
        return 0;

    // Hot zones of 21 x 18 around the 17 x 14 badges; where they overlap, mute wins.
    const float top = box.getBottom() - 17.0f;
    const bool rowHit = top - 2.0f <= p.y && p.y < top + 16.0f;
    // Measured from the right edge, mute answers from 42 to 21 px and solo from 23 to 2, so a
    // point 22 px in lies in both and the first test decides.
    const float mute = box.getRight() - 40.0f, solo = box.getRight() - 21.0f;
    if (rowHit && mute - 2.0f <= p.x && p.x < mute + 19.0f)
        return 1;
    if (rowHit && solo - 2.0f <= p.x && p.x < solo + 19.0f)
        return 2;
    return 0;
}

// ---- drag and release ----

void CellMatrix::mouseDrag (const juce::MouseEvent& e)
{
    if (dragFrom < 0 || e.mods.isShiftDown())
        return;

    if (! dragging)
    {
        // The distance is rounded, so 6.5 px already counts as 7. Once begun, the drag stays on
        // even if the pointer returns to where it started.
        if (std::lround (e.position.getDistanceFrom (e.mouseDownPosition)) < dragThreshold)
            return;
        dragging = true;
    }

    const int t = cellAt (e.position);
    if (t == dropTarget)
        return;
    // Over its own cell the drag has no target, so a release there moves nothing and keeps the
    // selection.
    dropTarget = t == dragFrom ? -1 : t;
    setMouseCursor (e.mods.isAltDown() ? juce::MouseCursor::CopyingCursor : juce::MouseCursor::DraggingHandCursor);
    repaint();
}

void CellMatrix::mouseUp (const juce::MouseEvent& e)
{
    endAudition();

    if (dragging && dragFrom >= 0 && dropTarget >= 0)
    {
        const int s = dragFrom, t = dropTarget;
        if (s != t && trova::validCell (s) && trova::validCell (t))
            moveCell (s, t, e.mods.isAltDown(), e.mods.isCommandDown());
        select ({ t }, t);
    }
    else if (! dragging && clickedInSelection && dragFrom >= 0)
    {
        // A click into a multi-selection keeps it while the button is down (for a drag of the
        // whole, or a menu); let go without moving, it narrows to the clicked cell.
        select ({ dragFrom }, dragFrom);
    }

    dragging = false;
    dragFrom = dropTarget = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

// A copy overwrites t but leaves t its keys; a move swaps the two cells. If s has key 36 and t key
// 40, a plain move takes 36 along to t, while `keepKeys` leaves 36 at s and 40 at t and swaps the
// rest.
void CellMatrix::moveCell (int s, int t, bool copy, bool keepKeys)
{
    {
        auto k = processor.lockKit();
        auto& cellsOfKit = k->kit.cells;
        auto& from = cellsOfKit[(size_t) s];
        auto& to = cellsOfKit[(size_t) t];

        if (copy)
        {
            const int low = to.keyLow, high = to.keyHigh;
            to = from;
            to.keyLow = low;
            to.keyHigh = high;
            to.sliceTarget = -1;
        }
        else
        {
            const int sLow = from.keyLow, sHigh = from.keyHigh, tLow = to.keyLow, tHigh = to.keyHigh;
            std::swap (from, to);
            if (keepKeys)
            {
                from.keyLow = sLow;
                from.keyHigh = sHigh;
                to.keyLow = tLow;
                to.keyHigh = tHigh;
            }
            // After a move the mappings follow their cell to its new place; a copy leaves them
            // alone. The `else` matters: two separate tests would turn s into t and straight back
            // into s.
            for (auto& m : k->kit.mappings)
            {
                if (m.slot == s)
                    m.slot = t;
                else if (m.slot == t)
                    m.slot = s;
            }
        }

        // The browser's preview sounds in a cell through that cell's copy; a cell that has been
        // replaced must not keep playing the preview of what was there.
        if (k->previewCell == t || (! copy && k->previewCell == s))
            TrovalinProcessor::endPreviewLocked (*k);
    }
    processor.publish();
    processor.broadcaster.sendChangeMessage();
    refresh();
}

void CellMatrix::endAudition()
{
    if (auditionNote >= 0)
    {
        processor.keyboardState.noteOff (auditionChannel, auditionNote, 0.0f);
        auditionNote = -1;
    }
}

// ---- keys ----

bool CellMatrix::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().withoutMouseButtons() != juce::ModifierKeys::shiftModifier)
        return false;
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    if (letter != 'S' && letter != 'M')
        return false;

    const int cell = trova::validCell (current) ? current : (selection.empty() ? -1 : selection.front());
    if (cell < 0)
        return false;

    // A current cell outside the selection is toggled alone. The state is read from the processor,
    // not from `cells`, and its opposite goes to each target.
    const auto targets = isIn (selection, cell) ? selection : std::vector<int> { cell };
    const auto fresh = processor.getCell (cell);
    if (letter == 'S')
        processor.setCellSolo (targets, ! fresh.solo);
    else
        processor.setCellMute (targets, ! fresh.mute);
    refresh();
    return true;
}
