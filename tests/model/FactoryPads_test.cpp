// The factory pads: the characters' relations to "Analog-Klassik", the plain sound, ranges, the
// pad list and its names' translations.
#include "model/FactoryPads.h"

#include "i18n/I18n.h"
#include "model/Kit.h"

#include <gtest/gtest.h>

#include <set>

using drum::PadParam;
using drum::factoryPad;

namespace
{
// Group indices in the order factoryPad() takes them. They also index drum::kPadGroups for the
// failure messages, so a reordered table needs new numbers here.
constexpr int analog = 0, techno = 1, industrial = 2, space = 3, plain = 4;

// Goes through getValue(), which hands out whole-number fields as floats too, so one comparison
// serves every parameter.
float value (int group, int pad, PadParam p) { return drum::getValue (factoryPad (group, pad), p); }
} // namespace

TEST (FactoryPads, AnalogBassdrumIsTheSoundANewCellStartsWith)
{
    EXPECT_TRUE (factoryPad (analog, 0) == trova::defaultDrumSound());
    // Ties a new cell to the same record, so changing the default drum sound or the first factory
    // pad alone fails here.
    EXPECT_TRUE (trova::Cell().synth == factoryPad (analog, 0));
}

TEST (FactoryPads, IndustrialRaisesDriveResonanceAndLowersLevel)
{
    for (int pad = 0; pad < drum::kNumPads; ++pad)
    {
        SCOPED_TRACE (drum::kPads[(size_t) pad].name);
        // The tolerance is there for float rounding of the sum. It is tight: between 8 and 16
        // neighbouring floats already lie about 9.5e-7 apart.
        EXPECT_NEAR (value (industrial, pad, PadParam::drive), value (analog, pad, PadParam::drive) + 0.5f, 1e-6);
        EXPECT_NEAR (value (industrial, pad, PadParam::level), value (analog, pad, PadParam::level) - 3.0f, 1e-6);
        // The raised resonance stops at 0.9: an analog value of 0.3 must become 0.5, while 0.75
        // becomes 0.9 and not 0.95.
        EXPECT_NEAR (value (industrial, pad, PadParam::resonance),
                     std::min (0.9f, value (analog, pad, PadParam::resonance) + 0.2f), 1e-6);
    }
}

TEST (FactoryPads, ValuesTheCharactersChange)
{
    struct Case
    {
        int group, pad;
        PadParam param;
        float expected;
    };
    // These are compared without tolerance, so each number has to be the very float the pad holds.
    // The rows marked unchanged guard against a character reaching a pad it should leave alone.
    const Case cases[] = {
        { techno, 0, PadParam::pitch, 52.0f },       { techno, 2, PadParam::pitch, 210.0f },
        { techno, 2, PadParam::noiseColour, 0.75f }, { techno, 3, PadParam::cutoff, 1500.0f },
        { techno, 5, PadParam::wave1, 1.0f },        { techno, 9, PadParam::pitchEnv, 14.0f },
        { techno, 8, PadParam::noiseDecay, 0.35f },  { techno, 11, PadParam::pitch, 540.0f }, // unchanged
        { industrial, 0, PadParam::detune, -12.0f }, { industrial, 2, PadParam::noiseType, 2.0f },
        { industrial, 11, PadParam::ring, 0.7f },    { industrial, 7, PadParam::fm, 0.45f },
        { space, 1, PadParam::wave1, 0.0f },         { space, 6, PadParam::filterEnv, -0.3f },
        { space, 11, PadParam::detune, 15.86f },     { space, 3, PadParam::noise, 1.0f }, // unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ (value (c.group, c.pad, c.param), c.expected)
            << drum::kPadGroups[(size_t) c.group] << " " << drum::kPads[(size_t) c.pad].name << " "
            << drum::kPadParamIds[(int) c.param];

    // Unchanged pads equal their "Analog-Klassik" pad in every value.
    for (const auto& [group, pad] : { std::pair { techno, 1 }, { techno, 10 }, { space, 3 }, { space, 10 } })
        EXPECT_TRUE (factoryPad (group, pad) == factoryPad (analog, pad)) << group << " " << pad;
}

TEST (FactoryPads, SpaceTomsDecayIsTheFloatProduct)
{
    for (int pad : { 5, 7, 9 })
    {
        // The factor has to stay a float. Multiplying by the double 1.8 and rounding afterwards
        // can land on a neighbouring float, which EXPECT_EQ rejects.
        const float expected = factoryPad (analog, pad).decay * 1.8f;
        EXPECT_EQ (factoryPad (space, pad).decay, expected) << pad;
    }
    // The loop would still pass if the analog pad and its space version moved together; this line
    // fixes the analog decay at 0.55.
    EXPECT_EQ (factoryPad (space, 5).decay, 0.55f * 1.8f);
}

TEST (FactoryPads, PlainSoundIsTheTableDefaultsAtMinusSix)
{
    for (int pad = 0; pad < drum::kNumPads; ++pad)
        for (int i = 0; i < drum::kNumPadParams; ++i)
        {
            const auto p = (PadParam) i;
            // Level is the one exception. For the rest the expectation follows the table, so a new
            // table default has to reach the plain pads too.
            const float expected = p == PadParam::level ? -6.0f : trova::synthSpec (p).def;
            EXPECT_EQ (value (plain, pad, p), expected) << pad << " " << drum::kPadParamIds[i];
        }
}

TEST (FactoryPads, EveryValueLiesInItsRangeAndTheUnusedOnesAreZero)
{
    for (int g = 0; g < drum::kNumPadGroups; ++g)
        for (int pad = 0; pad < drum::kNumPads; ++pad)
        {
            for (int i = 0; i < drum::kNumPadParams; ++i)
            {
                // Both ends belong to the range, so a pad may sit exactly on its minimum or
                // maximum.
                const auto& s = trova::synthSpec ((PadParam) i);
                const float v = value (g, pad, (PadParam) i);
                EXPECT_GE (v, s.min) << g << " " << pad << " " << s.id;
                EXPECT_LE (v, s.max) << g << " " << pad << " " << s.id;
            }
            // This includes the plain group, which takes these values from the table, so their
            // table defaults have to be 0 as well.
            for (auto p : { PadParam::attack, PadParam::group, PadParam::pan, PadParam::velocity, PadParam::room })
                EXPECT_EQ (value (g, pad, p), 0.0f) << g << " " << pad << " " << drum::kPadParamIds[(int) p];
        }
}

TEST (FactoryPads, IndicesOutsideAreClamped)
{
    // Group and pad are clamped separately: -3 and -1 both become 0, 9 becomes the last group 4
    // and 40 the last pad 11.
    EXPECT_TRUE (factoryPad (-3, -1) == factoryPad (0, 0));
    EXPECT_TRUE (factoryPad (9, 40) == factoryPad (4, 11));
}

TEST (FactoryPads, PadListNotesIdsAndTranslations)
{
    // Indexed by pad number in the loop below, so it needs kNumPads entries in the order of
    // drum::kPads.
    const int notes[] = { 36, 37, 38, 39, 40, 41, 42, 45, 46, 48, 49, 56 };
    std::set<juce::String> names;
    for (int i = 0; i < drum::kNumPads; ++i)
    {
        EXPECT_EQ (drum::kPads[(size_t) i].note, notes[i]);
        names.insert (juce::String::fromUTF8 (drum::kPads[(size_t) i].name));
    }
    // A set drops duplicates, so two pads with the same name would make it smaller than the pad
    // count.
    EXPECT_EQ (names.size(), (size_t) drum::kNumPads);
    EXPECT_STREQ (drum::kPads[2].name, "Snare");

    // The id is group * 100 + pad + 1, so group 4, pad 11 gives 412. Starting at 1 matters because
    // a JUCE popup menu returns 0 when nothing was chosen.
    EXPECT_EQ (drum::padMenuId (0, 0), 1);
    EXPECT_EQ (drum::padMenuId (1, 2), 103);
    EXPECT_EQ (drum::padMenuId (4, 11), 412);

    // The names are data the pad menu translates: each needs its row.
    for (const auto& pad : drum::kPads)
        EXPECT_TRUE (trova::hasTranslation (juce::String::fromUTF8 (pad.name))) << pad.name;
    for (const char* group : drum::kPadGroups)
        EXPECT_TRUE (trova::hasTranslation (juce::String::fromUTF8 (group))) << group;
}
