// The browser's places: their order and labels, the Linux stand-ins for downloads and volumes,
// hidden places, a search root listed twice, and what each menu item does to the folder lists
// and the settings file.
#include "BrowserFixture.h"

#include "i18n/Settings.h"
#include "support/EnvVar.h"
#include "ui/UiFixture.h"
#include "ui/browser/Places.h"

#include <gtest/gtest.h>

#include <cstdlib>

using trova::test::BrowserRig;
using trova::test::click;
using trova::test::LanguageScope;
using trova::test::TempDir;

namespace
{
using trova::test::u8;

juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File music()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::String setting (const char* key)
{
    return trova::openSettings()->getValue (key);
}

// The user folders of the test's home, made for the test and removed afterwards (the home itself
// is the test run's temporary folder).
struct UserFolders
{
    UserFolders()
    {
        for (const auto& f : { music(), downloads(), presets() })
            f.createDirectory();
    }
    ~UserFolders()
    {
        home().getChildFile (".config/user-dirs.dirs").deleteFile();
        for (const auto& f : { music(), downloads(), presets(), home().getChildFile ("Fetched") })
            f.deleteRecursively();
    }
    static juce::File downloads() { return home().getChildFile ("Downloads"); }
    static juce::File presets() { return TrovalinProcessor::cellPresetFolder(); }
};
} // namespace

TEST (BrowserPlaces, OrderLabelsAndVolumes)
{
    LanguageScope german (trova::german);
    UserFolders user;
    TempDir t;
    // Two volume parents as /media/<user> and /mnt would be: sub-folders, hidden ones too, in
    // natural order; a file there is no volume, a parent that does not exist adds nothing.
    for (const char* v : { "media/Stick 10", "media/Stick 9", "media/.hidden", "mnt/backup" })
        t.file (v).createDirectory();
    t.file ("mnt/not-a-volume.txt").replaceWithText ("x");

    BrowserRig rig;
    rig.browser->volumeParents = { t.file ("media"), t.file ("no such"), t.file ("mnt") };
    rig.browser->refreshPlaces();

    const juce::StringArray expected { "Zellen-Presets", "Benutzerordner", "Schreibtisch", "Musik", "Dokumente",
                                       "Downloads", u8 ("⏏ .hidden"), u8 ("⏏ Stick 9"), u8 ("⏏ Stick 10"),
                                       u8 ("⏏ backup") };
    EXPECT_EQ (rig.browser->getPlaceLabels(), expected);
    const auto& folders = rig.browser->getPlaceFolders();
    ASSERT_EQ (folders.size(), expected.size());
    EXPECT_EQ (folders[0], UserFolders::presets());
    EXPECT_EQ (folders[1], home());
    EXPECT_EQ (folders[3], music());
    EXPECT_EQ (folders[5], UserFolders::downloads());
    EXPECT_EQ (folders[6], t.file ("media/.hidden"));
    EXPECT_EQ (folders[9], t.file ("mnt/backup"));

    // Without the cell-preset and downloads folders those two rows go; the others stay unchecked.
    UserFolders::presets().deleteRecursively();
    UserFolders::downloads().deleteRecursively();
    rig.browser->volumeParents = {};
    rig.browser->refreshPlaces();
    EXPECT_EQ (rig.browser->getPlaceLabels(), (juce::StringArray { "Benutzerordner", "Schreibtisch", "Musik", "Dokumente" }));

    // In another language the labels follow, "Downloads" stays as it is.
    UserFolders::downloads().createDirectory();
    {
        LanguageScope russian (trova::russian);
        rig.browser->applyLanguage();
        EXPECT_EQ (rig.browser->getPlaceLabels(),
                   (juce::StringArray { u8 ("Домашняя папка"), u8 ("Рабочий стол"), u8 ("Музыка"), u8 ("Документы"),
                                        "Downloads" }));
    }
}

TEST (BrowserPlaces, DownloadsFromTheUserDirsFile)
{
    UserFolders user;
    const auto dirs = home().getChildFile (".config/user-dirs.dirs");
    dirs.getParentDirectory().createDirectory();
    const auto fetched = home().getChildFile ("Fetched");

    struct Case
    {
        const char* file;
        bool makeFetched;
        juce::File expected;
    };
    const Case cases[] = {
        { "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", true, fetched },
        { "  XDG_DOWNLOAD_DIR = \"${HOME}/Fetched\"  \n", true, fetched },
        { "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", false, UserFolders::downloads() }, // set, but not there
        { "XDG_DOWNLOAD_DIR_OLD=\"$HOME/Fetched\"\n", true, UserFolders::downloads() },
        { "XDG_DOWNLOAD_DIR=\"Fetched\"\n", true, UserFolders::downloads() }, // relative: not taken
        { "", true, UserFolders::downloads() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        ASSERT_TRUE (dirs.replaceWithText (c.file));
        if (c.makeFetched)
            fetched.createDirectory();
        else
            fetched.deleteRecursively();
        EXPECT_EQ (trova::browser::downloadsFolder(), c.expected);
    }
}

TEST (BrowserPlaces, ASearchRootListedTwiceAndTheMenus)
{
    LanguageScope german (trova::german);
    UserFolders user;
    BrowserRig rig;
    rig.browser->volumeParents = {};
    {
        auto k = rig.processor.lockKit();
        k->searchRoots = { music() };
    }
    rig.browser->refreshPlaces();

    const auto& labels = rig.browser->getPlaceLabels();
    ASSERT_GE (labels.size(), 5);
    EXPECT_EQ (labels[0], u8 ("♪ ") + music().getFileName());
    const int musicRow = labels.indexOf ("Musik");
    ASSERT_GT (musicRow, 0);

    auto itemTexts = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
        return texts;
    };
    // The section header with the folder's path, then the items; the separator has no text.
    const juce::StringArray rootMenu { music().getFullPathName(), u8 ("Öffnen"), "Im Dateimanager zeigen", "",
                                       "Aus den Sample-Ordnern entfernen", "Ausgeblendete Orte wieder zeigen (off)" };
    EXPECT_EQ (itemTexts (rig.browser->placeMenu (0)), rootMenu);
    EXPECT_EQ (itemTexts (rig.browser->placeMenu (musicRow)), rootMenu) << "both rows are the root";
    EXPECT_EQ (rig.browser->placeMenu (labels.size()).getNumItems(), 0);

    const auto homeRow = labels.indexOf ("Benutzerordner");
    const juce::StringArray placeMenu { home().getFullPathName(), u8 ("Öffnen"), "Im Dateimanager zeigen", "",
                                        "Aus der Liste ausblenden", "Ausgeblendete Orte wieder zeigen (off)" };
    EXPECT_EQ (itemTexts (rig.browser->placeMenu (homeRow)), placeMenu);

    // A folder that is not there cannot be shown in the file manager.
    {
        auto k = rig.processor.lockKit();
        k->searchRoots = { music().getChildFile ("gone") };
    }
    rig.browser->refreshPlaces();
    EXPECT_EQ (itemTexts (rig.browser->placeMenu (0))[2], "Im Dateimanager zeigen (off)");
}

TEST (BrowserPlaces, MenuItemsChangeTheListsAndTheSettingsFile)
{
    LanguageScope german (trova::german);
    UserFolders user;
    TempDir t;
    const auto kicks = t.file ("Kicks"), kicksLower = t.file ("kicks");
    kicks.createDirectory();
    kicksLower.createDirectory();

    BrowserRig rig;
    rig.browser->volumeParents = {};
    trova::test::ChangeCounter changes (rig.processor.broadcaster);
    auto roots = [&rig] { return rig.processor.getSearchRoots(); };
    auto hidden = [&rig]
    {
        const auto k = std::as_const (rig.processor).lockKit();
        return k->hiddenPlaces;
    };

    // Two folders whose names differ only in letter case are two sample folders here.
    rig.browser->filesDropped ({ kicks.getFullPathName(), kicksLower.getFullPathName() }, 0, 0);
    ASSERT_EQ (roots(), (juce::Array<juce::File> { kicks, kicksLower }));
    EXPECT_EQ (setting ("searchRoots"), kicks.getFullPathName() + "\n" + kicksLower.getFullPathName());

    struct Step
    {
        const char* what;
        juce::File folder;
        int item;
        juce::Array<juce::File> roots;
        juce::StringArray hidden;
    };
    const auto musicPath = music().getFullPathName();
    const Step steps[] = {
        { "remove the lower-case root only", kicksLower, SampleBrowser::placeRemoveRoot, { kicks }, {} },
        { "hide Musik", music(), SampleBrowser::placeHide, { kicks }, { musicPath } },
        { "hide Musik again: listed once", music(), SampleBrowser::placeHide, { kicks }, { musicPath } },
        { "hide home", home(), SampleBrowser::placeHide, { kicks }, { musicPath, home().getFullPathName() } },
        { "show all", {}, SampleBrowser::placeShowAll, { kicks }, {} },
        { "remove a folder that is no root: nothing", kicksLower, SampleBrowser::placeRemoveRoot, { kicks }, {} },
        { "open shows it, changes no list", kicksLower, SampleBrowser::placeOpen, { kicks }, {} },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        const int before = changes.take();
        rig.browser->placeAction (s.folder, s.item);
        EXPECT_EQ (roots(), s.roots);
        EXPECT_EQ (hidden(), s.hidden);

        juce::StringArray rootPaths;
        for (const auto& r : s.roots)
            rootPaths.add (r.getFullPathName());
        EXPECT_EQ (setting ("searchRoots"), rootPaths.joinIntoString ("\n"));
        EXPECT_EQ (setting ("hiddenPlaces"), s.hidden.joinIntoString ("\n"));

        // The places follow at once: hidden rows are gone, roots come first.
        const auto& labels = rig.browser->getPlaceLabels();
        EXPECT_EQ (labels.contains ("Musik"), ! s.hidden.contains (musicPath));
        EXPECT_EQ (labels.contains ("Benutzerordner"), ! s.hidden.contains (home().getFullPathName()));
        EXPECT_EQ (labels[0], u8 ("♪ Kicks"));
        EXPECT_NE (labels[1], u8 ("♪ kicks"));
        if (s.item != SampleBrowser::placeOpen)
            EXPECT_GT (changes.take(), before) << "announced";
    }
    EXPECT_EQ (rig.browser->getCurrentRoot(), kicksLower.getFullPathName());

    // "Show all" is offered only while something is hidden, also on the empty part of the list.
    auto showAllEnabled = [] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == SampleBrowser::placeShowAll)
                return it.getItem().isEnabled;
        return false;
    };
    EXPECT_FALSE (showAllEnabled (rig.browser->backgroundMenu()));
    rig.browser->placeAction (music(), SampleBrowser::placeHide);
    EXPECT_TRUE (showAllEnabled (rig.browser->backgroundMenu()));
    EXPECT_TRUE (showAllEnabled (rig.browser->placeMenu (0)));

    // Without a program to show folders with, the status line says so.
    {
        const trova::test::EnvVar path ("PATH", t.dir().getFullPathName());
        rig.browser->placeAction (kicks, SampleBrowser::placeReveal);
    }
    EXPECT_EQ (rig.notices, juce::StringArray { u8 ("Dateimanager lässt sich nicht öffnen: ") + kicks.getFullPathName() });
}

TEST (BrowserPlaces, TheFirstFolderShownAndNavigation)
{
    UserFolders user;
    TempDir t;
    t.file ("first").createDirectory();
    t.file ("stored").createDirectory();

    {
        // A stored folder that is gone: the first search root.
        BrowserRig rig;
        {
            auto k = rig.processor.lockKit();
            k->ui.browserFolder = t.file ("deleted").getFullPathName();
            k->searchRoots = { t.file ("first"), t.file ("stored") };
        }
        SampleBrowser browser (rig.processor);
        EXPECT_EQ (browser.getCurrentRoot(), t.file ("first").getFullPathName());

        // "↑" to the parent, and at the root of the file system it stays there.
        browser.setSize (340, 720);
        click (browser.upButton);
        EXPECT_EQ (browser.getCurrentRoot(), t.dir().getFullPathName());
        browser.setRoot (juce::File ("/"));
        click (browser.upButton);
        EXPECT_EQ (browser.getCurrentRoot(), "/");
        EXPECT_EQ (browser.pathLabel.getText(), "/");

        // A search root that no longer exists is listed; clicking it shows nothing new.
        t.file ("first").deleteRecursively();
        browser.refreshPlaces();
        EXPECT_EQ (browser.getPlaceFolders()[0], t.file ("first"));
        browser.placeAction (t.file ("first"), SampleBrowser::placeOpen);
        EXPECT_EQ (browser.getCurrentRoot(), "/");
    }
    {
        BrowserRig rig;
        {
            auto k = rig.processor.lockKit();
            k->ui.browserFolder = t.file ("stored").getFullPathName();
        }
        SampleBrowser browser (rig.processor);
        EXPECT_EQ (browser.getCurrentRoot(), t.file ("stored").getFullPathName());
        EXPECT_EQ (browser.pathLabel.getText(), "stored");
        EXPECT_EQ (browser.pathLabel.getTooltip(), t.file ("stored").getFullPathName());

        // The editor hears of every folder shown.
        juce::Array<juce::File> told;
        browser.onRootChanged = [&told] (const juce::File& f) { told.add (f); };
        browser.setRoot (t.dir());
        browser.setRoot (t.file ("no such"));
        EXPECT_EQ (told, (juce::Array<juce::File> { t.dir() }));
    }
    {
        BrowserRig rig; // nothing stored, no search roots: the music folder
        EXPECT_EQ (rig.browser->getCurrentRoot(), music().getFullPathName());
    }
}
