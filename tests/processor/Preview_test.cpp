// Previews in the context of a cell and raw, their request numbers, the preview note and the
// audition player's guards.
#include "FilesFixture.h"

#include "support/RenderHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using trova::test::ChangeCounter;
using trova::test::drain;
using trova::test::Gate;
using trova::test::pendingSnapshot;
using trova::test::ProcessorAccess;
using trova::test::TempDir;
using trova::test::writeTone;

namespace
{
constexpr int cellKey = 36; // cell 0 of a new kit

void setFlags (TrovalinProcessor& p, bool inContext, bool playOnSelect, bool loop = false)
{
    auto k = p.lockKit();
    k->previewInContext = inContext;
    k->playOnSelect = playOnSelect;
    k->previewLoop = loop;
}

juce::String previewPath (TrovalinProcessor& p)
{
    auto k = p.lockKit();
    return k->previewSample != nullptr ? k->previewSample->path : juce::String();
}

std::shared_ptr<TrovalinProcessor::Audition> pendingPlayer (TrovalinProcessor& p)
{
    const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
    return ProcessorAccess::auditionPending (p);
}

// Milliseconds from now until the preview note is due.
int msUntilRelease (TrovalinProcessor& p)
{
    return (int) (std::int32_t) (ProcessorAccess::previewNoteOffAt (p).load() - juce::Time::getMillisecondCounter());
}
} // namespace

TEST (Preview, OnlyTheLatestOfQuickSelectionsSounds)
{
    TempDir tmp;
    TrovalinProcessor p;
    setFlags (p, true, true);
    const auto a = writeTone (tmp.file ("a.wav"), 0.1f);
    const auto b = writeTone (tmp.file ("b.wav"), 0.2f);
    const auto c = writeTone (tmp.file ("c.wav"), 0.3f);

    {
        Gate gate (ProcessorAccess::samplePool (p)); // all three are queued before the first runs
        p.setPreview (0, a);
        p.setPreview (0, b);
        p.setPreview (0, c);
    }
    drain (ProcessorAccess::samplePool (p));

    EXPECT_EQ (previewPath (p), c.getFullPathName());
    EXPECT_EQ (ProcessorAccess::previewNote (p).load(), cellKey);
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, cellKey));
    const auto snap = pendingSnapshot (p);
    ASSERT_NE (snap, nullptr);
    ASSERT_EQ (snap->cells[0].layers.size(), 1u);
    EXPECT_EQ (snap->cells[0].layers[0].sample->path, c.getFullPathName()) << "the snapshot plays the preview";

    // A result that lands after a newer request does nothing at all.
    {
        Gate gate (ProcessorAccess::samplePool (p));
        p.setPreview (0, a);
        p.clearPreview();
    }
    drain (ProcessorAccess::samplePool (p));
    EXPECT_TRUE (previewPath (p).isEmpty());
    EXPECT_EQ (ProcessorAccess::previewNote (p).load(), -1);
    EXPECT_FALSE (p.keyboardState.isNoteOn (1, cellKey));
}

TEST (Preview, NoteLengthFollowsTheSampleWithinItsBounds)
{
    TempDir tmp;
    TrovalinProcessor p;
    setFlags (p, true, true);

    // A preset whose only sample cannot be found: it previews in context, silent, for 1000 ms.
    trova::Kit preset;
    trova::Layer lost;
    lost.ref.path = "/nowhere/lost.wav";
    lost.ref.file = "lost.wav";
    preset.cells[0].layers = { lost };
    const auto presetFile = tmp.file ("Lost.trovazelle");
    ASSERT_TRUE (preset.toXml()->writeTo (presetFile));

    struct Case
    {
        juce::File file;
        int expectedMs;
    };
    const Case cases[] = {
        { writeTone (tmp.file ("short.wav"), 0.5f, 400, 8000.0), 100 },  // 50 ms
        { writeTone (tmp.file ("mid.wav"), 0.5f, 4000, 8000.0), 500 },
        { writeTone (tmp.file ("long.wav"), 0.5f, 80000, 8000.0), 2000 }, // 10 s
        { presetFile, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        p.setPreview (0, c.file);
        drain (ProcessorAccess::samplePool (p));
        ASSERT_EQ (ProcessorAccess::previewNote (p).load(), cellKey);
        const int left = msUntilRelease (p); // measured right after the job pressed the note
        EXPECT_LE (left, c.expectedMs);
        EXPECT_GE (left + 200, c.expectedMs);
    }

    auto k = p.lockKit();
    ASSERT_TRUE (k->previewContent.has_value()) << "the preset's cell stands in for the cell";
    EXPECT_EQ (k->previewSample, nullptr);
    EXPECT_EQ (k->previewCell, 0);
}

TEST (Preview, TimerReleasesTheNoteWhenItIsDue)
{
    TrovalinProcessor p;
    p.keyboardState.noteOn (1, 50, 0.85f);
    ProcessorAccess::previewNoteOffAt (p).store (juce::Time::getMillisecondCounter() + 100000);
    ProcessorAccess::previewNote (p).store (50);

    p.previewTick();
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 50)) << "not yet";
    ProcessorAccess::previewNoteOffAt (p).store (juce::Time::getMillisecondCounter() - 1);
    p.previewTick();
    EXPECT_FALSE (p.keyboardState.isNoteOn (1, 50));
    EXPECT_EQ (ProcessorAccess::previewNote (p).load(), -1);

    // A release time just past a wrap of the counter is still in the future.
    p.keyboardState.noteOn (1, 51, 0.85f);
    ProcessorAccess::previewNoteOffAt (p).store (juce::Time::getMillisecondCounter() + 0x7ffffff0u);
    ProcessorAccess::previewNote (p).store (51);
    p.previewTick();
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 51));
}

TEST (Preview, AStopDuringTheSettlePauseWinsOverTheNote)
{
    TempDir tmp;
    TrovalinProcessor p;
    setFlags (p, true, true);
    const auto file = writeTone (tmp.file ("hit.wav"), 0.4f);

    // The job marks the cell for silencing right before its pause; holding the kit lock then
    // keeps it from the note-on while the stop happens. Only rounds that caught the job inside
    // its pause count; on a loaded machine a round may miss it and is repeated.
    int caught = 0;
    for (int round = 0; round < 20 && caught < 3; ++round)
    {
        ProcessorAccess::killCell (p).store (-1);
        p.setPreview (0, file);
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (ProcessorAccess::killCell (p).load() != 0 && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
        ASSERT_EQ (ProcessorAccess::killCell (p).load(), 0) << "the job never reached its pause";

        bool inPause = false;
        {
            auto k = p.lockKit();
            // With the lock held and no note yet, the job is still before its note-on.
            inPause = ProcessorAccess::previewNote (p).load() == -1;
            if (inPause)
                p.stopPreview();
        }
        drain (ProcessorAccess::samplePool (p));

        if (inPause)
        {
            ++caught;
            EXPECT_EQ (ProcessorAccess::previewNote (p).load(), -1) << round;
            EXPECT_FALSE (p.keyboardState.isNoteOn (1, cellKey)) << round;
        }
        p.stopPreview();
    }
    EXPECT_GT (caught, 0);

    // The in-context preview itself stays after a stop: the cell still plays the file.
    EXPECT_EQ (previewPath (p), file.getFullPathName());
}

TEST (Preview, StopAndClear)
{
    TempDir tmp;
    TrovalinProcessor p;
    const auto file = writeTone (tmp.file ("x.wav"), 0.4f);

    // Without an in-context preview a clear publishes nothing and announces nothing, but it
    // still stops the player and outdates running jobs.
    ChangeCounter changes (p.broadcaster);
    const auto before = pendingSnapshot (p);
    int request = 0;
    {
        auto k = p.lockKit();
        request = k->previewRequest;
    }
    p.clearPreview();
    EXPECT_EQ (pendingSnapshot (p), before);
    EXPECT_EQ (changes.take(), 0);
    ASSERT_NE (pendingPlayer (p), nullptr);
    EXPECT_TRUE (pendingPlayer (p)->done) << "a stop request";
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->previewRequest, request + 1);
    }

    // With one it puts the cell's own sound back.
    setFlags (p, true, false);
    p.setPreview (3, file);
    drain (ProcessorAccess::samplePool (p));
    ASSERT_NE (pendingSnapshot (p)->cells[3].layers.size(), 0u);
    EXPECT_EQ (ProcessorAccess::previewNote (p).load(), -1) << "play on select is off";
    const int seen = changes.take();
    p.clearPreview();
    EXPECT_EQ (changes.take(), seen + 1);
    EXPECT_EQ (pendingSnapshot (p)->cells[3].layers.size(), 0u);
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->previewCell, -1);
        EXPECT_EQ (k->lastPreviewCell, 3);
    }
    p.stopPreview();
    EXPECT_EQ (ProcessorAccess::killCell (p).load(), 3) << "the last preview cell is still silenced";
}

TEST (Preview, RawPreviewAuditionsAndCellsWithoutKeyStaySilent)
{
    TempDir tmp;
    TrovalinProcessor p;
    const auto file = writeTone (tmp.file ("loop.wav"), 0.4f);

    setFlags (p, false, true, true);
    p.setPreview (0, file);
    drain (ProcessorAccess::samplePool (p));
    auto player = pendingPlayer (p);
    ASSERT_NE (player, nullptr);
    ASSERT_NE (player->sample, nullptr);
    EXPECT_EQ (player->sample->path, file.getFullPathName());
    EXPECT_TRUE (player->loop.load());
    EXPECT_TRUE (previewPath (p).isEmpty()) << "not in the cell";

    // In context on a cell without a key: installed, not played.
    setFlags (p, true, true);
    {
        auto k = p.lockKit();
        k->kit.cells[100].keyLow = k->kit.cells[100].keyHigh = -1;
    }
    p.setPreview (100, file);
    drain (ProcessorAccess::samplePool (p));
    EXPECT_EQ (previewPath (p), file.getFullPathName());
    EXPECT_EQ (ProcessorAccess::previewNote (p).load(), -1);

    // A file that cannot be decoded leaves the preview as it was and becomes the notice.
    const auto junk = tmp.file ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("no audio here"));
    p.setPreview (100, junk);
    drain (ProcessorAccess::samplePool (p));
    EXPECT_EQ (previewPath (p), file.getFullPathName());
    auto k = p.lockKit();
    EXPECT_TRUE (k->notice.contains ("junk.wav")) << k->notice;
}

TEST (Preview, AuditionRangesAndLoopWrapStayInsideTheSample)
{
    using A = TrovalinProcessor::Audition;
    constexpr int n = 1000;
    const auto ramp = trova::test::makeSample (1, n, 48000.0, [] (int, int i) { return (float) i / n; });

    // An empty or reversed range plays one source sample.
    for (const auto range : { std::pair { 0.5f, 0.5f }, std::pair { 0.7f, 0.2f }, std::pair { 1.0f, 1.0f } })
    {
        auto a = A::make (ramp, range.first, range.second, false, 48000.0);
        EXPECT_DOUBLE_EQ (a->end - a->pos, 1.0) << range.first;
        EXPECT_LE (a->end, (double) n);
        std::vector<float> l (16, 0.0f), r (16, 0.0f);
        a->render (l.data(), r.data(), 16);
        EXPECT_TRUE (a->done);
        EXPECT_EQ (l[1], 0.0f);
    }

    // A step much larger than the loop: every output is a value of the loop's own region,
    // computed beside it in double precision with the same wrap.
    auto fast = A::make (ramp, 0.25f, 0.26f, true, 48000.0 / 137.0);
    ASSERT_GT (fast->step, fast->end - fast->loopStart);
    const double start = fast->loopStart, end = fast->end, step = fast->step, span = end - start;
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    fast->render (l.data(), r.data(), 512);

    double pos = start;
    for (int k = 0; k < 512; ++k)
    {
        if (pos >= end)
            pos = start + std::fmod (pos - start, span);
        const double expected = 0.8 * pos / n; // the ramp, interpolated
        ASSERT_NEAR (l[(size_t) k], expected, 1.0e-4) << k;
        ASSERT_GE (l[(size_t) k], 0.8f * 0.25f - 1.0e-4f);
        ASSERT_LE (l[(size_t) k], 0.8f * 0.26f + 1.0e-4f);
        pos += step;
    }
}
