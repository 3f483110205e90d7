// Value texts and the knob travel shared by knobs, host parameters, relative
// edits, modulation and controller mappings.
#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "model/SynthParams.h"

#include "i18n/I18n.h"
#include "i18n/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace trova;

namespace
{

// Pins the texts to German for one test and leaves no setting behind for the next. Tests create it
// as a local before their first format or parse call, since both use the current language.
struct GermanScope
{
    GermanScope()
    {
        // Caches go first, so a language remembered from an earlier test can't survive. Setting 0
        // comes last, after the old file is gone, and gives the German texts expected below, such
        // as "Mitte" and "Aus".
        detail::resetCachesForTesting();
        settingsFile().deleteFile();
        setLanguageSetting (0);
    }
    ~GermanScope()
    {
        // Runs on every way out of the test, including after a switch to setting 1 halfway
        // through.
        settingsFile().deleteFile();
        detail::resetCachesForTesting();
    }
};

struct FormatCase
{
    // A reference, so the row must outlive the case. The rows come from the tables by reference,
    // so a list of cases copies none of them.
    const ParamSpec& row;
    float value;
    const char* text; // UTF-8
};

void expectFormats (std::initializer_list<FormatCase> cases)
{
    // EXPECT lets the rest of the list run after a mismatch, and the id and value in the message
    // tell which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (c.row.format (c.value), juce::String::fromUTF8 (c.text))
            << c.row.id << " at " << c.value;
}

} // namespace

TEST (ParamSpecFormat, EveryDisplayFormatByItsRules)
{
    GermanScope german;
    const auto& volume = spec (P::volume);
    const auto& percent = spec (P::velVolume);
    const auto& ms = spec (P::attack);
    const auto& hz = spec (P::cutoff);
    const auto& seconds = synthSpec (drum::PadParam::pitchDecay);

    // Unit and decimals are chosen from the raw value, and rounding comes afterwards. So 9.99 ms
    // keeps one decimal and shows "10.0 ms", 999.6 Hz shows "1000 Hz" where 2000 Hz shows "2.00
    // kHz", and a ratio of 9.96 shows "10.0:1" while 10 shows "10:1". The cases sit in pairs
    // around these edges, so moving a threshold or rounding first breaks one of them.
    expectFormats ({
        // decibels: the knob's bottom is silence; signs only where one decimal shows them
        { volume, -60.0f, "-inf dB" },
        { volume, -59.9f, "-inf dB" },
        { volume, -59.8f, "-59.8 dB" },
        { volume, 3.0f, "+3.0 dB" },
        { volume, -0.04f, "0.0 dB" },
        { volume, 0.05f, "+0.1 dB" },
        { volume, -0.05f, "-0.1 dB" },
        { spec (P::satDrive), 12.0f, "12.0 dB" },
        { masterSpec (MP::limCeiling), -0.3f, "-0.3 dB" },
        // pan
        { spec (P::pan), -0.004f, "Mitte" },
        { spec (P::pan), 0.005f, "Mitte" },
        { spec (P::pan), -0.25f, "L 25" },
        { spec (P::pan), 1.0f, "R 100" },
        // semitones, cents, octaves
        { spec (P::tune), 3.0f, "+3.0 HT" },
        { spec (P::tune), -0.04f, "0.0 HT" },
        { spec (P::fine), 12.5f, "+12.5 ct" },
        { spec (P::fine), 7.0f, "+7 ct" },
        { spec (P::fine), 0.3f, "0.3 ct" },
        { spec (P::fine), -0.3f, "0.3 ct" },
        { spec (P::fine), -0.5f, "-0.5 ct" },
        { spec (P::fEnvAmount), -1.5f, "-1.5 Okt" },
        // percent: halves to even
        { percent, 0.125f, "12 %" },
        { percent, 0.135f, "14 %" },
        { percent, 1.0f, "100 %" },
        { synthSpec (drum::PadParam::filterEnv), -0.2f, "-20 %" },
        { synthSpec (drum::PadParam::filterEnv), -0.004f, "0 %" },
        // milliseconds
        { ms, 0.2f, "0.2 ms" },
        { ms, -0.0f, "0.0 ms" },
        { ms, 9.99f, "10.0 ms" },
        { ms, 300.0f, "300 ms" },
        { ms, 123.456f, "123.456 ms" },
        { ms, 999.9999f, "1000 ms" },
        { ms, 1000.0f, "1.00 s" },
        { ms, 2500.0f, "2.50 s" },
        // seconds
        { seconds, 0.0099f, "9.9 ms" },
        { seconds, 0.005f, "5.0 ms" },
        { seconds, 0.01f, "10.0 ms" }, // the float 0.01 lies below the decimal 0.01
        { seconds, 0.0101f, "10.1 ms" },
        { seconds, 0.05f, "50 ms" },
        { seconds, 2.0f, "2.00 s" },
        // frequency
        { spec (P::lfoRate), 4.0f, "4.00 Hz" },
        { hz, 9.999f, "10.00 Hz" },
        { hz, 440.0f, "440 Hz" },
        { hz, 999.6f, "1000 Hz" },
        { hz, 2000.0f, "2.00 kHz" },
        { hz, 9999.0f, "10.00 kHz" },
        { hz, 10000.0f, "10.0 kHz" },
        { hz, 12000.0f, "12.0 kHz" },
        // ratio
        { spec (P::compRatio), 4.0f, "4.0:1" },
        { spec (P::compRatio), 9.96f, "10.0:1" },
        { spec (P::compRatio), 10.0f, "10:1" },
        { spec (P::compRatio), 12.0f, "12:1" },
        // integer: halves to even
        { spec (P::voices), 4.0f, "4" },
        { spec (P::voices), 4.5f, "4" },
        { spec (P::voices), 5.5f, "6" },
        // choice: rounded, clamped, translated
        { spec (P::filterType), 7.4f, "Notch" },
        { spec (P::filterType), -1.0f, "Aus" },
        { spec (P::filterType), 2.5f, "Hochpass 12" },
        { spec (P::lfoShape), 2.0f, "Sägezahn" },
        // two decimals
        { spec (P::eqMidQ), 0.8f, "0.80" },
        { spec (P::eqMidQ), -0.0f, "0.00" },
        { masterSpec (MP::irSize), 1.0f, "1.00" },
    });
}

TEST (ParamSpecFormat, TranslatesOnlyWordsAndChoices)
{
    // Setting 1 selects English. The same steps as in GermanScope, written out because the
    // language differs.
    detail::resetCachesForTesting();
    settingsFile().deleteFile();
    setLanguageSetting (1);

    // Words and the semitone unit change with the language ("Mitte" to "Center", "HT" to "st"),
    // while number layout and dB stay as they are.
    EXPECT_EQ (spec (P::pan).format (0.0f), "Center");
    EXPECT_EQ (spec (P::tune).format (-2.0f), "-2.0 st");
    EXPECT_EQ (spec (P::filterType).format (1.0f), "Low-pass 12");
    EXPECT_EQ (spec (P::volume).format (-6.0f), "-6.0 dB");

    // Reached even when a check above fails, because EXPECT doesn't leave the test. An ASSERT here
    // would let English leak into later tests.
    settingsFile().deleteFile();
    detail::resetCachesForTesting();
}

TEST (ParamSpecFormat, OddRowsAndValuesNeverBreak)
{
    GermanScope german;
    ParamSpec other;
    // A display number that matches no format falls back to a short general number, which turns to
    // exponent form for large values: 1.0e7 gives "1e+07".
    other.display = 42;
    EXPECT_EQ (other.format (0.5f), "0.5");
    EXPECT_EQ (other.format (1.0e7f), "1e+07");

    // A choice row without names has nothing to clamp the index to, so the index itself is shown.
    ParamSpec noChoices;
    noChoices.display = DisplayFormat::choice;
    EXPECT_EQ (noChoices.format (2.0f), "2");

    // NaN, the infinities and 3.0e38 don't fit in an int, so rows that show whole numbers or look
    // up a name must cope with them before any conversion. The exact text is left open, but it may
    // not be empty.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < kNumParams; ++i)
        for (float v : { nan, inf, -inf, 3.0e38f, -3.0e38f })
            EXPECT_FALSE (spec ((P) i).format (v).isEmpty()) << spec ((P) i).id;
}

TEST (ParamSpecParse, ReadsTypedTextInTheShownUnit)
{
    // Needed for "Mitte" and "Tiefpass 24", which are matched against the names of the current
    // language.
    GermanScope german;
    struct Case
    {
        const ParamSpec& row;
        const char* typed;
        float value;
    };
    const auto& seconds = synthSpec (drum::PadParam::decay);
    // A bare number is read in the unit the row shows: "60" on a percent row is 0.6 and "0,5" is
    // 0.005, while on the ms row "0,5" is 0.5 ms. Comma and point both mark decimals, and case and
    // outer spaces don't matter. Unit words each apply their factor, so "1 khz %" is 1 * 1000 /
    // 100 = 10. "-inf" gives the row's own minimum, -60 for volume and -12 for limCeiling.
    const Case cases[] = {
        // units typed on purpose
        { spec (P::cutoff), "2,5 kHz", 2500.0f },
        { spec (P::attack), "1.5 s", 1500.0f },
        { spec (P::attack), "250 ms", 250.0f },
        { spec (P::resonance), "50 %", 0.5f },
        { spec (P::sustain), "60", 0.6f },
        { spec (P::velVolume), "60 %", 0.6f },
        { spec (P::sustain), "0,5", 0.005f },
        { spec (P::volume), "-6 dB", -6.0f },
        { spec (P::lfoRate), "12 Hz", 12.0f },
        { spec (P::lfoRate), "1 khz %", 10.0f },
        { spec (P::attack), "  3S ", 3000.0f },
        { spec (P::attack), "0,5", 0.5f },
        // the forms format shows, read back
        { seconds, "250 ms", 0.25f },
        { seconds, "1.20 s", 1.2f },
        { seconds, "0.5", 0.5f },
        { spec (P::pan), "L 30", -0.3f },
        { spec (P::pan), "r 30", 0.3f },
        { spec (P::pan), "Mitte", 0.0f },
        { spec (P::pan), "0.25", 0.25f },
        { spec (P::compRatio), "4:1", 4.0f },
        { spec (P::compRatio), "12.5:1", 12.5f },
        { spec (P::volume), "-inf dB", -60.0f },
        { masterSpec (MP::limCeiling), "-INF", -12.0f },
        { spec (P::tune), "+3.0 HT", 3.0f },
        { spec (P::filterType), "Tiefpass 24", 4.0f },
        { spec (P::filterType), "notch", 6.0f },
        // nothing readable: 0, left for the caller to clamp
        { spec (P::cutoff), "hoch", 0.0f },
        { spec (P::cutoff), "", 0.0f },
    };
    // At 2500 neighbouring floats lie about 0.00024 apart, so this tolerance demands exact results
    // for large values and forgives only the last bits of small ones such as 0.6.
    for (const auto& c : cases)
        EXPECT_NEAR (c.row.parse (juce::String::fromUTF8 (c.typed)), c.value, 1e-6f) << c.row.id << " \"" << c.typed << "\"";

    // A translated choice name reads back in its language.
    setLanguageSetting (1);
    // The switch takes effect without resetting the caches, so names must be looked up at the time
    // of the call.
    EXPECT_FLOAT_EQ (spec (P::filterType).parse ("Low-pass 12"), 1.0f);
    EXPECT_FLOAT_EQ (spec (P::pan).parse ("Center"), 0.0f);
}

TEST (ParamSpecParse, EveryShownValueReadsBack)
{
    GermanScope german;
    // Compares texts, not values, because format drops digits: 0.125 shows "12 %", reads back as
    // 0.12 and shows "12 %" again.
    auto check = [] (const ParamSpec& s)
    {
        // A centre of 0 means the row has none. The default then stands in, a harmless duplicate.
        std::vector<float> values { s.min, s.def, s.max, s.centre > 0.0f ? s.centre : s.def };
        // The inner eighths of the knob travel. Both ends are in the list already.
        for (int i = 1; i < 8; ++i)
            values.push_back (fromTravel (s, (float) i / 8.0f));
        for (float v : values)
        {
            // The same text again, or (where a value on the edge of a unit change rounds into the
            // other unit's form, 999.9999 Hz showing "1000 Hz") the same value.
            const auto shown = s.format (v);
            // parse doesn't clamp, so the caller does it here.
            const float back = juce::jlimit (s.min, s.max, s.parse (shown));
            // The second condition covers the unit edge. 999.9999 Hz shows "1000 Hz", which reads
            // back as 1000 and would show in kHz, but the two differ by 0.0001 where about 0.1 is
            // allowed. Below 1 the allowance stays at 0.0001, so it can't shrink to nothing near
            // zero.
            EXPECT_TRUE (s.format (back) == shown || std::abs (back - v) <= 1e-4f * juce::jmax (1.0f, std::abs (v)))
                << s.id << " at " << v << ": \"" << shown << "\" read back as " << back;
        }
    };
    for (int i = 0; i < kNumParams; ++i)
        check (spec ((P) i));
    for (int i = 0; i < drum::kNumPadParams; ++i)
        check (synthSpec ((drum::PadParam) i));
    for (int i = 0; i < kNumMasterParams; ++i)
        check (masterSpec ((MP) i));
}

TEST (KnobTravel, CentreSitsAtHalfTravel)
{
    const auto& cutoff = spec (P::cutoff);
    // The skew is log(0.5) / log((centre - min) / (max - min)). For cutoff that is 980 / 19980,
    // about 0.049, and a skew of about 0.23. humLevel's skew of 0.5 means its centre lies a
    // quarter of the way up its range.
    EXPECT_NEAR (toTravel (cutoff, 1000.0f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (fromTravel (cutoff, 0.5f), 1000.0f, 1000.0f * 1.0e-5f);
    EXPECT_NEAR (knobSkew (spec (P::humLevel)), 0.5f, 1.0e-6f);

    // No centre: linear, both ways.
    const auto& volume = spec (P::volume);
    // Exact comparison works here because a skew of 1 leaves plain arithmetic over -60 to 12: (-24
    // + 60) / 72 = 0.5, and -60 + 72 * 0.25 = -42.
    EXPECT_EQ (knobSkew (volume), 1.0f);
    EXPECT_EQ (toTravel (volume, -24.0f), 0.5f);
    EXPECT_EQ (fromTravel (volume, 0.25f), -42.0f);
}

TEST (KnobTravel, EndsAndStrayInputsClamp)
{
    const auto& cutoff = spec (P::cutoff);
    // The ends are compared exactly, so a knob at its stop gives the row's min or max and not a
    // neighbouring float.
    EXPECT_EQ (fromTravel (cutoff, 0.0f), 20.0f);
    EXPECT_EQ (fromTravel (cutoff, 1.0f), 20000.0f);
    EXPECT_EQ (fromTravel (cutoff, -3.0f), 20.0f);
    EXPECT_EQ (fromTravel (cutoff, 7.0f), 20000.0f);
    EXPECT_EQ (toTravel (cutoff, 5.0f), 0.0f);
    EXPECT_EQ (toTravel (cutoff, 1.0e9f), 1.0f);
    // NaN compares false with everything, so an ordinary range check can let it pass. Both
    // directions send it to the bottom instead.
    EXPECT_EQ (toTravel (cutoff, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (fromTravel (cutoff, std::numeric_limits<float>::quiet_NaN()), 20.0f);

    // A degenerate range never divides by zero.
    EXPECT_EQ (toTravel (1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
    EXPECT_EQ (knobSkew (1.0f, 1.0f, 1.0f), 1.0f);
}

// Host parameters are juce::NormalisableRange<float> with a centre skew; the
// shared travel must agree with them to the bit, or a host automation lane and
// a knob would disagree about where a value sits.
TEST (KnobTravel, AgreesWithTheHostRangeOfEveryCentredRow)
{
    // Pointers into the tables are enough, as the rows outlive the test.
    std::vector<const ParamSpec*> rows;
    for (int i = 0; i < kNumParams; ++i)
        rows.push_back (&spec ((P) i));
    for (int i = 0; i < drum::kNumPadParams; ++i)
        rows.push_back (&synthSpec ((drum::PadParam) i));
    for (int i = 0; i < kNumMasterParams; ++i)
        rows.push_back (&masterSpec ((MP) i));

    for (const auto* s : rows)
    {
        // setSkewForCentre needs a centre strictly inside the range, which rows without one can't
        // give.
        if (s->centre <= 0.0f)
            continue;

        juce::NormalisableRange<float> range (s->min, s->max);
        range.setSkewForCentre (s->centre);
        // ASSERT, because with a different skew nearly all points below would fail too and bury
        // the cause.
        ASSERT_EQ (knobSkew (*s), range.skew) << s->id;

        // Steps of 1/64 are exact in a float, so q carries no rounding of its own. v is spread
        // evenly over the values rather than the travel, which gives the way back its own sample
        // points, both ends included.
        for (int k = 0; k <= 64; ++k)
        {
            const float q = (float) k / 64.0f;
            const float v = s->min + (s->max - s->min) * q;
            EXPECT_EQ (fromTravel (*s, q), range.convertFrom0to1 (q)) << s->id << " at " << q;
            EXPECT_EQ (toTravel (*s, v), range.convertTo0to1 (v)) << s->id << " at " << v;
        }
    }
}
