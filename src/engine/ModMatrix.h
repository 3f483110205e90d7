#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace trova
{
struct ModSlot;
}
namespace drum
{
struct PadParams;
}

namespace trova
{

constexpr int numCellParams = 77;
constexpr int numSynthParams = 28;
constexpr int numMasterParams = 68;
constexpr int numModSlots = 8;
constexpr int synthTargetBase = 1000;

// Quarter notes per tempo-sync choice ("frei", "1/32", ... "1/1"); index 0 means not synced.
// Callers round the stored choice with juce::roundToInt and clamp it to 0..14 (syncIndex).
inline constexpr std::array<double, 15> syncBeats {
    0.0,       0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5, 0.75,
    2.0 / 3.0, 1.0,   1.5,       4.0 / 3.0, 2.0,   3.0,       4.0
};

// The stored sync choice as an index into syncBeats: rounded halves-to-even first, so that a
// fractional value never reads a neighbouring entry (and 0.4 stays "frei").
inline int syncIndex (float syncValue) noexcept
{
    if (! (syncValue > 0.0f)) // also NaN
        return 0;
    return juce::jlimit (0, 14, juce::roundToInt (syncValue));
}

// Per-voice (or per-strip) modulation sources, in the engine's order.
struct ModSources
{
    float velocity = 0.0f; // 0..1
    float random = 0.0f;   // -1..1
    float modEnv = 0.0f;
    float lfo = 0.0f;      // -1..1
    float ampEnv = 0.0f;
};

// The engine's controller state as the matrix reads it.
struct ModControllers
{
    float modWheel = 0.0f;
    float aftertouch = 0.0f;
    float pitchBend = 0.0f;             // -1..1
    const float* ccValues = nullptr;     // 128 entries 0..1, or null for all 0
};

// The 23 cell parameters that act on the channel strip once per block rather than per voice.
bool isStripTarget (int param) noexcept;

// Value of a cell slot's source (0 for none and unknown sources).
float cellSourceValue (int source, int cc, const ModSources& src, const ModControllers& ctl) noexcept;

// Value of a master slot's source: 1 mod wheel, 2 aftertouch, 3 pitch bend, 4 controller,
// 5 LFO 1, 6 LFO 2.
float masterSourceValue (int source, int cc, const ModControllers& ctl, float lfo1, float lfo2) noexcept;

// Modulation in the knob's skewed, normalised travel: all slots on one target are summed, then
// clamped once. None of these allocate; they only read function-local range tables.
struct ModMatrix
{
    // Cell parameters; stripTargets selects which of the two target sets is applied.
    // Returns true when some slot counted (out differs from base only then).
    static bool applyCell (std::array<float, numCellParams>& out,
                           const std::array<float, numCellParams>& base,
                           const std::array<ModSlot, numModSlots>& slots,
                           const ModSources& src,
                           const ModControllers& ctl,
                           bool stripTargets) noexcept;

    // Drum-synth parameters (slot targets 1000..1027).
    static bool applySynth (drum::PadParams& out,
                            const drum::PadParams& base,
                            const std::array<ModSlot, numModSlots>& slots,
                            const ModSources& src,
                            const ModControllers& ctl) noexcept;

    // Master parameters: out = host values, then the master slots when hasMasterMods.
    static void applyMaster (std::array<float, numMasterParams>& out,
                             const std::array<float, numMasterParams>& host,
                             const std::array<ModSlot, numModSlots>& slots,
                             bool hasMasterMods,
                             const ModControllers& ctl,
                             float lfo1,
                             float lfo2) noexcept;

    // Builds the range tables; call once before audio runs (prepare) so the audio thread never
    // constructs them.
    static void warmUp();

    // The knob travel (skewed when the row has a centre), in double: plain value -> 0..1 and back.
    static double toTravel (double v, double min, double max, double skew) noexcept;
    static double fromTravel (double y, double min, double max, double skew) noexcept;
};

// LFO shape by rounded shape index: 1 triangle, 2 saw, 3 square, 4 sample and hold, else sine.
float lfoShapeValue (int shape, double phase, float held) noexcept;

// One master LFO. It moves once per block and shows the value at the block's end.
struct MasterLfo
{
    double phase = 0.0; // 0..1
    float held = 0.0f;  // sample-and-hold value, redrawn at every wrap
    float value = 0.0f;

    // rateHz, syncValue and shapeValue are the unmodulated host values.
    float advance (float rateHz, float syncValue, float shapeValue, int numSamples,
                   double sampleRate, double bpm, juce::Random& rng) noexcept;

    // Cycles per second for these settings (the synced rate follows bpm).
    static double rateFor (float rateHz, float syncValue, double bpm) noexcept;
};

} // namespace trova
