// The processor's keys of the settings file.
#include "ProcessorFixture.h"

#include "i18n/Settings.h"
#include "processor/ProcessorSettings.h"

#include <gtest/gtest.h>

namespace
{
// Every test starts and ends without a settings file.
struct SettingsTest : ::testing::Test
{
    // This is the file the processor itself reads, so a leftover from another test would alter the
    // defaults. Deleting it beforehand too covers suites that do not use this fixture.
    void SetUp() override { trova::settingsFile().deleteFile(); }
    void TearDown() override { trova::settingsFile().deleteFile(); }

    static void store (const juce::String& key, const juce::String& value)
    {
        auto f = trova::openSettings();
        f->setValue (key, value);
        f->saveIfNeeded();
    }

    // Opens the file anew on each call and thus sees what was really saved. The fallback text
    // tells a key that is not there from one stored with an empty value.
    static juce::String stored (const juce::String& key)
    {
        return trova::openSettings()->getValue (key, "<absent>");
    }
};
} // namespace

TEST_F (SettingsTest, NoFileGivesTheDefaults)
{
    TrovalinProcessor p;
    auto k = p.lockKit();
    EXPECT_TRUE (k->searchRoots.isEmpty());
    EXPECT_TRUE (k->hiddenPlaces.isEmpty());
    EXPECT_TRUE (k->previewInContext);
    EXPECT_FALSE (k->previewLoop);
}

TEST_F (SettingsTest, ReadingFiltersTheLists)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Of seven entries three remain, in their order: the relative path, the empty line, the second
    // /data/drums and the drive path, which is not absolute here, are dropped, and ~ becomes the
    // home folder.
    store ("searchRoots", "/data/drums\nrelative/folder\n\n/data/drums\n~/Samples\nC:\\Windows\n/data/Loops");
    // Lines that are empty or hold only blanks or a tab are dropped.
    store ("hiddenPlaces", "Desktop\n\n   \nMusic\n\t\nVolumes");
    // Both switches are stored as the opposite of their defaults, so a value that was not read
    // would show.
    store ("previewInContext", "0");
    store ("previewLoop", "1");

    TrovalinProcessor p;
    auto k = p.lockKit();
    ASSERT_EQ (k->searchRoots.size(), 3);
    EXPECT_EQ (k->searchRoots[0], juce::File ("/data/drums"));
    EXPECT_EQ (k->searchRoots[1], home.getChildFile ("Samples"));
    EXPECT_EQ (k->searchRoots[2], juce::File ("/data/Loops"));
    EXPECT_EQ (k->hiddenPlaces, juce::StringArray ({ "Desktop", "Music", "Volumes" }));
    EXPECT_FALSE (k->previewInContext);
    EXPECT_TRUE (k->previewLoop);
    EXPECT_EQ (p.getSearchRoots(), k->searchRoots);
}

TEST_F (SettingsTest, SavingWritesItsKeysAndKeepsTheOthers)
{
    // These keys are not the processor's own and have to survive its saving.
    store ("language", "3");
    store ("presetFolder", "/somewhere");

    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->searchRoots.add (juce::File ("/a/b"));
        k->searchRoots.add (juce::File ("/c"));
        k->hiddenPlaces.add ("Desktop");
        k->previewLoop = true;
    }
    store ("lastPresetDir", "/written/meanwhile"); // another writer between reading and saving
    // Saving must start from the file as it is now. Writing back a copy read at construction would
    // lose the key stored just above.
    p.saveSettings();

    EXPECT_EQ (stored ("searchRoots"), "/a/b\n/c");
    EXPECT_EQ (stored ("hiddenPlaces"), "Desktop");
    // Never changed in this test, yet written: a default is stored like any other value.
    EXPECT_EQ (stored ("previewInContext"), "1");
    EXPECT_EQ (stored ("previewLoop"), "1");
    EXPECT_EQ (stored ("language"), "3");
    EXPECT_EQ (stored ("presetFolder"), "/somewhere");
    EXPECT_EQ (stored ("lastPresetDir"), "/written/meanwhile");

    // No roots: an empty text, which reads back as no folders.
    {
        auto k = p.lockKit();
        k->searchRoots.clear();
    }
    p.saveSettings();
    // The key stays with an empty value instead of being removed.
    EXPECT_EQ (stored ("searchRoots"), "");
    TrovalinProcessor again;
    EXPECT_TRUE (again.getSearchRoots().isEmpty());
    auto kAgain = again.lockKit();
    EXPECT_EQ (kAgain->hiddenPlaces, juce::StringArray ({ "Desktop" }));
    EXPECT_TRUE (kAgain->previewLoop);
}

TEST_F (SettingsTest, ShowAllPlacesSavesAndNotifiesEvenWithNothingHidden)
{
    TrovalinProcessor p;
    trova::test::ChangeCounter changes (p.broadcaster);
    p.showAllPlaces();
    EXPECT_EQ (changes.take(), 1);
    // An empty value rather than the fallback text proves that the call saved although there was
    // nothing to clear.
    EXPECT_EQ (stored ("hiddenPlaces"), "");

    {
        auto k = p.lockKit();
        k->hiddenPlaces.add ("Music");
    }
    p.saveSettings();
    EXPECT_EQ (stored ("hiddenPlaces"), "Music");
    // Clears the list and saves by itself, without a call to saveSettings.
    p.showAllPlaces();
    EXPECT_EQ (stored ("hiddenPlaces"), "");
    EXPECT_EQ (changes.take(), 2);
}

TEST (ProcessorSettings, ReadAndWriteOnAFileOfItsOwn)
{
    // A temporary file keeps this test away from the shared settings file, so it needs no fixture.
    const auto file = juce::File::createTempFile ("settings");
    {
        juce::PropertiesFile props (file, trova::settingsOptions());
        trova::ProcessorSettings s;
        // The spaces here and in the hidden place check that entries are not split or shortened at
        // them.
        s.searchRoots.add (juce::File ("/x y/z"));
        s.hiddenPlaces.add ("Ort mit Leerzeichen");
        s.previewInContext = false;
        s.write (props);
        props.setValue ("other", 42);
        props.saveIfNeeded();
    }
    // A second object on the same file, so the values come from disk and not from the memory of
    // the first.
    juce::PropertiesFile props (file, trova::settingsOptions());
    const auto s = trova::ProcessorSettings::read (props);
    ASSERT_EQ (s.searchRoots.size(), 1);
    EXPECT_EQ (s.searchRoots[0].getFullPathName(), "/x y/z");
    EXPECT_EQ (s.hiddenPlaces[0], "Ort mit Leerzeichen");
    EXPECT_FALSE (s.previewInContext);
    EXPECT_FALSE (s.previewLoop);
    EXPECT_EQ (props.getIntValue ("other"), 42);
    file.deleteFile();
}
