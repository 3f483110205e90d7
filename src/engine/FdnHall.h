#pragma once

#include "model/MasterParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace trova
{

// The master algorithmic hall: stereo predelay summed to mono, four allpass diffusers,
// an eight-line feedback delay network with per-line damping and a Hadamard matrix,
// then low cut, high cut, width and level. Adds into the Main bus.
struct FdnHall
{
    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    double sampleRate = 44100.0;
    juce::AudioBuffer<float> lines;     // 8 x ((int) (0.16 x rate) + 8)
    juce::AudioBuffer<float> predelay;  // 2 x ((int) (1.1 x rate) + 8)
    juce::AudioBuffer<float> diffusers; // 4 x ((int) (0.02 x rate) + 8)

    // The state that reset zeroes, kept together.
    struct State
    {
        int linePos[numLines] {};
        float lineLength[numLines] {};
        float damp[numLines] {};
        int diffuserPos[numDiffusers] {};
        int predelayPos = 0;
        float lowCut[2] {};
        float highCut[2] {};
    } state;

    bool running = false;

    // Samples written most recently into every line and diffuser that were all exact zeros, with
    // no input (at most the longest buffer). Once they cover every buffer and the damping and cut
    // filters stand at zero, a block without input would only write and add zeros: the hall
    // rests, and only its positions and the glide of its line lengths move on.
    int quietSamples = 0;
    bool resting = false; // the last block was rested

    // Allocates; call while audio is stopped.
    void prepare (double newSampleRate);
    void reset() noexcept;

    // Adds the hall of inL/inR into outL/outR over n samples, driven by the block's
    // (modulated) master values.
    void process (const float* inL, const float* inR, float* outL, float* outR, int n,
                  const std::array<float, kNumMasterParams>& values, double bpm) noexcept;
};

} // namespace trova
