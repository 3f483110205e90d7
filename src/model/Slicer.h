#pragma once

#include "model/Kit.h"
#include "model/SampleData.h"

#include <vector>

// Where the slicer cuts a loop and where its slices go: from the detected attacks (or an equal
// division) to cut points, the loop's length in bars and its tempo, and the cells a distribution
// fills. Plain functions on values, so the slicer panel, the tests and the tools share them.
//
// Cut points are fractions of the loop strictly between 0 and 1, ascending; k cut points make
// k + 1 slices, slice i running from cut i - 1 (0 for the first) to cut i (1 for the last).
namespace trova::slicer
{

// One detected attack (found by findOnsets, engine/Onsets.h).
struct Onset
{
    double position = 0.0; // in samples from the start, a whole number
    float strength = 0.0f; // 0..1; the strongest onset of a list has 1
    float excess = 0.0f;   // normalised spectral flux above its local mean
    float levelScore = 0.0f; // 0..1: how much and how loud the level rises
};

// The cells a distribution can use, and the most slices that can all get one.
inline constexpr int maxSlices = kNumCells;

// Cut points from the onsets for a sensitivity (0 keeps only the strongest attacks, 1 all of
// them). Attacks in the first 15 ms and the last 30 ms never cut; of two within 40 ms the
// stronger one stays.
std::vector<float> slicesFor (const std::vector<Onset>& onsets, float sensitivity, const SampleData& loop);

// `grid` equal slices per bar over `bars` bars (at least 1), at most maxSlices in all.
std::vector<float> equalDivision (int grid, int bars);

// Length of the loop in seconds; 0 without samples or with a rate of 0 or less.
double loopSeconds (const SampleData& loop) noexcept;

// The likeliest bar count of a loop (1, 2, 4, 8 or 16): the one whose 4/4 tempo lies nearest
// 120 BPM, tempos outside 70..180 weighing a hundredfold. 1 for a length of 0 or less.
int estimateBars (double seconds) noexcept;

// The loop's tempo when it spans `bars` bars of 4/4 (bars below 1 count as 1); 120 for a
// length of 0 or less.
double loopTempo (double seconds, int bars) noexcept;

// The cells a distribution of the loop in `source` over cutCount + 1 slices fills, in slice
// order: the cells of its last distribution when it has one, else the first run of free cells
// after it, else the cells right after it, moved back so that the run ends at the last cell.
// The run never starts below cell 0 nor goes past the last cell, so a loop of more than
// maxSlices slices leaves its last slices without a cell. The run may hold the source cell
// itself; the distribution skips it (and sliceKeys gives it no note). Read under the kit lock.
std::vector<int> plannedTargets (const Kit& kit, int source, int cutCount);

// The key each slice plays in the groove: the lowest key of its target cell, or -1 for no
// note (a cell without a key, the source cell, which holds the whole loop, or an index outside
// the kit). Read under the kit lock.
std::vector<int> sliceKeys (const Kit& kit, int source, const std::vector<int>& targets);

} // namespace trova::slicer
