#pragma once

#include "model/SynthParams.h"

#include <cstdint>

namespace drum
{

enum class Wave : int
{
    sine = 0,     // "Sinus"
    triangle = 1, // "Dreieck"
    saw = 2,      // "Sägezahn"
    square = 3    // "Rechteck"
};

// One oscillator sample at phase 0..1; dt is the phase increment, the width of the rounded steps.
float oscillator (Wave w, float phase, float dt) noexcept;

// The drum-synthesiser voice: a plain value type, rendered one sample at a time. The engine
// embeds one in every voice; the waveform preview renders its own copy on the message thread.
struct Voice
{
    static constexpr float maxSeconds = 12.0f;       // every sound ends by then
    static constexpr std::uint32_t previewSeed = 0x1234567u;

    PadParams params {};
    float sampleRate = 44100.0f;
    float dt = 1.0f / 44100.0f;
    bool active = false;
    float velocity = 1.0f;   // 0..1, for the velocity sensitivity
    float pitchRatio = 1.0f; // frequency multiplier from the cell (tune, pitch envelope)
    std::uint32_t seed = previewSeed;
    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float metalPhases[6] {};
    float env = 1.0f; // attack ramp
    float oscEnv = 1.0f;
    float noiseEnv = 1.0f;
    float pitchEnvValue = 1.0f;
    float filterEnvValue = 1.0f;
    float clickEnv = 1.0f;
    float time = 0.0f;
    float filterS1 = 0.0f;
    float filterS2 = 0.0f;
    float noiseLp = 0.0f;
    float metalHp = 0.0f;
    float crackle = 0.0f;

    // Coefficients of updateCoefficients().
    float oscDecayCoef = 1.0f;
    float noiseDecayCoef = 1.0f;
    float pitchEnvDecayCoef = 1.0f;
    float filterEnvDecayCoef = 1.0f;
    float clickDecayCoef = 1.0f;
    float attackStep = 1.0f;
    float detuneRatio = 1.0f;
    float k = 2.0f;
    float bandGain = 1.0f;
    float colourCoef = 1.0f;
    float metalScale = 1.0f;
    float metalHpCoef = 0.0f;
    float crackleRate = 0.0f;
    float driveGain = 1.0f;
    float driveNorm = 1.0f;
    float outputGain = 1.0f;
    float panLeft = 1.0f;
    float panRight = 1.0f;
    float metalIncrements[6] {}; // per-partial phase steps, fixed per sampleRate and colour

    // Filter coefficients cached for the last cutoff: a constant cutoff costs no tangent.
    float lastFc = -1.0f;
    float fa1 = 0.0f, fa2 = 0.0f, fa3 = 0.0f;

    // Engine prepare: rate of the engine (at least 8 kHz); stops the voice.
    void prepare (double engineRate) noexcept;

    // Starts the sound; a zero seed (which would lock the generator at 0) is replaced.
    void start (const PadParams& sound, std::uint32_t noiseSeed) noexcept;

    void updateCoefficients() noexcept;

    void nextSample (float& left, float& right, float& room) noexcept;

    // n samples at once (the room send is left out), exactly as n calls of nextSample would give
    // them; stops after the sample that ends the sound. Returns how many were rendered.
    int render (float* left, float* right, int n) noexcept;

    // One value of the chosen noise type (advances the generator and the noise states).
    float noiseSample() noexcept;

    // The stages of up to maxRun samples, each as a pass over the run; stops after the sample
    // that ends the sound (the state then stands a little beyond it: render runs it again).
    static constexpr int maxRun = 32;
    int renderRun (float* left, float* right, float* room, int n) noexcept;

    // xorshift32, read as a signed 32-bit value times 2^-31: -1..1.
    float nextRandom() noexcept
    {
        std::uint32_t x = seed;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        seed = x;
        return (float) (std::int32_t) x * 4.6566128730773926e-10f; // 2^-31
    }
};

} // namespace drum
