#pragma once

#include "model/MasterParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace trova
{

// The master volume of the Main bus: a linear 20 ms glide to each new level, so that
// automation and modulation never click.
struct MasterVolume
{
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;

    void prepare (double sampleRate) noexcept;

    // In place on Main. Reads `volume`; at or below -59.9 dB the target is silence.
    void process (float* left, float* right, int n, const std::array<float, kNumMasterParams>& values) noexcept;
};

} // namespace trova
