#include "model/SampleRef.h"
#include "support/AudioFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using trova::Resolved;
using trova::SampleRef;
using trova::test::TempDir;

juce::File writeBytes (const juce::File& f, const juce::String& content)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (content, false, false, nullptr);
    return f;
}

juce::String md5Of (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return juce::MD5 (bytes).toHexString();
}

// A reference recorded at a place that no longer exists.
SampleRef refFor (const juce::File& original, const juce::String& storedPath)
{
    auto ref = trova::makeRef (original);
    ref.path = storedPath;
    return ref;
}

// Counts the files the walk visits (each visit polls once).
struct PollCounter
{
    std::shared_ptr<int> polls = std::make_shared<int> (0);
    int cancelFrom = -1; // the poll (1-based) from which on the walk is cancelled

    std::function<bool()> fn() const
    {
        auto p = polls;
        auto from = cancelFrom;
        return [p, from] { ++*p; return from > 0 && *p >= from; };
    }

    int count() const { return *polls; }
};

TEST (SampleRef, AudioWildcardIgnoresLetterCase)
{
    EXPECT_EQ (trova::audioWildcard(), "*.wav;*.wave;*.aif;*.aiff;*.flac;*.ogg;*.mp3");

    for (const char* yes : { "a.wav", "B.WAV", "c.Wave", "d.aif", "e.AIFF", "f.flac", "g.OGG", "h.Mp3", ".wav", "x.y.wav" })
        EXPECT_TRUE (trova::matchesAudioWildcard (yes)) << yes;

    for (const char* no : { "wav", "a.wav.bak", "a.wa", "a.mp4", "a.trova", "a.", "" })
        EXPECT_FALSE (trova::matchesAudioWildcard (no)) << no;
}

TEST (SampleRef, MakeRefRecordsPathNameSizeAndDigest)
{
    TempDir tmp;
    const auto f = trova::test::systemDrumSamples ("flac", 1);
    const auto file = f.isEmpty() ? writeBytes (tmp.file ("Kick 1.wav"), "kick bytes") : f[0];

    const auto ref = trova::makeRef (file);
    EXPECT_EQ (ref.path, file.getFullPathName());
    EXPECT_TRUE (ref.relative.isEmpty());
    EXPECT_EQ (ref.file, file.getFileName());
    EXPECT_EQ (ref.size, file.getSize());
    EXPECT_EQ (ref.md5, md5Of (file));
    EXPECT_EQ (ref.md5.length(), 32);
    EXPECT_EQ (ref.md5, ref.md5.toLowerCase());
    EXPECT_FALSE (ref.isEmpty());
    EXPECT_TRUE (SampleRef().isEmpty());

    const auto missing = trova::makeRef (tmp.file ("gone.wav"));
    EXPECT_EQ (missing.file, "gone.wav");
    EXPECT_EQ (missing.size, 0);
    EXPECT_TRUE (missing.md5.isEmpty());
}

TEST (SampleRef, ContentMatchesTable)
{
    TempDir tmp;
    const auto file = writeBytes (tmp.file ("a.wav"), "0123456789");
    const auto md5 = md5Of (file);
    tmp.file ("dir.wav").createDirectory();

    struct Case { juce::File f; juce::int64 size; juce::String md5; bool expected; };
    const std::vector<Case> cases {
        { file, 10, md5, true },
        { file, 0, {}, true },               // nothing recorded: any existing file
        { file, -1, md5, true },
        { file, 10, {}, true },
        { file, 11, md5, false },            // size decides before the digest
        { file, 10, md5Of (writeBytes (tmp.file ("b.wav"), "x")), false },
        { file, 0, md5.toUpperCase(), false }, // digests compare as exact text
        { tmp.file ("dir.wav"), 0, {}, false },
        { tmp.file ("none.wav"), 0, {}, false },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SampleRef ref;
        ref.file = cases[i].f.getFileName();
        ref.size = cases[i].size;
        ref.md5 = cases[i].md5;
        EXPECT_EQ (trova::contentMatches (cases[i].f, ref), cases[i].expected) << "case " << i;
    }
}

TEST (SampleRef, NothingToResolveWalksNothing)
{
    TempDir tmp;
    writeBytes (tmp.file ("lib/a.wav"), "a");
    PollCounter polls;
    juce::Array<juce::File> roots { tmp.file ("lib") };

    EXPECT_TRUE (trova::resolveMany ({}, {}, roots, polls.fn()).empty());
    EXPECT_EQ (polls.count(), 0);
}

TEST (SampleRef, KitMovedWithItsSampleFolderIsFoundWithoutAWalk)
{
    TempDir tmp;
    const auto oldKit = tmp.file ("Old/My Kit");
    const auto kick = writeBytes (oldKit.getChildFile ("My Kit Samples/drums/kick.wav"), "kick");
    const auto snare = writeBytes (oldKit.getChildFile ("snare.wav"), "snare");

    auto kickRef = trova::makeRef (kick);
    kickRef.relative = "My Kit Samples/drums/kick.wav";
    auto snareRef = trova::makeRef (snare);
    snareRef.relative = "snare.wav";

    const auto newKit = tmp.file ("New/Moved Kit");
    newKit.getParentDirectory().createDirectory();
    ASSERT_TRUE (oldKit.moveFileTo (newKit));

    PollCounter polls;
    juce::Array<juce::File> roots { tmp.dir() };
    const auto results = trova::resolveMany ({ kickRef, snareRef }, newKit, roots, polls.fn());

    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[0].path, newKit.getChildFile ("My Kit Samples/drums/kick.wav").getFullPathName());
    EXPECT_EQ (results[1].path, newKit.getChildFile ("snare.wav").getFullPathName());
    EXPECT_FALSE (results[0].changed);
    EXPECT_FALSE (results[1].changed);
    EXPECT_EQ (polls.count(), 0) << "all found at their kit-relative places";

    // The digest of each check comes along, with the state of the file it was worked out for, so
    // that decoding the file need not hash it once more.
    for (size_t i = 0; i < 2; ++i)
    {
        const juce::File found (results[i].path);
        const auto now = trova::regularFileInfo (found);
        EXPECT_EQ (results[i].digest.md5, trova::md5OfFile (found));
        EXPECT_TRUE (trova::digestHolds (results[i].digest, now)) << i;
    }
    EXPECT_EQ (results[0].digest.md5, kickRef.md5);
}

TEST (SampleRef, RenamedCopyIsFoundBySizeAndDigest)
{
    TempDir tmp;
    // Real bytes from a drum kit when available.
    const auto real = trova::test::systemDrumSamples ("wav", 1);
    const auto original = real.isEmpty() ? writeBytes (tmp.file ("orig/Snare.wav"), "snare body") : real[0];
    const auto ref = refFor (original, "/nonexistent/old/" + original.getFileName());

    const auto lib = tmp.file ("lib");
    lib.getChildFile ("renamed").createDirectory();
    ASSERT_TRUE (original.copyFileTo (lib.getChildFile ("renamed/other name.wav")));
    // A same-name file with other bytes must not win over the identical copy.
    writeBytes (lib.getChildFile ("impostor/" + original.getFileName()), "different bytes");

    const auto results = trova::resolveMany ({ ref }, {}, { lib }, {});
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].path, lib.getChildFile ("renamed/other name.wav").getFullPathName());
    EXPECT_FALSE (results[0].changed);
    EXPECT_EQ (results[0].digest.md5, ref.md5) << "the copy's digest, from the content check";
}

TEST (SampleRef, EditedFileAtStoredPathIsReturnedAsChanged)
{
    TempDir tmp;
    const auto file = writeBytes (tmp.file ("samples/hat.wav"), "open hat");
    const auto ref = trova::makeRef (file);
    writeBytes (file, "open hat, trimmed and normalised");
    // A same-name file elsewhere does not beat the stored place.
    writeBytes (tmp.file ("lib/hat.wav"), "some other hat");

    const auto results = trova::resolveMany ({ ref }, {}, { tmp.file ("lib") }, {});
    EXPECT_EQ (results[0].path, file.getFullPathName());
    EXPECT_TRUE (results[0].changed);

    // Without the stored file the first same-name candidate is taken, changed.
    file.deleteFile();
    const auto again = trova::resolveMany ({ ref }, {}, { tmp.file ("lib") }, {});
    EXPECT_EQ (again[0].path, tmp.file ("lib/hat.wav").getFullPathName());
    EXPECT_TRUE (again[0].changed);
}

TEST (SampleRef, WalkFindsByNameInAnyCaseAndSharesFiles)
{
    TempDir tmp;
    const auto lib = tmp.file ("lib");
    const auto kick = writeBytes (lib.getChildFile ("deep/er/kick.wav"), "kick");
    const auto bare = writeBytes (lib.getChildFile ("tom.aiff"), "tom");

    auto upper = refFor (kick, "/gone/KICK.WAV");
    upper.file = "KICK.WAV";
    const auto same = refFor (kick, "relative/not/absolute.wav"); // neither "/" nor "~": never a direct place
    SampleRef nameOnly;
    nameOnly.path = "/gone/tom.aiff";
    nameOnly.file = "tom.aiff";

    const auto results = trova::resolveMany ({ upper, same, nameOnly }, {}, { lib }, {});
    ASSERT_EQ (results.size(), 3u);
    EXPECT_EQ (results[0].path, kick.getFullPathName());
    EXPECT_EQ (results[1].path, kick.getFullPathName());
    EXPECT_EQ (results[2].path, bare.getFullPathName());
    for (const auto& r : results)
        EXPECT_FALSE (r.changed);
}

TEST (SampleRef, SearchRootsNestedRepeatedOrMissingAreWalkedOnce)
{
    TempDir tmp;
    const auto lib = tmp.file ("Lib");
    writeBytes (lib.getChildFile ("a.wav"), "a");
    writeBytes (lib.getChildFile ("sub/b.wav"), "b");
    writeBytes (lib.getChildFile ("sub/readme.txt"), "not audio");
    writeBytes (lib.getChildFile (".hidden.wav"), "hidden files are visited");
    // On a case-sensitive file system "lib" is a folder of its own.
    writeBytes (tmp.file ("lib/c.wav"), "c");

    SampleRef never;
    never.file = "never.wav";
    never.path = "/gone/never.wav";

    struct Case { juce::Array<juce::File> roots; int visits; };
    const std::vector<Case> cases {
        { { lib }, 3 },
        { { lib.getChildFile ("sub"), lib, lib, tmp.file ("nowhere") }, 3 },
        { { lib, tmp.file ("lib") }, 4 },
        { { lib.getChildFile ("sub"), tmp.file ("lib") }, 2 },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        PollCounter polls;
        const auto results = trova::resolveMany ({ never }, {}, cases[i].roots, polls.fn());
        EXPECT_TRUE (results[0].path.isEmpty());
        EXPECT_EQ (polls.count(), cases[i].visits) << "case " << i;
    }
}

TEST (SampleRef, WalkStopsOnceEverythingIsFound)
{
    TempDir tmp;
    const auto first = writeBytes (tmp.file ("one/kick.wav"), "kick");
    writeBytes (tmp.file ("two/x.wav"), "x");
    writeBytes (tmp.file ("two/y.wav"), "y");

    PollCounter polls;
    const auto results = trova::resolveMany ({ refFor (first, "/gone/kick.wav") }, {},
                                             { tmp.file ("one"), tmp.file ("two") }, polls.fn());
    EXPECT_EQ (results[0].path, first.getFullPathName());
    EXPECT_EQ (polls.count(), 1);
}

TEST (SampleRef, CancelledWalkKeepsFindsAndSkipsFallbacks)
{
    TempDir tmp;
    const auto direct = writeBytes (tmp.file ("kit/direct.wav"), "direct");
    const auto exact = writeBytes (tmp.file ("one/exact.wav"), "exact");
    const auto edited = writeBytes (tmp.file ("kit/edited.wav"), "before");
    const auto editedRef = trova::makeRef (edited);
    writeBytes (edited, "after the edit");
    writeBytes (tmp.file ("two/later.wav"), "later");

    const std::vector<SampleRef> refs { trova::makeRef (direct), refFor (exact, "/gone/exact.wav"), editedRef };
    const juce::Array<juce::File> roots { tmp.file ("one"), tmp.file ("two") };

    PollCounter cancelSecond;
    cancelSecond.cancelFrom = 2;
    const auto cut = trova::resolveMany (refs, {}, roots, cancelSecond.fn());
    EXPECT_EQ (cut[0].path, direct.getFullPathName());
    EXPECT_EQ (cut[1].path, exact.getFullPathName());
    EXPECT_TRUE (cut[2].path.isEmpty()) << "no fallback after a cancelled walk";
    EXPECT_EQ (cancelSecond.count(), 2);

    const auto whole = trova::resolveMany (refs, {}, roots, {});
    EXPECT_EQ (whole[2].path, edited.getFullPathName());
    EXPECT_TRUE (whole[2].changed);
}

// A reference may name a FIFO or a device (a broken or hostile kit file); a
// sample folder may hold FIFOs and symbolic-link cycles.
TEST (SampleRef, SpecialFilesAreNeverTakenOrOpened)
{
    TempDir tmp;
    const auto lib = tmp.file ("lib");
    lib.getChildFile ("sub").createDirectory();
    const auto fifo = lib.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (lib.createSymbolicLink (lib.getChildFile ("loop"), true));
    ASSERT_TRUE (tmp.dir().createSymbolicLink (lib.getChildFile ("sub/up"), true));
    ASSERT_TRUE (tmp.file ("nothing.wav").createSymbolicLink (lib.getChildFile ("dangling.wav"), true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (lib.getChildFile ("zero.wav"), true));
    lib.getChildFile ("folder.wav").createDirectory();
    const auto inner = writeBytes (lib.getChildFile ("folder.wav/inner.wav"), "inner");

    auto named = [] (const juce::String& path, const juce::String& file)
    {
        SampleRef r;
        r.path = path;
        r.file = file;
        return r;
    };

    const std::vector<SampleRef> refs {
        named (fifo.getFullPathName(), "pipe.wav"),
        named ("/dev/zero", "zero.wav"),
        named ("/gone/folder.wav", "folder.wav"),
        named ("/gone/inner.wav", "inner.wav"),
    };

    PollCounter polls;
    auto job = std::async (std::launch::async, [&] { return trova::resolveMany (refs, {}, { lib, tmp.dir() }, polls.fn()); });

    if (job.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close (fd);
        job.wait();
        FAIL() << "the search blocked on a special file or looped";
    }

    const auto results = job.get();
    EXPECT_TRUE (results[0].path.isEmpty());
    EXPECT_TRUE (results[1].path.isEmpty());
    EXPECT_TRUE (results[2].path.isEmpty());
    EXPECT_EQ (results[3].path, inner.getFullPathName());
    EXPECT_FALSE (results[3].changed);

    EXPECT_FALSE (trova::contentMatches (fifo, named ({}, "pipe.wav")));
    const auto zeroRef = trova::makeRef (juce::File ("/dev/zero"));
    EXPECT_TRUE (zeroRef.md5.isEmpty());
    EXPECT_EQ (zeroRef.size, 0);
}

} // namespace

TEST (SampleRef, StoredPathWithDotsIsReadAsTheSystemReadsIt)
{
    // "/../x" is "/x" to the system; read naively it would name "x" in the working directory.
    TempDir tmp;
    const auto file = writeBytes (tmp.file ("samples/tom.wav"), "tom");
    auto ref = trova::makeRef (file);
    ref.path = "/.." + file.getParentDirectory().getFullPathName() + "/./../samples/tom.wav";

    const auto results = trova::resolveMany ({ ref }, {}, {}, {});
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].path, file.getFullPathName());
}
