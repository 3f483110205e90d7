/*
 * Gives the synth pad's parameters one numeric face: a PadParam value picks the field of PadParams
 * to read or write as a float, and the same value indexes the table of labels, ranges, defaults
 * and display formats. Writing and reading mirror each other field by field, with whole-number
 * fields rounded and limited on the way in. The table is built on first use and then shared; the
 * lists of controls and modulation targets come from the enum's order and from that table. A new
 * parameter therefore has to be added to the comparison, both switches and the table together.
 */
#include "model/SynthParams.h"

#include <cmath>

namespace drum
{
namespace
{

// Halves away from zero, unlike the cell table's whole numbers (halves to even).
int wholeNumber (float value, int maxValue) noexcept
{
    if (! (value > 0.0f)) // negative, zero or NaN
        return 0;
    // Compared as a float before the cast, because converting infinity or a float beyond the range
    // of int to int is undefined.
    if (value >= (float) maxValue)
        return maxValue;
    // std::round takes 2.5 to 3, where rounding halves to even would give 2.
    return juce::jlimit (0, maxValue, (int) std::round (value));
}

} // namespace

// Compares floats exactly, without a tolerance, so a NaN field makes an object unequal even to
// itself. A field left out of this chain could change without the two objects counting as
// different.
bool PadParams::operator== (const PadParams& o) const noexcept
{
    return wave1 == o.wave1 && pitch == o.pitch && pitchEnv == o.pitchEnv && pitchDecay == o.pitchDecay
        && oscLevel == o.oscLevel && wave2 == o.wave2 && detune == o.detune && mix == o.mix
        && fm == o.fm && ring == o.ring && noiseType == o.noiseType && noise == o.noise
        && noiseColour == o.noiseColour && noiseDecay == o.noiseDecay && click == o.click
        && filterType == o.filterType && cutoff == o.cutoff && resonance == o.resonance
        && filterEnv == o.filterEnv && filterDecay == o.filterDecay && attack == o.attack
        && decay == o.decay && drive == o.drive && group == o.group && level == o.level
        && pan == o.pan && velocity == o.velocity && room == o.room;
}

// Float fields take v as it is: the ranges of the spec table are not applied here, so a caller
// that needs them has to limit v first. Only the whole-number fields are limited. A value outside
// the enum changes nothing.
void setValue (PadParams& s, PadParam p, float v) noexcept
{
    switch (p)
    {
        case PadParam::wave1:       s.wave1 = wholeNumber (v, 3); break;
        case PadParam::pitch:       s.pitch = v; break;
        case PadParam::pitchEnv:    s.pitchEnv = v; break;
        case PadParam::pitchDecay:  s.pitchDecay = v; break;
        case PadParam::oscLevel:    s.oscLevel = v; break;
        case PadParam::wave2:       s.wave2 = wholeNumber (v, 3); break;
        case PadParam::detune:      s.detune = v; break;
        case PadParam::mix:         s.mix = v; break;
        case PadParam::fm:          s.fm = v; break;
        case PadParam::ring:        s.ring = v; break;
        case PadParam::noiseType:   s.noiseType = wholeNumber (v, 3); break;
        case PadParam::noise:       s.noise = v; break;
        case PadParam::noiseColour: s.noiseColour = v; break;
        case PadParam::noiseDecay:  s.noiseDecay = v; break;
        case PadParam::click:       s.click = v; break;
        // The limits given to wholeNumber have to agree with the maxima in makeSynthSpecs and, for
        // a choice, with its number of texts less one: three filter types give 2.
        case PadParam::filterType:  s.filterType = wholeNumber (v, 2); break;
        case PadParam::cutoff:      s.cutoff = v; break;
        case PadParam::resonance:   s.resonance = v; break;
        case PadParam::filterEnv:   s.filterEnv = v; break;
        case PadParam::filterDecay: s.filterDecay = v; break;
        case PadParam::attack:      s.attack = v; break;
        case PadParam::decay:       s.decay = v; break;
        case PadParam::drive:       s.drive = v; break;
        case PadParam::group:       s.group = wholeNumber (v, 3); break;
        case PadParam::level:       s.level = v; break;
        case PadParam::pan:         s.pan = v; break;
        case PadParam::velocity:    s.velocity = v; break;
        case PadParam::room:        s.room = v; break;
        default: break;
    }
}

// Whole-number fields return what setValue stored, so a wave set as 1.6 reads back as 2. An
// unknown parameter gives 0, which cannot be told from a stored 0.
float getValue (const PadParams& s, PadParam p) noexcept
{
    switch (p)
    {
        case PadParam::wave1:       return (float) s.wave1;
        case PadParam::pitch:       return s.pitch;
        case PadParam::pitchEnv:    return s.pitchEnv;
        case PadParam::pitchDecay:  return s.pitchDecay;
        case PadParam::oscLevel:    return s.oscLevel;
        case PadParam::wave2:       return (float) s.wave2;
        case PadParam::detune:      return s.detune;
        case PadParam::mix:         return s.mix;
        case PadParam::fm:          return s.fm;
        case PadParam::ring:        return s.ring;
        case PadParam::noiseType:   return (float) s.noiseType;
        case PadParam::noise:       return s.noise;
        case PadParam::noiseColour: return s.noiseColour;
        case PadParam::noiseDecay:  return s.noiseDecay;
        case PadParam::click:       return s.click;
        case PadParam::filterType:  return (float) s.filterType;
        case PadParam::cutoff:      return s.cutoff;
        case PadParam::resonance:   return s.resonance;
        case PadParam::filterEnv:   return s.filterEnv;
        case PadParam::filterDecay: return s.filterDecay;
        case PadParam::attack:      return s.attack;
        case PadParam::decay:       return s.decay;
        case PadParam::drive:       return s.drive;
        case PadParam::group:       return (float) s.group;
        case PadParam::level:       return s.level;
        case PadParam::pan:         return s.pan;
        case PadParam::velocity:    return s.velocity;
        case PadParam::room:        return s.room;
        default:                    return 0.0f;
    }
}

// The index found is also the numeric value of the PadParam, since makeSynthSpecs reads
// kPadParamIds by that value. The match is exact, letter case included. Check for -1 before
// casting the result to the enum.
int padParamFromId (const juce::String& id)
{
    for (int i = 0; i < kNumPadParams; ++i)
        if (id == juce::StringRef (kPadParamIds[i]))
            return i;

    return -1;
}

} // namespace drum

namespace trova
{
namespace
{

std::vector<ParamSpec> makeSynthSpecs()
{
    using D = DisplayFormat;
    using drum::PadParam;
    // The position in this list is the number stored in wave1 and wave2, so 2 means "Sägezahn";
    // reordering the texts would relabel stored values.
    const std::vector<const char*> waves { "Sinus", "Dreieck", "Sägezahn", "Rechteck" };

    // Every row exists before the first call of set, which writes by enum value, so the order of
    // the calls below does not matter. A parameter without a call would keep a default-constructed
    // ParamSpec.
    std::vector<ParamSpec> rows ((size_t) drum::kNumPadParams);

    // The centre is given apart from the default: cutoff starts at 12000 but has its centre at
    // 1000.
    auto set = [&rows] (PadParam p, const char* label, float min, float max, float def, float centre,
                        int display, std::vector<const char*> choices = {})
    {
        rows[(size_t) p] = ParamSpec { drum::kPadParamIds[(int) p], label, min, max, def, centre,
                                       display, std::move (choices) };
    };

    set (PadParam::wave1,       "Welle",      0.0f,   3.0f,     0.0f,     0.0f,    D::choice, waves);
    set (PadParam::pitch,       "Tonhöhe",    20.0f,  5000.0f,  200.0f,   200.0f,  D::frequency);
    set (PadParam::pitchEnv,    "P-Hülle",    0.0f,   48.0f,    0.0f,     0.0f,    D::semitones);
    set (PadParam::pitchDecay,  "P-Abfall",   0.002f, 1.0f,     0.05f,    0.05f,   D::seconds);
    set (PadParam::oscLevel,    "Pegel",      0.0f,   1.0f,     1.0f,     0.0f,    D::percent);
    set (PadParam::wave2,       "Welle",      0.0f,   3.0f,     0.0f,     0.0f,    D::choice, waves);
    set (PadParam::detune,      "Verstimm.",  -24.0f, 24.0f,    0.0f,     0.0f,    D::semitones);
    set (PadParam::mix,         "Mix",        0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (PadParam::fm,          "FM",         0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (PadParam::ring,        "Ring",       0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (PadParam::noiseType,   "Art",        0.0f,   3.0f,     0.0f,     0.0f,    D::choice,
         { "Weiß", "Metall", "Knistern", "Klatschen" });
    set (PadParam::noise,       "Menge",      0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (PadParam::noiseColour, "Farbe",      0.0f,   1.0f,     0.5f,     0.0f,    D::percent);
    // Labels are not unique: "Abfall" names noiseDecay, filterDecay and decay alike, so rows have
    // to be told apart by id or enum value.
    set (PadParam::noiseDecay,  "Abfall",     0.005f, 3.0f,     0.2f,     0.2f,    D::seconds);
    set (PadParam::click,       "Klick",      0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (PadParam::filterType,  "Typ",        0.0f,   2.0f,     0.0f,     0.0f,    D::choice,
         { "Tiefpass", "Bandpass", "Hochpass" });
    set (PadParam::cutoff,      "Cutoff",     20.0f,  20000.0f, 12000.0f, 1000.0f, D::frequency);
    set (PadParam::resonance,   "Reso",       0.0f,   1.0f,     0.1f,     0.0f,    D::percent);
    set (PadParam::filterEnv,   "Hülle",      -1.0f,  1.0f,     0.0f,     0.0f,    D::percent);
    set (PadParam::filterDecay, "Abfall",     0.002f, 2.0f,     0.1f,     0.1f,    D::seconds);
    set (PadParam::attack,      "Anstieg",    0.0f,   0.5f,     0.0f,     0.02f,   D::seconds);
    set (PadParam::decay,       "Abfall",     0.01f,  5.0f,     0.3f,     0.4f,    D::seconds);
    set (PadParam::drive,       "Zerr.",      0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    // Shown as an integer rather than a choice, so it carries no texts although it has only the
    // values 0 to 3.
    set (PadParam::group,       "Gruppe",     0.0f,   3.0f,     0.0f,     0.0f,    D::integer);
    // In decibels, unlike oscLevel, which has the same label but runs from 0 to 1.
    set (PadParam::level,       "Pegel",      -36.0f, 6.0f,     0.0f,     0.0f,    D::decibels);
    set (PadParam::pan,         "Pan",        -1.0f,  1.0f,     0.0f,     0.0f,    D::pan);
    set (PadParam::velocity,    "Anschlag",   0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (PadParam::room,        "Raum",       0.0f,   1.0f,     0.0f,     0.0f,    D::percent);

    return rows;
}

const std::vector<ParamSpec>& synthSpecs()
{
    // A function-local static is built once, on the first call, even when several threads arrive
    // together. The table never changes afterwards, so references to its rows stay valid until the
    // program ends.
    static const std::vector<ParamSpec> table = makeSynthSpecs();
    return table;
}

} // namespace

const ParamSpec& synthSpec (drum::PadParam p) noexcept
{
    const auto& table = synthSpecs();
    // Going through int to size_t turns a negative value into a huge one, so the single comparison
    // below catches both ends.
    const auto i = (size_t) (int) p;

    if (i < table.size())
        return table[i];

    // Static because a reference to it is returned.
    static const ParamSpec none;
    return none;
}

const std::vector<drum::PadParam>& synthControls()
{
    static const std::vector<drum::PadParam> list = []
    {
        std::vector<drum::PadParam> v;
        // Relies on the enum's order: a parameter inserted before drive becomes a control by
        // itself, one added after it does not.
        for (int i = 0; i <= (int) drum::PadParam::drive; ++i)
            v.push_back ((drum::PadParam) i);
        // Expects level to come after drive in the enum; otherwise it would be listed twice.
        v.push_back (drum::PadParam::level);
        return v;
    }();
    return list;
}

const std::vector<drum::PadParam>& synthModTargets()
{
    static const std::vector<drum::PadParam> list = []
    {
        std::vector<drum::PadParam> v;
        // Filtering the control list keeps its order and means that each target is also a control.
        // The calls build the other static tables on the way, so it does not matter which function
        // is used first.
        for (auto p : synthControls())
            if (! synthSpec (p).isChoice())
                v.push_back (p);
        return v;
    }();
    return list;
}

} // namespace trova
