#pragma once

#include "model/SampleData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace trova::test
{

// A decoded sample made from a buffer, as the sample cache would hand it out.
std::shared_ptr<const SampleData> sampleFrom (juce::AudioBuffer<float> buffer, double rate,
                                              const juce::String& path = "/loops/Loop.wav");

// One of the CC0 loops of Debian's sonic-pi-samples ("loop_amen" and so on), decoded; null when
// the package is not installed.
std::shared_ptr<const SampleData> sonicPiLoop (const juce::String& name);
juce::File sonicPiLoopFile (const juce::String& name);

} // namespace trova::test
