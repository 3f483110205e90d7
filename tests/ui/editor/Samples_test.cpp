// Samples for cells from the editor: the sample dialog's title and answer, the folder search of
// "Sample-Ordner …" and the banner, and the banner's replacement for a missing sample.
#include "EditorFixture.h"

#include "model/SampleRef.h"
#include "processor/FilesFixture.h"
#include "support/TempDir.h"

namespace
{
using trova::test::dialogIn;
using trova::test::EditorTest;
using trova::test::findIn;
using trova::test::systemHasDialogs;
using trova::test::pumpMessages;
using trova::test::TempDir;
using trova::test::waitUntilIdle;
using trova::test::writeTone;

// Fixture for the sample tests: it adds a temporary folder for generated tones, a wait that
// carries loading through to the editor, and a way to dismiss an open dialog. GoogleTest builds a
// fresh object for each test, so no kit, folder or dialog is carried over from one test to the
// next.
struct Samples : EditorTest
{
    TempDir tmp;

    void settle()
    {
        // The order matters: the jobs have to be over before the change message is delivered, or
        // the editor would refresh from a half-finished state. The last step runs whatever was
        // posted to the message loop on the way.
        waitUntilIdle (processor);
        processor.broadcaster.dispatchPendingMessages();
        pumpMessages();
    }

    void closeDialog()
    {
        // Without a dialog this only pumps. The result 0 is JUCE's usual value for a dialog left
        // without a choice, and the pump lets the modal callback run before the caller opens the
        // next dialog.
        if (auto* box = dialogIn (*editor))
            box->exitModalState (0);
        // Leaving the modal state is reported asynchronously, so the dialog is finished only after
        // this.
        pumpMessages();
    }

    // A layer that waits for a sample nobody has found.
    static trova::Layer missingLayer (const juce::String& name, const juce::String& md5)
    {
        // Only the reference is filled in, and no sample is attached. The md5 may be empty, as for
        // the layers that only need a file name in a dialog title.
        trova::Layer layer;
        layer.ref.path = "/nowhere/" + name;
        layer.ref.file = name;
        layer.ref.md5 = md5;
        layer.missing = true;
        return layer;
    }
};

TEST_F (Samples, TheSampleDialogNamesItsCellAndLoadsIntoIt)
{
    if (systemHasDialogs())
        GTEST_SKIP() << "the system's own dialogs are installed; they are not driven here";

    processor.setGrid (8, 16);
    // The first and the last cell of an 8 by 16 grid, which has 128 cells with the indices 0 to
    // 127. Titles count from 1, so index 127 has to read "Sample für Zelle 128".
    for (int cell : { 0, 127 })
    {
        editor->matrix.select ({ cell }, cell);
        editor->sampleButton.triggerClick();
        pumpMessages();
        ASSERT_NE (dialogIn (*editor), nullptr);
        EXPECT_EQ (dialogIn (*editor)->getName(), juce::String::fromUTF8 ("Sample für Zelle ") + juce::String (cell + 1));
        closeDialog();
    }

    // The grid's "Sample laden …" opens the same dialog for the focused cell.
    editor->matrix.select ({ 6 }, 6);
    // The argument differs from the focused index 6 and the title must still say 6 + 1 = 7, so the
    // cell comes from the focus and not from the argument.
    editor->matrix.onLoadSample (2);
    ASSERT_NE (dialogIn (*editor), nullptr);
    EXPECT_EQ (dialogIn (*editor)->getName(), juce::String::fromUTF8 ("Sample für Zelle 7"));
    closeDialog();
}

TEST_F (Samples, AChosenSampleGoesIntoTheCellTheDialogWasFor)
{
    const auto wav = writeTone (tmp.file ("Snare.wav"), 0.4f);
    // Called directly with a file as a dialog would hand it over, so this test also runs where the
    // system's dialogs are installed. The target is the cell passed in, not the focused one.
    editor->sampleChosen (3, wav);
    settle();
    const auto cell = processor.getCell (3);
    ASSERT_EQ (cell.layers.size(), 1u);
    // The path alone would only show that the reference was stored; the sample pointer shows that
    // the file was loaded as well.
    EXPECT_NE (cell.layers[0].sample, nullptr);
    EXPECT_EQ (cell.layers[0].ref.path, wav.getFullPathName());

    // Nothing, a folder or a vanished file: nothing.
    editor->sampleChosen (4, juce::File());
    editor->sampleChosen (4, tmp.dir());
    editor->sampleChosen (4, tmp.file ("gone.wav"));
    // Even though nothing should be loading, the wait is needed: a load started by mistake would
    // otherwise add its layer only after the check.
    settle();
    EXPECT_TRUE (processor.getCell (4).layers.empty());
}

TEST_F (Samples, ASearchFolderChosenTwiceIsStoredOnceAndSearched)
{
    // The tone lies one level below the folder chosen later, so the search has to descend into
    // subfolders.
    const auto wav = writeTone (tmp.file ("Lib/Sub/Tom.wav"), 0.2f);
    const auto ref = trova::makeRef (wav);
    {
        auto k = processor.lockKit();
        // The layer carries the real file's md5 but a path that leads nowhere, so only the search
        // can supply the right path.
        k->kit.cells[2].layers = { missingLayer ("Tom.wav", ref.md5) };
    }
    // The kit was written directly, so the test asks for the refresh itself, after the block has
    // released the lock.
    editor->refresh();
    EXPECT_TRUE (editor->banner.isVisible());

    editor->searchFolderChosen (tmp.file ("Lib"));
    settle();
    // The first search has already finished here, so the same folder is offered again while it is
    // a stored root.
    editor->searchFolderChosen (tmp.file ("Lib"));
    settle();
    // The whole list is compared, which rules out a duplicate as well as a missing entry.
    EXPECT_EQ (processor.getSearchRoots(), (juce::Array<juce::File> { tmp.file ("Lib") }));
    EXPECT_EQ (processor.getCell (2).layers[0].ref.path, wav.getFullPathName());
    EXPECT_FALSE (editor->banner.isVisible()) << "nothing is missing any more";
    EXPECT_TRUE (editor->sampleFolderButton.getTooltip().contains ("\n  " + tmp.file ("Lib").getFullPathName()));

    // A file or nothing is not a folder to search.
    editor->searchFolderChosen (wav);
    editor->searchFolderChosen (juce::File());
    EXPECT_EQ (processor.getSearchRoots().size(), 1);
}

TEST_F (Samples, TheBannersButtonsAndTheFolderButtonOpenTheirDialogs)
{
    if (systemHasDialogs())
        GTEST_SKIP() << "the system's own dialogs are installed; they are not driven here";

    // Both buttons have to lead to the same folder dialog: same title, open mode rather than save
    // mode, and the user's home directory as its root.
    for (auto* button : { &editor->sampleFolderButton, &editor->searchButton })
    {
        button->triggerClick();
        pumpMessages();
        ASSERT_NE (dialogIn (*editor), nullptr);
        EXPECT_EQ (dialogIn (*editor)->getName(), juce::String::fromUTF8 ("Ordner mit Samples wählen"));
        auto* browser = findIn<juce::FileBrowserComponent> (*dialogIn (*editor));
        ASSERT_NE (browser, nullptr);
        EXPECT_TRUE (browser->isSaveMode() == false);
        EXPECT_EQ (browser->getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
        closeDialog();
    }

    // "Datei zuordnen …" opens nothing while the focused cell misses nothing ...
    editor->chooser.reset();
    editor->assignButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (dialogIn (*editor), nullptr);
    EXPECT_EQ (editor->chooser, nullptr);

    // ... and names the first missing layer's file when it does.
    {
        auto k = processor.lockKit();
        // The layer at index 0 is not missing, so the title has to skip it and take "Hat.wav" at
        // index 1, not "Ride.wav" at index 2. No refresh follows, so the button has to look at the
        // kit when it is clicked.
        k->kit.cells[0].layers = { trova::Layer(), missingLayer ("Hat.wav", {}), missingLayer ("Ride.wav", {}) };
    }
    editor->assignButton.triggerClick();
    pumpMessages();
    ASSERT_NE (dialogIn (*editor), nullptr);
    EXPECT_EQ (dialogIn (*editor)->getName(), juce::String::fromUTF8 ("Ersatz für Hat.wav"));
    closeDialog();
}

TEST_F (Samples, AReplacementFixesEveryLayerMissingTheSameSample)
{
    // The file is written only to obtain a real md5 and is then deleted, so the layers below refer
    // to content that no longer exists under this path.
    const auto lost = writeTone (tmp.file ("gone/Kick.wav"), 0.6f);
    const auto md5 = trova::makeRef (lost).md5;
    ASSERT_TRUE (lost.deleteFile());
    {
        auto k = processor.lockKit();
        for (int c : { 0, 1, 2 })
            k->kit.cells[(size_t) c].layers = { missingLayer ("Kick.wav", md5) };
        k->kit.cells[3].layers = { missingLayer ("Renamed Kick.wav", md5) }; // the same content
        k->kit.cells[4].layers = { missingLayer ("Snare.wav", "0123456789abcdef0123456789abcdef") }; // another
    }
    editor->refresh();
    // Five layers are missing but the banner counts three, because it tells samples apart by name
    // and md5 together: "Kick.wav" in three cells is one, "Renamed Kick.wav" is the second and
    // "Snare.wav" the third. The replacement below goes by md5 alone.
    EXPECT_TRUE (editor->bannerText.getText().startsWith ("3 Samples fehlen: Kick.wav")) << editor->bannerText.getText();

    const auto found = writeTone (tmp.file ("new/Kick neu.wav"), 0.5f);
    // The file is given for layer 0 of cell 1 only; cells 0, 2 and 3 have to follow because their
    // missing layers carry the same md5.
    editor->replacementChosen (1, 0, found);
    settle();
    for (int c : { 0, 1, 2, 3 })
    {
        const auto layer = processor.getCell (c).layers[0];
        EXPECT_NE (layer.sample, nullptr) << c;
        EXPECT_FALSE (layer.missing) << c;
        EXPECT_EQ (layer.ref.path, found.getFullPathName()) << c;
    }
    EXPECT_TRUE (processor.getCell (4).layers[0].missing) << "another sample";
    // With the kicks replaced, only the snare in cell 4 is left, so the count falls from 3 to 1.
    EXPECT_TRUE (editor->bannerText.getText().startsWith ("1 Sample fehlt")) << editor->bannerText.getText();

    // A layer that has received a sample meanwhile: the file replaces that layer alone.
    const auto other = writeTone (tmp.file ("other.wav"), 0.1f);
    // Layer 0 of cell 1 is no longer missing, so there is nothing to share the file with: cell 0
    // keeps the first replacement although both cells held the same file until now.
    editor->replacementChosen (1, 0, other);
    settle();
    EXPECT_EQ (processor.getCell (1).layers[0].ref.path, other.getFullPathName());
    EXPECT_EQ (processor.getCell (0).layers[0].ref.path, found.getFullPathName());
    EXPECT_TRUE (processor.getCell (4).layers[0].missing);
}

} // namespace
