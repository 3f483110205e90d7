#pragma once

#include "model/SampleData.h"

// The drum-synth voice is embedded in every engine voice.
#include "engine/DrumVoice.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace trova
{

// One of the engine's 64 voices. Fields are written at note-on (Engine.cpp) and advanced by
// Engine::renderVoice (Voice.cpp).
struct EngineVoice
{
    enum Stage : int { attackStage = 0, holdStage, decayStage, sustainStage, releaseStage, fadeStage };

    bool active = false;
    int cell = 0;
    int note = 0;
    std::shared_ptr<const SampleData> sample; // empty for synth voices
    bool isSynth = false;
    drum::Voice drum;
    double pos = 0.0;                 // play position in sample frames
    double start = 0.0, end = 0.0;    // play range, end exclusive
    bool reverse = false;
    float velocity = 0.0f;            // note velocity / 127
    float gain = 0.0f;                // window fade x velocity response x humanise level
    float pitch = 0.0f;               // semitones: velocity pitch + key tracking + humanise
    float filterScale = 1.0f;         // cutoff multiplier
    int delay = 0;                    // samples still to wait (humanise timing)
    int ampStage = attackStage;
    double stageTime = 0.0;           // ms in the current stage
    float level = 0.0f;
    float releaseLevel = 0.0f;
    std::uint64_t serial = 0;
    float random = 0.0f;
    float lfoPhase = 0.0f, lfoValue = 0.0f;
    float holdValue = 0.0f;
    float modEnvLevel = 0.0f, filterEnvLevel = 0.0f;
    double modEnvReleasedAt = -1.0, filterEnvReleasedAt = -1.0;
    double noteTime = 0.0;            // ms since the voice began sounding
    std::array<float, 8> filterState {}; // [stage][channel][s1, s2]
    float modEnvReleaseLevel = 0.0f, filterEnvReleaseLevel = 0.0f;

    // Choke, the polyphony limit, CC 120/123 and the kill request all end a voice this way.
    void startFade() noexcept
    {
        releaseLevel = level;
        ampStage = fadeStage;
        stageTime = 0.0;
    }
};

namespace freeLfo
{
// Quarter notes per cycle of the cell LFO's sync choices; entry 0 ("frei") is no rate at all and
// must never be divided by: callers go through syncIndex below.
inline constexpr std::array<double, 10> beats { 0.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 2.0 / 3.0, 1.0 / 3.0 };

// The stored choice rounded (halves to even) and clamped, used both for the "is it synced" test and
// for the lookup, so that a fractional 0.4 means "frei" in both places.
inline int syncIndex (float lfoSync) noexcept
{
    if (! (lfoSync > 0.0f))
        return 0;
    const int y = lfoSync < 9.0f ? juce::roundToInt (lfoSync) : 9;
    return y < 0 ? 0 : (y > 9 ? 9 : y);
}
} // namespace freeLfo

// The decaying part of every envelope: 1 - min(x, 1), cubed; 1 before the segment starts. A NaN
// position (0 / 0) counts as finished rather than poisoning the level.
inline float envelopeCurve (double x) noexcept
{
    const double c = x < 0.0 ? 1.0 : (x < 1.0 ? 1.0 - x : 0.0);
    return (float) (c * c * c);
}

// Cell LFO shapes by the rounded lfoShape choice; anything unknown is the sine.
inline float cellLfoShape (int shape, float x, float hold) noexcept
{
    switch (shape)
    {
        case 1: return 1.0f - 4.0f * std::abs (x - 0.5f);
        case 2: return 2.0f * x - 1.0f;
        case 3: return x < 0.5f ? 1.0f : -1.0f;
        case 4: return hold;
        default: return std::sin (6.283185307179586f * x);
    }
}

inline float catmullRom (float x0, float x1, float x2, float x3, float f) noexcept
{
    const float a = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
    const float b = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    const float c = 0.5f * (x2 - x0);
    return ((a * f + b) * f + c) * f + x1;
}

} // namespace trova
