// A real loop through the slicer's whole road: analysed, cut, spread over cells by the processor,
// its groove written and read back, its slices exported.
#include "ProcessorFixture.h"

#include "engine/Onsets.h"
#include "model/CellParams.h"
#include "model/SliceExport.h"
#include "model/Slicer.h"
#include "support/SlicerLoops.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

// One real loop passes through the slicer's stages in turn, each fed with earlier results: onsets
// give cuts, cuts give target cells, and these give the MIDI keys. The cuts are inner points as
// fractions of the loop, so n cuts make n + 1 slices. Without the sample the test is skipped, not
// failed.
TEST (SlicerLoop, AmenAnalysedDistributedAndWritten)
{
    const auto amen = trova::test::sonicPiLoop ("loop_amen");
    if (amen == nullptr)
        GTEST_SKIP() << "sonic-pi-samples is not installed";

    const int source = 5;
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        trova::Layer layer;
        layer.ref.file = "loop_amen.flac";
        layer.ref.path = amen->path;
        layer.ref.md5 = amen->md5;
        layer.sample = amen;
        k->kit.cells[(size_t) source].layers = { layer };
    }

    // The panel's first look at the loop: onsets, cuts at the stored sensitivity, bars.
    const auto onsets = trova::slicer::findOnsets (*amen);
    const auto cuts = trova::slicer::slicesFor (onsets, 0.5f, *amen);
    const double seconds = trova::slicer::loopSeconds (*amen);
    const int bars = trova::slicer::estimateBars (seconds);
    ASSERT_GE (cuts.size(), 4u);
    EXPECT_TRUE (std::is_sorted (cuts.begin(), cuts.end()));
    // The loop's own start and end are not among the cuts; a cut at 0 or 1 would add an empty
    // slice.
    EXPECT_GT (cuts.front(), 0.0f);
    EXPECT_LT (cuts.back(), 1.0f);
    EXPECT_EQ (bars, 1); // 1.75 s: 137 BPM
    // The cuts go into the source cell before anything is planned; a grid of -1 leaves the stored
    // one as it was.
    p.setCellSlices (source, cuts, 0.5f, bars, -1);

    std::vector<int> targets;
    {
        auto k = p.lockKit();
        targets = trova::slicer::plannedTargets (k->kit, source, (int) cuts.size());
    }
    ASSERT_EQ (targets.size(), cuts.size() + 1);
    EXPECT_EQ (targets.front(), source + 1);

    const auto filled = p.distributeSlices (source, targets.front());
    EXPECT_EQ (filled, targets);
    // Names count from 1 and targets from 0, so targets[1] is slice 02, which starts at the first
    // cut.
    EXPECT_EQ (p.getCell (targets[1]).name, "loop_amen 02");
    EXPECT_FLOAT_EQ (p.getCell (targets[1])[trova::P::start], cuts[0]);

    // The next plan is the distribution just made.
    std::vector<int> keys;
    {
        auto k = p.lockKit();
        // These cells are filled by now, so an equal plan shows that the loop's own earlier run is
        // found again.
        EXPECT_EQ (trova::slicer::plannedTargets (k->kit, source, (int) cuts.size()), targets);
        keys = trova::slicer::sliceKeys (k->kit, source, targets);
    }

    trova::test::TempDir tmp;
    const auto file = tmp.file ("loop_amen.mid");
    ASSERT_TRUE (trova::slicer::writeMidi (trova::slicer::grooveMidi (cuts, seconds, bars, keys), file).wasOk());
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    std::vector<int> played;
    const auto& track = *midi.getTrack (0);
    for (int i = 0; i < track.getNumEvents(); ++i)
        if (track.getEventPointer (i)->message.isNoteOn())
            played.push_back (track.getEventPointer (i)->message.getNoteNumber());
    std::vector<int> expected;
    for (int t : targets)
        expected.push_back (p.getCell (t).keyLow);
    EXPECT_EQ (played, expected);
    // One bar of four beats in 3840 ticks makes 960 ticks a beat.
    EXPECT_EQ (track.getEndTime(), 3840.0);

    const auto wav = trova::slicer::writeWavSlices (*amen, cuts, tmp.dir());
    EXPECT_EQ (wav.written, (int) cuts.size() + 1);
    EXPECT_TRUE (wav.error.isEmpty()) << wav.error;
}
