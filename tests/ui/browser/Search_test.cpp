// The folder tree and its search, through the real browser thread: what is listed, in which
// order, what the words let through (folders always), Escape, and rows that keep their
// selection and openness while listings change.
#include "BrowserFixture.h"

#include <gtest/gtest.h>

using trova::test::BrowserRig;
using trova::test::rowNames;
using trova::test::sampleFile;
using trova::test::TempDir;
using trova::test::textFile;

namespace
{
struct Library
{
    Library()
    {
        for (const char* name : { "808_Kick_02.wav", "Kick 808 long.WAV", "snare_808.flac", "KICK_hard.aif",
                                  "Kick 1.wav", "kick 2.wav", "kick 10.wav", "Bass.trovazelle", "readme.txt",
                                  ".hidden.wav", "Loops/kick_loop.wav", "Loops/pad.wav", "Empty/", ".git/x.wav" })
        {
            const auto f = t.file (name);
            if (juce::String (name).endsWithChar ('/'))
                f.createDirectory();
            else
                textFile (f); // the tree goes by names only
        }
    }
    TempDir t;
};

void search (SampleBrowser& b, const juce::String& text)
{
    b.searchField.setText (text, true); // as typed: the field announces it with a message
    trova::test::pumpMessages();
    ASSERT_TRUE (b.fileTree.waitUntilUpToDate (10000));
}
} // namespace

TEST (BrowserSearch, WordsFilterTheFilesAndKeepTheFolders)
{
    Library lib;
    BrowserRig rig;
    rig.show (lib.t.dir());

    const juce::StringArray everything { "808_Kick_02.wav", "Bass.trovazelle", "Empty", "Kick 1.wav", "kick 2.wav",
                                         "kick 10.wav", "Kick 808 long.WAV", "KICK_hard.aif", "Loops",
                                         "snare_808.flac" };
    EXPECT_EQ (rowNames (rig.browser->fileTree), everything)
        << "natural order, folders among the files, no hidden names, no text file";

    struct Case
    {
        const char* words;
        juce::StringArray rows;
    };
    const Case cases[] = {
        { "  kick   808 ", { "808_Kick_02.wav", "Empty", "Kick 808 long.WAV", "Loops" } },
        { "KICK", { "808_Kick_02.wav", "Empty", "Kick 1.wav", "kick 2.wav", "kick 10.wav", "Kick 808 long.WAV",
                    "KICK_hard.aif", "Loops" } },
        { ".wav", { "808_Kick_02.wav", "Empty", "Kick 1.wav", "kick 2.wav", "kick 10.wav", "Kick 808 long.WAV",
                    "Loops" } },
        { "zelle", { "Bass.trovazelle", "Empty", "Loops" } },
        { "readme", { "Empty", "Loops" } },
        { "   ", everything },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.words);
        search (*rig.browser, c.words);
        EXPECT_EQ (rowNames (rig.browser->fileTree), c.rows);
        EXPECT_EQ (rig.browser->fileTree.getWordsText(), juce::String (c.words).trim());
    }

    // Escape empties the field and shows everything again.
    search (*rig.browser, "snare");
    EXPECT_EQ (rowNames (rig.browser->fileTree), (juce::StringArray { "Empty", "Loops", "snare_808.flac" }));
    EXPECT_TRUE (rig.browser->searchField.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (rig.browser->searchField.getText().isEmpty());
    EXPECT_FALSE (rig.browser->searchField.undo()) << "the undo history goes with the text";
    ASSERT_TRUE (rig.browser->fileTree.waitUntilUpToDate (10000));
    EXPECT_EQ (rowNames (rig.browser->fileTree), everything);
}

TEST (BrowserSearch, OpenedFoldersAndSelectionSurviveNewWords)
{
    Library lib;
    BrowserRig rig;
    rig.show (lib.t.dir());

    auto* loops = rig.browser->fileTree.findItem (lib.t.file ("Loops"));
    ASSERT_NE (loops, nullptr);
    loops->setOpen (true); // listed on the browser thread, with the same words
    ASSERT_TRUE (rig.browser->fileTree.waitUntilUpToDate (10000));
    EXPECT_EQ (rowNames (*loops), (juce::StringArray { "kick_loop.wav", "pad.wav" }));

    rig.select (lib.t.file ("808_Kick_02.wav"));
    rig.select (lib.t.file ("Loops/kick_loop.wav"), false);
    auto* kick = rig.browser->fileTree.findItem (lib.t.file ("808_Kick_02.wav"));

    search (*rig.browser, "kick");
    EXPECT_EQ (rig.browser->fileTree.findItem (lib.t.file ("Loops")), loops) << "the same row";
    EXPECT_TRUE (loops->isOpen());
    EXPECT_EQ (rowNames (*loops), (juce::StringArray { "kick_loop.wav" })) << "opened folders are filtered too";
    EXPECT_EQ (rig.browser->fileTree.findItem (lib.t.file ("808_Kick_02.wav")), kick);
    EXPECT_EQ (rig.browser->getSelectedPaths(),
               (juce::StringArray { lib.t.file ("808_Kick_02.wav").getFullPathName(),
                                    lib.t.file ("Loops/kick_loop.wav").getFullPathName() }));

    // The folder shown already is not read again: the rows stay the same objects.
    rig.browser->setRoot (lib.t.dir());
    EXPECT_TRUE (rig.browser->fileTree.isUpToDate());
    EXPECT_EQ (rig.browser->fileTree.findItem (lib.t.file ("808_Kick_02.wav")), kick);

    // Another folder is listed anew, with the words of now.
    rig.show (lib.t.file ("Loops"));
    EXPECT_EQ (rowNames (rig.browser->fileTree), (juce::StringArray { "kick_loop.wav" }));
    EXPECT_TRUE (rig.browser->getSelectedPaths().isEmpty());
}

TEST (BrowserThreads, AFolderReadInPiecesKeepsItsRowsAndSelection)
{
    // Enough files that the browser thread hands over several listings while it reads.
    TempDir t;
    for (int i = 0; i < 6000; ++i)
        textFile (t.file ("hit " + juce::String (i) + ".wav"));

    BrowserRig rig;
    rig.browser->setRoot (t.dir());

    // Select the first row that arrives, then let the rest come in.
    juce::TreeViewItem* first = nullptr;
    for (int i = 0; i < 5000 && first == nullptr; ++i)
    {
        rig.browser->fileTree.takeListings (1.0e9);
        if (auto* root = rig.browser->fileTree.getRootItem(); root != nullptr && root->getNumSubItems() > 0)
            first = root->getSubItem (0);
        else
            juce::Thread::sleep (1);
    }
    ASSERT_NE (first, nullptr);
    const auto firstPath = first->getUniqueName();
    first->setSelected (true, true);

    ASSERT_TRUE (rig.browser->fileTree.waitUntilUpToDate (20000));
    const auto names = rowNames (rig.browser->fileTree);
    ASSERT_EQ (names.size(), 6000);
    for (int i = 1; i < names.size(); ++i)
        ASSERT_LT (names[i - 1].compareNatural (names[i]), 0) << names[i - 1] << " / " << names[i];
    EXPECT_EQ (rig.browser->getSelectedPaths(), juce::StringArray { firstPath });
}

TEST (BrowserThreads, WordsChangingWhileFoldersAreReadEndWithTheLastWords)
{
    // The browser thread filters with the words it was handed while the user types the next;
    // every listing belongs to one set of words, and the last set wins.
    TempDir t;
    for (int i = 0; i < 3000; ++i)
        textFile (t.file ((i % 3 == 0 ? "kick " : "snare ") + juce::String (i) + ".wav"));
    for (int i = 0; i < 300; ++i)
        textFile (t.file ("Sub/kick " + juce::String (i) + ".wav"));

    BrowserRig rig;
    auto& tree = rig.browser->fileTree;
    rig.browser->setRoot (t.dir());
    const char* const typed[] = { "k", "ki", "kic", "kick", "kick 1", "kick 12", "kick 1", "snare", "snare 2" };
    for (const char* words : typed)
    {
        rig.browser->searchField.setText (words, true);
        trova::test::pumpMessages (5); // the field's message, and listings put into the tree
        if (auto* sub = tree.findItem (t.file ("Sub")))
            sub->setOpen (true);
        juce::Thread::sleep (2);
    }
    ASSERT_TRUE (tree.waitUntilUpToDate (20000));

    juce::StringArray expected;
    for (int i = 0; i < 3000; ++i)
        if (i % 3 != 0 && juce::String (i).contains ("2"))
            expected.add ("snare " + juce::String (i) + ".wav");
    expected.add ("Sub");
    expected.sortNatural();
    EXPECT_EQ (rowNames (tree), expected);
    auto* sub = tree.findItem (t.file ("Sub"));
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (sub->getNumSubItems(), 0) << "no snare in the sub-folder";
}
