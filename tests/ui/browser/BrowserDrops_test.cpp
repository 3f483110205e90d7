// The browser as a drop target for folders from the file manager, and what a drag out of its
// tree hands a target: the description only, the paths asked for at the drop.
#include "BrowserFixture.h"

#include "i18n/Settings.h"

#include <gtest/gtest.h>

using trova::test::BrowserRig;
using trova::test::ChangeCounter;
using trova::test::textFile;
using trova::test::TempDir;
using trova::test::u8;

namespace
{
juce::StringArray paths (std::initializer_list<juce::File> files)
{
    juce::StringArray p;
    for (const auto& f : files)
        p.add (f.getFullPathName());
    return p;
}
} // namespace

TEST (BrowserDrops, FoldersFromTheFileManagerBecomeSampleFolders)
{
    TempDir t;
    const auto old = t.file ("old"), drums = t.file ("Drums"), fx = t.file ("FX"), gone = t.file ("gone");
    for (const auto& f : { old, drums, fx, gone })
        f.createDirectory();
    const auto audio = textFile (t.file ("loose.wav"));

    BrowserRig rig;
    {
        auto k = rig.processor.lockKit();
        k->searchRoots = { old };
    }
    rig.browser->refreshPlaces();
    ChangeCounter changes (rig.processor.broadcaster);
    auto& b = *rig.browser;

    struct Interest
    {
        juce::StringArray dragged;
        bool wanted;
    };
    const Interest interest[] = {
        { paths ({ audio }), false },
        { paths ({ audio, drums }), true },
        { paths ({ t.file ("nowhere") }), false },
        { { "relative/folder", "" }, false },
        { {}, false },
    };
    for (const auto& i : interest)
        EXPECT_EQ (b.isInterestedInFileDrag (i.dragged), i.wanted) << i.dragged.joinIntoString (", ");

    b.fileDragEnter (paths ({ drums }), 10, 10);
    EXPECT_TRUE (b.isFolderDragOver());
    b.fileDragExit (paths ({ drums }));
    EXPECT_FALSE (b.isFolderDragOver());

    // Two folders and a file, a folder that vanished before the drop: the two come after the
    // roots there were, the first is shown, the rest is ignored.
    gone.deleteRecursively();
    b.fileDragEnter (paths ({ drums, audio, fx }), 10, 10);
    b.filesDropped (paths ({ drums, audio, gone, fx }), 10, 10);
    EXPECT_FALSE (b.isFolderDragOver());
    EXPECT_EQ (rig.processor.getSearchRoots(), (juce::Array<juce::File> { old, drums, fx }));
    EXPECT_EQ (b.getCurrentRoot(), drums.getFullPathName());
    EXPECT_EQ (b.getPlaceLabels()[0], u8 ("♪ old"));
    EXPECT_EQ (b.getPlaceLabels()[1], u8 ("♪ Drums"));
    EXPECT_EQ (b.getPlaceLabels()[2], u8 ("♪ FX"));
    EXPECT_EQ (trova::openSettings()->getValue ("searchRoots"),
               paths ({ old, drums, fx }).joinIntoString ("\n"));
    EXPECT_GT (changes.take(), 0);

    // A folder that is a root already adds nothing, but is shown.
    b.filesDropped (paths ({ old }), 0, 0);
    EXPECT_EQ (rig.processor.getSearchRoots(), (juce::Array<juce::File> { old, drums, fx }));
    EXPECT_EQ (b.getCurrentRoot(), old.getFullPathName());

    // A drop of files only changes nothing.
    b.filesDropped (paths ({ audio }), 0, 0);
    EXPECT_EQ (rig.processor.getSearchRoots().size(), 3);
    EXPECT_EQ (b.getCurrentRoot(), old.getFullPathName());
}

TEST (BrowserDrops, ADragOutCarriesTheDescriptionAndTheSelectionAtTheDrop)
{
    TempDir t;
    const auto a = textFile (t.file ("a.wav")), b = textFile (t.file ("b.wav")), c = textFile (t.file ("c.wav"));
    t.file ("Sub").createDirectory();
    BrowserRig rig;
    rig.show (t.dir());

    // Every row names the browser as the source, and nothing more.
    for (const auto& f : { a, t.file ("Sub") })
    {
        auto* item = rig.browser->fileTree.findItem (f);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->getDragSourceDescription().toString(), "trovalin-browser");
    }
    EXPECT_EQ (SampleBrowser::dragDescription, "trovalin-browser");

    // The paths: every selected row in tree order, folders too, however many rows were grabbed.
    EXPECT_TRUE (rig.browser->getSelectedPaths().isEmpty());
    rig.select (c);
    rig.select (t.file ("Sub"), false);
    rig.select (a, false);
    EXPECT_EQ (rig.browser->getSelectedPaths(), paths ({ a, c, t.file ("Sub") }));

    // The tree is no target for its own rows, nor for files: such drops go up to the browser,
    // which takes only folders.
    juce::DragAndDropTarget::SourceDetails own ("trovalin-browser", &rig.browser->fileTree, {});
    EXPECT_FALSE (rig.browser->fileTree.isInterestedInDragSource (own));
    EXPECT_FALSE (rig.browser->fileTree.isInterestedInFileDrag (paths ({ a })));
}
