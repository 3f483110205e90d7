#pragma once

// The grid's tests: a grid at the editor's size on a processor of its own, and what they reach
// beyond its interface (the flash timer's tick and levels, the drop outline, the rename field, the
// menu a right-click would show and the clipboard).
#include "processor/TrovalinProcessor.h"
#include "support/LanguageScope.h"
#include "ui/matrix/CellMatrix.h"

#include <gtest/gtest.h>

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

/** A German grid on a processor of its own, made in `SetUp` from the processor as it stands then. */
struct MatrixTest : ::testing::Test
{
    LanguageScope german { trova::german };
    TrovalinProcessor processor;
    std::unique_ptr<CellMatrix> grid;

    void SetUp() override { make(); }

    /** A grid on `p` at the editor's size, 928 x 196 (4 x 8 cells of 109.375 x 41 in the default
        grid: large, with badges), its own timer stopped so that only a test's ticks count. */
    static std::unique_ptr<CellMatrix> gridOn (TrovalinProcessor& p)
    {
        auto m = std::make_unique<CellMatrix> (p);
        MatrixAccess::stop (*m);
        m->setSize (928, 196);
        return m;
    }

    /** Makes the grid anew on the processor as it stands. */
    void make() { grid = gridOn (processor); }
};
} // namespace trova::test
