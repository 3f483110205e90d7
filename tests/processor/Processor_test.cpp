// Buses, bus layouts, host parameters and the small services of the processor.
#include "ProcessorFixture.h"

#include "i18n/I18n.h"
#include "model/MasterParams.h"
#include "ui/editor/TrovalinEditor.h"

#include <gtest/gtest.h>

#include <cmath>

using trova::MP;
using trova::test::ProcessorAccess;

namespace
{
// Each set becomes one bus, in the order given, so the first output is Main. Without a second list
// the layout has no input bus.
juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<juce::AudioChannelSet> outputs,
                                            std::initializer_list<juce::AudioChannelSet> inputs = {})
{
    juce::AudioProcessor::BusesLayout l;
    for (const auto& s : outputs)
        l.outputBuses.add (s);
    for (const auto& s : inputs)
        l.inputBuses.add (s);
    return l;
}

// Main stereo and 15 further buses, each of them `rest` except bus `index`, which is `special`.
juce::AudioProcessor::BusesLayout sixteen (juce::AudioChannelSet rest, int index = -1,
                                           juce::AudioChannelSet special = {})
{
    // With the default index of -1 no i from 1 to 15 matches, so all further buses are `rest`.
    // Main is bus 0, which makes index 4 the bus named "Out 5".
    juce::AudioProcessor::BusesLayout l;
    l.outputBuses.add (juce::AudioChannelSet::stereo());
    for (int i = 1; i < 16; ++i)
        l.outputBuses.add (i == index ? special : rest);
    return l;
}
} // namespace

TEST (Processor, DeclaresMainEnabledAndFifteenDisabledStereoBuses)
{
    TrovalinProcessor p;
    ASSERT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 16);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Main");
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    // Names count Main as the first output, so bus 1 is "Out 2" and bus 15 is "Out 16".
    for (int i = 1; i < 16; ++i)
    {
        const auto* bus = p.getBus (false, i);
        EXPECT_EQ (bus->getName(), "Out " + juce::String (i + 1));
        EXPECT_FALSE (bus->isEnabled());
        // The current layout of a disabled bus has no channels, so stereo can be seen only in the
        // default layout.
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
    EXPECT_EQ (p.getName(), "Trovalin");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 3.0);
}

TEST (Processor, BusLayoutRule)
{
    TrovalinProcessor p;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();

    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Main must be stereo, a further output is stereo or off, and an input bus passes only while
    // it is disabled. Two discrete channels are as wide as stereo but form another channel set, so
    // counting channels would not be enough to refuse them.
    const Case cases[] = {
        { "all 16 stereo", sixteen (stereo), true },
        { "main only", sixteen (off), true },
        { "Out 5 disabled among stereo", sixteen (stereo, 4, off), true },
        { "Out 5 mono", sixteen (stereo, 4, mono), false },
        { "Out 5 as two discrete channels", sixteen (off, 4, juce::AudioChannelSet::discreteChannels (2)), false },
        { "Out 5 5.1", sixteen (off, 4, juce::AudioChannelSet::create5point1()), false },
        { "main mono", layoutOf ({ mono }), false },
        { "main disabled", layoutOf ({ off, stereo }), false },
        { "no output bus at all", layoutOf ({}), false },
        { "a stereo input", layoutOf ({ stereo }, { stereo }), false },
        { "a disabled input", layoutOf ({ stereo }, { off }), true },
        { "just a stereo main", layoutOf ({ stereo }), true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (Processor, BusCountChanges)
{
    TrovalinProcessor p;
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (true));
    EXPECT_FALSE (p.addBus (true));
    EXPECT_FALSE (p.canAddBus (false)) << "a 17th output bus";
    EXPECT_FALSE (p.addBus (false));
    EXPECT_EQ (p.getBusCount (false), 16);

    // removeBus takes the last bus, so this leaves Main, "Out 2" and "Out 3".
    while (p.getBusCount (false) > 3)
        ASSERT_TRUE (p.removeBus (false));

    // The new bus gets index 3 and is named after it, so a number given up before is used again
    // and the list has no gap.
    ASSERT_TRUE (p.addBus (false));
    ASSERT_EQ (p.getBusCount (false), 4);
    EXPECT_EQ (p.getBus (false, 3)->getName(), "Out 4");
    EXPECT_EQ (p.getBus (false, 3)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    while (p.getBusCount (false) > 1)
        ASSERT_TRUE (p.removeBus (false));
    EXPECT_FALSE (p.canRemoveBus (false));
    EXPECT_FALSE (p.removeBus (false)) << "the last output bus stays";
}

TEST (Processor, HostParametersFollowTheMasterTable)
{
    TrovalinProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 68);

    bool sawChoice = false, sawSkew = false, sawLinear = false, sawInteger = false;
    // The index is cast straight to MP, so the host's order of parameters must be the order of the
    // enum. An entry out of place shows up as a wrong ID.
    for (int i = 0; i < 68; ++i)
    {
        const auto m = (MP) i;
        const auto& s = trova::masterSpec (m);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), trova::masterKey (m)) << i;
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // Group and label, except the EQ's three frequencies, which share their label and carry
        // their band in the host's list.
        const char* banded = m == MP::mEqLowFreq ? "Master Tief Frequenz"
                           : m == MP::mEqMidFreq ? "Master Mitte Frequenz"
                           : m == MP::mEqHighFreq ? "Master Hoch Frequenz" : nullptr;
        EXPECT_EQ (ranged->getName (1000), banded != nullptr ? trova::tr (banded)
                                                             : trova::tr (trova::masterGroup (m)) + " " + trova::tr (s.label));
        // Pointers are compared, not values: the table must hold the very atomics of the parameter
        // tree, so that a change made there is seen through hostValues.
        EXPECT_EQ (ProcessorAccess::hostValues (p)[(size_t) i],
                   p.parameters.getRawParameterValue (trova::masterKey (m)));

        if (s.isChoice())
        {
            // The table keeps a choice's default as a float, hence the rounding to an index below.
            sawChoice = true;
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (choice, nullptr) << s.id;
            EXPECT_EQ (choice->choices.size(), (int) s.choices.size());
            EXPECT_EQ (choice->getIndex(), juce::roundToInt (s.def)) << s.id;
            continue;
        }

        auto* f = dynamic_cast<juce::AudioParameterFloat*> (ranged);
        ASSERT_NE (f, nullptr) << s.id;
        EXPECT_FLOAT_EQ (f->range.start, s.min);
        EXPECT_FLOAT_EQ (f->range.end, s.max);
        EXPECT_EQ (f->range.interval, 0.0f) << "continuous, whatever the display";
        EXPECT_FLOAT_EQ (f->get(), s.def) << s.id;

        if (s.centre > 0.0f)
        {
            sawSkew = true;
            // The range maps a proportion p to p to the power of skew, so the centre lands on 0.5
            // when skew is log 0.5 / log p. From 0 to 100 with centre 25, p is 0.25 and skew 0.5.
            // The comparison is exact, so the terms are worked out in double and rounded once.
            const double expected = std::log (0.5) / std::log ((s.centre - (double) s.min) / ((double) s.max - s.min));
            EXPECT_EQ (f->range.skew, (float) expected) << s.id;
            // The centre sits at mid-travel.
            EXPECT_NEAR (f->range.convertTo0to1 (s.centre), 0.5f, 1.0e-4f) << s.id;
        }
        else
        {
            sawLinear = true;
            EXPECT_EQ (f->range.skew, 1.0f) << s.id;
        }

        if (s.display == trova::DisplayFormat::integer && ! sawInteger && s.max - s.min >= 2.0f)
        {
            sawInteger = true;
            // In a range from 0 to 10 this is 3.7, which snapping would turn into 4. The setter
            // takes 0 to 1, and the way there and back in float is why the check has a tolerance.
            const float between = s.min + 0.37f * (s.max - s.min);
            f->setValueNotifyingHost (f->convertTo0to1 (between));
            EXPECT_NEAR (f->get(), between, 1.0e-3f * (s.max - s.min)) << s.id << " keeps a value between whole numbers";
            EXPECT_EQ (f->getCurrentValueAsText(), s.format (f->get()));
        }
    }
    // The flags show that each branch ran at least once; otherwise a table without skewed entries,
    // say, would pass with their checks skipped.
    EXPECT_TRUE (sawChoice && sawSkew && sawLinear);
}

TEST (Processor, GetCellClampsTheIndex)
{
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->kit.cells[0].name = "first";
        k->kit.cells[127].name = "last";
    }
    EXPECT_EQ (p.getCell (-5).name, "first");
    EXPECT_EQ (p.getCell (500).name, "last");
    EXPECT_EQ (p.getCell (127).name, "last");
}

TEST (Processor, SetErrorStoresTheNoticeAndSendsAChangeMessage)
{
    TrovalinProcessor p;
    // Declared after the processor, so it unregisters while the broadcaster still exists, and
    // before setError, so that the message finds a listener.
    trova::test::ChangeCounter changes (p.broadcaster);
    p.setError ("Kaputt");
    EXPECT_EQ (changes.take(), 1);
    auto k = p.lockKit();
    EXPECT_EQ (k->notice, "Kaputt");
}

TEST (Processor, OffersItsOwnEditor)
{
    TrovalinProcessor p;
    EXPECT_TRUE (p.hasEditor());
    // createEditor hands over ownership. The pointer is declared after p, so the editor is
    // destroyed before the processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (dynamic_cast<TrovalinEditor*> (editor.get()), nullptr);
    EXPECT_EQ (&editor->processor, &p);
}
