#pragma once

#include <juce_core/juce_core.h>

namespace trova
{

// What a drop of paths onto a cell yields.
struct DropContent
{
    juce::Array<juce::File> files; // audio files, natural order, at most maxDropFiles
    juce::File preset;             // first cell preset of the drop; default File when none
};

// A drop never brings more files than a kit has cells.
constexpr int maxDropFiles = 128;

// The audio extensions a drop accepts ("wav;wave;aif;aiff;flac;ogg;mp3"), in any
// letter case: Linux file names are case-sensitive, JUCE's wildcards are too.
bool hasAudioExtension (const juce::File& file);

// Sorts dropped paths into audio files and a cell preset; opens folders on the
// spot. Reads the disk synchronously (message thread).
DropContent interpretDrop (const juce::StringArray& paths);

} // namespace trova
