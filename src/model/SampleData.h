#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace trova
{

// One decoded audio file, shared immutably by everybody who plays or draws it.
struct SampleData
{
    static constexpr int numPeakBins = 2048;

    juce::AudioBuffer<float> buffer; // one channel, or the file's first two
    double sampleRate = 44100.0;
    juce::String path;
    juce::String md5;                                // 32 lower-case hex digits
    std::vector<std::pair<float, float>> peaks;      // numPeakBins (min, max) pairs
};

} // namespace trova
