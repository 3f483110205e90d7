// The parameter tables, their fixed numbering and the modulation target lists.
#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "model/ModTargets.h"
#include "model/SynthParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace trova;

namespace
{

// Takes one table at a time, since ids are unique within a table but shared between them: "volume"
// is both a cell and a master parameter, "cutoff" both a cell and a synth one.
void expectSaneRows (const char* table, const std::vector<const ParamSpec*>& rows)
{
    // Holds std::string, so that equal texts count as equal. A set of plain pointers would compare
    // addresses and miss a repeated id.
    std::set<std::string> ids;

    for (const auto* s : rows)
    {
        // Puts table and id in front of each failure in this pass, as the checks below don't name
        // the row themselves.
        SCOPED_TRACE (std::string (table) + " " + s->id);
        EXPECT_TRUE (ids.insert (s->id).second) << "id twice";
        EXPECT_STRNE (s->id, "");
        EXPECT_STRNE (s->label, "");
        EXPECT_LT (s->min, s->max);
        EXPECT_LE (s->min, s->def);
        EXPECT_LE (s->def, s->max);
        EXPECT_GE (s->display, 0);
        EXPECT_LE (s->display, 12);

        if (s->isChoice())
        {
            // A choice value is an index starting at 0, so a max of 6 needs seven names, and the
            // default must be a whole number to point at one.
            EXPECT_EQ (s->min, 0.0f);
            EXPECT_EQ ((float) s->choices.size(), s->max + 1.0f) << "one name per index";
            EXPECT_EQ (s->def, std::round (s->def));
        }
        else
        {
            EXPECT_TRUE (s->choices.empty());
        }

        if (s->centre > 0.0f)
        {
            // Strictly inside, because the skew divides by the log of the centre's relative
            // position. At max that log is 0, and at min it is the log of 0.
            EXPECT_GT (s->centre, s->min);
            EXPECT_LT (s->centre, s->max);
            EXPECT_NEAR (toTravel (*s, s->centre), 0.5f, 1.0e-5f);
            EXPECT_NEAR (fromTravel (*s, 0.5f), s->centre, std::abs (s->centre) * 1.0e-5f);
            // The centre alone would also pass with a wrong curve that happens to cross it. These
            // points check that the two directions undo each other elsewhere along the travel.
            for (float q : { 0.1f, 0.3f, 0.7f, 0.95f })
                EXPECT_NEAR (toTravel (*s, fromTravel (*s, q)), q, 1.0e-5f);
        }
    }
}

} // namespace

TEST (ParamTables, RowsAreConsistent)
{
    std::vector<const ParamSpec*> cell, synth, master;
    for (int i = 0; i < kNumParams; ++i)
        cell.push_back (&spec ((P) i));
    for (int i = 0; i < drum::kNumPadParams; ++i)
        synth.push_back (&synthSpec ((drum::PadParam) i));
    for (int i = 0; i < kNumMasterParams; ++i)
        master.push_back (&masterSpec ((MP) i));

    // Three separate calls, so each table gets its own set of seen ids.
    expectSaneRows ("cell", cell);
    expectSaneRows ("synth", synth);
    expectSaneRows ("master", master);
}

// Engine, views, slots and mappings hold these numbers; files hold the ids. Each
// enumerator must name the row of its own id, in table order.
TEST (ParamTables, NumberingIsPinnedToTheIds)
{
// Makes the number and the spelled name from the same enumerator, so neither can be mistyped on
// its own. The macro is defined anew for each enum because the scope is fixed inside it.
#define ROW(e) std::pair<int, const char*> { (int) P::e, #e }
    // The order of this list is the numbering itself. Inserting an entry in the middle would shift
    // the number of each one after it, in the engine and wherever else numbers are held.
    const std::pair<int, const char*> cell[] = {
        ROW (volume), ROW (pan), ROW (tune), ROW (fine), ROW (start), ROW (end), ROW (reverse), ROW (envMode),
        ROW (attack), ROW (hold), ROW (decay), ROW (sustain), ROW (release), ROW (pitchAmount), ROW (pitchDecay),
        ROW (velVolume), ROW (velPitch), ROW (velFilter), ROW (filterType), ROW (cutoff), ROW (resonance),
        ROW (satDrive), ROW (satMix), ROW (compThreshold), ROW (compRatio), ROW (compAttack), ROW (compRelease),
        ROW (compGain), ROW (sendA), ROW (sendB), ROW (output), ROW (choke), ROW (voices), ROW (modAttack),
        ROW (modDecay), ROW (lfoRate), ROW (lfoSync), ROW (lfoShape), ROW (keyTrack), ROW (eqLow), ROW (eqLowFreq),
        ROW (eqMid), ROW (eqMidFreq), ROW (eqMidQ), ROW (eqHigh), ROW (eqHighFreq), ROW (satMode), ROW (satTone),
        ROW (compKnee), ROW (compMix), ROW (modHold), ROW (modSustain), ROW (modRelease), ROW (sendC),
        ROW (fEnvAmount), ROW (fEnvAttack), ROW (fEnvDecay), ROW (fEnvSustain), ROW (fEnvRelease), ROW (fEnvVel),
        ROW (modEnvVel), ROW (filterOn), ROW (eqOn), ROW (satOn), ROW (compOn), ROW (satLevel), ROW (eqLevel),
        ROW (velRangeLow), ROW (velRangeHigh), ROW (velFade), ROW (lfoPhaseMode), ROW (humLevel), ROW (humTime),
        ROW (humPitch), ROW (humFilter), ROW (humOn), ROW (sendD),
    };
#undef ROW
    // The loop runs over this list, not over the table, so without the size check a new parameter
    // missing here would go unnoticed. ASSERT also keeps the loop from running past the table.
    ASSERT_EQ (std::size (cell), (size_t) kNumParams);
    for (size_t i = 0; i < std::size (cell); ++i)
    {
        // The first check ties the enumerator to its position, the second ties the table row at
        // that position to the same name. Swapping two enumerators fails the first, swapping two
        // rows the second.
        EXPECT_EQ (cell[i].first, (int) i) << cell[i].second;
        EXPECT_STREQ (spec ((P) i).id, cell[i].second);
    }

#define ROW(e) std::pair<int, const char*> { (int) MP::e, #e }
    // The first delay's time and feedback are spelled delayTime and delayFeedback, without the d1
    // of their neighbours. Files hold these ids, so the odd spelling has to stay.
    const std::pair<int, const char*> master[] = {
        ROW (delayTime), ROW (d1Sync), ROW (d1Mode), ROW (delayFeedback), ROW (d1LowCut), ROW (d1HighCut),
        ROW (d1Drive), ROW (d1ModRate), ROW (d1ModDepth), ROW (d1Width), ROW (d1ToHall), ROW (d1Level),
        ROW (d1Offset), ROW (d1On), ROW (d2Time), ROW (d2Sync), ROW (d2Mode), ROW (d2Feedback), ROW (d2LowCut),
        ROW (d2HighCut), ROW (d2Drive), ROW (d2ModRate), ROW (d2ModDepth), ROW (d2Width), ROW (d2ToHall),
        ROW (d2Level), ROW (d2Offset), ROW (d2On), ROW (hallType), ROW (reverbSize), ROW (hallDecay),
        ROW (hallPredelay), ROW (hallPreSync), ROW (hallDamping), ROW (hallLowCut), ROW (hallHighCut),
        ROW (hallWidth), ROW (hallFreeze), ROW (hallLevel), ROW (hallOn), ROW (mEqLow), ROW (mEqLowFreq),
        ROW (mEqMid), ROW (mEqMidFreq), ROW (mEqMidQ), ROW (mEqHigh), ROW (mEqHighFreq), ROW (mEqOn),
        ROW (limiter), ROW (limCeiling), ROW (limRelease), ROW (limGain), ROW (volume), ROW (mLfo1Rate),
        ROW (mLfo1Sync), ROW (mLfo1Shape), ROW (mLfo2Rate), ROW (mLfo2Sync), ROW (mLfo2Shape), ROW (irOn),
        ROW (irPredelay), ROW (irLen), ROW (irSize), ROW (irReverse), ROW (irLowCut), ROW (irHighCut),
        ROW (irWidth), ROW (irLevel),
    };
#undef ROW
    ASSERT_EQ (std::size (master), (size_t) kNumMasterParams);
    for (size_t i = 0; i < std::size (master); ++i)
    {
        EXPECT_EQ (master[i].first, (int) i) << master[i].second;
        // The key list and the row's id are read through separate calls and must give the same
        // text.
        EXPECT_STREQ (masterKey ((MP) i), master[i].second);
        EXPECT_STREQ (masterSpec ((MP) i).id, master[i].second);
    }

#define ROW(e) std::pair<int, const char*> { (int) drum::PadParam::e, #e }
    const std::pair<int, const char*> synth[] = {
        ROW (wave1), ROW (pitch), ROW (pitchEnv), ROW (pitchDecay), ROW (oscLevel), ROW (wave2), ROW (detune),
        ROW (mix), ROW (fm), ROW (ring), ROW (noiseType), ROW (noise), ROW (noiseColour), ROW (noiseDecay),
        ROW (click), ROW (filterType), ROW (cutoff), ROW (resonance), ROW (filterEnv), ROW (filterDecay),
        ROW (attack), ROW (decay), ROW (drive), ROW (group), ROW (level), ROW (pan), ROW (velocity), ROW (room),
    };
#undef ROW
    ASSERT_EQ (std::size (synth), (size_t) drum::kNumPadParams);
    for (size_t i = 0; i < std::size (synth); ++i)
    {
        EXPECT_EQ (synth[i].first, (int) i) << synth[i].second;
        // The synth ids come from an array as well as from the rows, so both are held against the
        // list.
        EXPECT_STREQ (drum::kPadParamIds[i], synth[i].second);
        EXPECT_STREQ (synthSpec ((drum::PadParam) i).id, synth[i].second);
    }

    // The way back from text to number. Together with the loops above it shows that each id leads
    // to its own index and to no earlier row with the same text.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (paramFromId (spec ((P) i).id), i);
    for (int i = 0; i < kNumMasterParams; ++i)
        EXPECT_EQ (masterFromKey (masterKey ((MP) i)), i);
    for (int i = 0; i < drum::kNumPadParams; ++i)
        EXPECT_EQ (drum::padParamFromId (drum::kPadParamIds[i]), i);
    // Lookups match whole ids, with case and spaces counting. The empty text matters most: it is
    // the id of the inert row handed out for bad indices, and must still not be found. "d1Time"
    // looks regular but is no key, since that row is delayTime.
    for (const char* stray : { "", "Volume", "volume ", "synth.pitch", "d1Time" })
    {
        EXPECT_EQ (paramFromId (stray), -1) << stray;
        EXPECT_EQ (masterFromKey (stray), -1) << stray;
        EXPECT_EQ (drum::padParamFromId (stray), -1) << stray;
    }
}

TEST (ParamTables, OutOfRangeIndicesGetAnInertRow)
{
    // Indices on both sides of each table, next to the first one past the end. The accessors
    // return a reference, so they need a real row for bad input too.
    for (const ParamSpec* s : { &spec (P::unbound), &spec ((P) -1), &spec ((P) 100000),
                                &synthSpec ((drum::PadParam) drum::kNumPadParams), &synthSpec ((drum::PadParam) -5),
                                &masterSpec ((MP) kNumMasterParams), &masterSpec ((MP) -1) })
    {
        EXPECT_STREQ (s->id, "");
        // A skew of 1 and a text that isn't empty mean a knob bound to this row can still be drawn
        // and turned.
        EXPECT_EQ (knobSkew (*s), 1.0f);
        EXPECT_FALSE (s->format (0.5f).isEmpty());
    }
    EXPECT_STREQ (masterKey ((MP) 99), "");
    EXPECT_STREQ (masterGroup ((MP) 99), "");
}

TEST (SynthLists, ControlsAndModulationTargets)
{
    using drum::PadParam;
    const auto& controls = synthControls();
    // ASSERT guards the indexing below. Numbers 0 to 22 run from wave1 to drive; group, number 23,
    // is left out, so level, number 24, takes the last place.
    ASSERT_EQ (controls.size(), 24u);
    for (int i = 0; i <= 22; ++i)
        EXPECT_EQ (controls[(size_t) i], (PadParam) i);
    EXPECT_EQ (controls[23], PadParam::level);

    // The 24 controls without the four choices wave1, wave2, noiseType and filterType, which
    // leaves 20. The comparison includes the order.
    const std::vector<PadParam> expected {
        PadParam::pitch, PadParam::pitchEnv, PadParam::pitchDecay, PadParam::oscLevel, PadParam::detune,
        PadParam::mix, PadParam::fm, PadParam::ring, PadParam::noise, PadParam::noiseColour,
        PadParam::noiseDecay, PadParam::click, PadParam::cutoff, PadParam::resonance, PadParam::filterEnv,
        PadParam::filterDecay, PadParam::attack, PadParam::decay, PadParam::drive, PadParam::level,
    };
    EXPECT_EQ (synthModTargets(), expected);

    const auto& group = synthSpec (PadParam::group);
    EXPECT_EQ (group.display, DisplayFormat::integer);
    EXPECT_EQ (group.min, 0.0f);
    EXPECT_EQ (group.max, 3.0f);
}

TEST (ModTargets, CellTargetsAreTheFortyFourMenuEntries)
{
    const auto& targets = modTargets();
    // ASSERT, as the next lines index into the list and call front and back.
    ASSERT_EQ (targets.size(), 44u);
    EXPECT_EQ (targets.front().first, P::volume);
    // The list has an order of its own and isn't sorted by number: end is parameter 5 but stands
    // at place 28.
    EXPECT_EQ (targets[28].first, P::end);
    EXPECT_EQ (targets.back().first, P::sendD);

    std::set<int> seen;
    for (const auto& [p, label] : targets)
    {
        // Targets must be continuous, so choices and whole-number rows are ruled out, and each
        // parameter may appear once.
        EXPECT_TRUE (seen.insert ((int) p).second) << spec (p).id;
        EXPECT_FALSE (spec (p).isChoice()) << spec (p).id;
        EXPECT_NE (spec (p).display, DisplayFormat::integer) << spec (p).id;
        EXPECT_STRNE (label, "");
    }
    // Being continuous isn't enough to be a target: velVolume is a percent row and still left out.
    for (P never : { P::output, P::voices, P::modAttack, P::velVolume, P::fEnvVel, P::humLevel, P::filterOn })
        EXPECT_EQ (seen.count ((int) never), 0u) << spec (never).id;
}

TEST (ModTargets, TextFormsRoundTripAndRejectEverythingElse)
{
    // Cell and synth targets share one int. Cell parameters keep their own number, and synth ones
    // are shifted up by kSynthTargetBase, which keeps the two cutoffs apart.
    for (const auto& [p, label] : modTargets())
        EXPECT_EQ (targetFromText (targetToText ((int) p)), (int) p) << spec (p).id;
    for (auto p : synthModTargets())
        EXPECT_EQ (targetFromText (targetToText (kSynthTargetBase + (int) p)), kSynthTargetBase + (int) p);

    // The prefix picks the table and the rest must be a target in it. With a base of 1000,
    // "synth.level" is 1000 + 24 = 1024 and "synth.decay" 1000 + 21 = 1021.
    const std::pair<const char*, int> reads[] = {
        { "cutoff", (int) P::cutoff },
        { "end", (int) P::end },
        { "synth.level", 1024 },
        { "synth.decay", 1021 },
        { "synth.pitch", 1001 },
        { "output", kNoTarget },       // a cell parameter, but no target
        { "synth.wave1", kNoTarget },  // a choice
        { "synth.group", kNoTarget },  // no control
        { "synth.", kNoTarget },
        { "synth.Level", kNoTarget },  // case counts
        { "Cutoff", kNoTarget },
        { " cutoff", kNoTarget },
        { "synth.synth.pitch", kNoTarget },
        { "delayTime", kNoTarget },    // a master key
        { "", kNoTarget },
    };
    for (const auto& [text, target] : reads)
        EXPECT_EQ (targetFromText (text), target) << text;

    EXPECT_EQ (targetToText ((int) P::cutoff), "cutoff");
    // Writing is wider than reading: wave1 gets its text here although targetFromText turns the
    // same text down, because it is a choice.
    EXPECT_EQ (targetToText (1000 + (int) drum::PadParam::wave1), "synth.wave1");
    // The numbers around both blocks, including the gap between the last cell parameter and 1000
    // and the first number after the synth block, 1028. They give an empty text, which reads back
    // as kNoTarget.
    for (int none : { -1, -1000, kNumParams, 999, 1000 + drum::kNumPadParams, 5000 })
        EXPECT_TRUE (targetToText (none).isEmpty()) << none;
}

TEST (MasterTable, KeysGroupsAndTheTwoDelays)
{
    std::set<std::string> keys;
    for (int i = 0; i < kNumMasterParams; ++i)
    {
        EXPECT_TRUE (keys.insert (masterKey ((MP) i)).second) << masterKey ((MP) i);
        EXPECT_STREQ (masterKey ((MP) i), masterSpec ((MP) i).id);
    }

    EXPECT_STREQ (masterKey (MP::delayTime), "delayTime");
    EXPECT_STREQ (masterKey (MP::d2Time), "d2Time");
    EXPECT_STREQ (masterKey (MP::delayFeedback), "delayFeedback");
    EXPECT_STREQ (masterKey (MP::d2Feedback), "d2Feedback");
    // Where the two delays differ on purpose: 375 against 250 ms and mode 0 against 1. The loop
    // below leaves out just these defaults.
    EXPECT_EQ (masterSpec (MP::delayTime).def, 375.0f);
    EXPECT_EQ (masterSpec (MP::d2Time).def, 250.0f);
    EXPECT_EQ (masterSpec (MP::d1Mode).def, 0.0f);
    EXPECT_EQ (masterSpec (MP::d2Mode).def, 1.0f);
    EXPECT_EQ (masterSpec (MP::hallType).def, 1.0f);
    EXPECT_EQ (masterSpec (MP::limCeiling).def, -0.3f);
    EXPECT_EQ (masterSpec (MP::delayFeedback).max, 1.1f);

    // Apart from those, the two delays are the same rows.
    for (int i = 0; i < 14; ++i)
    {
        const auto& a = masterSpec ((MP) i);
        const auto& b = masterSpec ((MP) (i + 14));
        SCOPED_TRACE (a.id);
        EXPECT_STREQ (masterGroup ((MP) i), "Delay 1");
        EXPECT_STREQ (masterGroup ((MP) (i + 14)), "Delay 2");
        EXPECT_STREQ (a.label, b.label);
        EXPECT_EQ (a.min, b.min);
        EXPECT_EQ (a.max, b.max);
        EXPECT_EQ (a.centre, b.centre);
        EXPECT_EQ (a.display, b.display);
        EXPECT_EQ (a.choices, b.choices);
        // 0 is the time and 2 the mode, whose defaults are pinned above.
        if (i != 0 && i != 2)
            EXPECT_EQ (a.def, b.def);
        // 0 and 3 are delayTime and delayFeedback, the two keys without the prefix.
        if (i != 0 && i != 3)
            EXPECT_EQ (std::string (a.id).substr (0, 2), "d1");
    }

    // From row 28 on, after both delays, a group has to be one of these names. A misspelt or empty
    // group isn't in the set and counts 0.
    const std::set<std::string> groups { "Delay 1", "Delay 2", "Hall", "Master", "LFO 1", "LFO 2", "IR" };
    for (int i = 28; i < kNumMasterParams; ++i)
        EXPECT_EQ (groups.count (masterGroup ((MP) i)), 1u) << masterKey ((MP) i);

    // All five sync parameters share this list, so an index means the same note length in each.
    // Index 0 is "frei", the unsynced setting.
    ASSERT_EQ (syncNames().size(), 15u);
    EXPECT_STREQ (syncNames().front(), "frei");
    EXPECT_STREQ (syncNames().back(), "1/1");
    for (MP sync : { MP::d1Sync, MP::d2Sync, MP::hallPreSync, MP::mLfo1Sync, MP::mLfo2Sync })
        EXPECT_EQ (masterSpec (sync).choices, syncNames()) << masterKey (sync);
}

TEST (MasterTable, FortyEightModulationTargets)
{
    const auto& t = masterModTargets();
    ASSERT_EQ (t.size(), 48u);
    // The inner parentheses keep the commas in the braces from splitting the macro's arguments.
    // The list goes from delayTime straight to delayFeedback because the sync and mode between
    // them are choices.
    EXPECT_EQ (std::vector<MP> (t.begin(), t.begin() + 3), (std::vector<MP> { MP::delayTime, MP::delayFeedback, MP::d1LowCut }));
    EXPECT_EQ (std::vector<MP> (t.end() - 3, t.end()), (std::vector<MP> { MP::irHighCut, MP::irWidth, MP::irLevel }));
    // irSize is a plain two-decimal number, yet it is kept out of the targets, so the list can't
    // simply be built from all rows that aren't choices.
    EXPECT_TRUE (std::find (t.begin(), t.end(), MP::irLen) == t.end());
    EXPECT_TRUE (std::find (t.begin(), t.end(), MP::irSize) == t.end());
    EXPECT_TRUE (std::is_sorted (t.begin(), t.end()));

    // is_sorted accepts equal neighbours, so a target listed twice would pass it. The set's size
    // catches that.
    std::set<MP> unique (t.begin(), t.end());
    EXPECT_EQ (unique.size(), t.size());
    for (auto p : t)
        EXPECT_FALSE (masterSpec (p).isChoice()) << masterKey (p);
    for (auto p : { MP::mLfo1Rate, MP::mLfo2Rate, MP::volume, MP::irPredelay })
        EXPECT_EQ (unique.count (p), 1u) << masterKey (p);
}
