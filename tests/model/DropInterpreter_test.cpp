/*
 * Checks how a mixed drop of files and folders is split into one preset and a sorted, capped list
 * of audio files. Folders are expanded first, then found and loose files are ordered together by
 * natural comparison of their full paths. The test files hold a single letter, so acceptance rests
 * on extension and kind of file, not on audio content. Pipes serve as paths that have the right
 * name but are no regular files.
 */
#include "model/DropInterpreter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using trova::interpretDrop;
using trova::test::TempDir;

namespace
{

// Creates missing parent folders too, so a test can lay out a whole tree by naming its files.
juce::File touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
    return f;
}

// Keeps order and repeats, as the tests check both.
juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray out;
    for (const auto& f : files)
        out.add (f.getFileName());
    return out;
}

} // namespace

TEST (DropInterpreter, FirstPresetWinsAndAudioFilesAreKept)
{
    TempDir t;
    // "b" is dropped before "a", so taking the first in drop order gives a different result from
    // taking the first by name. The second preset is discarded and does not end up among the audio
    // files.
    const auto p1 = touch (t.file ("b.trovazelle"));
    const auto p2 = touch (t.file ("a.trovazelle"));
    const auto a = touch (t.file ("snare.wav"));
    const auto b = touch (t.file ("Kick.WAV")); // upper-case extension on a case-sensitive file system
    const auto c = touch (t.file ("hat.Flac"));

    const auto r = interpretDrop ({ p1.getFullPathName(), a.getFullPathName(), p2.getFullPathName(),
                                    b.getFullPathName(), c.getFullPathName() });
    EXPECT_EQ (r.preset, p1);
    // Sorting ignores case: a plain byte comparison would put "Kick" before "hat".
    EXPECT_EQ (names (r.files), juce::StringArray ({ "hat.Flac", "Kick.WAV", "snare.wav" }));
}

TEST (DropInterpreter, NaturalOrderAcrossFoldersAndLooseFiles)
{
    TempDir t;
    // Natural order compares digits as numbers, so 9 comes before 10, where a character comparison
    // would reverse them.
    touch (t.file ("kit/kick 10.wav"));
    touch (t.file ("kit/kick 9.wav"));
    touch (t.file ("kit/Kick 2.aif"));
    const auto loose = touch (t.file ("kit/kick 1.mp3"));

    const auto r = interpretDrop ({ t.file ("kit").getFullPathName(), loose.getFullPathName() });
    // the loose file is also in the folder: both copies stay
    EXPECT_EQ (names (r.files), juce::StringArray ({ "kick 1.mp3", "kick 1.mp3", "Kick 2.aif", "kick 9.wav", "kick 10.wav" }));
    EXPECT_EQ (r.preset, juce::File());
}

TEST (DropInterpreter, FolderPassesAndHiddenFiles)
{
    TempDir t;
    // top level has audio: subfolders are not searched
    touch (t.file ("flat/a.wav"));
    // Must not appear in the result, because a.wav one level up already ends the search.
    touch (t.file ("flat/sub/b.wav"));
    const auto hidden = touch (t.file ("flat/.hidden.wav"));
    touch (t.file ("flat/notes.txt"));
    // no audio at the top: the whole tree is searched
    touch (t.file ("deep/x/c.ogg"));
    touch (t.file ("deep/y/z/d.aiff"));
    // Hidden files are left out of the deep search as well, not just at the top level.
    touch (t.file ("deep/y/.e.wav"));
    // A file that is not audio does not count as a top-level hit, so the subfolders are still
    // searched.
    touch (t.file ("deep/readme.txt"));

    EXPECT_EQ (names (interpretDrop ({ t.file ("flat").getFullPathName() }).files), juce::StringArray ({ "a.wav" }));
    EXPECT_EQ (names (interpretDrop ({ t.file ("deep").getFullPathName() }).files), juce::StringArray ({ "c.ogg", "d.aiff" }));
    // a hidden file dropped by itself is taken
    EXPECT_EQ (names (interpretDrop ({ hidden.getFullPathName() }).files), juce::StringArray ({ ".hidden.wav" }));
}

TEST (DropInterpreter, CapsAt128AfterSortingEachFolderPass)
{
    TempDir t;
    // More files than the cap allows, created so that a wrong order of sorting and cutting can
    // show.
    for (int i = 0; i < 300; ++i)
        touch (t.file ("many/s" + juce::String (i) + ".wav"));
    for (int i = 0; i < 5; ++i)
        touch (t.file ("loose/a" + juce::String (i) + ".wav"));

    auto r = interpretDrop ({ t.file ("many").getFullPathName() });
    ASSERT_EQ (r.files.size(), trova::maxDropFiles);
    // Strictly ascending neighbours prove the order and, at the same time, that no file is listed
    // twice.
    for (int i = 1; i < r.files.size(); ++i)
        EXPECT_LT (r.files[i - 1].getFullPathName().compareNatural (r.files[i].getFullPathName()), 0);

    // loose files sort ahead of the folder's ("loose" < "many") and push the folder's last ones out
    juce::StringArray paths { t.file ("many").getFullPathName() };
    for (int i = 0; i < 5; ++i)
        paths.add (t.file ("loose/a" + juce::String (i) + ".wav").getFullPathName());
    r = interpretDrop (paths);
    ASSERT_EQ (r.files.size(), trova::maxDropFiles);
    EXPECT_EQ (r.files[0].getFileName(), "a0.wav");
    // The five loose files take indexes 0 to 4, so index 5 is the first one from the folder, which
    // keeps maxDropFiles - 5 places.
    EXPECT_EQ (r.files[5].getParentDirectory().getFileName(), "many");
}

TEST (DropInterpreter, IgnoresForeignMissingAndNonRegularPaths)
{
    TempDir t;
    const auto text = touch (t.file ("notes.txt"));
    const auto fifo = t.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The preset extension alone is not enough either: a preset must be a regular file, like the
    // audio.
    const auto fifoPreset = t.file ("pipe.trovazelle");
    ASSERT_EQ (mkfifo (fifoPreset.getFullPathName().toRawUTF8(), 0600), 0);
    touch (t.file ("withfifo/real.wav"));
    ASSERT_EQ (mkfifo (t.file ("withfifo/fifo.wav").getFullPathName().toRawUTF8(), 0600), 0);

    // Relative and empty paths are ignored without an error, so a drop of nothing but unusable
    // paths gives an empty result.
    auto r = interpretDrop ({ text.getFullPathName(), t.file ("missing.wav").getFullPathName(),
                              fifo.getFullPathName(), fifoPreset.getFullPathName(), "relative/x.wav", "" });
    EXPECT_TRUE (r.files.isEmpty());
    EXPECT_EQ (r.preset, juce::File());

    // The same check applies to files found while scanning a folder, not just to dropped paths.
    r = interpretDrop ({ t.file ("withfifo").getFullPathName() });
    EXPECT_EQ (names (r.files), juce::StringArray ({ "real.wav" }));
}

TEST (DropInterpreter, FolderNamedLikeAPresetIsScanned)
{
    TempDir t;
    touch (t.file ("odd.trovazelle/a.wav"));
    // Being a folder outweighs the extension, so the path is scanned and the preset stays empty.
    const auto r = interpretDrop ({ t.file ("odd.trovazelle").getFullPathName() });
    EXPECT_EQ (r.preset, juce::File());
    EXPECT_EQ (names (r.files), juce::StringArray ({ "a.wav" }));
}
