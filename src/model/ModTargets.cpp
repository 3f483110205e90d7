/*
 * Translates a cell modulation slot's target between its int form and the text kept in kit files,
 * and holds the menu of cell targets. Cell parameters and drum-synth parameters share one int,
 * kept apart by kSynthTargetBase, and share one text form, kept apart by a prefix. Reading is
 * stricter than writing: text must name an entry of a target menu, while writing accepts the
 * number of any parameter in either range.
 */
#include "model/ModTargets.h"

namespace trova
{
namespace
{
// Used for both writing and reading; changing it would make synth targets in existing kit files
// unreadable.
constexpr const char* synthPrefix = "synth.";
}

const std::vector<std::pair<P, const char*>>& modTargets()
{
    // The labels are for display: targetFromText compares parameter ids, so rewording a label or
    // moving a row leaves stored targets intact. Removing a row makes its id read back as
    // kNoTarget.
    static const std::vector<std::pair<P, const char*>> list {
        { P::volume,        "Pegel" },
        { P::pan,           "Pan" },
        { P::tune,          "Tune" },
        { P::fine,          "Fein" },
        { P::start,         "Sample-Start" },
        { P::attack,        "Hüllkurve Attack" },
        { P::hold,          "Hüllkurve Hold" },
        { P::decay,         "Hüllkurve Decay" },
        { P::sustain,       "Hüllkurve Sustain" },
        { P::release,       "Hüllkurve Release" },
        { P::pitchAmount,   "Pitch-Env Menge" },
        { P::pitchDecay,    "Pitch-Env Zeit" },
        { P::cutoff,        "Filter Cutoff" },
        { P::resonance,     "Filter Reso" },
        { P::fEnvAmount,    "Filter-Env Menge" },
        { P::satDrive,      "Sättigung Drive" },
        { P::satMix,        "Sättigung Mix" },
        { P::sendA,         "Send Hall" },
        { P::sendB,         "Send Delay 1" },
        { P::sendC,         "Send Delay 2" },
        { P::lfoRate,       "LFO Rate" },
        { P::eqLow,         "EQ Tief" },
        { P::eqMid,         "EQ Mitte" },
        { P::eqMidFreq,     "EQ Mitte Frequenz" },
        { P::eqHigh,        "EQ Hoch" },
        { P::satTone,       "Sättigung Ton" },
        { P::satLevel,      "Sättigung Pegel" },
        { P::compMix,       "Kompressor Mix" },
        { P::end,           "Sample-Ende" },
        { P::fEnvAttack,    "Filter-Env Attack" },
        { P::fEnvDecay,     "Filter-Env Decay" },
        { P::fEnvSustain,   "Filter-Env Sustain" },
        { P::fEnvRelease,   "Filter-Env Release" },
        { P::eqLowFreq,     "EQ Tief Frequenz" },
        { P::eqMidQ,        "EQ Mitte Breite" },
        { P::eqHighFreq,    "EQ Hoch Frequenz" },
        { P::compThreshold, "Kompressor Schwelle" },
        { P::compRatio,     "Kompressor Ratio" },
        { P::compAttack,    "Kompressor Attack" },
        { P::compRelease,   "Kompressor Release" },
        { P::compKnee,      "Kompressor Knee" },
        { P::compGain,      "Kompressor Gain" },
        { P::eqLevel,       "EQ Pegel" },
        { P::sendD,         "Send IR" },
    };
    return list;
}

int targetFromText (const juce::String& text)
{
    // Stays in place when neither search finds a match, so unknown text ends up as no target.
    int target = kNoTarget;

    for (const auto& [p, label] : modTargets())
        if (text == juce::StringRef (spec (p).id))
            target = (int) p;

    if (text.startsWith (synthPrefix))
    {
        // For "synth.pitch" this leaves "pitch", which must equal the id of an entry in
        // synthModTargets(); the result is 1000 plus that parameter's number.
        const auto rest = text.substring (juce::String (synthPrefix).length());

        for (auto p : synthModTargets())
            if (rest == juce::StringRef (drum::kPadParamIds[(int) p]))
                target = kSynthTargetBase + (int) p;
    }

    return target;
}

juce::String targetToText (int target)
{
    // The upper bound keeps the index inside kPadParamIds: 1003 reads entry 3, while 1000 +
    // kNumPadParams already falls through.
    if (target >= kSynthTargetBase && target < kSynthTargetBase + drum::kNumPadParams)
        return juce::String (synthPrefix) + drum::kPadParamIds[target - kSynthTargetBase];

    if (target >= 0 && target < kNumParams)
        return spec ((P) target).id;

    // Reached by kNoTarget and other negatives, by the gap between the two ranges and by numbers
    // above the synth range.
    return {};
}

} // namespace trova
