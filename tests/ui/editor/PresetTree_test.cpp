// The preset tree of the preset menu on a fixture folder: what it lists and in which order, what
// it leaves out, how deep it goes, and where its limits cut it.
#include "MenuFixture.h"

#include "support/TempDir.h"
#include "ui/editor/PresetTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using trova::presets::buildTree;
using trova::presets::Limits;
using trova::test::itemsOf;
using trova::test::submenuNamed;
using trova::test::TempDir;
using trova::test::textsOf;

// GoogleTest builds a new fixture object per test, so a tree made in one test cannot show up in
// another's lists or counts.
struct PresetTree : ::testing::Test
{
    TempDir tmp;

    // Takes a path relative to Presets and makes the missing folders on the way. The extension is
    // the caller's, so it also makes files the tree must skip, such as notes.txt.
    juce::File preset (const juce::String& path)
    {
        const auto f = tmp.file ("Presets/" + path);
        EXPECT_TRUE (f.getParentDirectory().createDirectory());
        EXPECT_TRUE (f.replaceWithText ("<TrovaKit/>"));
        return f;
    }

    // Just names the folder without making it; until the first preset() call the path leads
    // nowhere, which one test relies on.
    juce::File root() const { return tmp.file ("Presets"); }
};

TEST_F (PresetTree, FoldersFirstSortedWithoutCaseOnlyThoseWithPresets)
{
    preset ("b.trovazelle");
    preset ("A.trovazelle");
    preset ("Upper.TROVAZELLE");
    preset ("notes.txt");
    preset ("zeta/hat.trovazelle");
    preset ("Alpha/kick.trovazelle");
    preset ("Alpha/Sub/snare.trovazelle");
    preset (".hidden/h.trovazelle");
    ASSERT_TRUE (tmp.file ("Presets/Empty/Deeper").createDirectory());
    preset ("Alpha/kick Samples/inside.trovazelle"); // the samples beside a preset
    preset ("Loops Samples/x.trovazelle");

    const auto tree = buildTree (root(), 100);
    EXPECT_FALSE (tree.cut);
    // The names left out tell as much: Empty holds no preset at any depth, notes.txt has another
    // extension, and "Loops Samples" is dropped although no Loops preset lies beside it.
    EXPECT_EQ (textsOf (tree.menu), (juce::StringArray { ".hidden", "Alpha", "zeta", "A", "b", "Upper" }));
    const auto alpha = submenuNamed (tree.menu, "Alpha");
    EXPECT_EQ (textsOf (alpha), (juce::StringArray { "Sub", "kick" }));
    EXPECT_EQ (textsOf (submenuNamed (alpha, "Sub")), (juce::StringArray { "snare" }));

    // Every item's id names its file.
    ASSERT_EQ (tree.files.size(), 7);
    // The seven files are h, kick, snare, hat, A, b and Upper. Three folders come first in the top
    // menu, so index 3 is "A".
    const auto top = itemsOf (tree.menu);
    // Ids count up from the first id given to buildTree, here 100, so id minus 100 is the index
    // into files.
    EXPECT_EQ (tree.files[top[3].itemID - 100], tmp.file ("Presets/A.trovazelle"));
    EXPECT_EQ (tree.files[itemsOf (alpha)[1].itemID - 100], tmp.file ("Presets/Alpha/kick.trovazelle"));
    for (const auto& f : tree.files)
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
}

TEST_F (PresetTree, FourLevelsDownAreListedFiveAreNot)
{
    preset ("1/2/3/4/four.trovazelle");
    preset ("1/2/3/4/5/five.trovazelle");
    const auto tree = buildTree (root(), 1);
    ASSERT_EQ (tree.files.size(), 1);
    EXPECT_EQ (tree.files[0].getFileName(), "four.trovazelle");
    auto level = tree.menu;
    for (const char* name : { "1", "2", "3", "4" })
        level = submenuNamed (level, name);
    EXPECT_EQ (textsOf (level), (juce::StringArray { "four" })) << "no submenu for the fifth level";
}

TEST_F (PresetTree, NothingForAFolderThatIsNone)
{
    EXPECT_EQ (buildTree (root(), 1).menu.getNumItems(), 0);
    preset ("file.trovazelle");
    // An existing file passed as the root gives an empty tree too, even though it is itself a
    // preset.
    EXPECT_EQ (buildTree (tmp.file ("Presets/file.trovazelle"), 1).files.size(), 0);
}

TEST_F (PresetTree, TheLimitsCutTheTreeAndSaySo)
{
    // Six folders with three presets each plus the one at the top make 19 files; with the root, 7
    // folders are read.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j)
            preset ("F" + juce::String (i) + "/p" + juce::String (j) + ".trovazelle");
    preset ("top.trovazelle");

    struct Case
    {
        Limits limits;
        int files;
        int foldersRead;
        bool cut;
    };
    // Subfolders are read before a folder's own files. With 3 folders allowed, F0 and F1 give 6
    // presets and the root adds top: 7. With 5 presets allowed, F0 gives 3 and F1 gives 2, and top
    // is no longer listed. Reaching a limit exactly is not a cut.
    const Case cases[] = {
        { {}, 19, 7, false },
        { { 7, 5000, 4 }, 19, 7, false }, // exactly enough
        { { 3, 5000, 4 }, 7, 3, true },   // the root and two folders; the root's own preset still
        { { 2000, 5, 4 }, 5, 3, true },   // cut inside the second folder
        { { 2000, 19, 4 }, 19, 7, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.limits.maxFolders) + " folders, " + juce::String (c.limits.maxPresets) + " presets");
        const auto tree = buildTree (root(), 1, c.limits);
        EXPECT_EQ (tree.files.size(), c.files);
        EXPECT_EQ (tree.foldersRead, c.foldersRead);
        EXPECT_EQ (tree.cut, c.cut);
    }
}

TEST_F (PresetTree, LinksAreFollowedAndALoopEndsAtTheDepth)
{
    preset ("Real/r.trovazelle");
    ASSERT_EQ (symlink (tmp.file ("Presets/Real").getFullPathName().toRawUTF8(),
                        tmp.file ("Presets/Link").getFullPathName().toRawUTF8()), 0);
    // Loop leads back to the root, so Real/Loop/Real/Loop could go on without end.
    ASSERT_EQ (symlink (root().getFullPathName().toRawUTF8(), tmp.file ("Presets/Real/Loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("/nowhere", tmp.file ("Presets/Dangling").getFullPathName().toRawUTF8()), 0);

    const auto tree = buildTree (root(), 1);
    EXPECT_EQ (textsOf (tree.menu), (juce::StringArray { "Link", "Real" }));
    EXPECT_EQ (textsOf (submenuNamed (tree.menu, "Link")), (juce::StringArray { "Loop", "r" }));
    // Four levels come to 1 + 2 + 2 + 4 + 4 = 13 folders; the bound leaves room but fails if the
    // loop runs deeper.
    EXPECT_LT (tree.foldersRead, 40);
}

} // namespace
