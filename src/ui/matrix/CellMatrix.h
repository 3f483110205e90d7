#pragma once

#include "model/Kit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class TrovalinProcessor;

namespace trova::test
{
struct MatrixAccess; // defined by the tests only: the flash timer's tick and levels
}

/** The editor's overview of the kit: rows x columns cells, each showing its name, key range, what
    it plays (a thumbnail of its sample or the drum-synth curve), its colour, mute and solo, whether
    it is selected, current, hovered or a drop target, and a short flash whenever the engine plays
    it.

    The grid keeps copies of all 128 cells (taken by `refresh`) and paints only from them; edits go
    through the processor. It owns the selection and the current cell: `select` is the one way to
    change them (the gestures call it too), and `refresh` clamps them to the visible cells.

    Cell indices run row by row (index = row x columns + column); a cell is visible below
    min(rows x columns, 128). Message thread only. */
class CellMatrix : public juce::Component,
                   public juce::FileDragAndDropTarget,
                   public juce::TextDragAndDropTarget,
                   public juce::DragAndDropTarget,
                   public juce::TooltipClient,
                   private juce::Timer
{
public:
    // Geometry, in the grid's own pixels.
    static constexpr float rowHeaderWidth = 18.0f;   // row letters on the left
    static constexpr float columnHeaderHeight = 17.0f; // column numbers on top
    static constexpr float gap = 5.0f;                // between cells
    static constexpr float flashStep = 0.12f;         // a flash fades over nine ticks

    /** All members at their start values, one `refresh`, then the 30 Hz flash timer. */
    explicit CellMatrix (TrovalinProcessor& processor);
    ~CellMatrix() override;

    // ---- callbacks, assigned by the editor; an unset one is not called ----
    std::function<void()> onSelectionChanged;               // after every select
    std::function<void (int cell)> onLoadSample;            // menu "Sample laden …"
    std::function<void (int cell)> onSavePreset;            // menu "Zelle als Preset speichern …"
    std::function<void (int cell)> onLoadPreset;            // menu "Zellen-Preset laden …"
    std::function<void (const juce::String&)> onNotice;     // short notices for the status line
    std::function<juce::StringArray()> browserSelection;    // paths selected in the sample browser

    /** Copies grid size, the two display flags and all 128 cells from the processor, each read in
        its own short lock scope; then drops selected cells that are no longer visible, moves the
        current cell onto the last visible one when it lies beyond, keeps it selected, and
        repaints. Does not call `onSelectionChanged`. */
    void refresh();

    /** Makes `cells` (sorted, without duplicates, plus `newCurrent`) the selection with `newCurrent`
        current, repaints, then calls `onSelectionChanged`. Indices are taken as given (callers pass
        visible cells; `refresh` clamps later). */
    void select (std::vector<int> cells, int newCurrent);

    const std::vector<int>& getSelection() const noexcept { return selection; }
    int getCurrent() const noexcept { return current; }
    int getRows() const noexcept { return rows; }
    int getColumns() const noexcept { return columns; }
    /** min(rows x columns, 128). */
    int visibleCells() const noexcept;
    /** The copy of cell i that the grid shows (clamped to 0..127). */
    const trova::Cell& cellCopy (int i) const noexcept;

    /** The layout box of cell i (its place in the grid, gaps excluded). */
    juce::Rectangle<float> cellBox (int i) const noexcept;
    /** The first visible cell whose layout box holds `p` (left and top edges inclusive), else -1:
        headers and gaps belong to no cell. Every mouse and drop handler asks this. */
    int cellAt (juce::Point<float> p) const noexcept;

    /** "Zelle 5 (A5) · Kick · Taste C1" for the hovered cell; empty while none is hovered. */
    juce::String getTooltip() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // Drops onto cells (CellMatrixDrops.cpp): nothing is accepted until they are built.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    friend struct trova::test::MatrixAccess;

    /** 30 Hz: a changed engine hit counter starts a flash at 1; flashes fade by 0.12 a tick; the grid
        repaints only when something changed. */
    void timerCallback() override;

    struct CellSize
    {
        float w = 0.0f, h = 0.0f;
    };
    CellSize cellSize() const noexcept;
    void paintCell (juce::Graphics&, int i, juce::Rectangle<float> box, bool selected) const;

    // ---- members, in this order ----
    TrovalinProcessor& processor;
    int rows = 4;
    int columns = 8;
    std::array<trova::Cell, trova::kNumCells> cells;
    std::array<int, trova::kNumCells> lastHits {};
    std::array<float, trova::kNumCells> flash {};
    std::vector<int> selection { 0 };
    int current = 0;
    int dragFrom = -1;      // cell under the last mouse-down (gestures)
    int dropTarget = -1;    // cell outlined as a drag or drop target
    int auditionNote = -1;  // note started by a click audition (gestures)
    int hover = -1;         // cell under the mouse
    bool dragging = false;  // a cell drag has passed its threshold (gestures)
    bool clickedInSelection = false; // the last plain click hit a cell of a multi-selection
    bool showSampleNames = false;
    bool fullColour = false;
    // The rename field (renameEditor, renameCell) comes with the context menu.

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellMatrix)
};

namespace trova
{
/** The key text of a cell: "-" without a key, else the note name of the lowest key ("C1" for 36,
    middle C is C3), and for a range "C1–B1". */
juce::String keyText (const trova::Cell& cell);
} // namespace trova
