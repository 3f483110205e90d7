// Finding, decoding and installing the missing samples of a kit.
#include "JobsFixture.h"

#include "i18n/I18n.h"

#include <chrono>
#include <mutex>
#include <thread>

using namespace trova;
using namespace trova::test;

namespace
{

// Waits until the resolve job has collected its work and released the kit lock.
void waitUntilSearching (TrovalinProcessor& p)
{
    // Polls once a millisecond for at least ten seconds before giving up. The ASSERT below leaves
    // only this helper, so a calling test runs on after a timeout, with the failure recorded.
    for (int i = 0; i < 10000 && ! p.isSearching(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (p.isSearching());
}

// The kit lock is held just for this read and released on return, so the job queued with the
// number can take it.
int generationOf (TrovalinProcessor& p)
{
    auto k = p.lockKit();
    return k->generation;
}

} // namespace

TEST (Resolve, AKitWithEverySampleInPlaceDecodesEachFileOnce)
{
    TempDir t;
    // Three files serve six cells through c % 3: cells 0 and 3 get a.wav, 1 and 4 b.wav, 2 and 5
    // c.wav.
    const juce::File files[] = { tone (t.file ("kit/a.wav"), 100), tone (t.file ("kit/b.wav"), 200),
                                 tone (t.file ("kit/c.wav"), 300) };
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        for (int c = 0; c < 6; ++c)
            k->kit.cells[(size_t) c].layers = { unloaded (makeRef (files[c % 3])) };
    }
    // Snapshots are compared as pointers: a different one afterwards means that the job published
    // its result.
    const auto before = pendingSnapshot (p);
    p.queueResolve (generationOf (p));
    drainAll (p);

    auto k = p.lockKit();
    EXPECT_FALSE (p.isSearching());
    EXPECT_TRUE (k->notice.isEmpty()) << k->notice;
    EXPECT_EQ (ProcessorAccess::cache (p).size(), 3u);
    for (int c = 0; c < 6; ++c)
    {
        const auto& l = k->kit.cells[(size_t) c].layers[0];
        ASSERT_NE (l.sample, nullptr) << c;
        EXPECT_FALSE (l.missing);
        // Cells 3 to 5 must hold the very sample object of cells 0 to 2, not an equal copy decoded
        // a second time.
        EXPECT_EQ (l.sample, k->kit.cells[(size_t) (c % 3)].layers[0].sample);
    }
    const auto after = pendingSnapshot (p);
    ASSERT_NE (after, before);
    EXPECT_EQ (after->cells[4].layers[0].sample, k->kit.cells[4].layers[0].sample);
}

TEST (Resolve, AKitMovedWithItsSamplesIsFoundByRelativePath)
{
    TempDir t;
    const auto kick = tone (t.file ("moved/Kit Samples/Kick.wav"), 100);
    auto ref = makeRef (kick);
    // The absolute path is stale, so just the relative one can lead to the file. It counts from
    // the folder of the kit file: moved/Kit.trova with "Kit Samples/Kick.wav" gives moved/Kit
    // Samples/Kick.wav.
    ref.path = "/old/place/Kit Samples/Kick.wav";
    ref.relative = "Kit Samples/Kick.wav";

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        // Must be set before the job is queued, since the relative path has no base without it.
        // Only the path is needed; the test writes no kit there.
        k->kitFile = t.file ("moved/Kit.trova").getFullPathName();
        k->kit.cells[0].layers = { unloaded (ref) };
        k->kit.ir = unloaded (ref);
    }
    p.queueResolve (generationOf (p));
    drainAll (p);

    auto k = p.lockKit();
    for (const auto* l : { &k->kit.cells[0].layers[0], &k->kit.ir })
    {
        ASSERT_NE (l->sample, nullptr);
        EXPECT_FALSE (l->missing);
        // The stored path is rewritten to where the file was found, while the relative path and
        // the checksum stay as they were.
        EXPECT_EQ (l->ref.path, kick.getFullPathName());
        EXPECT_EQ (l->ref.relative, "Kit Samples/Kick.wav");
        EXPECT_EQ (l->ref.md5, ref.md5);
    }
    EXPECT_TRUE (k->notice.isEmpty()) << k->notice;
}

TEST (Resolve, ASearchFolderServesEveryLayerSharingTheSample)
{
    TempDir t;
    const auto snare = tone (t.file ("library/deep/down/Snare.wav"), 100);
    auto ref = makeRef (snare);
    ref.path = "/gone/Snare.wav";

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->searchRoots.clear(); // whatever earlier tests left in the settings file
        for (int c = 10; c < 18; ++c)
            k->kit.cells[(size_t) c].layers = { unloaded (ref) };
    }
    p.searchMissingIn (t.file ("library"));
    p.searchMissingIn (t.file ("library"));  // listed once, searched again (and nothing is missing)
    // Has to exist before the call, because a path that is no folder is not listed, as the last
    // call shows.
    t.file ("LIBRARY").createDirectory();
    p.searchMissingIn (t.file ("LIBRARY"));  // another folder here: letter case counts
    p.searchMissingIn (t.file ("no such")); // not a folder: not listed, the search runs all the same
    drainAll (p);

    auto k = p.lockKit();
    // Four calls leave two entries, in the order of their first listing: the repeated folder and
    // the one that does not exist add nothing.
    ASSERT_EQ (k->searchRoots.size(), 2);
    EXPECT_EQ (k->searchRoots[0], t.file ("library"));
    EXPECT_EQ (k->searchRoots[1], t.file ("LIBRARY"));
    // Eight layers and repeated searches still end in a single decoded sample.
    EXPECT_EQ (ProcessorAccess::cache (p).size(), 1u);
    const auto sample = k->kit.cells[10].layers[0].sample;
    ASSERT_NE (sample, nullptr);
    for (int c = 10; c < 18; ++c)
    {
        EXPECT_EQ (k->kit.cells[(size_t) c].layers[0].sample, sample);
        EXPECT_EQ (k->kit.cells[(size_t) c].layers[0].ref.path, snare.getFullPathName());
    }
    EXPECT_TRUE (k->notice.isEmpty()) << k->notice;
}

TEST (Resolve, OnlyReferencesEqualFieldByFieldShareASearch)
{
    // Two references whose fields, run together, read alike: a line feed in a stored path must
    // not hand the one's sample to the other.
    TempDir t;
    const auto a = tone (t.file ("a.wav"), 100);
    SampleRef first, second;
    // With P for the path of a.wav, joining path and file by line feeds gives P, x, y for both
    // references: P + "x\ny" here, "P\nx" + "y" below. A search key built that way would take them
    // for one.
    first.path = a.getFullPathName();
    first.file = "x\ny";
    second.path = a.getFullPathName() + "\nx";
    second.file = "y";

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        // Without folders to search, the stored path decides: the first names an existing file,
        // the second does not.
        k->searchRoots.clear();
        k->kit.cells[0].layers = { unloaded (first) };
        k->kit.cells[1].layers = { unloaded (second) };
    }
    p.queueResolve (generationOf (p));
    drainAll (p);

    auto k = p.lockKit();
    EXPECT_NE (k->kit.cells[0].layers[0].sample, nullptr);
    EXPECT_EQ (k->kit.cells[1].layers[0].sample, nullptr);
    EXPECT_TRUE (k->kit.cells[1].layers[0].missing);
}

TEST (Resolve, NoticesPutDecodeErrorsBeforeChangedFiles)
{
    TempDir t;
    const auto broken = t.file ("broken.wav");
    // The file exists, so it is found and fails in decoding, which is a different case from a file
    // that is nowhere.
    broken.replaceWithText ("not audio at all");
    const auto edited = tone (t.file ("edited.wav"), 100);
    auto changed = makeRef (edited);
    changed.md5 = "00000000000000000000000000000000"; // saved before the file was edited
    changed.size = 0;

    // The refs go into the first layers of cells 0, 1 and so on; irBroken points the impulse layer
    // at the undecodable file; notice is the exact text expected afterwards.
    struct Case
    {
        std::vector<SampleRef> refs;
        bool irBroken;
        juce::String notice;
    };
    const auto decodeError = tr ("Kein lesbares Audioformat: ") + "broken.wav";
    // In the first case the decode error displaces the notice about the changed file. A lost
    // sample alone gives no notice, just its missing flag. In the fourth, the impulse's error
    // displaces the cells' notice of a change; in the fifth, both sides have an error and the two
    // lines are joined, even though they name the same file.
    const std::vector<Case> cases {
        { { makeRef (broken), changed }, false, decodeError },
        { { changed }, false, tr ("Geändert seit dem Speichern, trotzdem geladen: ") + "edited.wav" },
        { { lostRef ("nowhere.wav", "") }, false, "" },
        { { changed }, true, decodeError },                                  // the impulse's error wins
        { { makeRef (broken) }, true, decodeError + "\n" + decodeError },    // and the cells' stays
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& c = cases[i];
        // A new processor for each case keeps notices and cached samples from carrying over.
        TrovalinProcessor p;
        {
            auto k = p.lockKit();
            for (size_t i = 0; i < c.refs.size(); ++i)
                k->kit.cells[i].layers = { unloaded (c.refs[i]) };
            if (c.irBroken)
                k->kit.ir = unloaded (makeRef (broken));
        }
        p.queueResolve (generationOf (p));
        drainAll (p);

        auto k = p.lockKit();
        EXPECT_EQ (k->notice, c.notice);
        for (size_t i = 0; i < c.refs.size(); ++i)
        {
            const auto& l = k->kit.cells[i].layers[0];
            // Missing means "no sample", whatever the cause: the undecodable file is flagged just
            // like the lost one.
            EXPECT_EQ (l.missing, l.sample == nullptr);
            if (l.sample != nullptr && c.refs[i].md5 == changed.md5)
                EXPECT_EQ (l.ref.md5, l.sample->md5); // a changed file is referenced as it is now
        }
        // An impulse layer that was never given a reference must not be flagged.
        EXPECT_EQ (k->kit.ir.missing, c.irBroken);
    }
}

TEST (Resolve, AKitReplacedDuringTheSearchGetsNothingOfIt)
{
    TempDir t;
    const auto hat = tone (t.file ("library/Hat.wav"), 100);
    auto ref = makeRef (hat);
    ref.path = "/gone/Hat.wav";

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->searchRoots = { t.file ("library") };
        k->kit.cells[0].layers = { unloaded (ref) };
    }

    // Holding the cache keeps the job from decoding; it has collected its work once it searches.
    std::unique_lock<std::mutex> cacheHeld (ProcessorAccess::cache (p).mutex);
    p.queueResolve (generationOf (p));
    waitUntilSearching (p);
    {
        // This works while the job is blocked on the cache because the job has let go of the kit
        // lock by then. If it kept that lock, both threads would wait for each other.
        auto k = p.lockKit();
        k->kit = Kit();
        // The new kit has an equal reference in the same cell, so comparing layers would not
        // reveal the exchange. The raised generation is what marks the job's result as stale.
        k->kit.cells[0].layers = { unloaded (ref) };
        ++k->generation;
    }
    // Taken after the exchange, so that any difference later can come only from the job.
    const auto before = pendingSnapshot (p);
    // Must come before drainAll, since the job cannot finish while this thread holds the cache.
    cacheHeld.unlock();
    drainAll (p);
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->kit.cells[0].layers[0].sample, nullptr);
        EXPECT_FALSE (p.isSearching());
        EXPECT_EQ (pendingSnapshot (p), before);
    }

    // The new kit's own job, queued behind, serves it.
    p.queueResolve (generationOf (p));
    drainAll (p);
    auto k = p.lockKit();
    // The same search succeeds now, which shows that the sample was findable before and was held
    // back because of the generation.
    EXPECT_NE (k->kit.cells[0].layers[0].sample, nullptr);
}

TEST (Resolve, TheUsersEditDuringTheSearchWins)
{
    TempDir t;
    const auto hat = tone (t.file ("library/Hat.wav"), 100);
    const auto mine = tone (t.file ("mine.wav"), 200);
    auto ref = makeRef (hat);
    ref.path = "/gone/Hat.wav";

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->searchRoots = { t.file ("library") };
        k->kit.cells[0].layers = { unloaded (ref) };
        k->kit.cells[1].layers = { unloaded (ref) };
        k->kit.cells[2].layers = { unloaded (ref) };
    }

    // A cache of its own yields a sample object that the processor's job cannot have produced, so
    // the pointer comparison at the end is conclusive.
    SampleCache other;
    juce::String error;
    const auto myRef = makeRef (mine);
    const auto mySample = other.get (mine, error);
    ASSERT_NE (mySample, nullptr);

    std::unique_lock<std::mutex> cacheHeld (ProcessorAccess::cache (p).mutex);
    p.queueResolve (generationOf (p));
    waitUntilSearching (p);
    {
        // The generation stays as it is: the kit is still the same one, and the job has to decide
        // layer by layer what it may fill.
        auto k = p.lockKit();
        k->kit.cells[1].layers[0].ref = myRef;       // another sample put in by the user
        k->kit.cells[1].layers[0].sample = mySample;
        k->kit.cells[2].layers[0].ref.path = "/elsewhere/Hat.wav"; // pointed elsewhere, still unloaded
        k->kit.cells[0].layers.push_back (unloaded (ref)); // a layer added meanwhile is not the job's
    }
    cacheHeld.unlock();
    drainAll (p);

    auto k = p.lockKit();
    // The untouched layer is filled, so the search did succeed and the empty layers below were
    // left out on purpose.
    ASSERT_NE (k->kit.cells[0].layers[0].sample, nullptr);
    // An equal reference is not enough: the job fills the layers it collected at its start.
    EXPECT_EQ (k->kit.cells[0].layers[1].sample, nullptr);
    EXPECT_EQ (k->kit.cells[1].layers[0].sample, mySample);
    EXPECT_EQ (k->kit.cells[1].layers[0].ref.file, "mine.wav");
    // An empty sample is not enough either: the reference must still be the one the job searched
    // for.
    EXPECT_EQ (k->kit.cells[2].layers[0].sample, nullptr);
    EXPECT_EQ (k->kit.cells[2].layers[0].ref.path, "/elsewhere/Hat.wav");
}

TEST (Resolve, TheImpulseLayerIsResolvedWithoutPublishing)
{
    TempDir t;
    const auto room = tone (t.file ("library/Room.wav"), 800);
    auto ref = makeRef (room);
    ref.path = "/gone/Room.wav";

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->searchRoots = { t.file ("library") };
        k->kit.ir = unloaded (ref);
    }
    const auto before = pendingSnapshot (p);
    p.queueResolve (generationOf (p));
    drainAll (p);

    const auto ir = p.getIr();
    ASSERT_NE (ir.sample, nullptr);
    EXPECT_FALSE (ir.missing);
    EXPECT_EQ (ir.ref.path, room.getFullPathName());
    // The same snapshot object as before: a change to the impulse layer alone does not publish a
    // new one.
    EXPECT_EQ (pendingSnapshot (p), before);

    // Nothing found: flagged, nothing else.
    {
        auto k = p.lockKit();
        // The library is still a search folder but holds only Room.wav, so this search runs and
        // comes back empty.
        k->kit.ir = unloaded (lostRef ("Hall.wav", ""));
    }
    p.queueResolve (generationOf (p));
    drainAll (p);
    EXPECT_TRUE (p.getIr().missing);
    EXPECT_EQ (p.getIr().sample, nullptr);
}
