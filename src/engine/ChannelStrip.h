#pragma once

#include <array>

namespace trova
{

// Second-order section in transposed direct form II, coefficients normalised by a0.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // Audio EQ Cookbook designs, computed in double. freq is limited to 10 Hz .. 0.45 x rate.
    static Biquad lowShelf (double sampleRate, double freq, double gainDb) noexcept;
    static Biquad peak (double sampleRate, double freq, double gainDb, double q) noexcept;
    static Biquad highShelf (double sampleRate, double freq, double gainDb) noexcept;
};

// A cell's channel strip: EQ with output level, saturation, compressor, then volume, pan, output
// bus and the four sends. The members are the strip's memory in the engine's per-cell state; a
// cell that does not sound simply does not call it, so its filters and envelope wait unchanged.
struct ChannelStrip
{
    static constexpr int numParams = 77;
    using Params = std::array<float, numParams>;
    using Buses = std::array<std::array<float*, 2>, 16>;

    float compEnv = 0.0f;           // smoothed gain reduction in dB
    float eqStates[3][4] {};        // low, mid, high: s1 L, s2 L, s1 R, s2 R
    float eqLevelMemory = -1.0f;    // last EQ output gain; -1 = none (EQ was off)
    float toneStates[2] {};
    float crushHeld[2] {};
    int crushHold = 0;              // shared by both channels
    float dcPrevIn[2] {};
    float dcPrevOut[2] {};

    void reset() noexcept { *this = ChannelStrip {}; }

    // EQ, saturation and compressor, in place on n samples. Returns the largest gain reduction
    // of the block in dB (0 when the compressor does not run), for the meter.
    float process (const Params& q, double sampleRate, float* left, float* right, int n) noexcept;

    // Volume, pan, output bus (a bus without channels falls back to Main) and the post-fader
    // sends into channels 0..7 of sends (pairs A, B, C, D). Returns true when a send was written.
    static bool route (const Params& q, const float* left, const float* right, int n,
                       const Buses& outs, float* const* sends) noexcept;

    // The stages on their own (process runs them in this order).
    void processEq (const Params& q, double sampleRate, float* left, float* right, int n) noexcept;
    void processSaturation (const Params& q, double sampleRate, float* left, float* right, int n) noexcept;
    float processCompressor (const Params& q, double sampleRate, float* left, float* right, int n) noexcept;
};

} // namespace trova
