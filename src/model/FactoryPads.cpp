// The sounds of the factory pads: twelve drums in five characters. "Analog-Klassik" is written
// out in full; the other characters start from its pad and change a few values.
#include "model/FactoryPads.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace drum
{
namespace
{
using P = PadParam;

// "Analog-Klassik", one line per parameter, one column per pad in kPads order. attack, group,
// pan, velocity and room are 0 in every pad.
struct Row
{
    P param;
    float pads[kNumPads];
};

constexpr Row classic[] = {
    // Bassdrum, Rimshot, Snare, Klatschen, Zap, Tom tief, HiHat zu, Tom mittel, HiHat offen, Tom hoch, Becken, Kuhglocke
    { P::wave1,       { 0, 1, 1, 0, 3, 0, 0, 0, 0, 0, 3, 3 } },
    { P::pitch,       { 48, 480, 185, 200, 120, 85, 200, 125, 200, 180, 560, 540 } },
    { P::pitchEnv,    { 30, 3, 7, 0, 48, 10, 0, 10, 0, 10, 0, 0 } },
    { P::pitchDecay,  { 0.022f, 0.005f, 0.02f, 0.05f, 0.06f, 0.06f, 0.05f, 0.06f, 0.05f, 0.06f, 0.05f, 0.05f } },
    { P::oscLevel,    { 1, 1, 0.8f, 0, 0.8f, 1, 0, 1, 0, 1, 0.25f, 1 } },
    { P::wave2,       { 0, 0, 0, 0, 2, 1, 0, 1, 0, 1, 3, 3 } },
    { P::detune,      { 0, 21.5f, 9, 0, 7, 12, 0, 12, 0, 12, 6, 6.8f } },
    { P::mix,         { 0, 0.45f, 0.4f, 0, 0.3f, 0.15f, 0, 0.15f, 0, 0.15f, 0, 0.5f } },
    { P::fm,          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { P::ring,        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.8f, 0 } },
    { P::noiseType,   { 0, 0, 0, 3, 0, 0, 1, 0, 1, 0, 1, 0 } },
    { P::noise,       { 0, 0.25f, 0.85f, 1, 0, 0.08f, 1, 0.08f, 1, 0.08f, 1, 0 } },
    { P::noiseColour, { 0.5f, 0.8f, 0.62f, 0.55f, 0.5f, 0.4f, 0.5f, 0.4f, 0.5f, 0.4f, 0.8f, 0.5f } },
    { P::noiseDecay,  { 0.2f, 0.025f, 0.26f, 0.24f, 0.2f, 0.05f, 0.06f, 0.05f, 0.5f, 0.05f, 1.6f, 0.2f } },
    { P::click,       { 0.25f, 0.5f, 0.3f, 0, 0, 0.15f, 0.1f, 0.15f, 0.1f, 0.15f, 0, 0 } },
    { P::filterType,  { 0, 2, 0, 1, 0, 0, 2, 0, 2, 0, 2, 1 } },
    { P::cutoff,      { 3500, 320, 9500, 1200, 2500, 4000, 7000, 4000, 7000, 4000, 5000, 1600 } },
    { P::resonance,   { 0.1f, 0.3f, 0.1f, 0.35f, 0.6f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.1f, 0.4f } },
    { P::filterEnv,   { 0, 0, 0, 0, 0.6f, 0, 0, 0, 0, 0, 0, 0 } },
    { P::filterDecay, { 0.1f, 0.1f, 0.1f, 0.1f, 0.08f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f } },
    { P::decay,       { 0.75f, 0.05f, 0.14f, 0.05f, 0.3f, 0.55f, 0.05f, 0.45f, 0.05f, 0.38f, 1.2f, 0.22f } },
    { P::drive,       { 0.15f, 0.3f, 0.1f, 0, 0.2f, 0, 0, 0, 0, 0, 0, 0 } },
    { P::level,       { 0, -5, -2, 1, -8, -2, -5, -2, -6, -2, -7, -6 } },
};

enum Pad : int
{
    bassdrum, rimshot, snare, clap, zap, tomLow, hihatClosed, tomMid, hihatOpen, tomHigh, cymbal, cowbell
};
constexpr int toms[] = { tomLow, tomMid, tomHigh };

using Changes = std::initializer_list<std::pair<P, float>>;

void change (PadParams& s, Changes changes) noexcept
{
    for (const auto& [p, v] : changes)
        setValue (s, p, v); // whole numbers stay whole, the others are stored as given
}

using Table = std::array<std::array<PadParams, kNumPads>, kNumPadGroups>;

Table build()
{
    Table t {};

    auto& analog = t[0];
    for (int pad = 0; pad < kNumPads; ++pad)
    {
        PadParams s; // attack, group, pan, velocity, room: 0
        for (const auto& row : classic)
            setValue (s, row.param, row.pads[pad]);
        analog[(size_t) pad] = s;
    }

    for (int g = 1; g < kNumPadGroups; ++g)
        t[(size_t) g] = analog;

    auto& techno = t[1];
    change (techno[bassdrum], { { P::pitch, 52 }, { P::pitchEnv, 36 }, { P::pitchDecay, 0.016f }, { P::click, 0.55f },
                                { P::decay, 0.5f }, { P::drive, 0.45f } });
    change (techno[snare], { { P::pitch, 210 }, { P::noiseColour, 0.75f }, { P::noiseDecay, 0.18f }, { P::decay, 0.1f },
                             { P::drive, 0.25f } });
    change (techno[clap], { { P::noiseDecay, 0.16f }, { P::cutoff, 1500 } });
    change (techno[zap], { { P::pitchDecay, 0.035f }, { P::decay, 0.18f } });
    for (int pad : toms)
        change (techno[(size_t) pad], { { P::wave1, 1 }, { P::pitchEnv, 14 }, { P::drive, 0.2f } });
    change (techno[hihatClosed], { { P::noiseColour, 0.62f }, { P::noiseDecay, 0.042f }, { P::cutoff, 8500 } });
    change (techno[hihatOpen], { { P::noiseColour, 0.62f }, { P::noiseDecay, 0.35f }, { P::cutoff, 8500 } });

    // Every pad: resonance 0.2 higher (at most 0.9), drive 0.5 higher, level 3 dB lower. The
    // results are written as literals, as the sound was tuned, not summed in floats.
    auto& industrial = t[2];
    change (industrial[bassdrum], { { P::wave2, 2 }, { P::detune, -12 }, { P::fm, 0.3f }, { P::resonance, 0.3f },
                                    { P::decay, 0.6f }, { P::drive, 0.65f }, { P::level, -3 } });
    change (industrial[rimshot], { { P::resonance, 0.5f }, { P::drive, 0.8f }, { P::level, -8 } });
    change (industrial[snare], { { P::ring, 0.4f }, { P::noiseType, 2 }, { P::noiseColour, 0.85f }, { P::noiseDecay, 0.3f },
                                 { P::resonance, 0.3f }, { P::drive, 0.6f }, { P::level, -5 } });
    change (industrial[clap], { { P::noiseType, 1 }, { P::noiseColour, 0.35f }, { P::resonance, 0.55f }, { P::drive, 0.5f },
                                { P::level, -2 } });
    change (industrial[zap], { { P::resonance, 0.8f }, { P::drive, 0.7f }, { P::level, -11 } });
    for (int pad : toms)
        change (industrial[(size_t) pad], { { P::wave2, 3 }, { P::detune, 7 }, { P::fm, 0.45f }, { P::ring, 0.3f },
                                            { P::resonance, 0.3f }, { P::drive, 0.5f }, { P::level, -5 } });
    change (industrial[hihatClosed], { { P::resonance, 0.4f }, { P::drive, 0.5f }, { P::level, -8 } });
    change (industrial[hihatOpen], { { P::resonance, 0.4f }, { P::drive, 0.5f }, { P::level, -9 } });
    change (industrial[cymbal], { { P::resonance, 0.3f }, { P::drive, 0.5f }, { P::level, -10 } });
    change (industrial[cowbell], { { P::detune, 11 }, { P::ring, 0.7f }, { P::resonance, 0.6f }, { P::drive, 0.5f },
                                   { P::level, -9 } });

    auto& space = t[3];
    change (space[bassdrum], { { P::pitchEnv, 24 }, { P::pitchDecay, 0.05f }, { P::detune, 19 }, { P::fm, 0.15f },
                               { P::decay, 1.2f } });
    change (space[rimshot], { { P::wave1, 0 }, { P::fm, 0.6f }, { P::decay, 0.25f } });
    change (space[snare], { { P::cutoff, 2500 }, { P::resonance, 0.55f }, { P::filterEnv, 0.5f }, { P::filterDecay, 0.12f } });
    change (space[zap], { { P::pitchDecay, 0.18f }, { P::fm, 0.5f }, { P::decay, 0.7f } });
    for (int pad : toms)
    {
        auto& s = space[(size_t) pad];
        const float longer = analog[(size_t) pad].decay * 1.8f; // the toms ring on, in float as tuned
        change (s, { { P::pitchEnv, 18 }, { P::pitchDecay, 0.12f }, { P::wave2, 0 }, { P::detune, 19 }, { P::fm, 0.35f },
                     { P::decay, longer } });
    }
    for (int pad : { (int) hihatClosed, (int) hihatOpen })
        change (space[(size_t) pad], { { P::filterType, 1 }, { P::cutoff, 6000 }, { P::resonance, 0.5f },
                                       { P::filterEnv, -0.3f }, { P::filterDecay, 0.2f } });
    change (space[cowbell], { { P::wave1, 0 }, { P::wave2, 0 }, { P::detune, 15.86f }, { P::fm, 0.5f }, { P::filterType, 0 },
                              { P::cutoff, 6000 }, { P::decay, 0.9f } });

    // One plain sound on every pad: the table's knob defaults, a little quieter. The cell still
    // takes the pad's name.
    PadParams plain;
    plain.level = -6.0f;
    t[4].fill (plain);

    return t;
}

} // namespace

const PadParams& factoryPad (int group, int pad) noexcept
{
    static const Table table = build();
    const auto g = (size_t) std::clamp (group, 0, kNumPadGroups - 1);
    const auto p = (size_t) std::clamp (pad, 0, kNumPads - 1);
    return table[g][p];
}

} // namespace drum
