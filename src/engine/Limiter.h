#pragma once

#include "model/MasterParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace trova
{

// Look-ahead brick-wall limiter at the end of the Main bus. The gain starts to fall
// lookAhead samples before a peak leaves the delay and ramps linearly into it; a final
// clamp holds every sample at the ceiling even where the ramp has not finished. While
// it is on, the look-ahead is the plug-in's latency.
struct Limiter
{
    double sampleRate = 44100.0;
    int lookAhead = 8;
    juce::AudioBuffer<float> delay;  // 2 x lookAhead
    std::vector<float> window;       // the gain each of the last lookAhead inputs needs
    // The smoothed gain, the ring of its last values and their running sum are kept in
    // double: in float the release stalls short of 1 (a residual reduction the meter
    // would show for ever) and the running sum drifts from the ring's true total.
    std::vector<double> ring;
    int index = 0;
    double smoothed = 1.0;
    double sum = 8.0;
    float minGain = 1.0f;

    // max(8, roundToInt(1 ms)): the latency the processor reports while the limiter is on.
    static int lookAheadFor (double sampleRate) noexcept;

    // Allocates; call while audio is stopped.
    void prepare (double newSampleRate);

    // Back to the prepared, neutral state (no allocation).
    void reset() noexcept;

    // In place on Main. Reads `limiter`, `limCeiling`, `limRelease`, `limGain`; raises
    // `gainReduction` (dB) to the block's largest reduction and keeps `activeFlag`.
    void process (float* left, float* right, int n, const std::array<float, kNumMasterParams>& values,
                  std::atomic<float>& gainReduction, std::atomic<bool>& activeFlag) noexcept;
};

} // namespace trova
