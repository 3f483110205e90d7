/*
 * Builds one table with the id, label, range, default and display format of each cell parameter,
 * then answers lookups by enum value or by id text. The row index is the numeric value of P, which
 * ties the two directions together: paramFromId returns a row's index, and spec turns that number
 * back into the row. Both go through specs(), which builds the table on the first call and hands
 * out the same constant vector afterwards, so references from spec stay valid until exit.
 */
#include "model/CellParams.h"

namespace trova
{
namespace
{

// Starts with kNumParams default rows and overwrites them, so the order of the calls below has no
// effect; a parameter left out would keep a default row that paramFromId cannot find by name. Ids
// must be unique, since the search stops at the first match, while labels may repeat: "Pegel"
// names five rows.
std::vector<ParamSpec> makeSpecs()
{
    using D = DisplayFormat;
    // Index 0 is off and 1 is on, matching the 0..1 range of the rows that share this list.
    const std::vector<const char*> offOn { "Aus", "An" };

    std::vector<ParamSpec> rows ((size_t) kNumParams);

    // The index has no bounds check: P::unbound would write to row 77, one past the end. Choices
    // come by value and are moved on, so passing offOn copies it and leaves it intact for later
    // rows.
    auto set = [&rows] (P p, const char* id, const char* label, float min, float max, float def,
                        float centre, int display, std::vector<const char*> choices = {})
    {
        rows[(size_t) p] = ParamSpec { id, label, min, max, def, centre, display, std::move (choices) };
    };

    // The numbers are minimum, maximum, default and centre. Every default lies within its range,
    // and every centre other than 0 lies strictly between minimum and maximum, as with cutoff: 20
    // < 1000 < 20000. A new row has to keep both.
    set (P::volume,        "volume",        "Pegel",        -60.0f, 12.0f,    0.0f,     0.0f,    D::decibels);
    set (P::pan,           "pan",           "Pan",          -1.0f,  1.0f,     0.0f,     0.0f,    D::pan);
    set (P::tune,          "tune",          "Tune",         -48.0f, 48.0f,    0.0f,     0.0f,    D::semitones);
    set (P::fine,          "fine",          "Fein",         -100.0f, 100.0f,  0.0f,     0.0f,    D::cents);
    set (P::start,         "start",         "Start",        0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (P::end,           "end",           "Ende",         0.0f,   1.0f,     1.0f,     0.0f,    D::percent);
    set (P::reverse,       "reverse",       "Reverse",      0.0f,   1.0f,     0.0f,     0.0f,    D::choice, offOn);
    // In a choice row the value is an index into the names, so the maximum is the number of names
    // minus one: two names give 0..1. A longer list needs a higher maximum, or its last names
    // cannot be reached.
    set (P::envMode,       "envMode",       "Modus",        0.0f,   1.0f,     0.0f,     0.0f,    D::choice, { "One-Shot", "Gate" });
    set (P::attack,        "attack",        "Attack",       0.0f,   2000.0f,  0.2f,     40.0f,   D::milliseconds);
    set (P::hold,          "hold",          "Hold",         0.0f,   2000.0f,  0.0f,     80.0f,   D::milliseconds);
    set (P::decay,         "decay",         "Decay",        1.0f,   10000.0f, 300.0f,   400.0f,  D::milliseconds);
    set (P::sustain,       "sustain",       "Sustain",      0.0f,   1.0f,     1.0f,     0.0f,    D::percent);
    set (P::release,       "release",       "Release",      1.0f,   10000.0f, 80.0f,    300.0f,  D::milliseconds);
    set (P::pitchAmount,   "pitchAmount",   "Menge",        -48.0f, 48.0f,    0.0f,     0.0f,    D::semitones);
    set (P::pitchDecay,    "pitchDecay",    "Zeit",         1.0f,   2000.0f,  60.0f,    100.0f,  D::milliseconds);
    set (P::velVolume,     "velVolume",     "Pegel",        0.0f,   1.0f,     0.75f,    0.0f,    D::percent);
    set (P::velPitch,      "velPitch",      "Pitch",        -12.0f, 12.0f,    0.0f,     0.0f,    D::semitones);
    set (P::velFilter,     "velFilter",     "Filter",       0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    // Seven names, so 0..6. The low-pass slopes sit at 1 and 4, the high-pass ones at 2 and 5;
    // inserting a name in the middle would shift the numbers after it, so additions go at the end.
    set (P::filterType,    "filterType",    "Typ",          0.0f,   6.0f,     0.0f,     0.0f,    D::choice,
         { "Aus", "Tiefpass 12", "Hochpass 12", "Bandpass", "Tiefpass 24", "Hochpass 24", "Notch" });
    set (P::cutoff,        "cutoff",        "Cutoff",       20.0f,  20000.0f, 2000.0f,  1000.0f, D::frequency);
    set (P::resonance,     "resonance",     "Reso",         0.0f,   1.0f,     0.15f,    0.0f,    D::percent);
    set (P::satDrive,      "satDrive",      "Drive",        0.0f,   40.0f,    0.0f,     12.0f,   D::decibels);
    set (P::satMix,        "satMix",        "Mix",          0.0f,   1.0f,     1.0f,     0.0f,    D::percent);
    set (P::compThreshold, "compThreshold", "Schwelle",     -48.0f, 0.0f,     0.0f,     0.0f,    D::decibels);
    set (P::compRatio,     "compRatio",     "Ratio",        1.0f,   20.0f,    1.0f,     4.0f,    D::ratio);
    set (P::compAttack,    "compAttack",    "Attack",       0.1f,   100.0f,   5.0f,     10.0f,   D::milliseconds);
    set (P::compRelease,   "compRelease",   "Release",      10.0f,  1000.0f,  120.0f,   150.0f,  D::milliseconds);
    set (P::compGain,      "compGain",      "Gain",         0.0f,   24.0f,    0.0f,     0.0f,    D::decibels);
    set (P::sendA,         "sendA",         "Hall",         0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (P::sendB,         "sendB",         "Delay 1",      0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    // Value 0 is "Main" and value 1 is "Out 2", so the number in a name is the value plus one.
    set (P::output,        "output",        "Ausgang",      0.0f,   15.0f,    0.0f,     0.0f,    D::choice,
         { "Main", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6", "Out 7", "Out 8", "Out 9",
           "Out 10", "Out 11", "Out 12", "Out 13", "Out 14", "Out 15", "Out 16" });
    set (P::choke,         "choke",         "Choke",        0.0f,   8.0f,     0.0f,     0.0f,    D::choice,
         { "Aus", "Gruppe 1", "Gruppe 2", "Gruppe 3", "Gruppe 4", "Gruppe 5", "Gruppe 6", "Gruppe 7", "Gruppe 8" });
    set (P::voices,        "voices",        "Stimmen",      1.0f,   16.0f,    4.0f,     0.0f,    D::integer);
    set (P::modAttack,     "modAttack",     "Attack",       0.0f,   5000.0f,  0.0f,     100.0f,  D::milliseconds);
    set (P::modDecay,      "modDecay",      "Decay",        1.0f,   10000.0f, 300.0f,   500.0f,  D::milliseconds);
    set (P::lfoRate,       "lfoRate",       "Rate",         0.05f,  30.0f,    4.0f,     3.0f,    D::frequency);
    // These names are not sorted by length: 7 is 1/16, then 8 goes back to 1/4 T, so comparing two
    // values does not tell which is longer.
    set (P::lfoSync,       "lfoSync",       "Sync",         0.0f,   9.0f,     0.0f,     0.0f,    D::choice,
         { "frei", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/4 T", "1/8 T" });
    set (P::lfoShape,      "lfoShape",      "Form",         0.0f,   4.0f,     0.0f,     0.0f,    D::choice,
         { "Sinus", "Dreieck", "Sägezahn", "Rechteck", "Zufall (S&H)" });
    set (P::keyTrack,      "keyTrack",      "Key-Track",    0.0f,   1.0f,     0.0f,     0.0f,    D::choice, offOn);
    set (P::eqLow,         "eqLow",         "Tief",         -18.0f, 18.0f,    0.0f,     0.0f,    D::decibels);
    set (P::eqLowFreq,     "eqLowFreq",     "Frequenz",     20.0f,  800.0f,   100.0f,   120.0f,  D::frequency);
    set (P::eqMid,         "eqMid",         "Mitte",        -18.0f, 18.0f,    0.0f,     0.0f,    D::decibels);
    set (P::eqMidFreq,     "eqMidFreq",     "Frequenz",     100.0f, 12000.0f, 1000.0f,  1000.0f, D::frequency);
    set (P::eqMidQ,        "eqMidQ",        "Breite",       0.3f,   8.0f,     0.8f,     1.2f,    D::twoDecimals);
    set (P::eqHigh,        "eqHigh",        "Hoch",         -18.0f, 18.0f,    0.0f,     0.0f,    D::decibels);
    set (P::eqHighFreq,    "eqHighFreq",    "Frequenz",     1000.0f, 20000.0f, 8000.0f, 6000.0f, D::frequency);
    set (P::satMode,       "satMode",       "Modus",        0.0f,   4.0f,     0.0f,     0.0f,    D::choice,
         { "Röhre", "Band", "Hart", "Bitcrusher", "Fuzz" });
    set (P::satTone,       "satTone",       "Ton",          1000.0f, 20000.0f, 20000.0f, 6000.0f, D::frequency);
    set (P::compKnee,      "compKnee",      "Knee",         0.0f,   24.0f,    6.0f,     0.0f,    D::decibels);
    set (P::compMix,       "compMix",       "Mix",          0.0f,   1.0f,     1.0f,     0.0f,    D::percent);
    set (P::modHold,       "modHold",       "Hold",         0.0f,   5000.0f,  0.0f,     100.0f,  D::milliseconds);
    set (P::modSustain,    "modSustain",    "Sustain",      0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (P::modRelease,    "modRelease",    "Release",      1.0f,   10000.0f, 300.0f,   500.0f,  D::milliseconds);
    set (P::sendC,         "sendC",         "Delay 2",      0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (P::fEnvAmount,    "fEnvAmount",    "Menge",        -8.0f,  8.0f,     0.0f,     0.0f,    D::octaves);
    set (P::fEnvAttack,    "fEnvAttack",    "Attack",       0.0f,   5000.0f,  0.0f,     100.0f,  D::milliseconds);
    set (P::fEnvDecay,     "fEnvDecay",     "Decay",        1.0f,   10000.0f, 250.0f,   500.0f,  D::milliseconds);
    set (P::fEnvSustain,   "fEnvSustain",   "Sustain",      0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (P::fEnvRelease,   "fEnvRelease",   "Release",      1.0f,   10000.0f, 250.0f,   500.0f,  D::milliseconds);
    set (P::fEnvVel,       "fEnvVel",       "Vel",          0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (P::modEnvVel,     "modEnvVel",     "Vel",          0.0f,   1.0f,     0.0f,     0.0f,    D::percent);
    set (P::filterOn,      "filterOn",      "Filter an",    0.0f,   1.0f,     1.0f,     0.0f,    D::choice, offOn);
    set (P::eqOn,          "eqOn",          "EQ an",        0.0f,   1.0f,     1.0f,     0.0f,    D::choice, offOn);
    set (P::satOn,         "satOn",         "Sättigung an", 0.0f,   1.0f,     1.0f,     0.0f,    D::choice, offOn);
    set (P::compOn,        "compOn",        "Kompressor an", 0.0f,  1.0f,     1.0f,     0.0f,    D::choice, offOn);
    set (P::satLevel,      "satLevel",      "Pegel",        -24.0f, 12.0f,    0.0f,     0.0f,    D::decibels);
    set (P::eqLevel,       "eqLevel",       "Pegel",        -24.0f, 12.0f,    0.0f,     0.0f,    D::decibels);
    // The two edges default to the full 1..127 and are bounded separately; the table itself does
    // not keep the lower below the upper.
    set (P::velRangeLow,   "velRangeLow",   "Von",          1.0f,   127.0f,   1.0f,     0.0f,    D::integer);
    set (P::velRangeHigh,  "velRangeHigh",  "Bis",          1.0f,   127.0f,   127.0f,   0.0f,    D::integer);
    set (P::velFade,       "velFade",       "Blende",       0.0f,   64.0f,    0.0f,     0.0f,    D::integer);
    set (P::lfoPhaseMode,  "lfoPhaseMode",  "Phase",        0.0f,   1.0f,     0.0f,     0.0f,    D::choice,
         { "Neustart", "Durchlaufend" });
    set (P::humLevel,      "humLevel",      "Pegel",        0.0f,   12.0f,    0.0f,     3.0f,    D::decibels);
    set (P::humTime,       "humTime",       "Timing",       0.0f,   40.0f,    0.0f,     10.0f,   D::milliseconds);
    set (P::humPitch,      "humPitch",      "Pitch",        0.0f,   100.0f,   0.0f,     25.0f,   D::cents);
    set (P::humFilter,     "humFilter",     "Filter",       0.0f,   2.0f,     0.0f,     0.5f,    D::octaves);
    set (P::humOn,         "humOn",         "Humanize an",  0.0f,   1.0f,     1.0f,     0.0f,    D::choice, offOn);
    set (P::sendD,         "sendD",         "IR",           0.0f,   1.0f,     0.0f,     0.0f,    D::percent);

    return rows;
}

const std::vector<ParamSpec>& specs()
{
    // A function-local static is initialised once even if several threads arrive together; the
    // others wait. The first call pays for the allocations, later ones only return the reference.
    static const std::vector<ParamSpec> table = makeSpecs();
    return table;
}

} // namespace

const ParamSpec& spec (P p) noexcept
{
    const auto& table = specs();
    // The cast to an unsigned type turns a negative value into a huge one, so the single
    // comparison below rejects both ends: -1, which paramFromId gives for an unknown id, and 77.
    const auto i = (size_t) (int) p;

    if (i < table.size())
        return table[i];

    // Static because a reference to it is returned; an automatic object would be gone by then.
    static const ParamSpec none; // "unbound" and anything stray: empty id, linear 0..1
    return none;
}

// Compares the ids in turn, case included: "cutoff" gives 19, "Cutoff" gives -1. A found index
// casts straight to P because rows are stored by enum value.
int paramFromId (const juce::String& id)
{
    const auto& table = specs();

    for (size_t i = 0; i < table.size(); ++i)
        if (id == juce::StringRef (table[i].id)) // ids are ASCII
            return (int) i;

    return -1;
}

} // namespace trova
