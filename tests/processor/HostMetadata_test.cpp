// What hosts are shown of the processor and keep of it: the program, the names of the 68 host
// parameters in every language, and a state stored by an earlier version.
#include "ProcessorFixture.h"

#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "model/MasterParams.h"
#include "support/LanguageScope.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using trova::MP;
using trova::test::LanguageScope;

namespace
{

juce::StringArray hostNames (TrovalinProcessor& p)
{
    juce::StringArray names;
    for (auto* param : p.getParameters())
        names.add (param->getName (1024));
    return names;
}
} // namespace

TEST (HostMetadata, TheOneProgramIsNamedAfterTheProduct)
{
    TrovalinProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Trovalin");

    // Neither the host nor a kit renames it.
    p.changeProgramName (0, "Anders");
    p.setCurrentProgram (0);
    {
        auto k = p.lockKit();
        k->kit.name = "Breaks";
    }
    EXPECT_EQ (p.getProgramName (0), "Trovalin");
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (HostMetadata, HostNamesAreUniqueInEveryLanguageAndKeptFromConstruction)
{
    for (int lang = trova::german; lang <= trova::russian; ++lang)
    {
        SCOPED_TRACE ("language " + std::to_string (lang));
        juce::StringArray names;
        {
            const LanguageScope scope (lang);
            TrovalinProcessor p;
            names = hostNames (p);

            // A later change of language leaves the names a host already has alone.
            trova::setLanguageSetting (lang == trova::german ? trova::english : trova::german);
            EXPECT_EQ (hostNames (p), names);
        }

        ASSERT_EQ (names.size(), trova::kNumMasterParams);
        std::map<juce::String, int> firstWith;
        for (int i = 0; i < names.size(); ++i)
        {
            EXPECT_TRUE (names[i].trim().isNotEmpty()) << trova::masterKey ((MP) i);
            const auto [it, inserted] = firstWith.emplace (names[i], i);
            EXPECT_TRUE (inserted) << "\"" << names[i] << "\" names both " << trova::masterKey ((MP) it->second)
                                   << " and " << trova::masterKey ((MP) i);
        }
    }

    const LanguageScope german (trova::german);
    TrovalinProcessor p;
    const auto names = hostNames (p);
    EXPECT_EQ (names[(int) MP::mEqLowFreq], "Master Tief Frequenz");
    EXPECT_EQ (names[(int) MP::mEqMidFreq], "Master Mitte Frequenz");
    EXPECT_EQ (names[(int) MP::mEqHighFreq], "Master Hoch Frequenz");
    EXPECT_EQ (names[(int) MP::mEqLow], "Master Tief");
    for (const char* banded : { "Master Tief Frequenz", "Master Mitte Frequenz", "Master Hoch Frequenz" })
        EXPECT_TRUE (trova::hasTranslation (banded)) << banded << " needs its row in the translation table";
    // The master table itself keeps the short label, which the EQ card shows under its band.
    EXPECT_STREQ (trova::masterSpec (MP::mEqMidFreq).label, "Frequenz");
}

// The fixture was written by the processor of version 0.1.0 (commit a994307), before the EQ
// frequencies got their banded host names: every host parameter set away from its default (the
// .values file lists what was set, in each parameter's own units) and the kit named "Vorher".
// Hosts restore such states from their saved projects, so every value must come back.
TEST (HostMetadata, AStateOfTheEarlierVersionRestoresEveryParameter)
{
    const auto data = trova::test::sourceDir().getChildFile ("tests/processor/data");
    juce::MemoryBlock block;
    ASSERT_TRUE (data.getChildFile ("host-state-0.1.0.bin").loadFileAsData (block));
    juce::StringArray lines;
    data.getChildFile ("host-state-0.1.0.values").readLines (lines);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), trova::kNumMasterParams);

    TrovalinProcessor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    trova::test::drainAll (p);

    std::set<juce::String> seen;
    for (const auto& line : lines)
    {
        const auto id = line.upToFirstOccurrenceOf (" ", false, false);
        const auto stored = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        seen.insert (id);

        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (id));
        ASSERT_NE (param, nullptr) << id << " is no longer a host parameter";
        const auto& range = param->getNormalisableRange();
        const double tolerance = 1.0e-5 * (range.end - range.start);
        EXPECT_NEAR (range.convertFrom0to1 (param->getValue()), stored, tolerance) << id;
        EXPECT_GT (std::abs (range.convertFrom0to1 (param->getDefaultValue()) - stored), tolerance)
            << id << ": the fixture must hold a value away from the default";
        EXPECT_NEAR (trova::test::ProcessorAccess::hostValues (p)[(size_t) trova::masterFromKey (id)]->load(), stored, tolerance) << id << " as the engine reads it";
    }
    EXPECT_EQ ((int) seen.size(), trova::kNumMasterParams);

    const auto k = p.lockKit();
    EXPECT_EQ (k->kit.name, "Vorher");
}
