#pragma once

#include "model/SynthParams.h"

#include <array>

namespace drum
{

// One of the twelve drum sounds of the factory pads: its German name (a cell loaded with the pad
// takes it as its name, untranslated) and the General MIDI drum note it stands for.
struct PadSound
{
    const char* name;
    int note;
};

inline constexpr int kNumPads = 12;
inline constexpr int kNumPadGroups = 5;

inline constexpr std::array<PadSound, kNumPads> kPads { {
    { "Bassdrum", 36 },   { "Rimshot", 37 },  { "Snare", 38 },       { "Klatschen", 39 },
    { "Zap", 40 },        { "Tom tief", 41 }, { "HiHat zu", 42 },    { "Tom mittel", 45 },
    { "HiHat offen", 46 }, { "Tom hoch", 48 }, { "Becken", 49 },     { "Kuhglocke", 56 },
} };

// The German names of the five characters the pads come in, in group order: "Analog-Klassik",
// "Techno", "Industrie", "Weltraum", "Grundklang".
inline constexpr std::array<const char*, kNumPadGroups> kPadGroups { {
    "Analog-Klassik", "Techno", "Industrie", "Weltraum", "Grundklang",
} };

// The complete synthesiser sound of pad `pad` (0..11, an index of kPads) in group `group`
// (0..4); indices outside are clamped. Every value lies in its synthSpec range. Any thread.
const PadParams& factoryPad (int group, int pad) noexcept;

// The number a pad menu gives the pad: 100 * group + pad + 1 (1..12, 101..112, ... 401..412).
inline constexpr int padMenuId (int group, int pad) noexcept { return 100 * group + pad + 1; }

} // namespace drum
