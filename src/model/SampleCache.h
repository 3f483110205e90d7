#pragma once

#include "model/RegularFile.h"
#include "model/SampleData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace trova
{

// The one set of audio readers (WAV, AIFF, FLAC, Ogg Vorbis, MP3), registered
// once on first use from whichever thread comes first.
juce::AudioFormatManager& formats();

// Every decoded file, keyed by path and modification time, so a file used in
// several cells or loaded again is decoded once. Decoding runs outside the
// lock; the lock guards only the map.
struct SampleCache
{
    static constexpr double maxSeconds = 600.0;

    // The decoded sample of the file as it is on disk now, or null with error
    // set to the translated reason. Safe from any number of threads.
    std::shared_ptr<const SampleData> get (const juce::File& file, juce::String& error);

    // The same, taking a digest already worked out for the file (by the search for
    // missing samples): it is used when the file decoded is still in the state it
    // was worked out for, and the file is hashed again only otherwise.
    std::shared_ptr<const SampleData> get (const juce::File& file, juce::String& error, const FileDigest& known);

    // Drops the samples nobody but the cache still holds; they are freed on
    // the calling thread after the lock is released.
    void evictUnused();

    // "path|milliseconds" of the file's current state (time 0 when unreadable).
    static juce::String keyFor (const juce::File& file);

    size_t size() const;

    // Keys ordered by plain byte comparison of their UTF-8 text.
    struct KeyOrder
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept
        {
            return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
        }
    };

    mutable std::mutex mutex;
    std::map<juce::String, std::shared_ptr<const SampleData>, KeyOrder> entries;
};

// The 2048-bin (min, max) overview of a buffer's channels.
std::vector<std::pair<float, float>> computePeaks (const juce::AudioBuffer<float>& buffer);

} // namespace trova
