#pragma once

#include "model/SampleData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

// What the slicer writes: the groove (a one-track MIDI file that plays the loop through its slice
// cells at the loop's tempo) and every slice as a WAV file of its own. Every file is written under
// a temporary name beside its target and moved over the target only when all of it was written,
// so a failed write never loses the file that was there; failures come back as translated texts
// for the status line.
namespace trova::slicer
{

inline constexpr int ticksPerQuarter = 960;

// The groove of a loop of `seconds` over `bars` bars of 4/4 cut at `cuts`: tempo and 4/4 at tick
// 0, then slice i on key keys[i] (slices without a key, a key outside 0..127 or -1, get no
// note) at velocity 100 on channel 1, released 10 ticks before the next slice starts but held
// at least 10 ticks, and the end of the track at the loop's end (bars × 4 quarters). No note
// outlasts the loop: a host may take the clip's length from the end of the track. A length of
// 0 or less counts as one second at 120 BPM.
juce::MidiFile grooveMidi (const std::vector<float>& cuts, double seconds, int bars, const std::vector<int>& keys);

// Writes a Standard MIDI File of format 1 over `file`.
juce::Result writeMidi (const juce::MidiFile& midi, const juce::File& file);

// The loop's file name without its extension, as its groove and slice files are named.
juce::String loopBaseName (const SampleData& loop);

// "<base> <tempo> BPM.mid", the tempo rounded to a whole number (halves to even).
juce::String grooveFileName (const juce::String& base, double bpm);

// Where the groove goes for a drag out: a folder of this user only ($XDG_RUNTIME_DIR/Trovalin,
// else Trovalin in the user's cache folder), created with mode 0700. A link in its place or a
// folder of another user is refused, never used. An invalid file with `error` set on failure.
juce::File dragFolder (juce::String& error);

// Writes the groove into the drag folder under `fileName`, replacing an older one; the file, or
// an invalid file with `error` set.
juce::File writeDragGroove (const juce::MidiFile& midi, const juce::String& fileName, juce::String& error);

// The file a groove saved under the chooser's `chosen` file goes to: its extension becomes
// ".mid". askFirst is true when that adds or changes the extension and a file of the new name
// exists: the chooser's warning was about another name, so the user has not agreed yet.
struct SaveTarget
{
    juce::File file;
    bool askFirst = false;
};
SaveTarget grooveSaveTarget (const juce::File& chosen);

// Writes every non-empty slice as a 24-bit WAV (the loop's rate and channels, a 2 ms fade at its
// end) into "<base> Slices" inside `parent` (created when missing), named "<base> 01.wav",
// "<base> 02.wav", … after the slice's number, which an empty slice keeps. Files of the same
// names are replaced.
struct WavSlices
{
    int written = 0;     // files written whole
    juce::File folder;   // the slice folder, also when it could not be created
    juce::String error;  // translated, empty when every file was written
};
WavSlices writeWavSlices (const SampleData& loop, const std::vector<float>& cuts, const juce::File& parent);

namespace detail
{
// The private folder "Trovalin" inside `parent` (made 0700, refused when a link or not the user's).
juce::File privateFolderIn (const juce::File& parent, juce::String& error);
} // namespace detail

} // namespace trova::slicer
