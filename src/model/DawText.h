#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trova
{

// One audio region of the region XML a DAW drags out of its arrangement.
struct DawRegion
{
    juce::File file;        // the source file; default File when filename names none
    juce::String filename;  // trimmed text of the region's filename element
    juce::int64 start = 0;  // first sample in the source, 0 or more
    juce::int64 end = -1;   // sample after the last one; -1 = to the end of the file
};

// What a drop of DAW text yields.
struct TextDrop
{
    juce::StringArray files;      // full paths of sample files, in region order
    juce::StringArray unresolved; // names of the items that gave no file, in region order
    juce::StringArray details;    // one translated reason per failure the caller may show
};

// Region excerpts shorter than this are not worth a file.
constexpr juce::int64 minExcerptFrames = 16;

// Paths named by plain text, one item per line: absolute paths that exist, and
// local file URLs (decoded, not tested for existence).
juce::StringArray pathsFromDroppedText (const juce::String& text);

// Whether a text drag is worth accepting at all.
bool isUsefulDropText (const juce::String& text);

// The regions of region XML, in document order; none when the text is not well-formed XML.
std::vector<DawRegion> parseVstXml (const juce::String& text);

// Sample files for dragged text. Regions that play part of a file become 24-bit
// WAV excerpts written into folder (created when needed) and reused on the next drag.
TextDrop resolveDroppedText (const juce::String& text, const juce::File& folder);

// The local file a "file://" URL names, percent escapes decoded; a default File
// for another host, a malformed escape, an escaped NUL or bytes that are not UTF-8.
juce::File fileFromFileUrl (const juce::String& url);

// "Snare 1000-5000.wav" for samples 1000..4999 of Snare.aif.
juce::String excerptName (const juce::File& source, juce::int64 start, juce::int64 end);

} // namespace trova
