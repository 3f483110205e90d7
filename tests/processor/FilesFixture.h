#pragma once

// Helpers of the kit-file, preview and host-state tests: sample files on disk, decoded layers,
// and exact waits on the processor's one-thread pools.
#include "ProcessorFixture.h"

#include "model/SampleRef.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace trova::test
{

// A WAV file whose content depends on `level`, so files of one name can differ.
inline juce::File writeTone (const juce::File& file, float level, int frames = 2400, double rate = 48000.0)
{
    const bool ok = writeWav (file, toneBuffer (1, frames, rate, level), rate);
    EXPECT_TRUE (ok) << file.getFullPathName();
    return file;
}

// A layer holding the decoded file, as a finished sample job leaves it.
inline Layer loadedLayer (TrovalinProcessor& p, const juce::File& file)
{
    Layer layer;
    juce::String error;
    layer.sample = ProcessorAccess::cache (p).get (file, error);
    EXPECT_NE (layer.sample, nullptr) << error;
    layer.ref = makeRef (file);
    return layer;
}

} // namespace trova::test
