#pragma once

#include "engine/Convolver.h"
#include "model/MasterParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace trova
{

// The convolution hall on send D: plays the send through the user's impulse
// response with no added latency.
//
// Three threads meet here. A worker installs a new impulse with setImpulse(),
// which builds a Convolver and leaves it in `pending`. The audio thread takes it
// over in process() (crossfading from the old one while the hall sounds) and
// parks convolvers it no longer uses in the `retired` slots; it never frees one.
// The processor's timer frees the parked ones with releaseRetired().
struct ConvolutionHall
{
    static constexpr int numRetireSlots = 8;
    static constexpr int fadeLength = 2048;          // samples of an impulse crossfade
    static constexpr float silenceThreshold = 0.000001f;
    static constexpr double maxPredelaySeconds = 0.26;
    static constexpr int resampleTail = 512;         // zeros after the impulse, flushing the interpolator

    using MasterValues = std::array<float, kNumMasterParams>;

    std::mutex mutex;            // setImpulse and prepare; never the audio thread
    double sampleRate = 0.0;     // engine rate; 0 until prepared, and nothing is built before
    int maxBlock = 1;
    juce::AudioBuffer<float> impulse; // at its own rate
    double impulseRate = 0.0;    // 0 = none
    double buildRate = 0.0;      // the rate prepare last built for

    std::unique_ptr<Convolver> current;
    std::unique_ptr<Convolver> previous;  // being faded out
    std::atomic<Convolver*> pending { nullptr };
    std::array<std::atomic<Convolver*>, numRetireSlots> retired {};

    // --- audio path ---
    int fadePos = 0;
    juce::AudioBuffer<float> predelayRing;
    int predelayPos = 0;
    juce::AudioBuffer<float> delayed;
    juce::AudioBuffer<float> wet;
    juce::AudioBuffer<float> previousWet;
    float filterState[8] {}; // high-pass L s1 s2, R s1 s2, then low-pass likewise
    int silentSamples = 0;
    bool idle = true;

    std::atomic<bool> hasImpulse { false };
    std::atomic<int> irLength { 0 };   // for the editor's read-out and the sleep limit

    ConvolutionHall() = default;
    ~ConvolutionHall();

    ConvolutionHall (const ConvolutionHall&) = delete;
    ConvolutionHall& operator= (const ConvolutionHall&) = delete;

    // Engine prepare, while audio is stopped: sizes the buffers, frees retired
    // convolvers and builds for the new rate unless the convolvers in place fit it.
    void prepare (double newSampleRate, int blockSize);

    // Worker thread. Installs an impulse (1 or 2 channels, at `rate`), or removes it
    // with rate <= 0 or an empty buffer.
    void setImpulse (juce::AudioBuffer<float>&& ir, double rate);

    // A convolver for `impulse` at `sampleRate`; null without an impulse or before
    // prepare. Called under `mutex`.
    std::unique_ptr<Convolver> build() const;

    // Audio thread: parks a convolver in the first free slot; false when all are
    // taken (the caller keeps it). True for null.
    bool retire (Convolver* convolver) noexcept;

    // Frees every parked convolver. Never on the audio thread: the processor's timer
    // calls it, and so do prepare, setImpulse and the destructor.
    void releaseRetired() noexcept;

    // Audio thread: send D (inL/inR) through the hall, added into Main (outL/outR).
    void process (const float* inL, const float* inR, float* outL, float* outR, int n,
                  const MasterValues& master) noexcept;

    // The impulse resampled by `ratio` = impulse rate / engine rate with the windowed-sinc
    // interpolator, ceil(samples / ratio) long, its level (sum of taps) kept.
    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& ir,
                                              double impulseRate, double engineRate);

private:
    bool anyRetireSlotFree() const noexcept;
    void clearFilters() noexcept;
    void sleep (bool forgetTail) noexcept;
    void filter (float* data, int ch, int n, bool highPass, const double coeffs[5]) noexcept;
};

} // namespace trova
