#pragma once

#include "ProcessorFixture.h"

#include "support/AudioFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace trova::test
{

// A mono WAV of `frames` frames: different lengths give different digests.
inline juce::File tone (const juce::File& file, int frames)
{
    writeWav (file, toneBuffer (1, frames, 44100.0), 44100.0);
    return file;
}

// A reference to a sample that is nowhere to be found.
inline SampleRef lostRef (const juce::String& name, const juce::String& md5)
{
    SampleRef r;
    r.path = "/nowhere/gone/" + name;
    r.file = name;
    r.md5 = md5;
    return r;
}

inline Layer unloaded (const SampleRef& ref, int velLow = 0, int velHigh = 127)
{
    Layer l;
    l.ref = ref;
    l.velLow = velLow;
    l.velHigh = velHigh;
    return l;
}

} // namespace trova::test
