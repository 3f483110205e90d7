/*
 * Applies one decibel level to both channels, through a ramp while the level changes and as a
 * plain block multiply once it has settled.
 */
#include "engine/MasterVolume.h"

#include "model/MasterParams.h"

#include <cmath>

namespace trova
{

void MasterVolume::prepare (double sampleRate) noexcept
{
    // The ramp is counted in samples, 960 at 48 kHz, and starts settled at unity.
    gain.reset ((int) std::floor (0.02 * sampleRate));
    gain.setCurrentAndTargetValue (1.0f);
}

void MasterVolume::process (float* left, float* right, int n,
                            const std::array<float, kNumMasterParams>& values) noexcept
{
    const float db = values[(size_t) MP::volume];
    const float target = db <= -59.9f ? 0.0f : std::pow (10.0f, db / 20.0f);

    // A target that only differs by rounding would restart the ramp every block.
    if (! juce::approximatelyEqual (target, gain.getTargetValue()))
        gain.setTargetValue (target);

    if (! gain.isSmoothing())
    {
        const float g = gain.getCurrentValue();
        // At exactly unity the audio is left untouched.
        if (g != 1.0f)
        {
            juce::FloatVectorOperations::multiply (left, g, n);
            juce::FloatVectorOperations::multiply (right, g, n);
        }
        return;
    }

    // Both channels share each ramp value; fetching one per channel would run the ramp at double
    // speed.
    for (int i = 0; i < n; ++i)
    {
        const float g = gain.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }
}

} // namespace trova
