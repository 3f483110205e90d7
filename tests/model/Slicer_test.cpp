// Cut points from onsets and from equal division, the bar estimate and tempo, and the cells a
// distribution fills.
#include "model/Slicer.h"
#include "support/SlicerLoops.h"

#include <gtest/gtest.h>

#include <vector>

using trova::slicer::Onset;

namespace
{
// A silent loop of `seconds` at 48 kHz: slicesFor reads only its length and rate.
std::shared_ptr<const trova::SampleData> loopOf (double seconds)
{
    juce::AudioBuffer<float> b (1, (int) (seconds * 48000.0));
    b.clear();
    return trova::test::sampleFrom (std::move (b), 48000.0);
}

Onset at (double ms, float strength)
{
    return { ms * 48.0, strength, 0.0f, 0.0f };
}

std::vector<float> fractions (std::initializer_list<double> ms, double seconds)
{
    std::vector<float> f;
    for (double m : ms)
        f.push_back ((float) (m * 48.0 / (seconds * 48000.0)));
    return f;
}

trova::Kit kitWithLoopIn (int source)
{
    trova::Kit kit;
    kit.cells[(size_t) source].layers.resize (1);
    return kit;
}

std::vector<int> run (int first, int last)
{
    std::vector<int> r;
    for (int c = first; c <= last; ++c)
        r.push_back (c);
    return r;
}
} // namespace

TEST (Slicer, CutPointsFromOnsets)
{
    const auto loop = loopOf (2.0);
    const std::vector<Onset> onsets { at (10, 1.0f),   at (100, 0.96f), at (500, 0.5f),  at (535, 0.7f),
                                      at (1000, 0.1f), at (1200, 0.12f), at (1975, 1.0f), at (1500, 0.11875f) };
    struct Row
    {
        float sensitivity;
        std::vector<float> cuts;
    };
    const Row rows[] = {
        // 10 ms is before the 15 ms edge and 1975 ms inside the last 30 ms: never cuts.
        { 0.0f, fractions ({ 100 }, 2.0) },
        { -1.0f, fractions ({ 100 }, 2.0) },
        // 0.5 keeps strength ≥ 0.11875; 500 and 535 ms are 35 ms apart: the stronger one stays.
        { 0.5f, fractions ({ 100, 535, 1200, 1500 }, 2.0) },
        { 1.0f, fractions ({ 100, 535, 1000, 1200, 1500 }, 2.0) },
        { 7.0f, fractions ({ 100, 535, 1000, 1200, 1500 }, 2.0) },
    };
    for (const auto& r : rows)
        EXPECT_EQ (trova::slicer::slicesFor (onsets, r.sensitivity, *loop), r.cuts) << r.sensitivity;

    // The replacing onset takes the place of the one it replaces, and a weaker one after it
    // within 40 ms of the new place is dropped.
    const std::vector<Onset> chain { at (100, 0.5f), at (130, 0.9f), at (160, 0.6f), at (175, 0.95f) };
    EXPECT_EQ (trova::slicer::slicesFor (chain, 1.0f, *loop), fractions ({ 130, 175 }, 2.0));

    EXPECT_TRUE (trova::slicer::slicesFor ({}, 1.0f, *loop).empty());
}

TEST (Slicer, EqualDivision)
{
    struct Row
    {
        int grid, bars;
        size_t cuts;
    };
    const Row rows[] = {
        { 12, 4, 47 },   // 1/8T over 4 bars
        { 16, 2, 31 },
        { 32, 16, 127 }, // 128 slices, not 512
        { 2, 0, 1 },     // bars below 1 count as 1
        { 1, 1, 0 },
        { 0, 4, 0 },
        { 64, 1 << 30, 127 }, // a product past int must not wrap
    };
    for (const auto& r : rows)
    {
        const auto cuts = trova::slicer::equalDivision (r.grid, r.bars);
        ASSERT_EQ (cuts.size(), r.cuts) << r.grid << " x " << r.bars;
        for (size_t k = 0; k < cuts.size(); ++k)
            EXPECT_EQ (cuts[k], (float) (k + 1) / (float) (cuts.size() + 1));
    }
}

TEST (Slicer, BarEstimateAndTempo)
{
    struct Row
    {
        double seconds;
        int bars;
    };
    const Row rows[] = {
        { 2.0, 1 },   // 120 BPM at 1 bar
        { 4.0, 2 },   // 60, 120, 240: 2 wins
        { 3.0, 1 },   // 80 or 160: both cost 40, the smaller bar count wins
        { 16.0, 8 },  // 120 at 8 bars
        { 0.5, 1 },   // 480 BPM and faster: the slowest is the cheapest
        { 100.0, 16 },
        { 0.0, 1 },
        { -1.0, 1 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (trova::slicer::estimateBars (r.seconds), r.bars) << r.seconds;

    EXPECT_DOUBLE_EQ (trova::slicer::loopTempo (2.0, 1), 120.0);
    EXPECT_DOUBLE_EQ (trova::slicer::loopTempo (2.0, 2), 240.0);
    EXPECT_DOUBLE_EQ (trova::slicer::loopTempo (0.0, 4), 120.0);
    EXPECT_DOUBLE_EQ (trova::slicer::loopTempo (2.0, 0), 120.0);
    EXPECT_DOUBLE_EQ (trova::slicer::loopSeconds (*loopOf (2.0)), 2.0);
}

TEST (Slicer, PlannedTargets)
{
    // A free window after the loop: cells 6 and 7 are taken, 8..11 are free.
    {
        auto kit = kitWithLoopIn (5);
        kit.cells[6].layers.resize (1);
        kit.cells[7].source = trova::Source::synth;
        EXPECT_EQ (trova::slicer::plannedTargets (kit, 5, 3), run (8, 11));
        EXPECT_EQ (trova::slicer::plannedTargets (kitWithLoopIn (5), 5, 3), run (6, 9));
    }
    // No free window: right after the loop.
    {
        auto kit = kitWithLoopIn (5);
        for (int c = 6; c < 128; c += 3)
            kit.cells[(size_t) c].layers.resize (1);
        EXPECT_EQ (trova::slicer::plannedTargets (kit, 5, 3), run (6, 9));
    }
    // The window does not fit after the loop: moved back over the loop cell itself.
    EXPECT_EQ (trova::slicer::plannedTargets (kitWithLoopIn (120), 120, 9), run (118, 127));
    EXPECT_EQ (trova::slicer::plannedTargets (kitWithLoopIn (127), 127, 0), run (127, 127));
    // A stored distribution stays where it was, moved back only to fit.
    {
        auto kit = kitWithLoopIn (5);
        kit.cells[5].sliceTarget = 40;
        EXPECT_EQ (trova::slicer::plannedTargets (kit, 5, 3), run (40, 43));
        kit.cells[5].sliceTarget = 126;
        EXPECT_EQ (trova::slicer::plannedTargets (kit, 5, 3), run (124, 127));
        kit.cells[5].sliceTarget = 100000; // from a broken kit file
        EXPECT_EQ (trova::slicer::plannedTargets (kit, 5, 3), run (124, 127));
    }
    // More slices than cells: from cell 0 to the last cell, the later slices get none.
    EXPECT_EQ (trova::slicer::plannedTargets (kitWithLoopIn (3), 3, 127), run (0, 127));
    EXPECT_EQ (trova::slicer::plannedTargets (kitWithLoopIn (3), 3, 300), run (0, 127));
    {
        auto kit = kitWithLoopIn (3);
        kit.cells[3].sliceTarget = 10;
        EXPECT_EQ (trova::slicer::plannedTargets (kit, 3, 200), run (0, 127));
    }
}

TEST (Slicer, SliceKeys)
{
    trova::Kit kit; // cells 0..91 on keys 36..127, the rest on none
    kit.cells[10].keyLow = 200; // out of range from somewhere
    const std::vector<int> targets { 8, 9, 10, 11, 92, 127, 128, -1 };
    // 9 is the loop cell: its slice would play the whole loop.
    EXPECT_EQ (trova::slicer::sliceKeys (kit, 9, targets), (std::vector<int> { 44, -1, -1, 47, -1, -1, -1, -1 }));
}
