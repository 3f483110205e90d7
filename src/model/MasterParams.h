#pragma once

#include "model/ParamSpec.h"

#include <vector>

namespace trova
{

// The 68 master parameters, which are also the host parameters. The numbering is
// fixed: it indexes the engine's master value array and the host parameter list;
// files hold only the keys.
enum class MP : int
{
    // Delay 1 (its time and feedback keys carry no d1 prefix)
    delayTime, d1Sync, d1Mode, delayFeedback, d1LowCut, d1HighCut, d1Drive,
    d1ModRate, d1ModDepth, d1Width, d1ToHall, d1Level, d1Offset, d1On,
    // Delay 2
    d2Time, d2Sync, d2Mode, d2Feedback, d2LowCut, d2HighCut, d2Drive,
    d2ModRate, d2ModDepth, d2Width, d2ToHall, d2Level, d2Offset, d2On,
    // Hall
    hallType, reverbSize, hallDecay, hallPredelay, hallPreSync, hallDamping,
    hallLowCut, hallHighCut, hallWidth, hallFreeze, hallLevel, hallOn,
    // Master
    mEqLow, mEqLowFreq, mEqMid, mEqMidFreq, mEqMidQ, mEqHigh, mEqHighFreq, mEqOn,
    limiter, limCeiling, limRelease, limGain, volume,
    // LFO 1, LFO 2
    mLfo1Rate, mLfo1Sync, mLfo1Shape, mLfo2Rate, mLfo2Sync, mLfo2Shape,
    // IR
    irOn, irPredelay, irLen, irSize, irReverse, irLowCut, irHighCut, irWidth, irLevel
};

inline constexpr int kNumMasterParams = 68;

static_assert ((int) MP::irLevel == kNumMasterParams - 1);
static_assert ((int) MP::d1On == 13 && (int) MP::d2On == 27 && (int) MP::hallOn == 39 && (int) MP::mEqOn == 47);

// The row's key: host parameter id, key of a master value in kit files, target
// text of a master modulation slot; always the same text as masterSpec(p).id.
const char* masterKey (MP p) noexcept;

// German group name of the row ("Delay 1", "Delay 2", "Hall", "Master", "LFO 1", "LFO 2", "IR").
const char* masterGroup (MP p) noexcept;

// The row's range, default, centre, display and choices. Out-of-range p gets an
// inert row with an empty id (and key and group "").
const ParamSpec& masterSpec (MP p) noexcept;

// The master parameter whose key is exactly `key`, or -1.
int masterFromKey (const juce::String& key);

// The 15 tempo-sync choice names; index 0 ("frei") leaves the row's own time or rate in charge.
const std::vector<const char*>& syncNames();

// The 48 master parameters a master modulation slot may aim at, in menu order.
const std::vector<MP>& masterModTargets();

} // namespace trova
