#pragma once

#include "model/ParamSpec.h"

namespace trova
{

// The 77 sound parameters of a cell. The numbering is fixed: the engine, the
// modulation slots and the controller mappings hold these numbers at run time,
// and views address some of them directly; files hold only the ids.
enum class P : int
{
    volume, pan, tune, fine, start, end, reverse, envMode,
    attack, hold, decay, sustain, release,
    pitchAmount, pitchDecay,
    velVolume, velPitch, velFilter,
    filterType, cutoff, resonance,
    satDrive, satMix,
    compThreshold, compRatio, compAttack, compRelease, compGain,
    sendA, sendB, output, choke, voices,
    modAttack, modDecay,
    lfoRate, lfoSync, lfoShape, keyTrack,
    eqLow, eqLowFreq, eqMid, eqMidFreq, eqMidQ, eqHigh, eqHighFreq,
    satMode, satTone, compKnee, compMix,
    modHold, modSustain, modRelease,
    sendC,
    fEnvAmount, fEnvAttack, fEnvDecay, fEnvSustain, fEnvRelease, fEnvVel,
    modEnvVel,
    filterOn, eqOn, satOn, compOn,
    satLevel, eqLevel,
    velRangeLow, velRangeHigh, velFade,
    lfoPhaseMode,
    humLevel, humTime, humPitch, humFilter, humOn,
    sendD,

    unbound // 77: a control bound to no cell parameter; not a row of the table
};

inline constexpr int kNumParams = 77;

static_assert ((int) P::unbound == kNumParams);
static_assert ((int) P::filterOn == 61 && (int) P::eqOn == 62 && (int) P::satOn == 63 && (int) P::compOn == 64);

// Row p of the cell parameter table. Built on first use, read-only afterwards,
// readable from any thread. Anything outside 0..76 (P::unbound among it) gets an
// inert row with an empty id rather than a read past the table.
const ParamSpec& spec (P p) noexcept;

// The parameter whose id is exactly `id`, or -1.
int paramFromId (const juce::String& id);

} // namespace trova
