// The worker pools and the jobs that load files into cells and the impulse-response slot.
#include "JobsFixture.h"

#include "i18n/I18n.h"
#include "model/CellParams.h"

#include <pthread.h>

#include <map>
#include <memory>

using namespace trova;
using namespace trova::test;

namespace
{

// Cell -> file name of its first layer, for every cell that has a loaded first layer.
std::map<int, juce::String> loadedCells (TrovalinProcessor& p)
{
    // Compared as a whole with the expected map, so a cell that was filled by mistake fails the
    // test just like one left empty.
    std::map<int, juce::String> m;
    auto k = p.lockKit();
    for (int c = 0; c < TrovalinProcessor::numCells; ++c)
    {
        const auto& layers = k->kit.cells[(size_t) c].layers;
        if (! layers.empty() && layers[0].sample != nullptr)
            m[c] = layers[0].ref.file;
    }
    return m;
}

// Lets a job ask its own thread for the name. The job writes into a local buffer, so drain must
// return before the function does. The buffer starts zeroed and reads as an empty string if the
// call fails.
juce::String threadNameOf (juce::ThreadPool& pool)
{
    char name[32] = {};
    pool.addJob ([&name] { pthread_getname_np (pthread_self(), name, sizeof (name)); });
    drain (pool);
    return name;
}

} // namespace

// Linux thread names hold 15 characters plus the terminator. "Trovalin Sample" uses all 15; a
// longer name would not be accepted.
TEST (Jobs, PoolThreadsCarryTheirShortenedNames)
{
    TrovalinProcessor p;
    EXPECT_EQ (threadNameOf (ProcessorAccess::samplePool (p)), "Trovalin Sample");
    EXPECT_EQ (threadNameOf (ProcessorAccess::searchPool (p)), "Trovalin Suche");
}

// Both pools feed one counter: two sample jobs and one search job make 3, and the jobs that hold
// the gates are not counted. The gates keep everything queued while the number is read.
TEST (Jobs, BusyCountsQueuedJobsAndEachEndSendsAChange)
{
    TrovalinProcessor p;
    ChangeCounter changes (p.broadcaster);
    Gate samples, search;
    samples.hold (p, ProcessorAccess::samplePool (p));
    search.hold (p, ProcessorAccess::searchPool (p));
    p.runJob ([] {});
    p.runSearch ([] {});
    p.runJob ([] {});
    EXPECT_EQ (p.busyJobs(), 3);
    samples.open();
    search.open();
    drainAll (p);
    EXPECT_EQ (p.busyJobs(), 0);
    // Only a lower bound, so changes from several job ends may arrive as one.
    EXPECT_GE (changes.take(), 1);
}

// Natural order compares numbers by value, so b2 comes before b10. Starting at cell 125 only three
// cells are left, and s4 to s10 are dropped without wrapping round. Entries that are not audio
// files are skipped before cells are handed out, which is why b.flac lands in cell 1.
TEST (Jobs, LoadSamplesFillConsecutiveCellsInNaturalOrder)
{
    TempDir t;
    struct Case
    {
        int cell;
        std::vector<const char*> names; // ".wav" files are audio, the rest is something else
        std::map<int, juce::String> expected;
    };
    const std::vector<Case> cases {
        { 5, { "b10.wav", "b2.wav", "a.wav" }, { { 5, "a.wav" }, { 6, "b2.wav" }, { 7, "b10.wav" } } },
        { 125, { "s7.wav", "s10.wav", "s1.wav", "s2.wav", "s3.wav", "s4.wav", "s5.wav", "s6.wav", "s8.wav", "s9.wav" },
          { { 125, "s1.wav" }, { 126, "s2.wav" }, { 127, "s3.wav" } } },
        // A text file, a folder named like audio and a vanished file take no cell.
        { 0, { "A.WAV", "notes.txt", "folder.wav/", "gone.wav!", "b.flac" }, { { 0, "A.WAV" }, { 1, "b.flac" } } },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cell);
        // A folder for each case keeps equal names apart.
        const auto dir = t.file ("case" + juce::String (++n));
        juce::Array<juce::File> files;
        // Grows by 10 for each audio file, so no two in a case have the same content.
        int frames = 100;
        for (juce::String name : c.names)
        {
            // A trailing slash asks for a folder of that name; a trailing exclamation mark adds a
            // path for which no file is made.
            if (name.endsWithChar ('/'))
            {
                const auto f = dir.getChildFile (name.dropLastCharacters (1));
                f.createDirectory();
                files.add (f);
            }
            else if (name.endsWithChar ('!'))
                files.add (dir.getChildFile (name.dropLastCharacters (1)));
            else if (name.endsWithIgnoreCase (".wav"))
                files.add (tone (dir.getChildFile (name), frames += 10));
            else if (name.endsWithIgnoreCase (".flac"))
            {
                const auto f = dir.getChildFile (name);
                writeFlac (f, toneBuffer (1, frames += 10, 44100.0), 44100.0);
                files.add (f);
            }
            else
            {
                const auto f = dir.getChildFile (name);
                f.replaceWithText ("not audio");
                files.add (f);
            }
        }

        // A fresh processor for each case, since loadedCells looks at the whole kit. Skipped
        // entries must not raise a notice either.
        TrovalinProcessor p;
        p.loadSamples (c.cell, files);
        drainAll (p);
        EXPECT_EQ (loadedCells (p), c.expected);
        EXPECT_TRUE (noticeOf (p).isEmpty()) << noticeOf (p);
    }
}

// A cell whose first layer waits for a lost sample is relinked rather than filled anew: name,
// source, start and end stay. Other waiting layers follow when they have the wanted digest, or the
// same file name in any case. Cell 7 matches in neither and keeps waiting.
TEST (Jobs, LoadingIntoAWaitingCellRelinksEveryLayerWaitingForTheSameSample)
{
    TempDir t;
    const auto file = tone (t.file ("new home.wav"), 300);
    const auto wanted = lostRef ("Kick.wav", "0123456789abcdef0123456789abcdef");

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        auto& c2 = k->kit.cells[2];
        c2.name = "Kick";
        c2.source = Source::synth;
        // Values away from the defaults 0 and 1, so that a reset would show.
        c2[P::start] = 0.2f;
        c2[P::end] = 0.8f;
        // The second layer waits for another sample and must be left alone although it sits in the
        // cell being loaded.
        c2.layers = { unloaded (wanted, 0, 60), unloaded (lostRef ("Other.wav", "ffffffffffffffffffffffffffffffff")) };
        k->kit.cells[9].layers = { unloaded (lostRef ("renamed.wav", wanted.md5)) };     // same digest
        k->kit.cells[4].layers = { unloaded (lostRef ("KICK.WAV", "")) };                // same name
        k->kit.cells[7].layers = { unloaded (lostRef ("Snare.wav", "99999999999999999999999999999999")) };
    }

    p.loadSample (2, file);
    drainAll (p);

    auto k = p.lockKit();
    const auto& c2 = k->kit.cells[2];
    EXPECT_EQ (c2.name, "Kick");
    EXPECT_EQ (c2.source, Source::synth);
    EXPECT_FLOAT_EQ (c2[P::start], 0.2f);
    EXPECT_FLOAT_EQ (c2[P::end], 0.8f);
    ASSERT_EQ (c2.layers.size(), 2u);
    EXPECT_EQ (c2.layers[0].velHigh, 60);
    EXPECT_EQ (c2.layers[1].sample, nullptr);

    // Compared by pointer below: the relinked layers share one decoded sample instead of decoding
    // the file for each.
    const auto sample = c2.layers[0].sample;
    ASSERT_NE (sample, nullptr);
    for (int c : { 2, 9, 4 })
    {
        SCOPED_TRACE (c);
        const auto& l = k->kit.cells[(size_t) c].layers[0];
        EXPECT_EQ (l.sample, sample);
        EXPECT_FALSE (l.missing);
        // The whole reference moves to the new file, digest and size included, so the old name and
        // digest are no longer what the layer looks for.
        EXPECT_EQ (l.ref.path, file.getFullPathName());
        EXPECT_EQ (l.ref.file, "new home.wav");
        EXPECT_EQ (l.ref.md5, sample->md5);
        EXPECT_EQ (l.ref.size, file.getSize());
    }
    EXPECT_EQ (k->kit.cells[7].layers[0].sample, nullptr);
    EXPECT_EQ (k->kit.cells[7].layers[0].ref.file, "Snare.wav");
}

// Here no layer waits, so loading makes the cell a plain sample cell: full velocity range, start
// 0, end 1. Of the three names only "Synth" on a synth cell is cleared; "Snare" on a synth cell
// and "synth" on a sample cell stay.
TEST (Jobs, LoadingReplacesTheFirstLayerAndMakesASampleCell)
{
    TempDir t;
    const auto first = tone (t.file ("first.wav"), 200);
    const auto second = tone (t.file ("second.wav"), 400);

    struct Case
    {
        juce::String name, expectedName;
        Source source;
    };
    for (const auto& c : { Case { "Synth", "", Source::synth }, Case { "Snare", "Snare", Source::synth },
                           Case { "synth", "synth", Source::sample } })
    {
        SCOPED_TRACE (c.name);
        TrovalinProcessor p;
        {
            auto k = p.lockKit();
            auto& cell = k->kit.cells[3];
            cell.name = c.name;
            cell.source = c.source;
            cell[P::start] = 0.3f;
            cell[P::end] = 0.6f;
        }
        p.loadSample (3, first);
        drainAll (p);

        auto k = p.lockKit();
        const auto& cell = k->kit.cells[3];
        EXPECT_EQ (cell.name, c.expectedName);
        EXPECT_EQ (cell.source, Source::sample);
        EXPECT_EQ (cell[P::start], 0.0f);
        EXPECT_EQ (cell[P::end], 1.0f);
        ASSERT_EQ (cell.layers.size(), 1u);
        EXPECT_EQ (cell.layers[0].velLow, 0);
        EXPECT_EQ (cell.layers[0].velHigh, 127);
    }

    // Three layers: only the first one's sample changes; its velocity range and group stay.
    TrovalinProcessor p;
    p.loadSample (0, first);
    drainAll (p);
    {
        auto k = p.lockKit();
        auto& layers = k->kit.cells[0].layers;
        layers[0].velHigh = 40;
        layers[0].rr = 2;
        layers.push_back (unloaded (lostRef ("mid.wav", ""), 41, 90));
        // The third layer is a copy of the first and shares its sample. It must still play
        // first.wav afterwards: replacing a sample affects the first layer, not others that use
        // the same one.
        layers.push_back (layers[0]);
        layers[2].velLow = 91;
        layers[2].velHigh = 127;
        k->previewCell = 0; // a preview running in the cell ends
        k->previewSample = layers[0].sample;
    }
    p.loadSample (0, second);
    drainAll (p);

    auto k = p.lockKit();
    const auto& layers = k->kit.cells[0].layers;
    ASSERT_EQ (layers.size(), 3u);
    EXPECT_EQ (layers[0].ref.file, "second.wav");
    EXPECT_EQ (layers[0].velHigh, 40);
    EXPECT_EQ (layers[0].rr, 2);
    EXPECT_EQ (layers[1].ref.file, "mid.wav");
    EXPECT_EQ (layers[1].sample, nullptr);
    EXPECT_EQ (layers[2].ref.file, "first.wav");
    EXPECT_EQ (layers[2].velLow, 91);
    // The preview fields were set to this cell above; the load has to clear both, or the preview
    // would go on with the replaced sample.
    EXPECT_EQ (k->previewCell, -1);
    EXPECT_EQ (k->previewSample, nullptr);
}

// Goes through the three ways a file can come in: into a cell, into one layer and into the impulse
// slot. An unchanged pending snapshot shows that a failed load publishes nothing.
TEST (Jobs, AnUndecodableFileBecomesTheNoticeAndLeavesTheKit)
{
    TempDir t;
    const auto bad = t.file ("bad.wav");
    bad.replaceWithText ("RIFF, but no audio in here");
    const auto good = tone (t.file ("good.wav"), 100);

    TrovalinProcessor p;
    p.loadSample (1, good);
    drainAll (p);
    const auto before = pendingSnapshot (p);

    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE (kind);
        {
            // Cleared in each round, so that a notice left by the previous way cannot satisfy the
            // check.
            auto k = p.lockKit();
            k->notice = {};
        }
        if (kind == 0)
            p.loadSample (1, bad);
        else if (kind == 1)
            p.assignSample (1, 0, bad);
        else
            p.loadIr (bad);
        drainAll (p);

        auto k = p.lockKit();
        // The notice names the file without its folder.
        EXPECT_EQ (k->notice, tr ("Kein lesbares Audioformat: ") + "bad.wav");
        EXPECT_EQ (k->kit.cells[1].layers[0].ref.file, "good.wav");
        EXPECT_EQ (k->kit.ir.sample, nullptr);
        EXPECT_EQ (pendingSnapshot (p), before);
    }
}

// A cell job belongs to the kit generation it was queued under. The gate holds it back while the
// kit is exchanged, and the raised generation makes it discard its result without a notice.
TEST (Jobs, AJobFromBeforeAKitReplacementInstallsNothing)
{
    TempDir t;
    const auto file = tone (t.file ("late.wav"), 100);

    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE (kind);
        TrovalinProcessor p;
        {
            auto k = p.lockKit();
            k->kit.cells[0].layers = { unloaded (lostRef ("late.wav", "")) };
        }
        Gate gate;
        gate.hold (p, ProcessorAccess::samplePool (p));
        if (kind == 0)
            p.loadSample (0, file);
        else
            p.assignSample (0, 0, file);

        // A new kit arrives while the job waits.
        {
            auto k = p.lockKit();
            k->kit = Kit();
            // The new kit waits for a file of the very same name. Matching by name alone would
            // link it, so only the generation can keep the job out.
            k->kit.cells[0].layers = { unloaded (lostRef ("late.wav", "")) };
            ++k->generation;
        }
        // Taken after the exchange and before the gate opens, so any difference later comes from
        // the job.
        const auto before = pendingSnapshot (p);
        gate.open();
        drainAll (p);

        auto k = p.lockKit();
        EXPECT_EQ (k->kit.cells[0].layers[0].sample, nullptr);
        EXPECT_EQ (k->kit.ir.sample, nullptr);
        EXPECT_EQ (pendingSnapshot (p), before);
        EXPECT_TRUE (k->notice.isEmpty());
    }
}

// Unlike a cell load, an impulse load is not dropped when the generation changes. The order
// matters: the gate closes, the file is chosen, the kit is replaced, and only then may the job
// decode.
TEST (Jobs, TheChosenImpulseLandsInTheKitCurrentWhenItIsDecoded)
{
    // A new kit keeps the impulse-response slot: the choice made just before must not get lost.
    TempDir t;
    const auto file = tone (t.file ("late.wav"), 100);
    TrovalinProcessor p;
    Gate gate;
    gate.hold (p, ProcessorAccess::samplePool (p));
    p.loadIr (file);
    p.replaceWithNewKit();
    gate.open();
    drainAll (p);
    const auto ir = p.getIr();
    ASSERT_NE (ir.sample, nullptr);
    EXPECT_EQ (ir.ref.file, "late.wav");
    EXPECT_FALSE (ir.missing);
}

// The counterpart to the test before: the new kit refers to an impulse of its own. Even though
// that one is missing, the late job must give way and leave its reference as it is.
TEST (Jobs, AChosenImpulseLeavesAKitThatBroughtItsOwnAlone)
{
    TempDir t;
    const auto file = tone (t.file ("late.wav"), 100);
    TrovalinProcessor p;
    Gate gate;
    gate.hold (p, ProcessorAccess::samplePool (p));
    p.loadIr (file);
    {
        // A kit file with an impulse response of its own is loaded while the job waits.
        auto k = p.lockKit();
        k->kit = Kit();
        k->kit.ir.ref = lostRef ("hall.wav", "0123456789abcdef0123456789abcdef");
        k->kit.ir.missing = true;
        ++k->generation;
    }
    gate.open();
    drainAll (p);
    const auto ir = p.getIr();
    EXPECT_EQ (ir.sample, nullptr);
    EXPECT_EQ (ir.ref.file, "hall.wav");
}

// Names one layer by cell and index, and other cell layers that wait for the same sample follow.
// Cell 11 matches by digest and cell 12 by name without regard to case; "Tom2.wav" is another name
// and stays missing. Name and start of the cell are untouched.
TEST (Jobs, AssignSampleRelinksEveryLayerMissingTheSameSample)
{
    TempDir t;
    const auto file = tone (t.file ("found it.wav"), 100);
    const auto wanted = lostRef ("Tom.wav", "0123456789abcdef0123456789abcdef");

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->kit.cells[3].layers = { unloaded (lostRef ("x.wav", "")), unloaded (wanted) };
        k->kit.cells[3].name = "Toms";
        k->kit.cells[3][P::start] = 0.5f;
        k->kit.cells[11].layers = { unloaded (wanted) };
        k->kit.cells[12].layers = { unloaded (lostRef ("tom.WAV", "")) };
        k->kit.cells[13].layers = { unloaded (lostRef ("Tom2.wav", "")) };
        k->kit.ir = unloaded (wanted); // the impulse response is no cell layer
    }

    p.assignSample (3, 1, file);
    // Cell 3 has layers 0 and 1, so index 2 does nothing; the layer count below must still be 2.
    p.assignSample (3, 2, file); // no such layer
    drainAll (p);

    auto k = p.lockKit();
    const auto sample = k->kit.cells[3].layers[1].sample;
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (k->kit.cells[3].layers.size(), 2u);
    EXPECT_EQ (k->kit.cells[3].layers[0].sample, nullptr);
    EXPECT_EQ (k->kit.cells[3].name, "Toms");
    EXPECT_FLOAT_EQ (k->kit.cells[3][P::start], 0.5f);
    EXPECT_EQ (k->kit.cells[11].layers[0].sample, sample);
    EXPECT_EQ (k->kit.cells[12].layers[0].sample, sample);
    EXPECT_EQ (k->kit.cells[12].layers[0].ref.file, "found it.wav");
    EXPECT_EQ (k->kit.cells[13].layers[0].sample, nullptr);
    EXPECT_EQ (k->kit.ir.sample, nullptr);
}

// The impulse is not part of the published snapshot, which therefore must stay the same; the hall
// gets it through the rebuild started by a tick. Only sample, reference and missing flag are
// written, so velHigh keeps its 99.
TEST (Jobs, LoadIrFillsTheImpulseLayerWithoutPublishing)
{
    TempDir t;
    const auto file = tone (t.file ("room.wav"), 500);
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->kit.ir.missing = true;
        k->kit.ir.velHigh = 99; // other fields stay
    }
    const auto before = pendingSnapshot (p);
    p.loadIr (file);
    drainAll (p);

    const auto ir = p.getIr();
    ASSERT_NE (ir.sample, nullptr);
    EXPECT_FALSE (ir.missing);
    EXPECT_EQ (ir.ref.path, file.getFullPathName());
    EXPECT_EQ (ir.ref.md5, ir.sample->md5);
    EXPECT_EQ (ir.velHigh, 99);
    EXPECT_EQ (pendingSnapshot (p), before);
}

// Text dropped from a DAW is either XML with regions or plain paths. A region with start and end
// is written out as an excerpt of its own, here frames 1000 to 3000 of 5000, in the documents
// folder and not beside the source. A region whose file is gone yields no path, just a notice.
TEST (Jobs, DawTextBecomesFilesAndUnreadableItemsTheNotice)
{
    TempDir t;
    const auto src = tone (t.file ("Loop.wav"), 5000);
    const auto region = [] (const juce::String& name, const juce::String& extra = {})
    { return "<region><filename>" + name + "</filename>" + extra + "</region>"; };

    TrovalinProcessor p;
    const auto files = p.pathsFromDawText ("<vst-xml>" + region (src.getFullPathName(), "<start>1000</start><end>3000</end>")
                                           + region (t.file ("Gone.wav").getFullPathName()) + "</vst-xml>");
    ASSERT_EQ (files.size(), 1);
    const juce::File excerpt (files[0]);
    EXPECT_EQ (excerpt.getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Trovalin/Aus der DAW"));
    EXPECT_TRUE (excerpt.existsAsFile());
    EXPECT_EQ (noticeOf (p), tr ("Nicht lesbar: ") + "Gone.wav");

    // Library sounds have no file to open. Their names are the last part of each address, gathered
    // into a single notice that takes the place of the earlier one.
    p.pathsFromDawText ("<vst-xml>" + region ("vstsound://ABC/Drums/Kick 3") + region ("vstsound://ABC/Hat") + "</vst-xml>");
    EXPECT_EQ (noticeOf (p), tr ("„") + "Kick 3, Hat"
                               + tr ("“ steckt in einer VST-Sound-Bibliothek, die nur Steinberg-Instrumente lesen. In Cubase auf eine Audiospur legen, Audio > Auswahl als Datei, dann dieses Event herziehen."));

    // Plain paths pass through without a notice.
    {
        auto k = p.lockKit();
        k->notice = {};
    }
    EXPECT_EQ (p.pathsFromDawText (src.getFullPathName()), juce::StringArray (src.getFullPathName()));
    EXPECT_TRUE (noticeOf (p).isEmpty());
}

// The destructor must return in both halves: with jobs stuck behind gates, and with a search in
// progress.
TEST (Jobs, DestroyingTheProcessorWhileJobsWaitEndsCleanly)
{
    TempDir t;
    const auto file = tone (t.file ("a.wav"), 100);

    // Gated pools with real jobs queued behind the gates: the queued jobs never run.
    std::atomic<bool> ran { false };
    {
        auto p = std::make_unique<TrovalinProcessor>();
        Gate sampleGate, searchGate;
        sampleGate.hold (*p, ProcessorAccess::samplePool (*p));
        searchGate.hold (*p, ProcessorAccess::searchPool (*p));
        p->loadSamples (0, { file, file, file });
        p->searchMissingIn (t.dir());
        p->runJob ([&ran] { ran = true; });
        p->runSearch ([&ran] { ran = true; });
        // Destroyed while both gates are still closed. The flag lives outside the block, so a job
        // that ran during the shutdown would still be noticed.
        p.reset();
    }
    EXPECT_FALSE (ran.load());

    // A resolve job walking a large folder for a sample that is not there is stopped mid-walk.
    const auto library = t.file ("library");
    // Makes 2000 empty files. None is called never0.wav to never15.wav, so the search has no hit
    // that would let it finish early.
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 100; ++f)
            library.getChildFile ("d" + juce::String (d) + "/hit" + juce::String (f) + ".wav").create();

    auto p = std::make_unique<TrovalinProcessor>();
    {
        auto k = p->lockKit();
        for (int c = 0; c < 16; ++c)
            k->kit.cells[(size_t) c].layers = { unloaded (lostRef ("never" + juce::String (c) + ".wav", "")) };
        k->searchRoots = { library };
    }
    // Queues the search and a load, then destroys the processor at once. There is nothing to
    // compare afterwards; the test passes by coming to an end.
    p->queueResolve (0);
    p->loadSample (1, file);
    p.reset();
}
