// The impulse-response slot's requests in the editor: a file that is told as loaded only once the
// layer holds it, the order of drops, the removal, and where the dialog starts.
#include "EditorFixture.h"

#include "processor/FilesFixture.h"
#include "support/TempDir.h"

namespace
{
using trova::test::EditorTest;
using trova::test::HeldJob;
using trova::test::pumpMessages;
using trova::test::TempDir;
using trova::test::waitUntilIdle;
using trova::test::writeTone;

// Impulse responses are loaded by background jobs, so a test requests a file, calls finish() and
// only then checks what was loaded.
struct Ir : EditorTest
{
    TempDir tmp;

    // The order matters: the processor has to be idle before settle() lets the editor catch up
    // with the result. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
    void finish()
    {
        ASSERT_TRUE (waitUntilIdle (processor));
        settle();
    }

    // The path the processor's layer holds, as opposed to editor->irSlot.irPath, which is what the
    // slot shows.
    juce::String irPath() const { return processor.getIr().ref.path; }
};

TEST_F (Ir, AFileIsToldAsLoadedOnceTheLayerHoldsIt)
{
    // The 9600 samples are the 0.2 seconds checked below, at 48000 per second.
    const auto hall = writeTone (tmp.file ("Halls/Big Hall.wav"), 0.5f, 9600);
    {
        // Held until the closing brace, so the load cannot finish inside the block. finish() has
        // to stand outside it, as the processor does not become idle while the job is held.
        HeldJob held (processor); // the sample pool is busy with something else first
        editor->irSlot.takeFirstAudio ({ hall.getFullPathName() }); // as a drop on the slot does
        settle();
        EXPECT_FALSE (status().contains ("IR geladen")) << status();
    }
    finish();
    EXPECT_EQ (irPath(), hall.getFullPathName());
    EXPECT_EQ (status(), "IR geladen: Big Hall.wav");
    EXPECT_EQ (statusColour(), ostrel::cardText);
    EXPECT_EQ (editor->irSlot.irPath, hall.getFullPathName());
    EXPECT_NEAR (editor->irSlot.irSeconds, 0.2, 1e-9);

    // Told once: later refreshes leave the line alone.
    editor->showStatus ("x");
    // The "x" is a marker: a refresh that told the load a second time would overwrite it.
    editor->refresh();
    EXPECT_EQ (status(), "x");

    // The same file again is told after its job, not at once.
    {
        HeldJob held (processor);
        // The layer already holds this path, so comparing paths alone would report success
        // immediately. The held job shows that the message waits for the new load.
        editor->loadIrFile (hall);
        settle();
        EXPECT_EQ (status(), "x");
    }
    finish();
    EXPECT_EQ (status(), "IR geladen: Big Hall.wav");
}

TEST_F (Ir, AnUnreadableFileIsNeverToldAsLoaded)
{
    // A good file goes first, so that there is an impulse response the failed load could wrongly
    // replace.
    const auto hall = writeTone (tmp.file ("Hall.wav"), 0.5f);
    editor->loadIrFile (hall);
    finish();

    const auto broken = tmp.file ("Broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    {
        HeldJob held (processor);
        editor->loadIrFile (broken);
        settle();
        // The line may still show the first load's "IR geladen: Hall.wav", so the check has to
        // name the broken file.
        EXPECT_FALSE (status().contains ("IR geladen: Broken")) << status();
    }
    finish();
    EXPECT_EQ (status(), "Kein lesbares Audioformat: Broken.wav");
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    EXPECT_EQ (irPath(), hall.getFullPathName()) << "the impulse response before stays";
    // The failed request must not stay pending, or a later refresh could report it as loaded.
    editor->refresh();
    EXPECT_FALSE (status().contains ("IR geladen"));
}

TEST_F (Ir, OfTwoDropsTheLaterWinsAndARemovalBeforeALoadIsOvertaken)
{
    const auto a = writeTone (tmp.file ("A.wav"), 0.3f);
    const auto b = writeTone (tmp.file ("B.wav"), 0.6f);
    {
        HeldJob held (processor);
        editor->loadIrFile (a);
        // Both requests are made while the pool is held, so neither has finished when the second
        // arrives. Only the end state is checked, not whether A was installed in between.
        editor->loadIrFile (b);
    }
    finish();
    EXPECT_EQ (irPath(), b.getFullPathName());
    EXPECT_EQ (status(), "IR geladen: B.wav");

    // Removed while a load waits: the load comes after and installs its file.
    {
        HeldJob held (processor);
        editor->loadIrFile (a);
        editor->irSlot.onClear();
        settle();
        // The removal does not queue behind the waiting load: layer and slot are empty while the
        // pool is still held.
        EXPECT_EQ (processor.getIr().sample, nullptr);
        EXPECT_TRUE (editor->irSlot.irPath.isEmpty());
    }
    finish();
    EXPECT_EQ (irPath(), a.getFullPathName());
    EXPECT_EQ (status(), "IR geladen: A.wav");
}

TEST_F (Ir, AfterARemovalTheKitSavesAnEmptyIr)
{
    editor->loadIrFile (writeTone (tmp.file ("Plate.wav"), 0.4f));
    finish();
    editor->clearIr();
    settle();
    const auto ir = processor.getIr();
    EXPECT_TRUE (ir.ref.isEmpty());
    EXPECT_EQ (ir.ref.file, juce::String());
    EXPECT_EQ (ir.velHigh, 127);
    EXPECT_FALSE (ir.missing);
    EXPECT_FALSE (editor->irSlot.irMissing);

    editor->saveKitChosen (tmp.file ("Kit.trova"));
    const auto xml = juce::parseXML (tmp.file ("Kit.trova"));
    ASSERT_NE (xml, nullptr);
    const auto* element = xml->getChildByName ("IR");
    ASSERT_NE (element, nullptr);
    // An empty element differs from none at all: loading a kit file without "IR" keeps the impulse
    // response in use, as the KitFiles tests show.
    EXPECT_EQ (element->getNumAttributes(), 0);
}

TEST_F (Ir, TheDialogStartsAtTheImpulseTheKitOrTheMusicFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // The test creates this folder and deletes it with its contents at the end, so it stops here
    // if one already exists.
    ASSERT_FALSE (music.exists());
    EXPECT_EQ (editor->irDialogStart(), home) << "no music folder: the home folder";
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (editor->irDialogStart(), music);

    {
        auto k = processor.lockKit();
        // Only the path is set, and no such kit is ever written: what counts for the dialog is
        // whether its folder exists.
        k->kitFile = tmp.file ("Kits/Live.trova").getFullPathName();
    }
    EXPECT_EQ (editor->irDialogStart(), music) << "the kit's folder does not exist";
    ASSERT_TRUE (tmp.file ("Kits").createDirectory());
    EXPECT_EQ (editor->irDialogStart(), tmp.file ("Kits"));

    editor->loadIrFile (writeTone (tmp.file ("Irs/Room.wav"), 0.4f));
    finish();
    // The impulse response's folder goes before the kit's, which goes before the music folder, and
    // home comes last.
    EXPECT_EQ (editor->irDialogStart(), tmp.file ("Irs"));
    music.deleteRecursively();
}

TEST_F (Ir, TheDialogsAnswerGoesToTheSlotAsADrop)
{
    ASSERT_TRUE (tmp.file ("notes.txt").replaceWithText ("x"));
    editor->irChosen (tmp.file ("notes.txt")); // not audio: nothing
    editor->irChosen (tmp.file ("gone.wav"));
    editor->irChosen (juce::File());
    // Checked straight after the calls: the text file, the missing file and the empty File of a
    // cancelled dialog must not even start a job.
    EXPECT_EQ (processor.busyJobs(), 0);

    // The ending is in capitals, so the test for audio files has to ignore case.
    const auto upper = writeTone (tmp.file ("SPRING.WAV"), 0.4f);
    editor->irChosen (upper);
    finish();
    EXPECT_EQ (irPath(), upper.getFullPathName());
    EXPECT_EQ (status(), "IR geladen: SPRING.WAV");
}

} // namespace
