// The slicer panel's exports: the groove saved (asking before it replaces a file the chooser did
// not warn about), the groove written for a drag out and the drag zone's gesture, the WAV slices,
// their notices, and a real loop from the whole road.
#include "ui/slicer/SlicerPanel.h"

#include "model/Slicer.h"
#include "ui/slicer/SlicerFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using trova::test::EnvVar;
using trova::test::LanguageScope;
using trova::test::leftButton;
using trova::test::mouseAt;
using trova::test::putLoop;
using trova::test::setCell;
using trova::test::SlicerFixture;
using trova::test::TempDir;
using trova::test::toneLoop;

namespace
{
// A file that cannot be opened or parsed fails the test but does not end it: the caller gets an
// empty MidiFile, which notesOf turns into an empty list.
juce::MidiFile readMidi (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    EXPECT_TRUE (in.openedOk() && midi.readFrom (in)) << file.getFullPathName();
    return midi;
}

// Reads the first track only, in event order, and returns an empty list when there is no track.
// Note-offs are skipped, so each note counts once.
std::vector<int> notesOf (const juce::MidiFile& midi)
{
    std::vector<int> notes;
    if (midi.getNumTracks() == 0)
        return notes;
    const auto& track = *midi.getTrack (0);
    for (int i = 0; i < track.getNumEvents(); ++i)
        if (track.getEventPointer (i)->message.isNoteOn())
            notes.push_back (track.getEventPointer (i)->message.getNoteNumber());
    return notes;
}

// A 2-second loop in cell 0 cut at the quarters: 120 BPM, notes 37..40 on cells 1..4.
struct SlicerExport : SlicerFixture
{
    // The cell is filled first and the panel refreshed afterwards, since it would otherwise still
    // show the state from before. The confirmation is replaced by one that only stores the
    // question and its action, so a test decides whether and when the answer is yes.
    SlicerExport()
    {
        putLoop (processor, 0, toneLoop (2.0, tmp.file ("Loop.wav").getFullPathName()));
        setCell (processor, 0, [] (trova::Cell& c)
        {
            // Three cuts make four slices. One bar of four beats in 2 seconds gives 120 BPM.
            c.slices = { 0.25f, 0.5f, 0.75f };
            c.sliceBars = 1;
        });
        panel->refresh();
        panel->confirmInside = [this] (const juce::String& title, const juce::String& message, const juce::String& yes,
                                       std::function<void()> action)
        {
            asked.push_back ({ title, message, yes, std::move (action) });
        };
    }

    struct Question
    {
        juce::String title, message, yes;
        std::function<void()> action;
    };

    // The tests compare German texts. Members are built before the constructor's body runs, so its
    // refresh is already in German and tmp exists when the loop's path is made; the base class has
    // built the panel before that.
    LanguageScope german { trova::german };
    TempDir tmp;
    std::vector<Question> asked;
};
} // namespace

// What matters is whether the name that gets written is the one the chooser saw. If adding the
// extension changes it and that file exists, the panel asks; if the name already had its
// extension, the chooser's own question was enough.
TEST_F (SlicerExport, SavingAddsTheExtensionAndAsksBeforeReplacingAnotherFile)
{
    // A new name: written at once, with ".mid".
    panel->saveGrooveTo (tmp.file ("groove"));
    EXPECT_TRUE (asked.empty());
    ASSERT_TRUE (tmp.file ("groove.mid").existsAsFile());
    EXPECT_EQ (notesOf (readMidi (tmp.file ("groove.mid"))), (std::vector<int> { 37, 38, 39, 40 }));
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].text, "Gespeichert: groove.mid");
    EXPECT_FALSE (notices[0].error);

    // "groove" again: the chooser warned about "groove", not about "groove.mid".
    tmp.file ("groove.mid").replaceWithText ("old");
    panel->saveGrooveTo (tmp.file ("groove"));
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "MIDI-Groove speichern");
    EXPECT_EQ (asked[0].message, juce::String::fromUTF8 ("„groove.mid“ gibt es schon. Ersetzen?"));
    EXPECT_EQ (asked[0].yes, "Ersetzen");
    EXPECT_EQ (tmp.file ("groove.mid").loadFileAsString(), "old") << "nothing written before the answer";
    EXPECT_EQ (notices.size(), 1u);

    // Running the stored action stands for the answer yes. Only then is the file written and the
    // second notice sent.
    asked[0].action(); // yes
    EXPECT_EQ (notesOf (readMidi (tmp.file ("groove.mid"))).size(), 4u);
    EXPECT_EQ (notices.back().text, "Gespeichert: groove.mid");

    // The name the chooser confirmed itself is replaced without a second question.
    tmp.file ("other.mid").replaceWithText ("old");
    panel->saveGrooveTo (tmp.file ("other.mid"));
    EXPECT_EQ (asked.size(), 1u);
    EXPECT_EQ (notesOf (readMidi (tmp.file ("other.mid"))).size(), 4u);
}

// With nobody to ask, the save is refused: the old file stays, and the user gets an error naming
// it rather than silence.
TEST_F (SlicerExport, WithoutAConfirmationNothingIsReplacedUnasked)
{
    panel->confirmInside = nullptr;
    tmp.file ("groove.mid").replaceWithText ("old");
    panel->saveGrooveTo (tmp.file ("groove"));
    EXPECT_EQ (tmp.file ("groove.mid").loadFileAsString(), "old");
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_TRUE (notices[0].error);
    EXPECT_TRUE (notices[0].text.contains ("groove.mid")) << notices[0].text;
}

TEST_F (SlicerExport, AFailedSaveIsReportedAsAnErrorAndKeepsTheOldFile)
{
    // The target's folder is a file: nothing can be written there.
    tmp.file ("blocked").replaceWithText ("a file, not a folder");
    panel->saveGrooveTo (tmp.file ("blocked/groove.mid"));
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_TRUE (notices[0].error);
    EXPECT_TRUE (notices[0].text.startsWith (juce::String::fromUTF8 ("Datei lässt sich nicht schreiben: "))) << notices[0].text;

    // A folder of the groove's name cannot be replaced either.
    tmp.file ("taken.mid").createDirectory();
    // The name already ends in .mid, so no question comes up. The attempt itself fails, and the
    // folder must survive it.
    panel->saveGrooveTo (tmp.file ("taken.mid"));
    ASSERT_EQ (notices.size(), 2u);
    EXPECT_TRUE (notices[1].error);
    EXPECT_TRUE (tmp.file ("taken.mid").isDirectory());
}

TEST_F (SlicerExport, TheDragFileLiesInThisUsersPrivateFolder)
{
    // Without a runtime folder the drag file goes under the cache folder, which points into tmp
    // here, so the test leaves the real user's folders alone. Both variables have to be set before
    // writeDragFile is called.
    const EnvVar runtime ("XDG_RUNTIME_DIR", std::nullopt);
    const EnvVar cache ("XDG_CACHE_HOME", tmp.file ("cache").getFullPathName());

    const auto file = panel->writeDragFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "Loop 120 BPM.mid");
    EXPECT_EQ (file.getParentDirectory(), tmp.file ("cache/Trovalin"));
    struct stat st {};
    ASSERT_EQ (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &st), 0);
    // The mask drops the file type bits from the mode. What remains must be 0700: access for the
    // owner and nobody else.
    EXPECT_EQ (st.st_mode & 0777, 0700u);
    EXPECT_EQ (notesOf (readMidi (file)), (std::vector<int> { 37, 38, 39, 40 }));

    // Two bars: 240 BPM, and the file is named so.
    panel->barsBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (panel->writeDragFile().getFileName(), "Loop 240 BPM.mid");

    // A link planted in the folder's place is refused, and the refusal reported.
    tmp.file ("cache/Trovalin").deleteRecursively();
    tmp.file ("elsewhere").createDirectory();
    ASSERT_TRUE (tmp.file ("elsewhere").createSymbolicLink (tmp.file ("cache/Trovalin"), true));
    notices.clear();
    // An empty File stands for failure. The link leads to a usable folder, so the empty
    // "elsewhere" below shows that writing did not simply follow it.
    EXPECT_EQ (panel->writeDragFile(), juce::File());
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_TRUE (notices[0].error);
    EXPECT_EQ (tmp.file ("elsewhere").getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (SlicerExport, TheDragZoneWritesOneFilePerGesture)
{
    int asks = 0;
    // The callback counts how often a file is asked for and returns none, so the gesture can be
    // tested without a real drag to another program.
    panel->midiDrag.fileToDrag = [&]
    {
        ++asks;
        return juce::File(); // nothing to drag: no drag starts
    };
    auto& zone = panel->midiDrag;
    const juce::Point<float> from (20.0f, 15.0f);
    zone.mouseDrag (mouseAt (zone, from + juce::Point<float> (3.0f, 0.0f), leftButton, from));
    EXPECT_EQ (asks, 0) << "3 pixels are no drag yet";
    EXPECT_FALSE (zone.dragging);
    // Four pixels from the press start the drag. The zone counts as dragging even though no file
    // came back, which keeps further moves of the same gesture from asking again.
    zone.mouseDrag (mouseAt (zone, from + juce::Point<float> (4.0f, 0.0f), leftButton, from));
    EXPECT_EQ (asks, 1);
    EXPECT_TRUE (zone.dragging);
    zone.mouseDrag (mouseAt (zone, from + juce::Point<float> (30.0f, 5.0f), leftButton, from));
    EXPECT_EQ (asks, 1) << "not again while the gesture lasts";
    zone.mouseUp (mouseAt (zone, from + juce::Point<float> (30.0f, 5.0f), leftButton, from));
    EXPECT_FALSE (zone.dragging);
    // The mouseUp ended the first gesture, so this one asks anew. Its 8 pixels are purely
    // vertical: distance counts in any direction.
    zone.mouseDrag (mouseAt (zone, from + juce::Point<float> (0.0f, 8.0f), leftButton, from));
    EXPECT_EQ (asks, 2);
}

// Spaces become %20 and the hash sign %23; left as it is, the hash would begin a URI fragment and
// cut the file name short. Turning the item back into a file proves that nothing was lost.
TEST (SlicerDragItem, IsAnEscapedFileUri)
{
    const juce::File file ("/tmp/Trovalin/Loop 120 BPM #2.mid");
    const auto item = SlicerPanel::MidiDragArea::dragItem (file);
    EXPECT_EQ (item, "file:///tmp/Trovalin/Loop%20120%20BPM%20%232.mid");
    EXPECT_EQ (juce::URL (item).getLocalFile(), file);
}

// The slices go into a folder of their own inside the chosen one, named after the loop, and are
// numbered from 01 in the order of the loop.
TEST_F (SlicerExport, WavSlicesAreWrittenAndCounted)
{
    panel->exportWavTo (tmp.dir());
    const auto folder = tmp.file ("Loop Slices");
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_FALSE (notices[0].error);
    EXPECT_EQ (notices[0].text, "4 Slices geschrieben nach " + folder.getFullPathName());
    for (const auto* name : { "Loop 01.wav", "Loop 02.wav", "Loop 03.wav", "Loop 04.wav" })
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;

    // A file where the slice folder would go: nothing written, and said so as an error.
    const auto blocked = tmp.file ("blocked");
    blocked.createDirectory();
    blocked.getChildFile ("Loop Slices").replaceWithText ("in the way");
    panel->exportWavTo (blocked);
    ASSERT_EQ (notices.size(), 2u);
    EXPECT_TRUE (notices[1].error);
    // The failure notice carries both parts: it starts with the reason and still gives the count,
    // here 0.
    EXPECT_TRUE (notices[1].text.contains ("0 Slices geschrieben nach ")) << notices[1].text;
    EXPECT_TRUE (notices[1].text.startsWith (juce::String::fromUTF8 ("Ordner lässt sich nicht anlegen: "))) << notices[1].text;
}

// The whole road with a real loop: shown, analysed, distributed, its groove dragged and saved.
TEST (SlicerRealLoop, AmenThroughThePanel)
{
    const auto amen = trova::test::sonicPiLoop ("loop_amen");
    // The test needs a sample collection that may not be installed. It is then skipped rather than
    // failed, before the loop is used anywhere.
    if (amen == nullptr)
        GTEST_SKIP() << "sonic-pi-samples is not installed";

    LanguageScope german (trova::german);
    TempDir tmp;
    const EnvVar runtime ("XDG_RUNTIME_DIR", std::nullopt);
    const EnvVar cache ("XDG_CACHE_HOME", tmp.file ("cache").getFullPathName());

    TrovalinProcessor processor;
    putLoop (processor, 0, amen, amen->md5);
    SlicerPanel panel (processor);
    panel.setSize (928, 248);
    std::vector<juce::String> notices;
    panel.onNotice = [&] (const juce::String& text, bool) { notices.push_back (text); };
    panel.refresh();

    ASSERT_FALSE (panel.onsets.empty());
    ASSERT_GE (panel.cuts.size(), 4u);
    // The cuts found by the analysis are also stored in the cell, so the panel and the processor
    // have to agree.
    EXPECT_EQ (processor.getCell (0).slices, panel.cuts);
    EXPECT_EQ (panel.bars, 1);
    const double bpm = trova::slicer::loopTempo (trova::slicer::loopSeconds (*amen), 1);
    // The expected text is built from the computed tempo with one decimal, and the point is
    // swapped for a comma because the German format is in force.
    EXPECT_EQ (panel.bpmLabel.getText(), juce::String (bpm, 1).replaceCharacter ('.', ',') + " BPM");
    EXPECT_TRUE (panel.infoLabel.getText().startsWith ("loop_amen.flac"));

    // The plan is read before distribute runs, since distributing fills those very cells and a
    // later plan might differ.
    const auto targets = panel.plannedTargets();
    panel.distribute();
    EXPECT_EQ (processor.getCell (0).sliceTarget, targets.front());
    EXPECT_EQ (processor.getCell (targets[1]).name, "loop_amen 02");
    ASSERT_EQ (notices.size(), 1u);

    const auto file = panel.writeDragFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "loop_amen " + juce::String (juce::roundToInt (bpm)) + " BPM.mid");
    const auto midi = readMidi (file);
    // The groove plays the slices through the cells they were distributed to, so its notes must be
    // those cells' low keys in the same order.
    std::vector<int> keys;
    for (int t : targets)
        keys.push_back (processor.getCell (t).keyLow);
    EXPECT_EQ (notesOf (midi), keys);
    EXPECT_EQ (midi.getTrack (0)->getEndTime(), 3840.0);

    panel.exportWavTo (tmp.dir());
    // One file for each slice, and n cuts always make n + 1 slices.
    EXPECT_EQ (tmp.file ("loop_amen Slices").getNumberOfChildFiles (juce::File::findFiles), (int) panel.cuts.size() + 1);
}
