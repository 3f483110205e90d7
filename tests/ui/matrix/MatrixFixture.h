#pragma once

// What the grid's tests reach beyond its interface: the flash timer's tick and levels, the drop
// outline, the rename field, the menu a right-click would show and the clipboard.
#include "ui/matrix/CellMatrix.h"

#include <memory>

namespace trova::test
{
struct MatrixAccess
{
    static void tick (CellMatrix& m) { m.timerCallback(); }
    static float flash (const CellMatrix& m, int i) { return m.flash[(size_t) i]; }
    static void setFlash (CellMatrix& m, int i, float level) { m.flash[(size_t) i] = level; }
    /** Stops the grid's own 30 Hz timer, so that only the test's ticks count. */
    static void stop (CellMatrix& m) { m.stopTimer(); }

    static int dropTarget (const CellMatrix& m) { return m.dropTarget; }
    static CellMatrix::RenameEditor* renameField (CellMatrix& m) { return m.renameEditor.get(); }
    /** Menus the grid would show go to `f` (with the cell they are for) instead of the screen. */
    static void catchMenus (CellMatrix& m, std::function<void (juce::PopupMenu&, int)> f) { m.menuShown = std::move (f); }
    /** The grid copies to and pastes from `text` instead of the system clipboard, which other
        test processes on the same display may take at any moment. */
    static void useClipboard (CellMatrix& m, std::shared_ptr<juce::String> text)
    {
        m.readClipboard = [text] { return *text; };
        m.writeClipboard = [text] (const juce::String& t) { *text = t; };
    }
};
} // namespace trova::test
