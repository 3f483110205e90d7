#pragma once

#include "model/MasterParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace trova
{

// One of the two master tape delays. It reads its 14 master values from `base` on
// (0 for delay 1, 14 for delay 2), adds its echoes into the Main bus and its hall feed
// into the hall input. The time glides rather than jumps, wobbles with a slow sine
// (wow) and the feedback loop is filtered and saturated like a worn tape path.
struct TapeDelay
{
    enum Offset : int
    {
        time = 0, sync, mode, feedback, lowCut, highCut, drive,
        modRate, modDepth, width, toHall, level, offset, on,
        numValues
    };

    enum Mode : int { stereo = 0, pingPong = 1, mono = 2 };

    // Seconds of tape behind the write head; longer times are held at the end.
    static constexpr double maxSeconds = 6.2;

    int base = 0;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> buffer {};
    int writePos = 0;
    // The gliding time in samples, -1 = not set. Double, because the per-sample glide
    // step falls below a float's resolution long before the target and would stall.
    double smoothed = -1.0;
    float lowCutState[2] {};
    float highCutState[2] {};
    double wowPhase = 0.0;
    bool active = false;

    // Samples written most recently that were all exact zeros (at most the tape's length). Once
    // they cover the whole tape and the filters stand at zero, a block without input would only
    // write and add zeros: the delay rests, and only the write head, the wow and the glide of the
    // time move on, exactly as the full loop would move them.
    int quietSamples = 0;
    bool resting = false; // the last block was rested

    // Allocates; call while audio is stopped.
    void prepare (double newSampleRate);

    void process (const float* inL, const float* inR, float* outL, float* outR,
                  float* hallL, float* hallR, int n,
                  const std::array<float, kNumMasterParams>& values, double bpm) noexcept;

    int length() const noexcept { return buffer.getNumSamples(); }

private:
    void clearState() noexcept;
    void rest (int n, double target, double glide, double wowStep) noexcept;
};

} // namespace trova
