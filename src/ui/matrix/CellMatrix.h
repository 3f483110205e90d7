#pragma once

#include "model/Kit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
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

    What the user does with it: clicks select (Shift a range from the current cell, Ctrl single
    cells, the headers whole rows and columns) and audition the cell through the on-screen keyboard
    state; the M and S badges and Shift+M / Shift+S toggle mute and solo; dragging a cell onto
    another swaps the two (Ctrl keeps the key ranges in place, Alt copies instead); the right button
    opens the context menu (CellMatrixMenu.cpp: load, presets, rename, clipboard, colour, keys,
    clearing); files, folders, cell presets, DAW text and the sample browser's items drop onto
    cells (CellMatrixDrops.cpp).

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

    /** The single-line field that renames a cell in place: Tab (without modifiers) calls `onTab`
        and goes no further; every other key is the text editor's. While it is empty it shows
        `hint`, also while it has the focus (which is while it is used), fitted into the field. */
    class RenameEditor : public juce::TextEditor
    {
    public:
        std::function<void()> onTab;
        juce::String hint;
        bool keyPressed (const juce::KeyPress&) override;
        void paintOverChildren (juce::Graphics&) override;
    };

    // ---- mouse, keys and painting (hover and painting in CellMatrix.cpp, the rest in
    //      CellMatrixGestures.cpp) ----
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    /** Header clicks select rows and columns; on a cell, the first that applies: a badge toggles
        mute or solo, the right button opens the menu, Shift selects a range, Ctrl adds or removes
        the cell, a plain click selects it and plays it, louder towards its top. */
    void mouseDown (const juce::MouseEvent&) override;
    /** From 7 px on, a drag from a cell outlines the cell under the mouse as its target. */
    void mouseDrag (const juce::MouseEvent&) override;
    /** Ends the audition note; a drag onto another cell swaps the two or, with Alt, copies. */
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    /** Shift+S and Shift+M toggle solo and mute of the selection; every other key is passed on. */
    bool keyPressed (const juce::KeyPress&) override;

    // ---- context menu, rename and cell actions (CellMatrixMenu.cpp) ----
    /** The context menu for `cell`, with the selection and the clipboard text as they are now; its
        items act on those copies. */
    juce::PopupMenu buildMenu (int cell);
    /** Shows `buildMenu (cell)` asynchronously at the cell, inside the window. */
    void showMenu (int cell);
    /** Opens the rename field over a visible cell, with the cell's own name selected. */
    void rename (int cell);
    /** Stores an open rename (trimmed; empty brings back the displayed default name); with
        next >= 0 the field then opens on cell `next`. */
    void finishRename (int next);
    /** Cell `renameCell` while the rename field is open, else -1. */
    int renamingCell() const noexcept { return renameCell; }
    /** Puts the given cells on the system clipboard as text and tells `onNotice`. */
    void copyCells (std::vector<int> cellsToCopy);
    /** Pastes clipboard text with `first` as the first destination; selects what arrived and tells
        `onNotice` how many. Text that is not copied cells pastes nothing and says nothing. */
    void pasteCells (const juce::String& text, int first);
    /** Each of the cells becomes a default cell that keeps its key range; its controller mappings
        go. */
    void clearCells (std::vector<int> cellsToClear);
    /** The cells, in ascending order, get single keys from `base` up; past 127 a cell gets none. */
    void setChromaticKeys (std::vector<int> cellsToKey, int base);

    // ---- drops onto cells (CellMatrixDrops.cpp) ----
    /** Audio files or folders, or a ".trovazelle" file. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** DAW region text, or text naming an audio file, a folder or a cell preset. */
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragMove (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;
    /** Only the sample browser's drags ("trovalin-browser"); the paths come from `browserSelection`. */
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    /** What every drop does: audio files load into consecutive cells from `cell` on (and are
        selected); otherwise a cell preset loads into the selection when `cell` is selected, else
        into `cell`; a preset that cannot be read goes to `onNotice`. Nothing for cell < 0. */
    void dropOnto (int cell, const juce::StringArray& paths);

    /** The description the sample browser gives its drags. */
    static constexpr const char* browserDragDescription = "trovalin-browser";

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

    // Gestures
    void headerClick (const juce::MouseEvent&);
    /** 0 none, 1 the mute badge, 2 the solo badge of cell i (large cells only). */
    int badgeAt (int i, juce::Point<float> p) const noexcept;
    void moveCell (int from, int to, bool copy, bool keepKeys);
    void endAudition();

    // Menu and rename
    void cancelRename();
    void placeRenameField();

    // Drops
    void setDropTarget (int cell);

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
    std::unique_ptr<RenameEditor> renameEditor; // made on first use, then hidden and shown
    int renameCell = -1;                         // the cell being renamed; -1 while none

    // Where a built menu goes instead of the screen, and a clipboard in place of the system's:
    // tests, which share one display with other processes, use their own.
    std::function<void (juce::PopupMenu&, int cell)> menuShown;
    std::function<juce::String()> readClipboard;
    std::function<void (const juce::String&)> writeClipboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellMatrix)
};

namespace trova
{
/** The key text of a cell: "-" without a key, else the note name of the lowest key ("C1" for 36,
    middle C is C3), and for a range "C1–B1". */
juce::String keyText (const trova::Cell& cell);
} // namespace trova
