#pragma once

#include "engine/RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace trova
{

// Zero-latency convolution of a stereo signal with one stereo (or mono) impulse.
//
// Taps 0..63 are applied directly; the rest is split over up to three uniformly
// partitioned FFT stages (partitions of 64, 512 and 4096 samples). Each stage
// starts late enough (at tap P or 2P) that its one or two partitions of
// processing delay are absorbed, so the sum of head and stages is the whole
// convolution with no added delay. The two large stages spread their transforms
// and multiply-adds over the 64-sample ticks of a period: a tick does at most one
// large transform, the 4096 stage's transforms fall on ticks where the 512 stage
// only multiplies, and the multiply-adds fill the ticks without a transform.
//
// Built (and allocated) off the audio thread; process() and reset() never allocate.
// One thread uses a convolver at a time.
struct Convolver
{
    static constexpr int headSize = 64;       // direct taps, also the tick length
    static constexpr int historySize = 8192;  // input ring, 2 × the largest partition
    static constexpr int maxTaps = 1 << 30;

    struct Stage
    {
        int partition = 0;   // P
        int bins = 0;        // P + 1
        int partitions = 0;  // K
        RealFft fft;         // 2P real points
        bool spread = false;
        float scale = 1.0f;  // makes a forward-inverse round trip unity gain

        // Per channel (0 left, 1 right). Spectra are split into real and imaginary
        // arrays so that the multiply-add runs over plain float arrays.
        std::vector<float> irRe[2], irIm[2];   // K × bins, partition k at k × bins
        std::vector<float> inRe[2], inIm[2];   // ring of K input spectra
        std::vector<float> accRe[2], accIm[2]; // bins
        std::vector<float> scratch[2];         // 2P: FFT input and output
        std::vector<float> current[2];         // P: output being played
        std::vector<float> next[2];            // P: output being computed
        int ringPos = 0;
        int filled = 0; // input spectra written since construction or reset, at most K
        int unit = 0;
        int units = 0;  // K + 4

        // Order of the units: `early` multiply-adds of old input spectra (partitions
        // 1 .. early), the left and right forward transforms, the remaining
        // multiply-adds (partition 0, which needs the new spectrum, last), the left
        // and right inverse transforms.
        int early = 0;
        // Spread stages: plan[j] = units done by the end of tick j of the period
        // (ticks of headSize samples, j = 1 .. P / headSize).
        std::vector<int> plan;

        // A stage without spread does its whole period at once. A spread stage does its
        // forward transforms at ticks forwardTick and forwardTick + 1 of each period, its
        // inverse ones at inverseTick and inverseTick + 1, and the multiply-adds evenly
        // over the other ticks before inverseTick.
        Stage (const juce::AudioBuffer<float>& ir, int partitionSize, int start, int end,
               bool spreadWork, int forwardTick = 1, int inverseTick = 3);

        // Starts a period: takes the last 2P inputs of each channel from the rings.
        void begin (const float* const rings[2], int ringSize, int writePos) noexcept;
        // Performs the work units up to (not including) u.
        void runUntil (int u) noexcept;
        // Performs what the plan has for the end of tick j (1 .. P / headSize).
        void runTick (int j) noexcept { runUntil (plan[(size_t) j]); }
        void swapOutputs() noexcept;
        void reset() noexcept;
    };

    int length = 0;               // impulse length in samples
    float headL[headSize] {};
    float headR[headSize] {};
    // Rings of recent input. The first headSize floats mirror the ring's last
    // headSize samples so that the head reads back across the wrap without masking.
    std::vector<float> historyL, historyR;
    int writePos = 0;
    std::vector<std::unique_ptr<Stage>> stages;
    std::int64_t total = 0;       // samples processed since construction or reset

    // Indices of the non-zero head taps; zero taps cost nothing.
    int headTapsL[headSize] {};
    int headTapsR[headSize] {};
    int numHeadTapsL = 0;
    int numHeadTapsR = 0;

    // A 1- or 2-channel impulse; with one channel it is used for both sides.
    // Non-finite taps count as 0: one NaN would otherwise poison the output for good.
    explicit Convolver (const juce::AudioBuffer<float>& ir);

    Convolver (const Convolver&) = delete;
    Convolver& operator= (const Convolver&) = delete;

    // Convolves n samples and adds the result into outL/outR.
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    // Forgets all input heard so far; no allocation. The input-spectrum rings (megabytes
    // for a long impulse) are not cleared: slots not written since are simply not read.
    void reset() noexcept;

    int numStages() const noexcept { return (int) stages.size(); }

private:
    float* ring (int channel) noexcept;
};

} // namespace trova
