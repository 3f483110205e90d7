#pragma once

#include "model/CellParams.h"
#include "model/SynthParams.h"

#include <utility>
#include <vector>

namespace trova
{

// A cell modulation slot's target as one int: negative = none, 0..76 = a cell
// parameter (P), kSynthTargetBase + p = drum-synth parameter p.
inline constexpr int kNoTarget = -1;
inline constexpr int kSynthTargetBase = 1000;

// The 44 cell parameters a modulation slot may aim at, with their German menu
// labels (translated when shown), in menu order.
const std::vector<std::pair<P, const char*>>& modTargets();

// Text form of a cell slot target as kit files hold it: a parameter id
// ("cutoff") or "synth." plus a drum-synth id ("synth.pitch"). Only targets of
// modTargets() and synthModTargets() are accepted; anything else gives kNoTarget.
int targetFromText (const juce::String& text);

// The text of a target: 0..76 its id, 1000..1027 "synth." + id; anything else
// an empty text (no target written).
juce::String targetToText (int target);

} // namespace trova
