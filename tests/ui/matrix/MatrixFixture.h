#pragma once

// What the grid's tests reach beyond its interface: the flash timer's tick and levels.
#include "ui/matrix/CellMatrix.h"

namespace trova::test
{
struct MatrixAccess
{
    static void tick (CellMatrix& m) { m.timerCallback(); }
    static float flash (const CellMatrix& m, int i) { return m.flash[(size_t) i]; }
    static void setFlash (CellMatrix& m, int i, float level) { m.flash[(size_t) i] = level; }
    /** Stops the grid's own 30 Hz timer, so that only the test's ticks count. */
    static void stop (CellMatrix& m) { m.stopTimer(); }
};
} // namespace trova::test
