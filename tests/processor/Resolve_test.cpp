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
    for (int i = 0; i < 10000 && ! p.searching.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (p.searching.load());
}

int generationOf (TrovalinProcessor& p)
{
    const juce::ScopedLock lock (p.kitLock);
    return p.generation;
}

} // namespace

TEST (Resolve, AKitWithEverySampleInPlaceDecodesEachFileOnce)
{
    TempDir t;
    const juce::File files[] = { tone (t.file ("kit/a.wav"), 100), tone (t.file ("kit/b.wav"), 200),
                                 tone (t.file ("kit/c.wav"), 300) };
    TrovalinProcessor p;
    {
        const juce::ScopedLock lock (p.kitLock);
        for (int c = 0; c < 6; ++c)
            p.kit.cells[(size_t) c].layers = { unloaded (makeRef (files[c % 3])) };
    }
    const auto before = pendingSnapshot (p);
    p.queueResolve (generationOf (p));
    drainAll (p);

    const juce::ScopedLock lock (p.kitLock);
    EXPECT_FALSE (p.searching.load());
    EXPECT_TRUE (p.notice.isEmpty()) << p.notice;
    EXPECT_EQ (p.cache.size(), 3u);
    for (int c = 0; c < 6; ++c)
    {
        const auto& l = p.kit.cells[(size_t) c].layers[0];
        ASSERT_NE (l.sample, nullptr) << c;
        EXPECT_FALSE (l.missing);
        EXPECT_EQ (l.sample, p.kit.cells[(size_t) (c % 3)].layers[0].sample);
    }
    const auto after = pendingSnapshot (p);
    ASSERT_NE (after, before);
    EXPECT_EQ (after->cells[4].layers[0].sample, p.kit.cells[4].layers[0].sample);
}

TEST (Resolve, AKitMovedWithItsSamplesIsFoundByRelativePath)
{
    TempDir t;
    const auto kick = tone (t.file ("moved/Kit Samples/Kick.wav"), 100);
    auto ref = makeRef (kick);
    ref.path = "/old/place/Kit Samples/Kick.wav";
    ref.relative = "Kit Samples/Kick.wav";

    TrovalinProcessor p;
    {
        const juce::ScopedLock lock (p.kitLock);
        p.kitFile = t.file ("moved/Kit.trova").getFullPathName();
        p.kit.cells[0].layers = { unloaded (ref) };
        p.kit.ir = unloaded (ref);
    }
    p.queueResolve (generationOf (p));
    drainAll (p);

    const juce::ScopedLock lock (p.kitLock);
    for (const auto* l : { &p.kit.cells[0].layers[0], &p.kit.ir })
    {
        ASSERT_NE (l->sample, nullptr);
        EXPECT_FALSE (l->missing);
        EXPECT_EQ (l->ref.path, kick.getFullPathName());
        EXPECT_EQ (l->ref.relative, "Kit Samples/Kick.wav");
        EXPECT_EQ (l->ref.md5, ref.md5);
    }
    EXPECT_TRUE (p.notice.isEmpty()) << p.notice;
}

TEST (Resolve, ASearchFolderServesEveryLayerSharingTheSample)
{
    TempDir t;
    const auto snare = tone (t.file ("library/deep/down/Snare.wav"), 100);
    auto ref = makeRef (snare);
    ref.path = "/gone/Snare.wav";

    TrovalinProcessor p;
    {
        const juce::ScopedLock lock (p.kitLock);
        p.searchRoots.clear(); // whatever earlier tests left in the settings file
        for (int c = 10; c < 18; ++c)
            p.kit.cells[(size_t) c].layers = { unloaded (ref) };
    }
    p.searchMissingIn (t.file ("library"));
    p.searchMissingIn (t.file ("library"));  // listed once, searched again (and nothing is missing)
    t.file ("LIBRARY").createDirectory();
    p.searchMissingIn (t.file ("LIBRARY"));  // listed already, letter case aside
    p.searchMissingIn (t.file ("no such")); // not a folder: not listed, the search runs all the same
    drainAll (p);

    const juce::ScopedLock lock (p.kitLock);
    EXPECT_EQ (p.searchRoots.size(), 1);
    EXPECT_EQ (p.cache.size(), 1u);
    const auto sample = p.kit.cells[10].layers[0].sample;
    ASSERT_NE (sample, nullptr);
    for (int c = 10; c < 18; ++c)
    {
        EXPECT_EQ (p.kit.cells[(size_t) c].layers[0].sample, sample);
        EXPECT_EQ (p.kit.cells[(size_t) c].layers[0].ref.path, snare.getFullPathName());
    }
    EXPECT_TRUE (p.notice.isEmpty()) << p.notice;
}

TEST (Resolve, OnlyReferencesEqualFieldByFieldShareASearch)
{
    // Two references whose fields, run together, read alike: a line feed in a stored path must
    // not hand the one's sample to the other.
    TempDir t;
    const auto a = tone (t.file ("a.wav"), 100);
    SampleRef first, second;
    first.path = a.getFullPathName();
    first.file = "x\ny";
    second.path = a.getFullPathName() + "\nx";
    second.file = "y";

    TrovalinProcessor p;
    {
        const juce::ScopedLock lock (p.kitLock);
        p.searchRoots.clear();
        p.kit.cells[0].layers = { unloaded (first) };
        p.kit.cells[1].layers = { unloaded (second) };
    }
    p.queueResolve (generationOf (p));
    drainAll (p);

    const juce::ScopedLock lock (p.kitLock);
    EXPECT_NE (p.kit.cells[0].layers[0].sample, nullptr);
    EXPECT_EQ (p.kit.cells[1].layers[0].sample, nullptr);
    EXPECT_TRUE (p.kit.cells[1].layers[0].missing);
}

TEST (Resolve, NoticesPutDecodeErrorsBeforeChangedFiles)
{
    TempDir t;
    const auto broken = t.file ("broken.wav");
    broken.replaceWithText ("not audio at all");
    const auto edited = tone (t.file ("edited.wav"), 100);
    auto changed = makeRef (edited);
    changed.md5 = "00000000000000000000000000000000"; // saved before the file was edited
    changed.size = 0;

    struct Case
    {
        std::vector<SampleRef> refs;
        bool irBroken;
        juce::String notice;
    };
    const auto decodeError = tr ("Kein lesbares Audioformat: ") + "broken.wav";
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
        TrovalinProcessor p;
        {
            const juce::ScopedLock lock (p.kitLock);
            for (size_t k = 0; k < c.refs.size(); ++k)
                p.kit.cells[k].layers = { unloaded (c.refs[k]) };
            if (c.irBroken)
                p.kit.ir = unloaded (makeRef (broken));
        }
        p.queueResolve (generationOf (p));
        drainAll (p);

        const juce::ScopedLock lock (p.kitLock);
        EXPECT_EQ (p.notice, c.notice);
        for (size_t k = 0; k < c.refs.size(); ++k)
        {
            const auto& l = p.kit.cells[k].layers[0];
            EXPECT_EQ (l.missing, l.sample == nullptr);
            if (l.sample != nullptr && c.refs[k].md5 == changed.md5)
                EXPECT_EQ (l.ref.md5, l.sample->md5); // a changed file is referenced as it is now
        }
        EXPECT_EQ (p.kit.ir.missing, c.irBroken);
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
        const juce::ScopedLock lock (p.kitLock);
        p.searchRoots = { t.file ("library") };
        p.kit.cells[0].layers = { unloaded (ref) };
    }

    // Holding the cache keeps the job from decoding; it has collected its work once it searches.
    std::unique_lock<std::mutex> cacheHeld (p.cache.mutex);
    p.queueResolve (generationOf (p));
    waitUntilSearching (p);
    {
        const juce::ScopedLock lock (p.kitLock);
        p.kit = Kit();
        p.kit.cells[0].layers = { unloaded (ref) };
        ++p.generation;
    }
    const auto before = pendingSnapshot (p);
    cacheHeld.unlock();
    drainAll (p);
    {
        const juce::ScopedLock lock (p.kitLock);
        EXPECT_EQ (p.kit.cells[0].layers[0].sample, nullptr);
        EXPECT_FALSE (p.searching.load());
        EXPECT_EQ (pendingSnapshot (p), before);
    }

    // The new kit's own job, queued behind, serves it.
    p.queueResolve (generationOf (p));
    drainAll (p);
    const juce::ScopedLock lock (p.kitLock);
    EXPECT_NE (p.kit.cells[0].layers[0].sample, nullptr);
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
        const juce::ScopedLock lock (p.kitLock);
        p.searchRoots = { t.file ("library") };
        p.kit.cells[0].layers = { unloaded (ref) };
        p.kit.cells[1].layers = { unloaded (ref) };
        p.kit.cells[2].layers = { unloaded (ref) };
    }

    SampleCache other;
    juce::String error;
    const auto myRef = makeRef (mine);
    const auto mySample = other.get (mine, error);
    ASSERT_NE (mySample, nullptr);

    std::unique_lock<std::mutex> cacheHeld (p.cache.mutex);
    p.queueResolve (generationOf (p));
    waitUntilSearching (p);
    {
        const juce::ScopedLock lock (p.kitLock);
        p.kit.cells[1].layers[0].ref = myRef;       // another sample put in by the user
        p.kit.cells[1].layers[0].sample = mySample;
        p.kit.cells[2].layers[0].ref.path = "/elsewhere/Hat.wav"; // pointed elsewhere, still unloaded
        p.kit.cells[0].layers.push_back (unloaded (ref)); // a layer added meanwhile is not the job's
    }
    cacheHeld.unlock();
    drainAll (p);

    const juce::ScopedLock lock (p.kitLock);
    ASSERT_NE (p.kit.cells[0].layers[0].sample, nullptr);
    EXPECT_EQ (p.kit.cells[0].layers[1].sample, nullptr);
    EXPECT_EQ (p.kit.cells[1].layers[0].sample, mySample);
    EXPECT_EQ (p.kit.cells[1].layers[0].ref.file, "mine.wav");
    EXPECT_EQ (p.kit.cells[2].layers[0].sample, nullptr);
    EXPECT_EQ (p.kit.cells[2].layers[0].ref.path, "/elsewhere/Hat.wav");
}

TEST (Resolve, TheImpulseLayerIsResolvedWithoutPublishing)
{
    TempDir t;
    const auto room = tone (t.file ("library/Room.wav"), 800);
    auto ref = makeRef (room);
    ref.path = "/gone/Room.wav";

    TrovalinProcessor p;
    {
        const juce::ScopedLock lock (p.kitLock);
        p.searchRoots = { t.file ("library") };
        p.kit.ir = unloaded (ref);
    }
    const auto before = pendingSnapshot (p);
    p.queueResolve (generationOf (p));
    drainAll (p);

    const auto ir = p.getIr();
    ASSERT_NE (ir.sample, nullptr);
    EXPECT_FALSE (ir.missing);
    EXPECT_EQ (ir.ref.path, room.getFullPathName());
    EXPECT_EQ (pendingSnapshot (p), before);

    // Nothing found: flagged, nothing else.
    {
        const juce::ScopedLock lock (p.kitLock);
        p.kit.ir = unloaded (lostRef ("Hall.wav", ""));
    }
    p.queueResolve (generationOf (p));
    drainAll (p);
    EXPECT_TRUE (p.getIr().missing);
    EXPECT_EQ (p.getIr().sample, nullptr);
}
