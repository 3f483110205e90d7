#pragma once

#include "model/RegularFile.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace trova
{

// How a layer finds its sample file again after the kit, the samples or both
// have moved. Field names double as the kit XML attributes of a layer.
struct SampleRef
{
    juce::String path;     // absolute path when made or last relinked
    juce::String relative; // relative to the kit file's folder, "/" separated; empty = none
    juce::String file;     // file name with extension
    juce::int64 size = 0;  // bytes; 0 or less = not recorded
    juce::String md5;      // 32 lower-case hex digits; empty = not recorded

    bool isEmpty() const { return path.isEmpty() && relative.isEmpty() && md5.isEmpty(); }
};

struct Resolved
{
    juce::String path;    // empty = not found
    bool changed = false; // taken although stored size/digest does not confirm it
    FileDigest digest;    // of the file found, when the search worked it out (else md5 empty)
};

// File pattern of every folder walk that looks for samples. Matched without
// regard to letter case (see matchesAudioWildcard).
inline const juce::String& audioWildcard()
{
    static const juce::String pattern ("*.wav;*.wave;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    return pattern;
}

// True when the file name has one of the extensions of audioWildcard(), in any
// letter case. JUCE's own wildcard match is case-sensitive on Linux.
bool matchesAudioWildcard (const juce::String& fileName);

// Reference to a file just decoded: path, name, size and digest (reads the
// file once more for the digest); relative stays empty.
SampleRef makeRef (const juce::File& file);

// The file is a regular file with the reference's size (when recorded) and
// digest (when recorded). Size is compared before anything is hashed.
bool contentMatches (const juce::File& file, const SampleRef& ref);

// Finds the files of the references again: kit-relative and absolute places
// first, then one walk of the search roots by name, size and digest. One result
// per reference, same order. cancelled (may be empty) is polled between files
// of the walk; a cancelled walk returns what was found so far without fallbacks.
std::vector<Resolved> resolveMany (const std::vector<SampleRef>& refs,
                                   const juce::File& kitFolder,
                                   const juce::Array<juce::File>& roots,
                                   std::function<bool()> cancelled);

} // namespace trova
