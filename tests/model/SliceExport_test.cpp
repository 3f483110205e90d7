// The groove MIDI file, the WAV slices, the drag folder and writing through temporary files.
#include "model/SliceExport.h"

#include "i18n/I18n.h"
#include "model/Slicer.h"
#include "support/EnvVar.h"
#include "support/SlicerLoops.h"
#include "support/TempDir.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using trova::test::EnvVar;
using trova::test::TempDir;

namespace
{
//==============================================================================
// The groove as a host reads it back.
struct Note
{
    int key;
    // Both are in ticks from the start of the track. off stays -1 until readBack finds the
    // matching note-off, so a note left sounding can't equal an expected row.
    int on, off;
    // Compares key, on and off together, which lets a test check a whole vector of notes with one
    // EXPECT_EQ.
    bool operator== (const Note&) const = default;
};

// What readBack collects from the first track. The -1 and zero defaults stand for "event not
// seen", so an event missing from the file fails the comparison in the test instead of passing
// unnoticed.
struct Groove
{
    int ticksPerQuarter = 0;
    int tracks = 0;
    double secondsPerQuarter = 0.0;
    std::vector<Note> notes;
    int endOfTrack = -1;
    bool endIsLast = false;
    int timeSignatureAt = -1;
};

juce::MemoryBlock fileBytes (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}

// Walks the first track once, in file order, and sorts each event into the Groove. The velocity
// and channel checks sit here, so each test that reads a groove back makes them too.
Groove readBack (const juce::File& file)
{
    Groove g;
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and can't be
    // used in a function that returns a Groove.
    EXPECT_TRUE (midi.readFrom (in));
    g.ticksPerQuarter = midi.getTimeFormat();
    g.tracks = midi.getNumTracks();
    // After a failed read there may be no track; getTrack (0) would then give a null pointer that
    // is dereferenced below.
    if (g.tracks == 0)
        return g;
    const auto& seq = *midi.getTrack (0);
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto& m = seq.getEventPointer (i)->message;
        // A file read by juce::MidiFile has its time stamps in ticks, not seconds, so the cast to
        // int loses nothing.
        const int t = (int) m.getTimeStamp();
        if (m.isTempoMetaEvent())
            g.secondsPerQuarter = m.getTempoSecondsPerQuarterNote();
        else if (m.isTimeSignatureMetaEvent())
        {
            int num = 0, den = 0;
            m.getTimeSignatureInfo (num, den);
            // Another signature leaves timeSignatureAt at -1, so a test that expects 0 checks both
            // the 4/4 and its place.
            if (num == 4 && den == 4)
                g.timeSignatureAt = t;
        }
        else if (m.isNoteOn())
        {
            EXPECT_EQ (m.getVelocity(), 100);
            EXPECT_EQ (m.getChannel(), 1);
            g.notes.push_back ({ m.getNoteNumber(), t, -1 });
        }
        else if (m.isNoteOff())
        {
            // Closes the earliest note of this key that is still open. Matching by key matters
            // because neighbouring notes may overlap: in the "a short slice" row key 42 starts at
            // 1928, before key 41 ends at 1930.
            for (auto& n : g.notes)
                if (n.key == m.getNoteNumber() && n.off < 0)
                {
                    n.off = t;
                    break;
                }
        }
        else if (m.isEndOfTrackMetaEvent())
        {
            g.endOfTrack = t;
            // Compares the position in the event list, not the time: a note-off at the same tick
            // but after the end marker would make this false.
            g.endIsLast = i == seq.getNumEvents() - 1;
        }
    }
    return g;
}

// Sends a groove through writeMidi and back, so the tests judge the bytes on disk and not the
// object in memory. The Groove returned holds plain values and needs the file no longer.
Groove written (const juce::MidiFile& midi)
{
    TempDir tmp;
    const auto file = tmp.file ("groove.mid");
    EXPECT_TRUE (trova::slicer::writeMidi (midi, file).wasOk());
    const auto bytes = fileBytes (file);
    EXPECT_GE (bytes.getSize(), 14u);
    // EXPECT_GE doesn't stop the function, so this guards the index. Bytes 8 and 9 of the MIDI
    // header hold the format, high byte first.
    if (bytes.getSize() >= 14)
        EXPECT_EQ (((int) (juce::uint8) bytes[8] << 8) | (juce::uint8) bytes[9], 1); // format 1
    return readBack (file);
}

std::vector<int> keys (std::initializer_list<int> k)
{
    return k;
}

//==============================================================================
// Limits changed by a test and put back after it. Tests run as root, which permissions do not
// stop: a file-size limit makes writes fail.
class FileSizeLimit
{
public:
    // Lowers the file-size limit for the whole process, not just for one file, so an instance
    // should live only around the call that is meant to fail.
    explicit FileSizeLimit (rlim_t bytes)
    {
        // This must come before the limit drops. By default SIGXFSZ ends the process; when it is
        // ignored, the write returns an error that the code under test can report.
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &old);
        // Starting from the old values keeps the hard limit as it was. Only the soft limit goes
        // down, and a process may raise that again up to the hard one without special rights.
        rlimit lower = old;
        lower.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &lower);
    }
    // Undoes the steps in reverse order: the limit goes back first, so at no time is the lowered
    // limit in force with the old signal handler.
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);
    }

private:
    rlimit old {};
    void (*oldHandler) (int) = nullptr;
};

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask also
// keeps the setuid, setgid and sticky bits, so a comparison with 0700 fails if one of them is set.
// If lstat fails, the zeroed struct gives 0.
int modeOf (const juce::File& f)
{
    struct stat st {};
    ::lstat (f.getFullPathName().toRawUTF8(), &st);
    return (int) (st.st_mode & 07777);
}

// Needs two searches: the first leaves hidden entries out, the second picks up names that start
// with a dot. A temporary file left behind under a hidden name therefore shows up in the tests.
// Sorting makes the result independent of directory order.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (f.getFileName());
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

//==============================================================================
// A stereo loop whose samples are all different, so that a slice shows where it was cut.
std::shared_ptr<const trova::SampleData> rampLoop (int frames, double rate, const char* path = "/loops/Loop.wav")
{
    // The left channel rises from -0.45 and the right falls from 0.2, so swapped channels show as
    // well as a wrong start. With 48000 frames, sample 12000 is -0.225 on the left and 0.075 on
    // the right.
    juce::AudioBuffer<float> b (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        b.setSample (0, i, 0.9f * (float) i / (float) frames - 0.45f);
        b.setSample (1, i, -0.5f * (float) i / (float) frames + 0.2f);
    }
    return trova::test::sampleFrom (std::move (b), rate, path);
}

// Gives null when the file can't be read as WAV, so callers check before using it. The reader owns
// the stream; the true argument has the stream deleted if no reader can be made.
std::unique_ptr<juce::AudioFormatReader> wavReader (const juce::File& f)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (f), true));
}
} // namespace

//==============================================================================
TEST (Groove, TwoSecondLoopInOneBar)
{
    const auto g = written (trova::slicer::grooveMidi ({ 0.25f, 0.5f, 0.75f }, 2.0, 1, keys ({ 36, 37, 38, 39 })));
    EXPECT_EQ (g.ticksPerQuarter, 960);
    EXPECT_EQ (g.tracks, 1);
    EXPECT_DOUBLE_EQ (g.secondsPerQuarter, 0.5); // 500 000 µs: 120 BPM
    EXPECT_EQ (g.timeSignatureAt, 0);
    // Three cuts make four slices. One bar is 4 × 960 = 3840 ticks, so the cut at 0.25 falls on
    // tick 960, and each note ends 10 ticks before the next begins: 960 - 10 = 950.
    EXPECT_EQ (g.notes, (std::vector<Note> { { 36, 0, 950 }, { 37, 960, 1910 }, { 38, 1920, 2870 }, { 39, 2880, 3830 } }));
    EXPECT_EQ (g.endOfTrack, 3840);
    EXPECT_TRUE (g.endIsLast);
}

TEST (Groove, TicksTempoAndNotesOfEveryCase)
{
    // One call of grooveMidi with what must be read back from it; what names the row in a failure
    // message.
    struct Row
    {
        const char* what;
        std::vector<float> cuts;
        double seconds;
        int bars;
        std::vector<int> keys;
        // For a loop with a length this is seconds / (4 × bars), held to what the tempo event can
        // store: 2.0 s over two bars gives 2.0 / 8 = 0.25.
        double secondsPerQuarter;
        std::vector<Note> notes;
        int end;
    };
    // Ticks are the cut times the loop's ticks, rounded: 0.502 × 3840 = 1927.68 gives 1928, and
    // 0.99995 × 3840 = 3839.8 gives 3840, the end itself. Keys of -1 and 200 lie outside 0..127
    // and give no note, while the other notes keep their places. The row without a length expects
    // 1920 ticks in all.
    const Row rows[] = {
        { "two bars", { 0.25f, 0.5f, 0.75f }, 2.0, 2, { 36, 37, 38, 39 }, 0.25,
          { { 36, 0, 1910 }, { 37, 1920, 3830 }, { 38, 3840, 5750 }, { 39, 5760, 7670 } }, 7680 },
        { "a keyless target", { 0.25f, 0.5f, 0.75f }, 2.0, 1, { 36, -1, 38, 200 }, 0.5,
          { { 36, 0, 950 }, { 38, 1920, 2870 } }, 3840 },
        { "fewer targets than slices", { 0.25f, 0.5f, 0.75f }, 2.0, 1, { 36, 37 }, 0.5,
          { { 36, 0, 950 }, { 37, 960, 1910 } }, 3840 },
        // A slice under 20 ticks still sounds 10 ticks.
        { "a short slice", { 0.5f, 0.502f }, 2.0, 1, { 40, 41, 42 }, 0.5,
          { { 40, 0, 1910 }, { 41, 1920, 1930 }, { 42, 1928, 3830 } }, 3840 },
        // 0.4 BPM needs 150 000 000 µs a quarter, more than the 3 bytes of the tempo event hold.
        { "0.4 BPM", {}, 600.0, 1, { 50 }, 0xFFFFFF / 1.0e6, { { 50, 0, 3830 } }, 3840 },
        { "a tempo below one microsecond a quarter", {}, 1.0e-6, 1, { 50 }, 1.0e-6, { { 50, 0, 3830 } }, 3840 },
        // A last slice of 7 ticks ends with the loop, not after the end of the track.
        { "a 7-tick last slice", { 3833.0f / 3840.0f }, 2.0, 1, { 36, 37 }, 0.5,
          { { 36, 0, 3823 }, { 37, 3833, 3840 } }, 3840 },
        // A slice that starts at the loop's end has no room: no note.
        { "a slice at the end", { 0.5f, 0.99995f }, 2.0, 1, { 36, 37, 38 }, 0.5,
          { { 36, 0, 1910 }, { 37, 1920, 3830 } }, 3840 },
        { "no length", { 0.5f }, 0.0, 1, { 36, 37 }, 0.5, { { 36, 0, 950 }, { 37, 960, 1910 } }, 1920 },
    };
    for (const auto& r : rows)
    {
        const auto g = written (trova::slicer::grooveMidi (r.cuts, r.seconds, r.bars, r.keys));
        // The file stores whole microseconds a quarter, so a tolerance of a thousandth of a
        // microsecond still catches a tempo that is off by one step.
        EXPECT_NEAR (g.secondsPerQuarter, r.secondsPerQuarter, 1e-9) << r.what;
        EXPECT_EQ (g.notes, r.notes) << r.what;
        EXPECT_EQ (g.endOfTrack, r.end) << r.what;
        EXPECT_TRUE (g.endIsLast) << r.what;
    }
}

// A loop in cell 120 with 10 slices goes to cells 118..127; the slice on the loop cell itself
// gets neither a cell nor a note (its note would play the whole loop).
TEST (Groove, NoNoteOnTheLoopCell)
{
    trova::Kit kit;
    // Gives cells 110..127 the keys 10..27, so a key in the result tells its cell: key 18 is cell
    // 118.
    for (int c = 110; c < 128; ++c)
        kit.cells[(size_t) c].keyLow = kit.cells[(size_t) c].keyHigh = c - 100;
    // One layer makes cell 120 the occupied cell that holds the loop.
    kit.cells[120].layers.resize (1);

    const auto cuts = trova::slicer::equalDivision (10, 1);
    const auto targets = trova::slicer::plannedTargets (kit, 120, (int) cuts.size());
    ASSERT_EQ (targets.front(), 118);
    const auto g = written (trova::slicer::grooveMidi (cuts, 2.0, 1, trova::slicer::sliceKeys (kit, 120, targets)));

    std::vector<int> played;
    for (const auto& n : g.notes)
        played.push_back (n.key);
    // Key 20 is absent: it belongs to cell 120, the target of the third slice.
    EXPECT_EQ (played, (std::vector<int> { 18, 19, 21, 22, 23, 24, 25, 26, 27 }));
    // Ten slices of 3840 ticks are 384 ticks each. With the third one silent, notes[2] is the
    // fourth slice, at 3 × 384 = 1152; closing the gap would put it at 768.
    EXPECT_EQ (g.notes[2].on, 1152); // the slices keep their places
}

TEST (Groove, Names)
{
    EXPECT_EQ (trova::slicer::grooveFileName ("Loop", 120.0), "Loop 120 BPM.mid");
    EXPECT_EQ (trova::slicer::grooveFileName ("Loop", trova::slicer::loopTempo (2.0, 2)), "Loop 240 BPM.mid");
    EXPECT_EQ (trova::slicer::grooveFileName ("Loop", 120.5), "Loop 120 BPM.mid"); // halves to even
    // Needed next to the 120.5 line: rounding halves up would turn that one into 121, and cutting
    // off the fraction would turn this one into 121. Only halves to even passes both.
    EXPECT_EQ (trova::slicer::grooveFileName ("Loop", 121.5), "Loop 122 BPM.mid");
    EXPECT_EQ (trova::slicer::grooveFileName ("Loop", trova::slicer::loopTempo (0.0, 1)), "Loop 120 BPM.mid");

    // Only the last extension goes; the earlier dot belongs to the name.
    EXPECT_EQ (trova::slicer::loopBaseName (*rampLoop (10, 48000.0, "/loops/Amen Break.v2.flac")), "Amen Break.v2");
    EXPECT_EQ (trova::slicer::loopBaseName (*rampLoop (10, 48000.0, "")), "Loop");
}

TEST (Groove, SaveTargetAsksWhenTheExtensionMakesAnotherName)
{
    TempDir tmp;
    // The one file that exists beforehand. A question is due only if the final name differs from
    // the chosen one and is already taken, which is why "other" becomes other.mid without asking.
    tmp.file ("groove.mid").replaceWithText ("an older groove");
    struct Row
    {
        const char* chosen;
        const char* file;
        bool ask;
    };
    const Row rows[] = {
        { "groove", "groove.mid", true },      // the chooser warned about "groove", not "groove.mid"
        { "groove.mid", "groove.mid", false }, // the chooser asked already
        { "groove.txt", "groove.mid", true },
        { "other", "other.mid", false },
    };
    for (const auto& r : rows)
    {
        const auto t = trova::slicer::grooveSaveTarget (tmp.file (r.chosen));
        EXPECT_EQ (t.file, tmp.file (r.file)) << r.chosen;
        EXPECT_EQ (t.askFirst, r.ask) << r.chosen;
    }
}

TEST (Groove, FailedWriteKeepsTheOldFileAndSays)
{
    TempDir tmp;
    const auto file = tmp.file ("Loop 120 BPM.mid");
    file.replaceWithText ("the groove from before");
    const auto midi = trova::slicer::grooveMidi ({ 0.25f, 0.5f, 0.75f }, 2.0, 1, keys ({ 36, 37, 38, 39 }));

    // Starts as ok, so the check for failure below can pass only if writeMidi really returned an
    // error.
    juce::Result result = juce::Result::ok();
    {
        // The inner block ends the limit before the checks, which run under normal conditions
        // again.
        const FileSizeLimit limit (40); // the groove is about 100 bytes
        result = trova::slicer::writeMidi (midi, file);
    }
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), trova::tr ("Datei lässt sich nicht schreiben: ") + file.getFullPathName());
    EXPECT_EQ (file.loadFileAsString(), "the groove from before");
    EXPECT_EQ (namesIn (tmp.dir()), juce::StringArray ("Loop 120 BPM.mid")); // no part of the new one

    // Into a folder that is not there, or over a folder.
    EXPECT_TRUE (trova::slicer::writeMidi (midi, tmp.file ("missing/groove.mid")).failed());
    tmp.file ("a folder.mid").createDirectory();
    EXPECT_TRUE (trova::slicer::writeMidi (midi, tmp.file ("a folder.mid")).failed());
    // A write that replaces its target must not remove a folder of that name.
    EXPECT_TRUE (tmp.file ("a folder.mid").isDirectory());

    // And it works again without the limit, replacing the old file.
    EXPECT_TRUE (trova::slicer::writeMidi (midi, file).wasOk());
    EXPECT_EQ (readBack (file).notes.size(), 4u);
}

//==============================================================================
TEST (DragFolder, PrivateFolderOfThisUser)
{
    TempDir tmp;
    const auto runtime = tmp.file ("run");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    // Points the lookup at the test's own folder, so the test stays away from the user's real
    // runtime folder.
    const EnvVar xdg ("XDG_RUNTIME_DIR", runtime.getFullPathName());

    juce::String error;
    const auto folder = trova::slicer::dragFolder (error);
    EXPECT_EQ (folder, runtime.getChildFile ("Trovalin")) << error;
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (modeOf (folder), 0700);

    // Ours but open to others: closed again.
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (trova::slicer::dragFolder (error), folder);
    EXPECT_EQ (modeOf (folder), 0700);

    // The groove is written there and replaced by the next drag.
    const auto midi = trova::slicer::grooveMidi ({ 0.5f }, 2.0, 1, keys ({ 36, 37 }));
    const auto file = trova::slicer::writeDragGroove (midi, "Loop 120 BPM.mid", error);
    EXPECT_EQ (file, folder.getChildFile ("Loop 120 BPM.mid"));
    EXPECT_EQ (readBack (file).notes.size(), 2u);
    // No cuts means one slice and so one note. The count going from 2 to 1 proves that the second
    // groove replaced the first under the same name.
    const auto again = trova::slicer::writeDragGroove (trova::slicer::grooveMidi ({}, 2.0, 1, keys ({ 36 })), "Loop 120 BPM.mid", error);
    EXPECT_EQ (again, file);
    EXPECT_EQ (readBack (file).notes.size(), 1u);
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Loop 120 BPM.mid"));
}

TEST (DragFolder, RefusesALinkOrAFolderOfAnotherUser)
{
    TempDir tmp;
    const auto runtime = tmp.file ("run");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    const EnvVar xdg ("XDG_RUNTIME_DIR", runtime.getFullPathName());

    // A real, writable folder behind the link: code that followed the link would find nothing
    // wrong with it.
    const auto elsewhere = tmp.file ("elsewhere");
    elsewhere.createDirectory();
    const auto planted = runtime.getChildFile ("Trovalin");
    // Stops the test if the link can't be made, since the checks below would then say nothing
    // about links.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), planted.getFullPathName().toRawUTF8()), 0);

    juce::String error;
    EXPECT_EQ (trova::slicer::dragFolder (error), juce::File());
    EXPECT_EQ (error, trova::tr ("Ordner lässt sich nicht anlegen: ") + planted.getFullPathName());
    // Cleared so that the text found below must come from writeDragGroove and not from the call
    // before it.
    error.clear();
    EXPECT_EQ (trova::slicer::writeDragGroove (trova::slicer::grooveMidi ({}, 2.0, 1, keys ({ 36 })), "Loop 120 BPM.mid", error),
               juce::File());
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_TRUE (planted.isSymbolicLink());
    EXPECT_EQ (namesIn (elsewhere), juce::StringArray()); // nothing written through the link

    ::unlink (planted.getFullPathName().toRawUTF8());
    // The same path as the link just removed, now with a plain file in the way.
    const auto file = runtime.getChildFile ("Trovalin");
    file.replaceWithText ("not a folder");
    EXPECT_EQ (trova::slicer::dragFolder (error), juce::File());
    file.deleteFile();

    // Only the part about a foreign owner depends on root; the link and plain file checks have
    // already run by here.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a folder to another user";
    planted.createDirectory();
    ASSERT_EQ (::chown (planted.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    ::chmod (planted.getFullPathName().toRawUTF8(), 0777);
    // Mode 0777 would let this process write there, so the refusal has to come from the owner.
    EXPECT_EQ (trova::slicer::dragFolder (error), juce::File());
    EXPECT_EQ (modeOf (planted), 0777); // not ours: left as it is
}

TEST (DragFolder, FallsBackToTheCacheFolder)
{
    TempDir tmp;
    const auto open = tmp.file ("shared run");
    open.createDirectory();
    ::chmod (open.getFullPathName().toRawUTF8(), 0777);

    // Moves the home folder into the temporary one, so the fallback doesn't touch the real cache.
    const EnvVar home ("HOME", tmp.file ("home").getFullPathName());
    const EnvVar cache ("XDG_CACHE_HOME", std::nullopt);
    tmp.file ("home").createDirectory();

    // Three runtime folders that must be passed over: none set, one open to other users, and a
    // relative path.
    for (const std::optional<juce::String>& runtime : { std::optional<juce::String> (), std::optional<juce::String> (open.getFullPathName()),
                                                        std::optional<juce::String> ("relative/run") })
    {
        const EnvVar xdg ("XDG_RUNTIME_DIR", runtime);
        juce::String error;
        const auto folder = trova::slicer::dragFolder (error);
        EXPECT_EQ (folder, tmp.file ("home/.cache/Trovalin")) << error;
        EXPECT_EQ (modeOf (folder), 0700);
        // The test makes only the home folder, so .cache is created by dragFolder on the first
        // pass, and closed to others as well.
        EXPECT_EQ (modeOf (tmp.file ("home/.cache")), 0700);
    }

    // These two come after the earlier EnvVar objects and are destroyed before them, so the layers
    // of changes come off in the right order.
    const EnvVar xdgCache ("XDG_CACHE_HOME", tmp.file ("cache").getFullPathName());
    const EnvVar xdg ("XDG_RUNTIME_DIR", std::nullopt);
    juce::String error;
    // The cache folder doesn't exist beforehand, so the missing parent has to be made too.
    EXPECT_EQ (trova::slicer::dragFolder (error), tmp.file ("cache/Trovalin"));
}

//==============================================================================
TEST (WavSlices, EveryNonEmptySliceWithItsNumberAndFade)
{
    TempDir tmp;
    const auto loop = rampLoop (48000, 48000.0);
    // 0.5 and 0.500001 round to the same sample: slice 3 is empty and gets no file.
    const auto r = trova::slicer::writeWavSlices (*loop, { 0.25f, 0.5f, 0.500001f, 0.75f }, tmp.dir());
    EXPECT_EQ (r.written, 4);
    EXPECT_TRUE (r.error.isEmpty()) << r.error;
    EXPECT_EQ (r.folder, tmp.file ("Loop Slices"));
    EXPECT_EQ (namesIn (r.folder), juce::StringArray ({ "Loop 01.wav", "Loop 02.wav", "Loop 04.wav", "Loop 05.wav" }));

    // Indexed by slice number, counted from 0. The entry for slice 2 is a filler: that slice is
    // the empty one and the loop below skips it.
    const int starts[] = { 0, 12000, 0, 24000, 36000 };
    const int fade = 96; // 2 ms at 48 kHz
    for (int k : { 0, 1, 3, 4 })
    {
        // Names count from 1 and keep the number of the slice, so the empty slice leaves a gap at
        // 03 instead of shifting the later files.
        const auto file = r.folder.getChildFile ("Loop " + juce::String (k + 1).paddedLeft ('0', 2) + ".wav");
        auto reader = wavReader (file);
        ASSERT_NE (reader, nullptr) << file.getFullPathName();
        EXPECT_EQ (reader->lengthInSamples, 12000);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_FALSE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->sampleRate, 48000.0);

        juce::AudioBuffer<float> b (2, 12000);
        reader->read (&b, 0, 12000, 0, true, true);
        // Checks the first sample (no fade-in), the middle, the last sample before the fade, its
        // first, its half-way point and the last sample of the slice.
        for (int c = 0; c < 2; ++c)
            for (int i : { 0, 5000, 12000 - fade - 1, 12000 - fade, 12000 - fade / 2, 11999 })
            {
                const int j = i - (12000 - fade);
                // The gain falls in a straight line from 1 at j = 0 through 0.5 at j = 48 to 1/96
                // at j = 95, so the last sample is quiet but not zero.
                const float gain = j < 0 ? 1.0f : 1.0f - (float) j / (float) fade;
                // The tolerance covers the rounding to 24 bits, where one step is about 1.2e-7.
                EXPECT_NEAR (b.getSample (c, i), loop->buffer.getSample (c, starts[k] + i) * gain, 1.0e-6)
                    << "slice " << k + 1 << ", channel " << c << ", sample " << i;
            }
    }

    // Again into the same folder: the same files, replaced, and nothing else left there.
    const auto again = trova::slicer::writeWavSlices (*loop, { 0.25f, 0.5f, 0.500001f, 0.75f }, tmp.dir());
    EXPECT_EQ (again.written, 4);
    EXPECT_EQ (namesIn (r.folder).size(), 4);
}

TEST (WavSlices, WholeLoopShortSlicesAndSilence)
{
    TempDir tmp;
    {
        // No cuts leave the whole loop as a single slice.
        const auto r = trova::slicer::writeWavSlices (*rampLoop (1000, 44100.0), {}, tmp.dir());
        EXPECT_EQ (r.written, 1);
        auto reader = wavReader (r.folder.getChildFile ("Loop 01.wav"));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 1000);
        juce::AudioBuffer<float> b (2, 1000);
        reader->read (&b, 0, 1000, 0, true, true);
        // 88 samples of fade at 44.1 kHz; the last keeps 1/88 of its value.
        EXPECT_NEAR (b.getSample (0, 999), (0.9f * 999.0f / 1000.0f - 0.45f) / 88.0f, 1.0e-6);
        // The fade starts at 1000 - 88 = 912, so sample 911 must still be untouched.
        EXPECT_NEAR (b.getSample (0, 911), 0.9f * 911.0f / 1000.0f - 0.45f, 1.0e-6);
    }
    {
        // A slice shorter than the fade fades over all of it.
        const auto r = trova::slicer::writeWavSlices (*rampLoop (1000, 44100.0, "/loops/Short.wav"), { 0.01f }, tmp.dir());
        EXPECT_EQ (r.written, 2);
        auto reader = wavReader (r.folder.getChildFile ("Short 01.wav"));
        ASSERT_NE (reader, nullptr);
        // The cut at 0.01 of 1000 frames makes a slice of 10 samples, far below the 88 of a full
        // fade. The fade shrinks to those 10: the first sample keeps its full value and the last a
        // tenth.
        EXPECT_EQ (reader->lengthInSamples, 10);
        juce::AudioBuffer<float> b (2, 10);
        reader->read (&b, 0, 10, 0, true, true);
        EXPECT_NEAR (b.getSample (1, 0), 0.2f, 1.0e-6);
        EXPECT_NEAR (b.getSample (1, 9), (-0.5f * 9.0f / 1000.0f + 0.2f) / 10.0f, 1.0e-6);
    }
    {
        juce::AudioBuffer<float> silent (1, 5000);
        silent.clear();
        const auto loop = trova::test::sampleFrom (std::move (silent), 44100.0, "/loops/Silent.wav");
        const auto r = trova::slicer::writeWavSlices (*loop, { 0.5f }, tmp.dir());
        EXPECT_EQ (r.written, 2);
        auto reader = wavReader (r.folder.getChildFile ("Silent 02.wav"));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 2500);
        // A mono loop gives mono files.
        EXPECT_EQ (reader->numChannels, 1u);
        juce::AudioBuffer<float> b (1, 2500);
        reader->read (&b, 0, 2500, 0, true, true);
        // Compared exactly: silence must come out as true zeros, without added dither.
        EXPECT_EQ (b.getMagnitude (0, 2500), 0.0f);
    }
}

TEST (WavSlices, FailuresKeepTheOldFilesAndSay)
{
    TempDir tmp;
    const auto loop = rampLoop (48000, 48000.0);
    const auto folder = tmp.file ("Loop Slices");
    folder.createDirectory();
    // Plain text stands in for the older slices, so one string comparison shows whether a file was
    // touched.
    for (const char* name : { "Loop 01.wav", "Loop 02.wav" })
        folder.getChildFile (name).replaceWithText (juce::String ("an older ") + name);

    trova::slicer::WavSlices r;
    {
        const FileSizeLimit limit (20000); // a slice is 72 kB
        r = trova::slicer::writeWavSlices (*loop, { 0.5f }, tmp.dir());
    }
    // The first failure ends the export: the error names slice 1, and the old file of slice 2 is
    // still there.
    EXPECT_EQ (r.written, 0);
    EXPECT_EQ (r.error, trova::tr ("Datei lässt sich nicht schreiben: ") + folder.getChildFile ("Loop 01.wav").getFullPathName());
    EXPECT_EQ (folder.getChildFile ("Loop 01.wav").loadFileAsString(), "an older Loop 01.wav");
    EXPECT_EQ (folder.getChildFile ("Loop 02.wav").loadFileAsString(), "an older Loop 02.wav");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Loop 01.wav", "Loop 02.wav" }));

    // One byte short: only the last flush fails, which the WAV writer does not report.
    {
        // A first run into another folder, without a limit, gives the exact size of slice 1. The
        // same loop and cut give the same size again, so size - 1 cuts off just the last byte.
        TempDir other;
        ASSERT_EQ (trova::slicer::writeWavSlices (*loop, { 0.5f }, other.dir()).written, 2);
        const auto size = other.file ("Loop Slices/Loop 01.wav").getSize();
        const FileSizeLimit limit ((rlim_t) size - 1);
        r = trova::slicer::writeWavSlices (*loop, { 0.5f }, tmp.dir());
    }
    EXPECT_EQ (r.written, 0);
    EXPECT_EQ (folder.getChildFile ("Loop 01.wav").loadFileAsString(), "an older Loop 01.wav");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Loop 01.wav", "Loop 02.wav" }));

    // A slice folder that cannot be made: nothing is written.
    const auto blocked = tmp.file ("blocked");
    blocked.createDirectory();
    blocked.getChildFile ("Loop Slices").replaceWithText ("a file in the way");
    const auto none = trova::slicer::writeWavSlices (*loop, { 0.5f }, blocked);
    EXPECT_EQ (none.written, 0);
    // The folder is reported even though it couldn't be made, so the message can name it.
    EXPECT_EQ (none.folder, blocked.getChildFile ("Loop Slices"));
    EXPECT_EQ (none.error, trova::tr ("Ordner lässt sich nicht anlegen: ") + none.folder.getFullPathName());
}
