// Cell presets from the editor: the answers of the save and load dialogs (called as the dialogs
// call them), the preset menu on a fixture folder, choosing the folder and showing it in the file
// manager.
#include "EditorFixture.h"
#include "MenuFixture.h"

#include "../RevealFixture.h"
#include "i18n/Settings.h"
#include "processor/FilesFixture.h"
#include "support/EnvVar.h"
#include "support/TempDir.h"

namespace
{
using trova::test::EditorTest;
using trova::test::dialogIn;
using trova::test::findIn;
using trova::test::systemHasDialogs;
using trova::test::idOf;
using trova::test::itemNamed;
using trova::test::itemsOf;
using trova::test::loadedLayer;
using trova::test::pumpMessages;
using trova::test::submenuNamed;
using trova::test::TempDir;
using trova::test::textsOf;
using trova::test::u8;
using trova::test::waitUntilIdle;
using trova::test::writeTone;

// The tests hand the editor the file a dialog would have returned, then check the status line, the
// processor's cells and the files on disk. Dialogs themselves are opened in the last test alone.
struct Presets : EditorTest
{
    TempDir tmp;

    // Writes the setting directly, past presetFolderChosen, so a test can also set a folder that
    // does not exist. An empty File stores an empty path, which brings back the default folder.
    // Saving at once puts the value on disk before the editor looks it up.
    static void setPresetFolder (const juce::File& folder)
    {
        auto settings = trova::openSettings();
        settings->setValue ("presetFolder", folder.getFullPathName());
        settings->saveIfNeeded();
    }

    // A sample cell with a decoded sample, named or not.
    void sampleCell (int cell, const juce::String& name, const juce::File& wav)
    {
        // The lock object lives until the function returns, so name, source and layer change under
        // one lock.
        auto k = processor.lockKit();
        auto& c = k->kit.cells[(size_t) cell];
        c.name = name;
        c.source = trova::Source::sample;
        c.layers = { loadedLayer (processor, wav) };
    }

    // Clearing the layers matters for the save test: with no sample in the cell, no wav is
    // expected beside its preset.
    void synthCell (int cell, const juce::String& name)
    {
        auto k = processor.lockKit();
        auto& c = k->kit.cells[(size_t) cell];
        c.name = name;
        c.source = trova::Source::synth;
        c.layers.clear();
        c[trova::P::cutoff] = 1234.0f;
    }

    // The preset a save wrote: its kit XML's cell 0.
    static std::optional<trova::Cell> written (const juce::File& f)
    {
        const auto xml = juce::parseXML (f);
        // A missing file and one that is not XML both end here, so a test can tell "nothing
        // readable written" from a cell with wrong contents.
        if (xml == nullptr)
            return std::nullopt;
        // A cell preset is stored as a whole kit, and its one cell sits at index 0.
        return trova::Kit::fromXml (*xml).cells[0];
    }

    // A preset file holding `cell` (with its samples beside it).
    juce::File presetFile (const juce::String& path, const trova::Cell& cell)
    {
        // Builds the same shape a save produces, a kit of one row and one column, but through
        // writeKitFile directly. The loading and menu tests therefore do not depend on the
        // editor's save path.
        trova::Kit kit;
        kit.cells[0] = cell;
        kit.rows = kit.columns = 1;
        const auto f = tmp.file (path);
        juce::String error;
        EXPECT_TRUE (TrovalinProcessor::writeKitFile (kit, f, true, error)) << error;
        return f;
    }
};

// ---- saving ----

TEST_F (Presets, SavingACellTable)
{
    // The file name comes back below: the copy beside the preset is looked for as "Kick 01.wav".
    const auto wav = writeTone (tmp.file ("src/Kick 01.wav"), 0.3f);
    sampleCell (0, "Alter Name", wav);
    sampleCell (1, {}, wav);
    synthCell (2, "Boom");
    {
        auto k = processor.lockKit();
        k->kit.cells[3] = trova::Cell(); // empty
    }

    struct Row
    {
        int cell;
        const char* chosen;
        const char* written;
        const char* cellName; // the name inside the preset
        bool samplesBeside;
    };
    // The rows cover three file names and two kinds of name. A right extension stays, .wav is
    // replaced, and a missing one is added. Both sample cells take the file's name, so "Alter
    // Name" becomes "Fat Kick" and the unnamed one "x", while the synth cell keeps "Boom" in a
    // file called Synth One.
    const Row rows[] = {
        { 0, "P/Fat Kick.trovazelle", "P/Fat Kick.trovazelle", "Fat Kick", true },
        { 1, "P/x.wav", "P/x.trovazelle", "x", true },
        { 2, "P/Drums/Synth One", "P/Drums/Synth One.trovazelle", "Boom", false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.chosen);
        editor->saveCellPresetChosen (r.cell, tmp.file (r.chosen));
        settle();
        const auto file = tmp.file (r.written);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (status(), "Preset gespeichert: " + file.getFileName());
        EXPECT_EQ (statusColour(), ostrel::cardText);
        const auto cell = written (file);
        ASSERT_TRUE (cell.has_value());
        EXPECT_EQ (cell->name, r.cellName);
        // For "P/Fat Kick.trovazelle" this is "P/Fat Kick Samples". The preset menu leaves out
        // folders with this ending, so the two naming rules have to stay in step.
        const auto beside = file.getParentDirectory().getChildFile (file.getFileNameWithoutExtension() + " Samples");
        EXPECT_EQ (beside.getChildFile ("Kick 01.wav").existsAsFile(), r.samplesBeside);
        // The remembered folder follows the file really written, so it moves from P to P/Drums
        // with the third row.
        EXPECT_EQ (TrovalinProcessor::lastPresetDir(), file.getParentDirectory());
        const auto xml = juce::parseXML (file);
        // The kit's own name is the file's name in all three rows, also in the third, where the
        // cell inside is still called "Boom".
        EXPECT_EQ (xml->getStringAttribute ("name"), file.getFileNameWithoutExtension());
        EXPECT_EQ (xml->getIntAttribute ("rows"), 1);
    }
    // The extension is changed before writing, so the name as chosen must not appear on disk as
    // well.
    EXPECT_FALSE (tmp.file ("P/x.wav").exists());
    EXPECT_EQ (written (tmp.file ("P/Drums/Synth One.trovazelle"))->source, trova::Source::synth);
    EXPECT_EQ (processor.getCell (0).name, "Alter Name") << "the live cell keeps its name";

    // An empty cell: told, nothing written.
    editor->saveCellPresetChosen (3, tmp.file ("P/Empty.trovazelle"));
    EXPECT_EQ (status(), "Die Zelle ist leer.");
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    EXPECT_FALSE (tmp.file ("P/Empty.trovazelle").exists());

    // A cancelled dialog does nothing.
    editor->saveCellPresetChosen (0, juce::File());
    // The message from the empty cell is still there, which shows that a cancel leaves the status
    // line alone. Cell 0 is filled, so the empty cell check cannot be what stopped the save.
    EXPECT_EQ (status(), "Die Zelle ist leer.");
}

TEST_F (Presets, AnExistingFileIsReplacedOnlyWhenConfirmed)
{
    synthCell (4, "Zap");
    const auto target = tmp.file ("Zap.trovazelle");
    // The text is not XML, so it cannot be mistaken for a preset: it must survive the refusal
    // unchanged and be gone after the consent.
    ASSERT_TRUE (target.replaceWithText ("old"));

    // Chosen as "Zap.wav": the file to be replaced is the forced one, and it is asked about.
    editor->saveCellPresetChosen (4, tmp.file ("Zap.wav"));
    // An assert, not an expect, because the key press that follows needs an open question to
    // answer.
    ASSERT_NE (editor->confirmWindow, nullptr);
    answer (juce::KeyPress::escapeKey);
    EXPECT_EQ (target.loadFileAsString(), "old");

    // The same request again: a refusal is not remembered, and the question has to come up anew.
    editor->saveCellPresetChosen (4, tmp.file ("Zap.wav"));
    answer (juce::KeyPress::returnKey);
    EXPECT_EQ (written (target)->name, "Zap");
    EXPECT_EQ (status(), "Preset gespeichert: Zap.trovazelle");

    // An empty cell is refused before any question.
    {
        auto k = processor.lockKit();
        k->kit.cells[4] = trova::Cell();
    }
    // The target exists by now, so a question would be due if the cell were filled. No window
    // therefore means that the empty check comes first.
    editor->saveCellPresetChosen (4, target);
    EXPECT_EQ (editor->confirmWindow, nullptr);
    EXPECT_EQ (status(), "Die Zelle ist leer.");
}

TEST_F (Presets, AWriteFailureIsToldInTheErrorColour)
{
    synthCell (0, "Zap");
    // A plain file stands where the path needs a folder, so making "blocker/inside" fails whatever
    // rights the test runs with.
    ASSERT_TRUE (tmp.file ("blocker").replaceWithText ("a file where a folder should be"));
    editor->saveCellPresetChosen (0, tmp.file ("blocker/inside/Zap.trovazelle"));
    EXPECT_TRUE (status().startsWith (u8 ("Ordner lässt sich nicht anlegen: "))) << status();
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
}

// ---- loading ----

TEST_F (Presets, LoadingGoesIntoTheSelectionOrOnlyIntoTheCellOutsideIt)
{
    trova::Cell source;
    source.name = "Clap";
    source.source = trova::Source::synth;
    source[trova::P::volume] = -7.0f;
    // Key 100 is far from the keys of the target cells, so a load that copied the keys along would
    // be noticed.
    source.keyLow = source.keyHigh = 100;
    const auto file = presetFile ("Lib/Clap.trovazelle", source);
    // Cells 1 to 3 are selected with 2 as the focus. Cell 6 stays outside, for the first of the
    // two loads.
    editor->matrix.select ({ 1, 2, 3 }, 2);
    settle();
    const auto keysBefore = processor.getCell (2).keyLow;

    // From the grid's menu on a cell outside the selection: that cell only.
    editor->loadCellPresetChosen (6, file);
    EXPECT_EQ (processor.getCell (6).name, "Clap");
    for (int c : { 1, 2, 3 })
        EXPECT_NE (processor.getCell (c).name, "Clap") << c;
    // Loading moves the remembered folder just as saving does.
    EXPECT_EQ (TrovalinProcessor::lastPresetDir(), tmp.file ("Lib"));

    // On a selected cell: all three, each keeping its keys; success is not told here.
    const auto statusBefore = status();
    editor->loadCellPresetChosen (2, file);
    for (int c : { 1, 2, 3 })
    {
        const auto cell = processor.getCell (c);
        EXPECT_EQ (cell.name, "Clap") << c;
        EXPECT_EQ (cell[trova::P::volume], -7.0f) << c;
        // Cell c starts out on key 36 + c, so cell 2 must still be on 38 and not on the preset's
        // 100.
        EXPECT_EQ (cell.keyLow, 36 + c) << c;
    }
    EXPECT_EQ (processor.getCell (2).keyLow, keysBefore);
    EXPECT_EQ (status(), statusBefore);
    waitUntilIdle (processor);
}

TEST_F (Presets, AFileThatIsNoPresetChangesNothing)
{
    const auto notes = tmp.file ("notes.trovazelle");
    // The extension is right and the XML is well formed; just the root element is foreign. The
    // refusal must therefore come from reading the contents.
    ASSERT_TRUE (notes.replaceWithText ("<Notes/>"));
    editor->matrix.select ({ 0, 1 }, 0);
    const auto before = processor.getCell (0);
    editor->loadCellPresetChosen (0, notes);
    EXPECT_EQ (status(), "Kein Zellen-Preset: notes.trovazelle");
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    EXPECT_EQ (processor.getCell (0).name, before.name);
    EXPECT_EQ (processor.getCell (0).layers.size(), before.layers.size());

    // Nothing chosen, or a file that went away: nothing at all.
    editor->showStatus ("x");
    // The "x" put into the status line is a marker: if either call reported something, it would be
    // overwritten.
    editor->loadCellPresetChosen (0, juce::File());
    editor->loadCellPresetChosen (0, tmp.file ("gone.trovazelle"));
    EXPECT_EQ (status(), "x");
}

// ---- the menu ----

TEST_F (Presets, TheMenuListsThePresetFolder)
{
    trova::Cell snare;
    snare.source = trova::Source::synth;
    snare.name = "Snare";
    presetFile ("Presets/Snare.trovazelle", snare);
    presetFile ("Presets/Toms/Low Tom.trovazelle", snare);
    // This file has the preset extension but lies in the samples folder of Low Tom, so the Toms
    // submenu must not show it.
    presetFile ("Presets/Toms/Low Tom Samples/stray.trovazelle", snare);
    presetFile ("Presets/a/b/c/d/Four.trovazelle", snare);
    presetFile ("Presets/a/b/c/d/e/Five.trovazelle", snare);
    tmp.file ("Presets/Empty").createDirectory();
    setPresetFolder (tmp.file ("Presets"));

    // One cell, an empty one: save disabled, "Laden".
    {
        auto k = processor.lockKit();
        k->kit.cells[0] = trova::Cell();
    }
    auto menu = editor->buildPresetMenu();
    // The separators show up as "---" in this list. The tree sits between the "Laden" header and
    // the second separator, folders before files and sorted without case, hence "a" before "Toms".
    // The folder called Empty does not appear.
    EXPECT_EQ (textsOf (menu), (juce::StringArray { u8 ("Zelle als Preset speichern …"), "---", "Laden", "a", "Toms", "Snare", "---",
                                                    u8 ("Aus Datei laden …"), "Preset-Ordner im Dateimanager zeigen",
                                                    u8 ("Preset-Ordner wählen …  (Presets)") }));
    EXPECT_FALSE (itemNamed (menu, u8 ("Zelle als Preset speichern …"))->isEnabled);
    // Index 2 is "Laden", after the save item and the separator. It is a heading over the tree and
    // not something to click.
    EXPECT_TRUE (itemsOf (menu)[2].isSectionHeader);
    EXPECT_EQ (textsOf (submenuNamed (menu, "Toms")), (juce::StringArray { "Low Tom" }));
    auto deep = submenuNamed (menu, "a");
    for (const char* name : { "b", "c", "d" })
        deep = submenuNamed (deep, name);
    EXPECT_EQ (textsOf (deep), (juce::StringArray { "Four" })) << "four levels down, not five";

    // Three cells, a filled focus: save enabled, "Laden in 3 Zellen".
    synthCell (5, "Zap");
    editor->matrix.select ({ 4, 5, 6 }, 5);
    menu = editor->buildPresetMenu();
    EXPECT_TRUE (itemNamed (menu, u8 ("Zelle als Preset speichern …"))->isEnabled);
    EXPECT_TRUE (itemNamed (menu, "Laden in 3 Zellen")->isSectionHeader);

    // A preset item loads into every selected cell and tells it once.
    editor->handlePresetMenu (idOf (menu, "Snare"));
    for (int c : { 4, 5, 6 })
    {
        EXPECT_EQ (processor.getCell (c).name, "Snare") << c;
        // As with the dialog, the keys stay with the cells: 40, 41 and 42 here.
        EXPECT_EQ (processor.getCell (c).keyLow, 36 + c) << c;
    }
    EXPECT_EQ (status(), "Preset geladen: Snare");
    EXPECT_EQ (statusColour(), ostrel::cardText);
    waitUntilIdle (processor);

    // A preset that went away since the menu was built: the processor's reason, in orange.
    ASSERT_TRUE (tmp.file ("Presets/Snare.trovazelle").deleteFile());
    // The menu is deliberately not rebuilt, so the old id still stands for the deleted file and
    // the failure shows when loading.
    editor->handlePresetMenu (idOf (menu, "Snare"));
    EXPECT_TRUE (status().startsWith ("Kein Zellen-Preset: ")) << status();
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
}

TEST_F (Presets, AFolderWithoutPresetsAndOneTooBigToList)
{
    // This folder exists and is empty, unlike the next one, which is missing. Both end in the same
    // disabled note, but by different ways.
    setPresetFolder (tmp.file ("None"));
    tmp.file ("None").createDirectory();
    const auto empty = u8 ("(noch keine Presets im Preset-Ordner)");
    auto menu = editor->buildPresetMenu();
    ASSERT_TRUE (itemNamed (menu, empty).has_value());
    EXPECT_FALSE (itemNamed (menu, empty)->isEnabled);

    // A folder that does not exist falls back to the default one, which does not exist either.
    setPresetFolder (tmp.file ("Gone"));
    menu = editor->buildPresetMenu();
    EXPECT_TRUE (itemNamed (menu, empty).has_value());
    // The label names the folder really in use, so it shows the default "Zellen-Presets" and not
    // the "Gone" from the settings.
    EXPECT_TRUE (itemNamed (menu, u8 ("Preset-Ordner wählen …  (Zellen-Presets)")).has_value());

    // More folders than the tree reads: it ends with a disabled item that says so.
    for (int i = 0; i < 2100; ++i)
        tmp.file ("Big/f" + juce::String (i).paddedLeft ('0', 4)).createDirectory();
    trova::Cell c;
    c.source = trova::Source::synth;
    // The numbers are padded to four digits, so name order is number order. f2099 comes last and
    // falls beyond the limit, while f0001 comes second and is read.
    presetFile ("Big/f2099/late.trovazelle", c);
    presetFile ("Big/f0001/early.trovazelle", c);
    setPresetFolder (tmp.file ("Big"));
    menu = editor->buildPresetMenu();
    const auto cut = u8 ("(Liste gekürzt: zu viele Ordner oder Presets)");
    ASSERT_TRUE (itemNamed (menu, cut).has_value());
    EXPECT_FALSE (itemNamed (menu, cut)->isEnabled);
    EXPECT_TRUE (itemNamed (menu, "f0001").has_value());
    EXPECT_FALSE (itemNamed (menu, "f2099").has_value());
    // One preset was found before the cut, so the note about an empty folder would be wrong here;
    // the two notes must not appear together.
    EXPECT_FALSE (itemNamed (menu, empty).has_value());
}

TEST_F (Presets, ChoosingTheFolder)
{
    const auto folder = tmp.file (u8 ("Meine Presets"));
    ASSERT_TRUE (folder.createDirectory());
    editor->presetFolderChosen (folder);
    EXPECT_EQ (trova::openSettings()->getValue ("presetFolder"), folder.getFullPathName());
    EXPECT_EQ (TrovalinProcessor::cellPresetFolder(), folder);
    // Choosing the folder also moves the place where the next save or load dialog opens.
    EXPECT_EQ (TrovalinProcessor::lastPresetDir(), folder);
    EXPECT_EQ (status(), "Preset-Ordner: " + folder.getFullPathName());
    EXPECT_TRUE (itemNamed (editor->buildPresetMenu(), u8 ("Preset-Ordner wählen …  (Meine Presets)")).has_value());

    // A file, nothing or a folder that went away: nothing changes.
    ASSERT_TRUE (tmp.file ("file.txt").replaceWithText ("x"));
    // A file instead of a folder, a cancelled dialog and a missing folder each have to leave the
    // earlier choice in force.
    for (const auto& f : { tmp.file ("file.txt"), juce::File(), tmp.file ("gone") })
        editor->presetFolderChosen (f);
    EXPECT_EQ (TrovalinProcessor::cellPresetFolder(), folder);
}

TEST_F (Presets, TheFolderIsShownWithItsNameAsOneArgument)
{
    using trova::test::fakeXdgOpen;
    using trova::test::recorded;
    fakeXdgOpen (tmp.file ("bin"));
    const auto record = tmp.file ("record");
    trova::test::RevealEnvironment env (tmp.file ("bin"), record);

    // A shell would split this name at the spaces and run the parts in $() and backticks. Passed
    // on as a plain argument, it arrives unchanged.
    const auto folder = tmp.file ("work").getChildFile ("$(touch pwned) `touch pwned2`");
    ASSERT_TRUE (folder.createDirectory());
    setPresetFolder (folder);
    editor->handlePresetMenu (TrovalinEditor::presetRevealItem);
    // The record holds the number of arguments and then the argument itself, so a name split at
    // its spaces would show in the count already.
    EXPECT_EQ (recorded (record), (juce::StringArray { "1", folder.getFullPathName() }));
    for (const char* made : { "pwned", "pwned2" })
    {
        // A command that did run would leave a file in its working folder, so both the temporary
        // folder and the current one are searched. The pattern has no wildcard, so the fixture
        // folder with "pwned" inside its longer name does not match.
        EXPECT_TRUE (tmp.dir().findChildFiles (juce::File::findFilesAndDirectories, true, made).isEmpty()) << made;
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (made).exists()) << made;
    }

    // The default folder is made first when it does not exist yet.
    setPresetFolder ({});
    // Without this, the entry from the first call could be taken for the second one's.
    record.deleteFile();
    const auto standard = TrovalinProcessor::cellPresetFolder();
    // The folder has to be missing beforehand, or the check after the call would prove nothing
    // about who made it.
    ASSERT_FALSE (standard.exists());
    editor->handlePresetMenu (TrovalinEditor::presetRevealItem);
    EXPECT_TRUE (standard.isDirectory());
    EXPECT_EQ (recorded (record), (juce::StringArray { "1", standard.getFullPathName() }));
}

TEST_F (Presets, WithoutAFileManagerTheStatusLineSaysSo)
{
    tmp.file ("empty").createDirectory();
    {
        // With an empty folder as the whole PATH, xdg-open cannot be found. The variable is
        // confined to the inner block, so the checks after it run with the usual PATH.
        const trova::test::EnvVar path ("PATH", tmp.file ("empty").getFullPathName());
        editor->handlePresetMenu (TrovalinEditor::presetRevealItem);
    }
    EXPECT_EQ (status(), u8 ("Dateimanager lässt sich nicht öffnen: ") + TrovalinProcessor::cellPresetFolder().getFullPathName());
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
}

} // namespace

namespace
{
TEST_F (Presets, TheDialogsOpenWhereTheyShould)
{
    if (systemHasDialogs())
        GTEST_SKIP() << "the system's own dialogs are installed; they are not driven here";

    // Result 0 is a cancel. The messages are pumped because JUCE finishes a modal dismissal
    // through the message loop; without that, the next dialogIn could still find the old window.
    const auto close = [this]
    {
        if (auto* box = dialogIn (*editor))
            box->exitModalState (0);
        pumpMessages();
    };

    // Save: in the last preset folder (made for it), proposing the cell's name, else its
    // sample's, else "Zelle".
    const auto wav = writeTone (tmp.file ("Clap 3.wav"), 0.2f);
    // The slash cannot be part of a file name, so the proposal has to drop it: "Big/Clap" becomes
    // "BigClap".
    sampleCell (0, "Big/Clap", wav);
    sampleCell (1, {}, wav);
    const auto folder = TrovalinProcessor::lastPresetDir();
    // Removed so that the check after the loop can show that opening the save dialog makes the
    // folder again.
    folder.deleteRecursively(); // in the tests' own home
    ASSERT_FALSE (folder.exists());
    const struct
    {
        int cell;
        const char* proposal;
    } rows[] = { { 0, "BigClap.trovazelle" }, { 1, "Clap 3.trovazelle" }, { 2, "Zelle.trovazelle" } };
    // Cell 1 has no name and falls back to its wav, "Clap 3". Cell 2 was given neither name nor
    // sample and gets "Zelle".
    for (const auto& r : rows)
    {
        editor->saveCellPreset (r.cell);
        auto* box = dialogIn (*editor);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Zelle als Preset speichern");
        auto* browser = findIn<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_TRUE (browser->isSaveMode());
        EXPECT_EQ (browser->getSelectedFile (0), folder.getChildFile (r.proposal));
        close();
    }
    EXPECT_TRUE (folder.isDirectory());

    // Load: in the last preset folder; a file typed and opened goes into the cell.
    trova::Cell snare;
    snare.source = trova::Source::synth;
    snare.name = "Snare";
    presetFile ("Lib/Snare.trovazelle", snare);
    TrovalinProcessor::rememberPresetDir (tmp.file ("Lib"));
    // This is the callback the grid's own menu uses, so the way from the grid to the editor is
    // tested along with the dialog.
    editor->matrix.onLoadPreset (9);
    auto* box = dialogIn (*editor);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Zellen-Preset laden");
    auto* browser = findIn<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), tmp.file ("Lib"));
    close();

    // The folder: folders only, at the preset folder's parent.
    setPresetFolder (tmp.file ("Lib"));
    editor->handlePresetMenu (TrovalinEditor::presetFolderItem);
    box = dialogIn (*editor);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), juce::String::fromUTF8 ("Ordner für Zellen-Presets wählen"));
    browser = findIn<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    // The browser starts one level above Lib, so the current preset folder is itself among the
    // entries to choose from.
    EXPECT_EQ (browser->getRoot(), tmp.dir());
    close();
}
} // namespace
