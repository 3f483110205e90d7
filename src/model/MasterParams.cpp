/*
 * Builds the table of master parameters on first use and answers lookups on it by number and by
 * key. Row position is the link between the two: makeEntries appends rows in the order of MP and
 * entry uses the enum value as index, so a misplaced row would silently give its key, range and
 * default to another parameter. The getters go through entry, the key search walks the same table
 * from text back to index, and the list of modulation targets is derived from the specs. The table
 * and the lists are function-local statics that stay constant once filled.
 */
#include "model/MasterParams.h"

namespace trova
{
namespace
{

// The strings are pointers to literals, so they outlive the table and cost nothing to copy. The
// empty defaults make up the inert row that entry returns for a number outside the table.
struct Entry
{
    const char* key = "";
    const char* group = "";
    ParamSpec spec;
};

// Rows must be added in the order of MP: 28 delay, 12 hall, 13 master, 6 LFO and 9 IR rows make
// 68. A new parameter needs its enum value, a row at the same position and a larger
// kNumMasterParams.
std::vector<Entry> makeEntries()
{
    using D = DisplayFormat;
    // A name's index is the row's value, so the max of a choice row is its number of names minus
    // one: 1 for this pair, 4 for the shapes. ParamSpec::format clamps to the list, so a larger
    // max would show the last name for several values.
    const std::vector<const char*> offOn { "Aus", "An" };
    const std::vector<const char*> shapes { "Sinus", "Dreieck", "Sägezahn", "Rechteck", "Zufall (S&H)" };

    std::vector<Entry> rows;
    rows.reserve ((size_t) kNumMasterParams);

    // The key also becomes the spec's id, which keeps masterKey and masterSpec(p).id the same
    // text. A centre of 0 means linear travel; any other must lie strictly between min and max, or
    // knobSkew falls back to linear.
    auto add = [&rows] (const char* key, const char* group, const char* label, float min, float max,
                        float def, float centre, int display, std::vector<const char*> choices = {})
    {
        rows.push_back (Entry { key, group, ParamSpec { key, label, min, max, def, centre, display, std::move (choices) } });
    };

    // The two delays share their rows; Delay 1's time and feedback keys are the
    // older unprefixed ones, which kit files and hosts already know.
    static const char* const ids[28] = {
        "delayTime", "d1Sync", "d1Mode", "delayFeedback", "d1LowCut", "d1HighCut", "d1Drive",
        "d1ModRate", "d1ModDepth", "d1Width", "d1ToHall", "d1Level", "d1Offset", "d1On",
        "d2Time", "d2Sync", "d2Mode", "d2Feedback", "d2LowCut", "d2HighCut", "d2Drive",
        "d2ModRate", "d2ModDepth", "d2Width", "d2ToHall", "d2Level", "d2Offset", "d2On"
    };

    for (int d = 0; d < 2; ++d)
    {
        // For d = 1, k starts at ids[14], so k[0] is "d2Time" and k[13] is "d2On", row 27, as the
        // header's static_assert expects.
        const char* const* k = ids + d * 14;
        const char* group = d == 0 ? "Delay 1" : "Delay 2";

        // Centre 400 puts 400 ms at mid-travel, where a linear knob would have 1005 ms: knobSkew
        // gives ln 0.5 / ln (390 / 1990), about 0.425.
        add (k[0],  group, "Zeit",      10.0f,  2000.0f,  d == 0 ? 375.0f : 250.0f, 400.0f, D::milliseconds);
        add (k[1],  group, "Sync",      0.0f,   14.0f,    0.0f,    0.0f,    D::choice, syncNames());
        add (k[2],  group, "Modus",     0.0f,   2.0f,     d == 0 ? 0.0f : 1.0f, 0.0f, D::choice,
             { "Stereo", "Ping-Pong", "Mono" });
        // Percent rows hold fractions: 0.35 shows as "35 %", and the top of this range is 110 %.
        add (k[3],  group, "Feedback",  0.0f,   1.1f,     0.35f,   0.0f,    D::percent);
        add (k[4],  group, "Low Cut",   20.0f,  2000.0f,  20.0f,   200.0f,  D::frequency);
        add (k[5],  group, "High Cut",  1000.0f, 20000.0f, 9000.0f, 5000.0f, D::frequency);
        add (k[6],  group, "Drive",     0.0f,   24.0f,    0.0f,    0.0f,    D::decibels);
        add (k[7],  group, "Mod Rate",  0.05f,  8.0f,     0.6f,    1.0f,    D::frequency);
        add (k[8],  group, "Mod Tiefe", 0.0f,   1.0f,     0.0f,    0.0f,    D::percent);
        add (k[9],  group, "Breite",    0.0f,   1.0f,     1.0f,    0.0f,    D::percent);
        add (k[10], group, "→ Hall",    0.0f,   1.0f,     0.0f,    0.0f,    D::percent);
        // The minimum shows as "-inf dB", since format switches to that text from -59.9 down;
        // parse turns it back into -60.
        add (k[11], group, "Pegel",     -60.0f, 6.0f,     0.0f,    0.0f,    D::decibels);
        // Centre 0 marks linear travel here too; mid-travel is 0 anyway because the range is
        // symmetric.
        add (k[12], group, "Versatz R", -0.5f,  0.5f,     0.12f,   0.0f,    D::percent);
        add (k[13], group, "An",        0.0f,   1.0f,     1.0f,    0.0f,    D::choice, offOn);
    }

    add ("hallType",     "Hall",   "Typ",           0.0f,    2.0f,     1.0f,     0.0f,    D::choice, { "Raum", "Halle", "Platte" });
    add ("reverbSize",   "Hall",   "Größe",         0.0f,    1.0f,     0.55f,    0.0f,    D::percent);
    // The unit shown changes at one second: the minimum reads "200 ms", the default "2.00 s".
    add ("hallDecay",    "Hall",   "Nachhall",      0.2f,    20.0f,    2.0f,     2.5f,    D::seconds);
    add ("hallPredelay", "Hall",   "Predelay",      0.0f,    250.0f,   10.0f,    50.0f,   D::milliseconds);
    add ("hallPreSync",  "Hall",   "Predelay-Sync", 0.0f,    14.0f,    0.0f,     0.0f,    D::choice, syncNames());
    add ("hallDamping",  "Hall",   "Dämpfung",      0.0f,    1.0f,     0.45f,    0.0f,    D::percent);
    add ("hallLowCut",   "Hall",   "Low Cut",       20.0f,   1000.0f,  60.0f,    150.0f,  D::frequency);
    add ("hallHighCut",  "Hall",   "High Cut",      1000.0f, 20000.0f, 12000.0f, 6000.0f, D::frequency);
    add ("hallWidth",    "Hall",   "Breite",        0.0f,    1.0f,     1.0f,     0.0f,    D::percent);
    add ("hallFreeze",   "Hall",   "Freeze",        0.0f,    1.0f,     0.0f,     0.0f,    D::choice, offOn);
    add ("hallLevel",    "Hall",   "Pegel",         -60.0f,  6.0f,     0.0f,     0.0f,    D::decibels);
    add ("hallOn",       "Hall",   "An",            0.0f,    1.0f,     1.0f,     0.0f,    D::choice, offOn);

    add ("mEqLow",       "Master", "Tief",          -18.0f,  18.0f,    0.0f,     0.0f,    D::decibels);
    add ("mEqLowFreq",   "Master", "Frequenz",      20.0f,   800.0f,   100.0f,   120.0f,  D::frequency);
    add ("mEqMid",       "Master", "Mitte",         -18.0f,  18.0f,    0.0f,     0.0f,    D::decibels);
    add ("mEqMidFreq",   "Master", "Frequenz",      100.0f,  12000.0f, 1000.0f,  1000.0f, D::frequency);
    add ("mEqMidQ",      "Master", "Breite",        0.3f,    8.0f,     0.8f,     1.2f,    D::twoDecimals);
    add ("mEqHigh",      "Master", "Hoch",          -18.0f,  18.0f,    0.0f,     0.0f,    D::decibels);
    add ("mEqHighFreq",  "Master", "Frequenz",      1000.0f, 20000.0f, 8000.0f,  6000.0f, D::frequency);
    add ("mEqOn",        "Master", "EQ an",         0.0f,    1.0f,     1.0f,     0.0f,    D::choice, offOn);
    add ("limiter",      "Master", "Limiter",       0.0f,    1.0f,     0.0f,     0.0f,    D::choice, offOn);
    add ("limCeiling",   "Master", "Ceiling",       -12.0f,  0.0f,     -0.3f,    0.0f,    D::decibels);
    add ("limRelease",   "Master", "Release",       10.0f,   1000.0f,  100.0f,   150.0f,  D::milliseconds);
    add ("limGain",      "Master", "Gain",          0.0f,    24.0f,    0.0f,     0.0f,    D::decibels);
    add ("volume",       "Master", "Pegel",         -60.0f,  6.0f,     0.0f,     0.0f,    D::decibels);

    add ("mLfo1Rate",    "LFO 1",  "Rate",          0.02f,   20.0f,    0.25f,    2.0f,    D::frequency);
    add ("mLfo1Sync",    "LFO 1",  "Sync",          0.0f,    14.0f,    0.0f,     0.0f,    D::choice, syncNames());
    add ("mLfo1Shape",   "LFO 1",  "Form",          0.0f,    4.0f,     0.0f,     0.0f,    D::choice, shapes);
    add ("mLfo2Rate",    "LFO 2",  "Rate",          0.02f,   20.0f,    2.0f,     2.0f,    D::frequency);
    add ("mLfo2Sync",    "LFO 2",  "Sync",          0.0f,    14.0f,    0.0f,     0.0f,    D::choice, syncNames());
    add ("mLfo2Shape",   "LFO 2",  "Form",          0.0f,    4.0f,     0.0f,     0.0f,    D::choice, shapes);

    add ("irOn",         "IR",     "An",            0.0f,    1.0f,     1.0f,     0.0f,    D::choice, offOn);
    add ("irPredelay",   "IR",     "Predelay",      0.0f,    250.0f,   0.0f,     50.0f,   D::milliseconds);
    add ("irLen",        "IR",     "Länge",         0.01f,   1.0f,     1.0f,     0.0f,    D::percent);
    // Centre 1 puts the default at mid-travel, where a linear knob would have 1.25.
    add ("irSize",       "IR",     "Größe",         0.5f,    2.0f,     1.0f,     1.0f,    D::twoDecimals);
    add ("irReverse",    "IR",     "Rückwärts",     0.0f,    1.0f,     0.0f,     0.0f,    D::choice, offOn);
    add ("irLowCut",     "IR",     "Low Cut",       20.0f,   1000.0f,  20.0f,    150.0f,  D::frequency);
    add ("irHighCut",    "IR",     "High Cut",      1000.0f, 20000.0f, 20000.0f, 6000.0f, D::frequency);
    add ("irWidth",      "IR",     "Breite",        0.0f,    1.0f,     1.0f,     0.0f,    D::percent);
    add ("irLevel",      "IR",     "Pegel",         -60.0f,  6.0f,     0.0f,     0.0f,    D::decibels);

    // Checks the count in debug builds only; two swapped rows would pass.
    jassert (rows.size() == (size_t) kNumMasterParams);
    return rows;
}

// The first call builds the table and allocates; later calls just return it. Since the table never
// changes, references and pointers into it stay valid.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table = makeEntries();
    return table;
}

const Entry& entry (MP p) noexcept
{
    const auto& table = entries();
    // A negative number becomes a huge size_t, so one comparison covers both ends: -1 and 68 both
    // get the empty row.
    const auto i = (size_t) (int) p;

    if (i < table.size())
        return table[i];

    static const Entry none;
    return none;
}

} // namespace

const char* masterKey (MP p) noexcept { return entry (p).key; }
const char* masterGroup (MP p) noexcept { return entry (p).group; }
const ParamSpec& masterSpec (MP p) noexcept { return entry (p).spec; }

// Linear, case-sensitive search. The index found is the MP value because rows follow the enum;
// check for -1 before casting.
int masterFromKey (const juce::String& key)
{
    const auto& table = entries();

    for (size_t i = 0; i < table.size(); ++i)
        if (key == juce::StringRef (table[i].key))
            return (int) i;

    return -1;
}

const std::vector<const char*>& syncNames()
{
    // The position is the value of a sync row, 0 to 14, so reordering names changes what existing
    // values mean. makeEntries calls this while the table is being built, so nothing here may call
    // entries().
    static const std::vector<const char*> names {
        "frei", "1/32", "1/16 T", "1/16", "1/16 .", "1/8 T", "1/8", "1/8 .",
        "1/4 T", "1/4", "1/4 .", "1/2 T", "1/2", "1/2 .", "1/1"
    };
    return names;
}

const std::vector<MP>& masterModTargets()
{
    static const std::vector<MP> list = []
    {
        std::vector<MP> v;
        auto isChoice = [] (int i) { return masterSpec ((MP) i).isChoice(); };

        // Gives 41 targets in enum order: 11 for each delay, 8 for the hall and 11 for the master
        // group.
        for (int i = 0; i <= (int) MP::volume; ++i)
            if (! isChoice (i))
                v.push_back ((MP) i);

        // The LFO rows lie behind volume, outside the loop above; their sync and shape rows are
        // choices, which leaves the two rates. The five IR rows added below bring the list to 48.
        v.push_back (MP::mLfo1Rate);
        v.push_back (MP::mLfo2Rate);

        // Length, size and reverse rebuild the impulse, which is no job for a modulator.
        for (int i = (int) MP::irOn; i <= (int) MP::irLevel; ++i)
            if (! isChoice (i) && i != (int) MP::irLen && i != (int) MP::irSize && i != (int) MP::irReverse)
                v.push_back ((MP) i);

        return v;
    }();
    return list;
}

} // namespace trova
