// The kit buttons: what the answers of the load and save dialogs do (called as the dialogs call
// them), "Neu" with its question, and the framework's own dialog box opened in the window.
#include "EditorFixture.h"

#include "model/MasterParams.h"
#include "processor/FilesFixture.h"
#include "support/RenderHarness.h"
#include "support/TempDir.h"

namespace
{
using trova::test::EditorTest;
using trova::test::dialogIn;
using trova::test::findIn;
using trova::test::systemHasDialogs;
using trova::test::loadedLayer;
using trova::test::pumpMessages;
using trova::test::TempDir;
using trova::test::writeTone;

// The tests prepare the live kit directly under lockKit(), call what a dialog or button would
// call, and then compare the kit, the files on disk and the status line. The kit's lock is kept to
// short blocks that end before the editor is called.
struct KitFiles : EditorTest
{
    TempDir tmp;

    // The name is copied into the return value before k goes out of scope and releases the kit, so
    // the caller holds no lock.
    juce::String kitName()
    {
        const auto k = processor.lockKit();
        return k->kit.name;
    }

    juce::String kitFile()
    {
        const auto k = processor.lockKit();
        return k->kitFile;
    }

    // Loading a kit raises this number by one, so an unchanged value shows that no kit was loaded.
    int generation()
    {
        const auto k = processor.lockKit();
        return k->generation;
    }

    // A parameter stores its value as 0 to 1; this converts it to the parameter's own range. The
    // id must exist, since getParameter returns null for an unknown one.
    float hostValue (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // The counterpart of hostValue: takes a value in the parameter's own range, such as -9 for
    // "volume", and converts it to 0 to 1 before it is set.
    void setHost (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

TEST_F (KitFiles, SavingUnderAnotherExtensionWritesATrovaFile)
{
    const auto kick = writeTone (tmp.file ("src/kick.wav"), 0.1f);
    {
        auto k = processor.lockKit();
        k->kit.cells[0].layers = { loadedLayer (processor, kick) };
        // A layer that knows its file but has no sample, as when the file was not found. Saving
        // can keep the reference but has nothing to copy.
        trova::Layer missing;
        missing.ref.path = "/nowhere/tom.wav";
        missing.ref.file = "tom.wav";
        missing.missing = true;
        k->kit.cells[3].layers = { missing };
    }

    // The folder "Kits" does not exist yet, so the save has to create it as well as exchange the
    // extension.
    editor->saveKitChosen (tmp.file ("Kits/Loop.wav"));
    settle();

    const auto file = tmp.file ("Kits/Loop.trova");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (tmp.file ("Kits/Loop.wav").exists());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // The kit takes its name from the file, without the extension.
    EXPECT_EQ (xml->getStringAttribute ("name"), "Loop");
    // Read back through Kit::fromXml: the file holds every master parameter, although this test
    // set none of them.
    EXPECT_EQ ((int) trova::Kit::fromXml (*xml).masterParams.size(), trova::kNumMasterParams);

    // The status line: saved, and the missing sample that could not be copied, as an alert.
    EXPECT_TRUE (status().startsWith ("Gespeichert: Loop.trova")) << status();
    EXPECT_TRUE (status().contains ("1 fehlende Samples wurden nicht mitkopiert.")) << status();
    // The save worked, yet the colour is the one for alerts, because a sample was left out.
    EXPECT_EQ (statusColour(), ostrel::sunOrange);

    // The kit line and the live kit follow the file; the layer points at its copy.
    EXPECT_EQ (editor->kitLabel.getText(), "Kit: Loop");
    EXPECT_EQ (editor->kitLabel.getTooltip(), file.getFullPathName());
    const auto layer = processor.getCell (0).layers.front();
    EXPECT_EQ (layer.ref.path, tmp.file ("Kits/Loop Samples/kick.wav").getFullPathName());
    // The relative path starts at the kit's folder, next to the absolute one that also points at
    // the copy.
    EXPECT_EQ (layer.ref.relative, "Loop Samples/kick.wav");

    // A kit without missing samples: the plain message; without "mit Samples": no copies.
    {
        auto k = processor.lockKit();
        k->kit.cells[3].layers.clear();
    }
    editor->withSamplesToggle.setToggleState (false, juce::dontSendNotification);
    // A name with no extension gets ".trova" added, just as a wrong extension is replaced.
    editor->saveKitChosen (tmp.file ("Plain/Beat"));
    settle();
    EXPECT_EQ (status(), "Gespeichert: Beat.trova");
    EXPECT_EQ (statusColour(), ostrel::cardText);
    EXPECT_TRUE (tmp.file ("Plain/Beat.trova").existsAsFile());
    // Cell 0 still has its sample, so it is the switched-off toggle that prevents the folder, not
    // a lack of samples.
    EXPECT_FALSE (tmp.file ("Plain/Beat Samples").exists());
    EXPECT_EQ (editor->saveProposal(), tmp.file ("Plain/Beat.trova")) << "the next save proposes the same file";
}

TEST_F (KitFiles, AnExistingKitUnderTheForcedNameIsReplacedOnlyWhenConfirmed)
{
    const auto target = tmp.file ("Loop.trova");
    ASSERT_TRUE (target.replaceWithText ("older kit"));

    // The name given does not exist, but the one it is turned into does. The question must
    // therefore depend on Loop.trova, after the extension has been exchanged.
    editor->saveKitChosen (tmp.file ("Loop.wav"));
    ASSERT_NE (editor->confirmWindow, nullptr);
    EXPECT_EQ (editor->confirmWindow->title, "Kit speichern");
    EXPECT_TRUE (editor->confirmWindow->message.contains (juce::String::fromUTF8 ("„Loop.trova“"))) << editor->confirmWindow->message;
    EXPECT_EQ (editor->confirmWindow->confirmButton.getButtonText(), "Ersetzen");
    answer (juce::KeyPress::escapeKey);
    // Escape leaves everything as it was: the file on disk, the status line and the kit's own
    // path.
    EXPECT_EQ (target.loadFileAsString(), "older kit");
    EXPECT_TRUE (status().isEmpty());
    EXPECT_TRUE (kitFile().isEmpty());

    // "mit Samples" counts as it was when the dialog answered, not when the question is.
    editor->saveKitChosen (tmp.file ("Loop.wav"));
    editor->withSamplesToggle.setToggleState (false, juce::dontSendNotification);
    answer (juce::KeyPress::returnKey);
    settle();
    // "TrovaKit" is the root element of a kit file, so the old text has really been replaced.
    EXPECT_TRUE (target.loadFileAsString().contains ("TrovaKit"));
    EXPECT_EQ (status(), "Gespeichert: Loop.trova");
    EXPECT_EQ (kitFile(), target.getFullPathName());

    // Chosen under its own name: the same one question (the dialog asks none of its own).
    editor->showStatus ({});
    // The status line was emptied first, because the save before left the very message that is
    // expected again.
    editor->saveKitChosen (target);
    ASSERT_NE (editor->confirmWindow, nullptr);
    answer (juce::KeyPress::returnKey);
    EXPECT_EQ (status(), "Gespeichert: Loop.trova");

    // A new file: no question.
    editor->saveKitChosen (tmp.file ("Fresh.wav"));
    EXPECT_EQ (editor->confirmWindow, nullptr);
    // Read without settle(): with no question to answer, the kit is written and reported before
    // saveKitChosen returns.
    EXPECT_EQ (status(), "Gespeichert: Fresh.trova");
}

TEST_F (KitFiles, AFailedSaveShowsWhyAndLeavesTheKit)
{
    const auto kick = writeTone (tmp.file ("src/kick.wav"), 0.1f);
    {
        auto k = processor.lockKit();
        k->kit.cells[0].layers = { loadedLayer (processor, kick) };
        k->kit.name = "Vorher";
        k->kitFile = tmp.file ("Vorher.trova").getFullPathName();
    }
    // A plain file where the folder should be makes the save fail whatever rights the tests run
    // with, which a write-protected folder would not ensure.
    ASSERT_TRUE (tmp.file ("blocker").replaceWithText ("a file where the folder should be"));

    editor->saveKitChosen (tmp.file ("blocker/Loop.trova"));
    settle();
    // The message names the path that stood in the way, not just the kit that was to be saved.
    EXPECT_TRUE (status().contains (tmp.file ("blocker").getFullPathName())) << status();
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    // A successful save renames the kit and points its layers at the copies. None of that may
    // reach the live kit when writing fails, or it would refer to files that do not exist.
    EXPECT_EQ (kitName(), "Vorher");
    EXPECT_EQ (kitFile(), tmp.file ("Vorher.trova").getFullPathName());
    EXPECT_EQ (processor.getCell (0).layers.front().ref.path, kick.getFullPathName());
    EXPECT_TRUE (processor.getCell (0).layers.front().ref.relative.isEmpty());
}

TEST_F (KitFiles, LoadingKeepsWhatTheFileDoesNotHold)
{
    const auto irSample = trova::test::constantSample (0.1f, 100);
    trova::ModSlot slot;
    slot.source = 2;
    slot.target = 5;
    {
        auto k = processor.lockKit();
        k->kit.masterMods[1] = slot;
        k->kit.ir.sample = irSample;
        k->kit.ir.ref.path = "/old/ir.wav";
        // A marker: the name stays as long as the kit is not replaced and is gone once another one
        // is loaded.
        k->kit.cells[0].name = "vorher";
    }
    setHost ("volume", -9.0f);
    // Taken after all preparations, so that any difference later comes from a load.
    const int before = generation();

    // A cancelled dialog, a file that is gone, a folder: nothing happens.
    ASSERT_TRUE (tmp.file ("Folder.trova").createDirectory());
    // The folder has a kit's extension and does exist, so neither its name nor exists() alone
    // would rule it out.
    for (const auto& f : { juce::File(), tmp.file ("gone.trova"), tmp.file ("Folder.trova") })
        editor->loadKitChosen (f);
    settle();
    EXPECT_EQ (generation(), before);
    EXPECT_EQ (processor.getCell (0).name, "vorher");
    // These three are passed over in silence, unlike the unreadable file further down, which gets
    // a notice.
    EXPECT_TRUE (status().isEmpty());

    // A kit file without "Master" and without "IR".
    const auto file = tmp.file ("Kits/Breaks.trova");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The name inside the file is "other", but the kit is called "Breaks" afterwards: the file's
    // name wins over the attribute.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><TrovaKit name=\"other\"><Cell index=\"2\" name=\"Snare\"/></TrovaKit>"));
    editor->loadKitChosen (file);
    settle();
    // Exactly one step for one load, and none for the three answers before it.
    EXPECT_EQ (generation(), before + 1);
    EXPECT_EQ (kitName(), "Breaks");
    EXPECT_EQ (editor->kitLabel.getText(), "Kit: Breaks");
    EXPECT_EQ (editor->kitLabel.getTooltip(), file.getFullPathName());
    // Cell 0 is not in the file and is emptied, not kept. Only the master section and the impulse
    // response survive a file that leaves them out.
    EXPECT_TRUE (processor.getCell (0).name.isEmpty());
    {
        const auto k = processor.lockKit();
        EXPECT_EQ (k->kit.masterMods[1], slot);
        // Compares pointers: it is the same sample object as before, not one loaded again.
        EXPECT_EQ (k->kit.ir.sample, irSample);
    }
    EXPECT_FLOAT_EQ (hostValue ("volume"), -9.0f);
    EXPECT_EQ (editor->saveProposal(), file);

    // Not a kit: the notice names the file, and the kit stays.
    const auto text = tmp.file ("notes.trova");
    ASSERT_TRUE (text.replaceWithText ("just text"));
    editor->loadKitChosen (text);
    settle();
    EXPECT_EQ (kitName(), "Breaks");
    EXPECT_TRUE (status().contains ("notes.trova")) << status();
}

TEST_F (KitFiles, NewAsksFirstAndKeepsTheMasterSection)
{
    trova::ModSlot slot;
    slot.source = 1;
    slot.target = 3;
    const auto irSample = trova::test::constantSample (0.2f, 100);
    {
        auto k = processor.lockKit();
        k->kit.masterMods[0] = slot;
        k->kit.ir.sample = irSample;
        k->kit.cells[4].name = "Clap";
        k->kit.name = "Live";
        k->kitFile = tmp.file ("Live.trova").getFullPathName();
    }
    setHost ("hallDecay", 3.0f);
    // The expected value is read back instead of assumed to be 3.0, since a parameter may round to
    // its own steps.
    const float hall = hostValue ("hallDecay");

    editor->newButton.triggerClick();
    // triggerClick only posts the click, so the question does not exist until the messages have
    // been handled.
    pumpMessages();
    ASSERT_NE (editor->confirmWindow, nullptr);
    EXPECT_EQ (editor->confirmWindow->title, "Neues Kit");
    EXPECT_EQ (editor->confirmWindow->confirmButton.getButtonText(), "Leeren");
    answer (juce::KeyPress::escapeKey);
    EXPECT_EQ (processor.getCell (4).name, "Clap");
    EXPECT_EQ (kitName(), "Live");

    editor->newButton.triggerClick();
    pumpMessages();
    answer (juce::KeyPress::returnKey);
    settle();
    EXPECT_TRUE (processor.getCell (4).name.isEmpty());
    EXPECT_EQ (kitName(), "Neues Kit");
    // Without a path the kit counts as unsaved, which shows in the label and in the proposal
    // below.
    EXPECT_TRUE (kitFile().isEmpty());
    EXPECT_EQ (editor->kitLabel.getText(), "Kit: Neues Kit (nicht gespeichert)");
    {
        const auto k = processor.lockKit();
        // Emptying the kit clears cells, name and path, while modulation slots, impulse response
        // and host parameters stay.
        EXPECT_EQ (k->kit.masterMods[0], slot);
        EXPECT_EQ (k->kit.ir.sample, irSample);
    }
    EXPECT_FLOAT_EQ (hostValue ("hallDecay"), hall);

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // With no kit file to go by, the proposal is the kit's name in the documents folder.
    EXPECT_EQ (editor->saveProposal(), documents.getChildFile ("Neues Kit.trova"));

    // A name that is no file name is made one.
    {
        auto k = processor.lockKit();
        k->kit.name = "A/B: Mix";
    }
    // A slash left in the name would act as a folder separator and put the proposal into a
    // subfolder "A", so the parent folder is checked too.
    EXPECT_EQ (editor->saveProposal().getParentDirectory(), documents);
    EXPECT_FALSE (editor->saveProposal().getFileName().containsAnyOf ("/:"));
}

// Finds a button by the text it shows, so it depends on the interface language; the result is null
// if there is none.
juce::TextButton* buttonNamed (juce::Component& root, const juce::String& text)
{
    return findIn<juce::TextButton> (root, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

TEST_F (KitFiles, TheDialogsOpenInTheWindowAndAnswerTheHandlers)
{
    // A system dialog is no child of the editor, so the searches below could not find it.
    // GTEST_SKIP also ends the test here.
    if (systemHasDialogs())
        GTEST_SKIP() << "the system's own dialogs are installed; they are not driven here";

    {
        auto k = processor.lockKit();
        k->kitFile = tmp.file ("Kits/Old.trova").getFullPathName();
    }
    ASSERT_TRUE (tmp.file ("Kits").createDirectory());

    // Load: at the current kit's folder, one at a time, cancelled without a change.
    editor->loadKitFile();
    // The second call comes while the first box is still open and must not add another. The loop
    // below counts the editor's direct children to prove it.
    editor->loadKitFile();
    int boxes = 0;
    for (auto* c : editor->getChildren())
        boxes += dynamic_cast<juce::FileChooserDialogBox*> (c) != nullptr ? 1 : 0;
    EXPECT_EQ (boxes, 1);
    auto* box = dialogIn (*editor);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Kit laden");
    EXPECT_TRUE (box->isCurrentlyModal());
    auto* browser = findIn<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (browser->isSaveMode());
    EXPECT_EQ (browser->getRoot(), tmp.file ("Kits"));
    EXPECT_NE (buttonNamed (*box, "Abbrechen"), nullptr) << "the box speaks the interface's language";
    EXPECT_NE (buttonNamed (*box, juce::String::fromUTF8 ("Öffnen")), nullptr);
    // "Abbrechen" hides the box, which ends it on a screen; the test's window is on none, so the
    // box is ended as hiding it would.
    const int before = generation();
    // The result 0 stands for cancelling. The box's callback arrives as a message, so it has run
    // only after pumpMessages().
    box->exitModalState (0);
    pumpMessages();
    EXPECT_EQ (dialogIn (*editor), nullptr);
    EXPECT_EQ (generation(), before);

    // Save: at the proposal; a name typed in and "Speichern" write the kit there.
    editor->saveKitFile();
    // Looked up afresh, as the earlier pointer belonged to the box that has been closed.
    box = dialogIn (*editor);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Kit speichern");
    browser = findIn<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode());
    // In save mode the browser builds this from its folder and the name field, so the file need
    // not exist.
    EXPECT_EQ (browser->getSelectedFile (0), tmp.file ("Kits/Old.trova"));
    // The field is found by its content, so that another text field in the browser is not taken by
    // mistake.
    auto* name = findIn<juce::TextEditor> (*browser, [] (juce::TextEditor& t) { return t.getText() == "Old.trova"; });
    ASSERT_NE (name, nullptr);
    // Again an audio extension, to show that a typed name passes through the same exchange to
    // ".trova".
    name->setText ("Loop.wav", false);
    auto* save = buttonNamed (*box, "Speichern");
    ASSERT_NE (save, nullptr);
    // Runs the whole path: the click ends the box, its callback hands the chosen file to the
    // editor, and the kit is written. No Loop.trova exists yet, so no question comes between.
    save->triggerClick();
    pumpMessages();
    settle();
    EXPECT_EQ (dialogIn (*editor), nullptr);
    EXPECT_TRUE (tmp.file ("Kits/Loop.trova").existsAsFile());
    EXPECT_EQ (status(), "Gespeichert: Loop.trova");
}

TEST_F (KitFiles, AnOpenDialogGoesWithTheEditor)
{
    if (systemHasDialogs())
        GTEST_SKIP() << "the system's own dialogs are installed; they are not driven here";
    editor->saveKitFile();
    ASSERT_NE (dialogIn (*editor), nullptr);
    // The editor is destroyed while its dialog is still open, so the callback must not reach for
    // it afterwards.
    editor.reset();
    pumpMessages(); // the dismissed dialog's callback finds nothing to call
    // A new editor on the same processor starts without a dialog: the open one was not carried
    // over.
    open();
    EXPECT_EQ (dialogIn (*editor), nullptr);
}

} // namespace
