#pragma once

#include "model/ParamSpec.h"

#include <vector>

namespace drum
{

// The 28 parameters of the drum synthesiser. The numbering is fixed (modulation
// targets encode it as 1000 + number); files hold only the ids.
enum class PadParam : int
{
    wave1, pitch, pitchEnv, pitchDecay, oscLevel,
    wave2, detune, mix, fm, ring,
    noiseType, noise, noiseColour, noiseDecay, click,
    filterType, cutoff, resonance, filterEnv, filterDecay,
    attack, decay, drive, group, level, pan, velocity, room
};

inline constexpr int kNumPadParams = 28;

// Ids in PadParam order: the attribute names of a cell's "Synth" element.
inline constexpr const char* kPadParamIds[kNumPadParams] = {
    "wave1", "pitch", "pitchEnv", "pitchDecay", "oscLevel",
    "wave2", "detune", "mix", "fm", "ring",
    "noiseType", "noise", "noiseColour", "noiseDecay", "click",
    "filterType", "cutoff", "resonance", "filterEnv", "filterDecay",
    "attack", "decay", "drive", "group", "level", "pan", "velocity", "room"
};

// The drum-synth sound of one cell. Times are in seconds. The member defaults
// are the table's double-click defaults; a new cell starts from the default
// drum sound instead (trova::defaultDrumSound, Kit.h).
struct PadParams
{
    int wave1 = 0;             // 0..3: sine, triangle, saw, square
    float pitch = 200.0f;      // Hz
    float pitchEnv = 0.0f;     // semitones
    float pitchDecay = 0.05f;  // s
    float oscLevel = 1.0f;
    int wave2 = 0;             // 0..3
    float detune = 0.0f;       // semitones
    float mix = 0.0f;
    float fm = 0.0f;
    float ring = 0.0f;
    int noiseType = 0;         // 0..3: white, metal, crackle, clap
    float noise = 0.0f;
    float noiseColour = 0.5f;
    float noiseDecay = 0.2f;   // s
    float click = 0.0f;
    int filterType = 0;        // 0..2: low-pass, band-pass, high-pass
    float cutoff = 12000.0f;   // Hz
    float resonance = 0.1f;
    float filterEnv = 0.0f;    // -1..1
    float filterDecay = 0.1f;  // s
    float attack = 0.0f;       // s
    float decay = 0.3f;        // s
    float drive = 0.0f;
    int group = 0;             // 0..3
    float level = 0.0f;        // dB
    float pan = 0.0f;
    float velocity = 0.0f;
    float room = 0.0f;

    // All 28 equal, floats compared as floats (a NaN never equals).
    bool operator== (const PadParams& o) const noexcept;
    bool operator!= (const PadParams& o) const noexcept { return ! (*this == o); }
};

static_assert (sizeof (PadParams) == kNumPadParams * 4, "one 32-bit member per PadParam");

// Stores one value. The whole-number parameters are rounded half away from zero
// and clamped (wave1, wave2, noiseType, group to 0..3, filterType to 0..2); the
// other values are stored as given, callers clamp them to the table's range.
void setValue (PadParams& params, PadParam p, float value) noexcept;

// One value as a float (the whole numbers as their float). Out-of-range p gives 0.
float getValue (const PadParams& params, PadParam p) noexcept;

// The parameter whose id is exactly `id`, or -1.
int padParamFromId (const juce::String& id);

} // namespace drum

namespace trova
{

// Row p of the drum-synth table (same record and display formats as the cell
// table). Out-of-range p gets an inert row with an empty id.
const ParamSpec& synthSpec (drum::PadParam p) noexcept;

// The 24 parameters that get a control, in panel order: 0..22, then level.
const std::vector<drum::PadParam>& synthControls();

// The 20 parameters a cell modulation slot may aim at: synthControls() without
// the choice rows.
const std::vector<drum::PadParam>& synthModTargets();

} // namespace trova
