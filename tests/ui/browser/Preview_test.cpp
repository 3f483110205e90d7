// Previewing the tree's selection and loading it into cells: quick stepping, the switches and
// what they set and save, "■ Stopp" against "↺ Zurück", one file, several files at the last
// cells, cell presets into the selected cells, and the info line.
#include "BrowserFixture.h"

#include "i18n/Settings.h"

#include <gtest/gtest.h>

using trova::test::BrowserRig;
using trova::test::click;
using trova::test::drain;
using trova::test::Gate;
using trova::test::LanguageScope;
using trova::test::ProcessorAccess;
using trova::test::sampleFile;
using trova::test::TempDir;
using trova::test::textFile;

namespace
{
// Cell n of a new kit answers key 36 + n. The preset test below counts on the same rule: cell 9
// has keyLow 45.
constexpr int cellKey = 36; // cell 0 of a new kit

// An empty string stands for "no preview sample". The path is copied into the result while the kit
// is still locked, so callers may compare it after the lock is gone.
juce::String previewPath (TrovalinProcessor& p)
{
    const auto k = std::as_const (p).lockKit();
    return k->previewSample != nullptr ? k->previewSample->path : juce::String();
}

// The cell that plays a preview in place of its own sample, or -1 when no cell does, as after
// "Zurück" or with in-cell previewing off.
int previewCell (TrovalinProcessor& p)
{
    const auto k = std::as_const (p).lockKit();
    return k->previewCell;
}

// A running count of preview requests. Its start value is not fixed, so tests note it first and
// compare differences.
int previewRequest (TrovalinProcessor& p)
{
    const auto k = std::as_const (p).lockKit();
    return k->previewRequest;
}

// Looks at the first layer only. It gives the path the layer refers to, empty for a cell without
// layers, so it tells which file was assigned and not whether the sample data arrived.
juce::String layerPath (TrovalinProcessor& p, int cell)
{
    const auto c = p.getCell (cell);
    return c.layers.empty() ? juce::String() : c.layers.front().ref.path;
}

// The pointer is copied under the slot's spin lock, which is held for no longer than that. The
// caller's copy keeps the player alive, so a test can later compare pointers to see whether the
// same player is still in place.
std::shared_ptr<TrovalinProcessor::Audition> pendingPlayer (TrovalinProcessor& p)
{
    const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
    return ProcessorAccess::auditionPending (p);
}

// Writes straight into the kit, past the browser's switches: a browser's buttons are not told
// here. The inner block limits how long the kit stays locked.
void setFlags (TrovalinProcessor& p, bool inContext, bool playOnSelect, bool loop = false)
{
    {
        auto k = p.lockKit();
        k->previewInContext = inContext;
        k->playOnSelect = playOnSelect;
        k->previewLoop = loop;
    }
}

// Sets the flags and then has the browser take them over. The kit lock has already been released
// when refresh runs.
void setFlags (BrowserRig& rig, bool inContext, bool playOnSelect, bool loop = false)
{
    setFlags (rig.processor, inContext, playOnSelect, loop);
    rig.browser->refresh();
}

// Calls the row's handler directly, without a first click that would select the row. Callers
// therefore set up the selection beforehand. A failed ASSERT in here leaves only this helper, not
// the test that called it.
void doubleClick (BrowserRig& rig, const juce::File& file)
{
    auto* item = rig.browser->fileTree.findItem (file);
    ASSERT_NE (item, nullptr) << file.getFullPathName();
    auto& tree = rig.browser->fileTree;
    item->itemDoubleClicked (trova::test::mouseAt (tree, {}, juce::ModifierKeys::leftButtonModifier, {}, 2));
}

// A preset file is a whole kit written as XML, with cell 0 carrying the content. Only the name is
// set, so the cell brings no sample.
juce::File writePreset (const juce::File& file, const juce::String& cellName)
{
    trova::Kit preset;
    preset.cells[0].name = cellName;
    EXPECT_TRUE (preset.toXml()->writeTo (file));
    return file;
}
} // namespace

TEST (BrowserPreview, TenQuickStepsLeaveOnlyTheLastOneHeard)
{
    TempDir t;
    juce::Array<juce::File> files;
    // Lengths run from 1000 to 1900 frames, so no two files have the same contents. The single
    // digits keep name order equal to index order, which the down key follows.
    for (int i = 0; i < 10; ++i)
        files.add (sampleFile (t.file ("step " + juce::String (i) + ".wav"), 1000 + 100 * i));

    BrowserRig rig;
    setFlags (rig, true, true);
    rig.show (t.dir());
    // Taken after the folder is listed, so that only the steps below are counted.
    const int before = previewRequest (rig.processor);

    {
        Gate gate (ProcessorAccess::samplePool (rig.processor)); // every job waits behind the last step
        // One selection and nine key presses make ten steps, from files[0] to files[9]. The gate
        // opens at the end of this block, before the drain.
        rig.select (files[0]);
        for (int i = 1; i < 10; ++i)
            rig.pressKey (juce::KeyPress::downKey);
    }
    drain (ProcessorAccess::samplePool (rig.processor));

    // All ten steps asked for a preview, although only the last may take effect. A count below ten
    // would mean that a step was swallowed, not overtaken.
    EXPECT_EQ (previewRequest (rig.processor), before + 10) << "one request per step";
    EXPECT_EQ (previewPath (rig.processor), files[9].getFullPathName());
    EXPECT_EQ (previewCell (rig.processor), 0);
    EXPECT_TRUE (rig.processor.keyboardState.isNoteOn (1, cellKey));
    EXPECT_EQ (rig.browser->getSelectedPaths(), juce::StringArray { files[9].getFullPathName() });
    EXPECT_TRUE (rig.browser->infoLabel.getText().startsWith ("step 9.wav\n"));

    // Growing the selection behind the same first file goes on playing it.
    rig.pressKey (juce::KeyPress::upKey);
    // Going up selects step 8 alone, which is a new first file and so the eleventh request.
    EXPECT_EQ (previewRequest (rig.processor), before + 11);
    // Step 9 joins the selection below step 8. The first file in tree order stays the same, so the
    // count must not move.
    rig.select (files[9], false);
    EXPECT_EQ (previewRequest (rig.processor), before + 11) << "the first selected is still step 8";
    drain (ProcessorAccess::samplePool (rig.processor));
    EXPECT_EQ (previewPath (rig.processor), files[8].getFullPathName());
    EXPECT_EQ (rig.browser->getSelectedPaths().size(), 2);

    // Without a focused cell the info line follows, nothing is previewed.
    rig.browser->currentCell = nullptr;
    // Step 3 was not selected before, so with a focused cell this would have been request twelve.
    rig.select (files[3]);
    EXPECT_EQ (previewRequest (rig.processor), before + 11);
    EXPECT_TRUE (rig.browser->infoLabel.getText().startsWith ("step 3.wav"));
}

TEST (BrowserPreview, InCellOffPlaysOnItsOwnAndLoopOffLetsThePassEnd)
{
    TempDir t;
    const auto loop = sampleFile (t.file ("loop.wav"), 48000);
    const auto preset = writePreset (t.file ("Pad.trovazelle"), "Pad");
    BrowserRig rig;
    rig.show (t.dir());

    // A click only flips a switch, so the results depend on the rig's start values: in-cell on,
    // loop off.
    click (rig.browser->inCellToggle); // off
    click (rig.browser->loopToggle);   // on
    {
        const auto k = std::as_const (rig.processor).lockKit();
        EXPECT_FALSE (k->previewInContext);
        EXPECT_TRUE (k->previewLoop);
    }
    // The fallback passed to getBoolValue is the opposite of what is expected. A setting that was
    // never written therefore fails the check and cannot pass by default.
    EXPECT_FALSE (trova::openSettings()->getBoolValue ("previewInContext", true));
    EXPECT_TRUE (trova::openSettings()->getBoolValue ("previewLoop", false));

    rig.select (loop);
    drain (ProcessorAccess::samplePool (rig.processor));
    EXPECT_EQ (previewCell (rig.processor), -1) << "the cell keeps its own sample";
    // Held on to so that the checks after each loop click can tell the same player from a
    // restarted one.
    const auto player = pendingPlayer (rig.processor);
    ASSERT_NE (player, nullptr);
    ASSERT_NE (player->sample, nullptr);
    EXPECT_EQ (player->sample->path, loop.getFullPathName());
    EXPECT_TRUE (player->loop.load());

    click (rig.browser->loopToggle); // off: this pass is the last
    EXPECT_EQ (pendingPlayer (rig.processor), player);
    EXPECT_FALSE (player->loop.load());
    EXPECT_FALSE (trova::openSettings()->getBoolValue ("previewLoop", true));
    click (rig.browser->loopToggle); // on again: the pass is not restarted, nor made to loop
    EXPECT_EQ (pendingPlayer (rig.processor), player);
    EXPECT_FALSE (player->loop.load());

    // A cell preset, selected, is previewed all the same (its cell has no sample: silence).
    rig.select (preset);
    drain (ProcessorAccess::samplePool (rig.processor));
    EXPECT_EQ (previewCell (rig.processor), -1);
    EXPECT_TRUE (trova::test::noticeOf (rig.processor).isEmpty()) << trova::test::noticeOf (rig.processor);
}

TEST (BrowserPreview, StopSilencesAndBackReturnsTheCell)
{
    LanguageScope german (trova::german);
    TempDir t;
    const auto file = sampleFile (t.file ("snare.wav"));
    BrowserRig rig;
    setFlags (rig, true, true);
    rig.show (t.dir());

    rig.select (file);
    drain (ProcessorAccess::samplePool (rig.processor));
    ASSERT_EQ (previewCell (rig.processor), 0);
    ASSERT_TRUE (rig.processor.keyboardState.isNoteOn (1, cellKey));

    // Stopping ends the note only. The preview stays in the cell and the row stays selected, while
    // "Zurück" below undoes all of it.
    click (rig.browser->stopButton);
    EXPECT_FALSE (rig.processor.keyboardState.isNoteOn (1, cellKey));
    EXPECT_EQ (previewCell (rig.processor), 0) << "the cell still plays the previewed file";
    EXPECT_EQ (previewPath (rig.processor), file.getFullPathName());
    EXPECT_FALSE (rig.browser->getSelectedPaths().isEmpty());

    click (rig.browser->backButton);
    EXPECT_EQ (previewCell (rig.processor), -1);
    EXPECT_TRUE (previewPath (rig.processor).isEmpty());
    EXPECT_TRUE (rig.browser->getSelectedPaths().isEmpty());
    EXPECT_TRUE (rig.browser->infoLabel.getText().startsWith ("Datei markieren"));

    // Hiding the browser ends an in-cell preview too.
    rig.browser->setVisible (true);
    rig.select (file);
    drain (ProcessorAccess::samplePool (rig.processor));
    ASSERT_EQ (previewCell (rig.processor), 0);
    rig.browser->setVisible (false);
    EXPECT_EQ (previewCell (rig.processor), -1);
}

TEST (BrowserPreview, SwitchesAreOffWhileInCellIsOff)
{
    BrowserRig rig;
    setFlags (rig, true, true);
    rig.browser->refresh();
    auto& b = *rig.browser;
    // The two buttons show one flag, previewWithCellParams, from opposite sides, so exactly one of
    // them is lit.
    EXPECT_TRUE (b.withParamsButton.getToggleState());
    EXPECT_FALSE (b.rawButton.getToggleState());

    click (b.rawButton);
    {
        const auto k = std::as_const (rig.processor).lockKit();
        EXPECT_FALSE (k->previewWithCellParams);
    }
    EXPECT_FALSE (b.withParamsButton.getToggleState());
    EXPECT_TRUE (b.rawButton.getToggleState());

    click (b.inCellToggle); // off
    EXPECT_FALSE (b.withParamsButton.isEnabled());
    EXPECT_FALSE (b.rawButton.isEnabled());
    EXPECT_FALSE (b.backButton.isEnabled());
    EXPECT_TRUE (b.stopButton.isEnabled());
    EXPECT_TRUE (b.loadButton.isEnabled());
    // The flag is false since the click on rawButton. Had this click got through, it would be
    // true.
    click (b.withParamsButton); // disabled: nothing happens
    {
        const auto k = std::as_const (rig.processor).lockKit();
        EXPECT_FALSE (k->previewWithCellParams);
    }

    click (b.playOnSelectToggle); // off; not saved
    {
        const auto k = std::as_const (rig.processor).lockKit();
        EXPECT_FALSE (k->playOnSelect);
    }

    click (b.inCellToggle); // on again
    EXPECT_TRUE (b.withParamsButton.isEnabled());
    click (b.withParamsButton);
    // This lock lasts to the end of the test. Declared after the rig, it is released before the
    // processor goes away.
    const auto k = std::as_const (rig.processor).lockKit();
    EXPECT_TRUE (k->previewWithCellParams);
    EXPECT_TRUE (k->previewInContext);
    EXPECT_TRUE (trova::openSettings()->getBoolValue ("previewInContext", false));
}

TEST (BrowserPreview, LoadingOneSeveralAndPresets)
{
    LanguageScope german (trova::german);
    TempDir t;
    const auto a = sampleFile (t.file ("hit 1.wav"), 1000);
    const auto b = sampleFile (t.file ("hit 2.wav"), 1100);
    const auto c = sampleFile (t.file ("hit 10.wav"), 1200);
    const auto preset = writePreset (t.file ("Snare.trovazelle"), "Snare");
    const auto broken = textFile (t.file ("broken.trovazelle"), "not a kit");
    BrowserRig rig;
    rig.show (t.dir());
    auto& pool = ProcessorAccess::samplePool (rig.processor);

    // One file into the focused cell; the preview goes first.
    rig.focus = 3;
    rig.select (b);
    click (rig.browser->loadButton);
    // The load is finished on the sample pool, so the cells are read only after it has run dry.
    drain (pool);
    EXPECT_EQ (layerPath (rig.processor, 3), b.getFullPathName());
    EXPECT_EQ (previewCell (rig.processor), -1);

    // Three files at cell 126: two cells are left, filled in name order.
    rig.focus = 126;
    // Selected out of order on purpose: the rows count as hit 1, hit 2, hit 10. Cells 126 and 127
    // take the first two and hit 10 is dropped. Plain character order would have put hit 10 into
    // cell 127.
    rig.select (c);
    rig.select (a, false);
    rig.select (b, false);
    click (rig.browser->loadButton);
    drain (pool);
    EXPECT_EQ (layerPath (rig.processor, 126), a.getFullPathName());
    EXPECT_EQ (layerPath (rig.processor, 127), b.getFullPathName());
    // A selection too long for the remaining cells is cut off at the end, not moved back to start
    // at an earlier cell.
    EXPECT_TRUE (layerPath (rig.processor, 125).isEmpty());

    // An audio file and a preset: only the audio file.
    rig.focus = 10;
    rig.select (preset);
    rig.select (c, false);
    click (rig.browser->loadButton);
    drain (pool);
    EXPECT_EQ (layerPath (rig.processor, 10), c.getFullPathName());
    // The preset would have brought the name "Snare", so an empty name shows that it was passed
    // over.
    EXPECT_TRUE (rig.processor.getCell (10).name.isEmpty());

    // A preset double-clicked goes into every selected cell, keys kept.
    rig.selection = { 4, 5, 9 };
    rig.select (preset);
    doubleClick (rig, preset);
    // No drain comes first: a preset has to be in its cells by the time the double-click returns.
    for (int cell : { 4, 5, 9 })
    {
        EXPECT_EQ (rig.processor.getCell (cell).name, "Snare") << cell;
        // The preset's own cell 0 sits at key 36. Copying its key along would put all three cells
        // there, instead of at 40, 41 and 45.
        EXPECT_EQ (rig.processor.getCell (cell).keyLow, 36 + cell) << cell;
    }
    EXPECT_TRUE (rig.processor.getCell (6).name.isEmpty());

    // "In Zelle laden" with only a preset selected loads it the same way.
    rig.selection = { 7 };
    // The preset's row is still selected from the step before, so only the target cell changes.
    click (rig.browser->loadButton);
    EXPECT_EQ (rig.processor.getCell (7).name, "Snare");

    // A file that is no kit: the info line says so; the cells stay.
    rig.selection = { 11 };
    rig.select (broken);
    doubleClick (rig, broken);
    EXPECT_EQ (rig.browser->infoLabel.getText(), "Kein Zellen-Preset: broken.trovazelle");
    EXPECT_TRUE (rig.processor.getCell (11).name.isEmpty());

    // No cell selected: nothing loaded, the info line emptied.
    rig.selection = {};
    rig.select (preset);
    doubleClick (rig, preset);
    EXPECT_TRUE (rig.browser->infoLabel.getText().isEmpty());

    // A double-clicked audio file loads the whole selection.
    rig.focus = 20;
    rig.select (a);
    rig.select (b, false);
    // The double-click lands on the second file, yet cell 20 gets the first: the tree's order
    // decides, not the row that was hit.
    doubleClick (rig, b);
    drain (pool);
    EXPECT_EQ (layerPath (rig.processor, 20), a.getFullPathName());
    EXPECT_EQ (layerPath (rig.processor, 21), b.getFullPathName());

    // Without a focused cell nothing loads.
    rig.browser->currentCell = nullptr;
    rig.select (c);
    click (rig.browser->loadButton);
    drain (pool);
    // Nothing in this test has loaded into cell 0, so a fallback to the first cell would show up
    // here.
    EXPECT_TRUE (layerPath (rig.processor, 0).isEmpty());
}

TEST (BrowserPreview, InfoLine)
{
    LanguageScope german (trova::german);
    TempDir t;
    const auto file = t.file ("kick.wav");
    // 13000 zero bytes are no WAV, but the line needs only the file's size: 13000 / 1024 is 12.7,
    // shown as 13 KB.
    juce::MemoryBlock bytes (13000, true);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto half = t.file ("half.wav"); // 2.5 KB: the half goes to the even neighbour
    juce::MemoryBlock halfBytes (2560, true);
    ASSERT_TRUE (half.replaceWithData (halfBytes.getData(), halfBytes.getSize()));

    BrowserRig rig;
    EXPECT_TRUE (rig.browser->infoLabel.getText().isEmpty()) << "empty until the first selection";

    rig.browser->showInfo (file);
    EXPECT_EQ (rig.browser->infoLabel.getText(), "kick.wav\n13 KB");
    rig.browser->showInfo (half);
    EXPECT_EQ (rig.browser->infoLabel.getText(), "half.wav\n2 KB");
    rig.browser->showInfo (t.file ("Pad.trovazelle"));
    EXPECT_TRUE (rig.browser->infoLabel.getText().startsWith ("Datei markieren")) << "a preset that is not there";
    // The content is a mere "x", no kit. The preset text goes by the file name and the file being
    // there, not by what is in it.
    textFile (t.file ("Pad.trovazelle"));
    rig.browser->showInfo (t.file ("Pad.trovazelle"));
    EXPECT_EQ (rig.browser->infoLabel.getText(),
               juce::String::fromUTF8 ("Pad.trovazelle\nZellen-Preset – klingt gerade in der Zelle; laden mit "
                                       "Doppelklick oder „In Zelle laden“"));
    // A folder, a missing file and an empty File all fall back to the hint.
    for (const auto& none : { t.dir(), t.file ("gone.wav"), juce::File() })
    {
        rig.browser->showInfo (none);
        EXPECT_TRUE (rig.browser->infoLabel.getText().startsWith ("Datei markieren: sie spielt sofort"));
    }

    // A change of language writes the line anew.
    rig.browser->showInfo (t.file ("Pad.trovazelle"));
    LanguageScope english (trova::english);
    // No file is passed, so the browser has to remember the one shown last to write its line in
    // the new language.
    rig.browser->applyLanguage();
    EXPECT_EQ (rig.browser->infoLabel.getText(),
               juce::String::fromUTF8 ("Pad.trovazelle\nCell preset – sounding in the cell now; load it with a "
                                       "double-click or “Load into cell”"));
    EXPECT_EQ (rig.browser->searchField.getTextToShowWhenEmpty(), juce::String::fromUTF8 ("Search …"));
    EXPECT_EQ (rig.browser->loadButton.getButtonText(), "Load into cell");
}

TEST (BrowserPreview, ARangeOfRowsIsOneSelectionChange)
{
    // Every row of a Shift range flips on its own; the listener hears of the range once.
    struct Counter : juce::FileBrowserListener
    {
        void selectionChanged() override { ++changes; }
        void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
        void fileDoubleClicked (const juce::File&) override {}
        void browserRootChanged (const juce::File&) override {}
        int changes = 0;
    };

    TempDir t;
    for (int i = 0; i < 6; ++i)
        sampleFile (t.file ("row " + juce::String (i) + ".wav"));
    BrowserRig rig;
    rig.show (t.dir());
    auto& tree = rig.browser->fileTree;
    Counter counter;
    // The browser is swapped out as listener, so the counter alone hears of the changes. It must
    // be put back at the end, because the counter is destroyed before the rig and the tree would
    // keep a dangling pointer.
    auto* const browserItself = std::exchange (tree.listener, &counter);

    // Only the first row clears the earlier selection; the other five add to it, as a Shift range
    // does.
    for (int i = 0; i < 6; ++i)
        tree.findItem (t.file ("row " + juce::String (i) + ".wav"))->setSelected (true, i == 0);
    EXPECT_EQ (counter.changes, 0) << "not while the rows flip";
    // No message loop runs in the test, so the pending change is delivered by hand.
    tree.deliverSelectionChange();
    EXPECT_EQ (counter.changes, 1);
    // The browser was not told of this selection, yet it reports six paths: they are read from the
    // tree when asked for.
    EXPECT_EQ (rig.browser->getSelectedPaths().size(), 6);

    tree.deliverSelectionChange();
    EXPECT_EQ (counter.changes, 1) << "nothing more pending";
    tree.listener = browserItself;
}
