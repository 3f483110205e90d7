// The parameter knob: bindings, typed values read back in the shown unit, the learn click, and
// the MIDI-learn display.
#include "ui/controls/ParamKnob.h"

#include "model/MasterParams.h"
#include "model/SynthParams.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/UiFixture.h"

#include <gtest/gtest.h>

#include <vector>

using trova::test::HostStub;
using trova::test::LanguageScope;
using trova::P;

namespace
{

// The values worth typing back: the ends, the default and the mid-travel centre.
std::vector<float> probeValues (const trova::ParamSpec& s)
{
    // A centre of zero or less means the row has none. The default may equal one of the ends; that
    // value is then simply typed twice.
    std::vector<float> v { s.min, s.def, s.max };
    if (s.centre > 0.0f)
        v.push_back (s.centre);
    return v;
}

// Typing what the knob shows gives the value back within what the display resolves.
void expectReadsBack (ParamKnob& knob, const trova::ParamSpec& s, const char* table)
{
    for (const float v : probeValues (s))
    {
        // Moves the knob away from v first, to the minimum or, where v is the minimum, to the
        // maximum. Otherwise a text that is ignored would pass, because the knob would still stand
        // on v.
        knob.slider.setValue (knob.slider.getMinimum() == v ? knob.slider.getMaximum() : knob.slider.getMinimum(),
                              juce::dontSendNotification);
        const auto shown = s.format (v);
        trova::test::type (knob.slider, shown);
        // Compares the shown texts and not the numbers, since the display rounds: a value of
        // -12.04 shown as "-12.0 dB" can only come back as -12.0, which is right because it shows
        // the same text.
        EXPECT_EQ (s.format ((float) knob.slider.getValue()), shown)
            << table << " " << s.id << ": typed \"" << shown << "\" gave " << knob.slider.getValue();
    }
}

} // namespace

TEST (ParamKnob, TypedShownTextReadsBackOnEveryRow)
{
    LanguageScope german (trova::german);

    // Goes through the table by index, so a row added to it is tested without a change here. Each
    // row gets a fresh knob, which keeps the range and text rules of one binding out of the next.
    for (int i = 0; i < trova::kNumParams; ++i)
    {
        const auto& s = trova::spec ((P) i);
        if (s.isChoice())
            continue;
        ParamKnob knob;
        knob.bindCell ((P) i, {});
        expectReadsBack (knob, s, "cell");
    }

    for (int i = 0; i < drum::kNumPadParams; ++i)
    {
        const auto& s = trova::synthSpec ((drum::PadParam) i);
        if (s.isChoice())
            continue;
        ParamKnob knob;
        knob.bindSpec (s, {});
        expectReadsBack (knob, s, "synth");
    }

    // Host knobs read through their parameter, which parses with the same rules.
    HostStub host;
    for (int i = 0; i < trova::kNumMasterParams; ++i)
    {
        const auto m = (trova::MP) i;
        const auto& s = trova::masterSpec (m);
        if (s.isChoice())
            continue;
        ParamKnob knob;
        // Only the key and the caption are handed over, not the row. The knob's range and parsing
        // come from the host parameter, while s supplies the probe values and the expected text,
        // so this also fails when parameter and table disagree.
        knob.bindHost (host.parameters, trova::masterKey (m), s.label, {});
        expectReadsBack (knob, s, "master");
    }
}

TEST (ParamKnob, TypedUnitsAndShownForms)
{
    LanguageScope german (trova::german);

    // The value is in the row's own unit. Cell decay counts milliseconds, so "1.5 s" expects 1500
    // and a bare number is not scaled; resonance is a fraction, so "50 %" expects 0.5; pan runs to
    // the left below zero, so "L 30" expects -0.3.
    struct Case
    {
        P param;
        const char* typed;
        float value;
    };
    // Units typed on purpose, then the forms the knob itself shows.
    const Case cellCases[] = {
        { P::cutoff, "2,5 kHz", 2500.0f }, { P::decay, "1.5 s", 1500.0f },    { P::decay, "250 ms", 250.0f },
        { P::resonance, "50 %", 0.5f },    { P::volume, "-6 dB", -6.0f },     { P::lfoRate, "12 Hz", 12.0f },
        { P::lfoRate, "1 khz %", 10.0f },  { P::decay, "3s", 3000.0f },       { P::decay, "3ms", 3.0f },
        { P::attack, "0,5", 0.5f },        { P::pan, "L 30", -0.3f },         { P::pan, "R 100", 1.0f },
        { P::pan, "Mitte", 0.0f },         { P::compRatio, "4.0:1", 4.0f },   { P::compRatio, "20:1", 20.0f },
        { P::volume, "-inf dB", -60.0f },  { P::cutoff, "no number", 20.0f }, { P::voices, "3.4", 3.0f },
    };
    // Two rows pin down odd input. "1 khz %" expects 10, which is 1 x 1000 / 100, so both units
    // count; it is no clamp, as "12 Hz" reaches 12 on the same row. "no number" expects 20, the
    // lower end of cutoff.
    for (const auto& c : cellCases)
    {
        ParamKnob knob;
        knob.bindCell (c.param, {});
        // Starting at the top makes an ignored text visible: "no number" has to bring cutoff down
        // to 20, not leave it at 20000.
        knob.slider.setValue (knob.slider.getMaximum(), juce::dontSendNotification);
        trova::test::type (knob.slider, c.typed);
        EXPECT_NEAR (knob.slider.getValue(), c.value, 1e-4) << trova::spec (c.param).id << " \"" << c.typed << "\"";
    }

    // A synth time is in seconds: a shown "250 ms" is a quarter second, not the maximum.
    ParamKnob decay;
    decay.bindSpec (trova::synthSpec (drum::PadParam::decay), {});
    // One knob takes the three texts in turn, and each expected value differs from the one before,
    // so a text without effect fails. The bare "2" is read in the row's unit, seconds. std::pair
    // deduces const char* for the texts, which gives the list a single element type despite their
    // different lengths.
    for (const auto& [typed, value] : { std::pair { "250 ms", 0.25f }, std::pair { "1.20 s", 1.2f }, std::pair { "2", 2.0f } })
    {
        trova::test::type (decay.slider, typed);
        EXPECT_NEAR (decay.slider.getValue(), value, 1e-5) << typed;
    }

    // A host frequency: "8.00 kHz" is 8000 Hz, not 8.
    HostStub host;
    ParamKnob highCut;
    highCut.bindHost (host.parameters, "mEqHighFreq", "Frequenz", {});
    trova::test::type (highCut.slider, "8.00 kHz");
    // Read from the parameter and not from the slider, so the typed value must have reached the
    // host.
    EXPECT_NEAR (host.plain ("mEqHighFreq"), 8000.0f, 0.5f);
    EXPECT_EQ (highCut.slider.getTextFromValue (highCut.slider.getValue()), "8.00 kHz");
}

TEST (ParamKnob, CellBindingTakesRangeSkewStepAndDefault)
{
    LanguageScope german (trova::german);

    ParamKnob cutoff;
    int changes = 0;
    float last = 0.0f;
    // Set before the binding on purpose: the count of 1 further down then also shows that bindCell
    // itself reports no change.
    cutoff.onChange = [&] (float v) { ++changes; last = v; };
    cutoff.bindCell (P::cutoff, "Filter Cutoff");
    EXPECT_EQ (cutoff.param, P::cutoff);
    EXPECT_TRUE (cutoff.hostId.isEmpty());
    // The caption comes from the row; the second argument of bindCell, "Filter Cutoff", goes to
    // the tooltip alone.
    EXPECT_EQ (cutoff.label.getText(), "Cutoff");
    EXPECT_EQ (cutoff.labelSource, "Cutoff");
    EXPECT_DOUBLE_EQ (cutoff.slider.getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ (cutoff.slider.getMaximum(), 20000.0);
    EXPECT_NEAR (cutoff.slider.valueToProportionOfLength (1000.0), 0.5, 1e-6); // the centre at the top
    // The centre alone would not prove the curve. A quarter of the way is compared with
    // fromTravel, so the slider has to follow the same travel as the model.
    EXPECT_NEAR (cutoff.slider.proportionOfLengthToValue (0.25),
                 trova::fromTravel (trova::spec (P::cutoff), 0.25f), 1e-2);
    EXPECT_DOUBLE_EQ (cutoff.slider.getDoubleClickReturnValue(), 2000.0);
    EXPECT_EQ (cutoff.slider.getTooltip(), "Filter Cutoff");

    cutoff.slider.setValue (5000.0, juce::sendNotificationSync);
    EXPECT_EQ (changes, 1);
    EXPECT_FLOAT_EQ (last, 5000.0f);
    EXPECT_EQ (cutoff.slider.getTextFromValue (5000.0), "5.00 kHz");

    ParamKnob volume; // no centre: linear
    volume.bindCell (P::volume, {});
    EXPECT_NEAR (volume.slider.valueToProportionOfLength (-24.0), 0.5, 1e-6);

    // Whole steps for integer and choice rows.
    ParamKnob voices, output;
    voices.bindCell (P::voices, {});
    output.bindCell (P::output, {});
    // The slider snaps to the nearest whole number: 3.4 becomes 3 and 7.6 becomes 8. The output
    // row counts from zero, hence "Out 9" for 8.
    voices.slider.setValue (3.4);
    output.slider.setValue (7.6);
    EXPECT_DOUBLE_EQ (voices.slider.getValue(), 3.0);
    EXPECT_DOUBLE_EQ (output.slider.getValue(), 8.0);
    EXPECT_EQ (output.slider.getTextFromValue (8.0), "Out 9");

    // A spec knob keeps its own copy and leaves param unbound.
    ParamKnob synth;
    synth.bindSpec (trova::synthSpec (drum::PadParam::pitch), {});
    EXPECT_EQ (synth.param, P::unbound);
    EXPECT_EQ (synth.label.getText(), juce::String::fromUTF8 ("Tonhöhe"));
    EXPECT_EQ (synth.slider.getTextFromValue (200.0), "200 Hz");
}

TEST (ParamKnob, LearnClickNeverMovesTheKnob)
{
    LanguageScope german (trova::german);
    OstrelLookAndFeel lf;

    ParamKnob knob;
    knob.setLookAndFeel (&lf);
    knob.bindCell (P::cutoff, {});
    knob.setSize (72, 93);
    // Well inside the range of 20 to 20000, so a drag in either direction would have room to show.
    knob.slider.setValue (2000.0, juce::dontSendNotification);
    int menus = 0, changes = 0;
    knob.onLearnMenu = [&] { ++menus; };
    knob.onChange = [&] (float) { ++changes; };

    // From y = 30 to y = -60 is 90 pixels upwards. The plain left drag below uses the same path
    // and does raise the value, so the unchanged 2000 is owed to the modifiers and not to a drag
    // too short to count.
    const juce::Point<float> centre (36.0f, 30.0f), above (36.0f, -60.0f);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

    for (const auto mods : { right, ctrlLeft })
    {
        // Counted anew for each modifier set. changes is left to add up, since it must stay at
        // zero through both.
        menus = 0;
        trova::test::drag (knob.slider, centre, above, mods);
        EXPECT_EQ (menus, 1);
        EXPECT_EQ (changes, 0);
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), 2000.0);
    }

    // A plain drag after it moves the knob as ever.
    trova::test::drag (knob.slider, centre, above, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_GT (knob.slider.getValue(), 2000.0);
    EXPECT_GT (changes, 0);
    EXPECT_EQ (menus, 1);

    // Without a menu callback the learn click is still swallowed.
    knob.onLearnMenu = nullptr;
    const double before = knob.slider.getValue();
    // Downwards this time: the plain drag has just raised the value, so a knob that still followed
    // the mouse would drop.
    trova::test::drag (knob.slider, centre, { 36.0f, 80.0f }, right);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), before);
    // A component must not keep a look-and-feel that is gone. The order of declaration helps too:
    // lf comes before knob and is destroyed after it.
    knob.setLookAndFeel (nullptr);
}

TEST (ParamKnob, MidiStateShowsMappingAndLearning)
{
    LanguageScope german (trova::german);
    const auto hint = "\n" + trova::tr ("Rechtsklick: MIDI lernen");

    ParamKnob knob;
    knob.bindCell (P::fEnvVel, "Anschlag");
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), ostrel::cardHi); // until the first state

    struct Case
    {
        // -1 stands for no mapping. 0 is a controller number like the others, so the row with 0
        // must show "CC 0" and the mapped colour.
        int cc;
        bool learning;
        juce::Colour colour;
        const char* caption;
        const char* tooltip;
    };
    // Learning wins over a mapping in colour and caption, but the tooltip goes on naming the
    // mapped CC. The rows run in order on one knob, so each state has to replace what the previous
    // one left behind.
    const Case cases[] = {
        { -1, false, ostrel::cardText, "Vel", "Anschlag" },
        { 74, false, ostrel::sunYellow, "Vel", "Anschlag\nMIDI: CC 74" },
        { 74, true, ostrel::sunOrange, "lernt …", "Anschlag\nMIDI: CC 74" },
        { -1, true, ostrel::sunOrange, "lernt …", "Anschlag" },
        { 0, false, ostrel::sunYellow, "Vel", "Anschlag\nMIDI: CC 0" },
        { -1, false, ostrel::cardText, "Vel", "Anschlag" }, // the mapping removed again
    };
    for (const auto& c : cases)
    {
        knob.setMidiState (c.cc, c.learning);
        EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), c.colour) << c.cc << c.learning;
        EXPECT_EQ (knob.label.getText(), juce::String::fromUTF8 (c.caption));
        EXPECT_EQ (knob.slider.getTooltip(), juce::String::fromUTF8 (c.tooltip) + hint);
    }

    // The owner's tooltip function comes first; a tooltip without a row stays as given.
    knob.tooltipText = [] { return juce::String ("Cell 3: Vel"); };
    knob.setMidiState (11, false);
    EXPECT_EQ (knob.slider.getTooltip(), "Cell 3: Vel\nMIDI: CC 11" + hint);

    ParamKnob plain;
    plain.bindCell (P::volume, "no row for this");
    plain.setMidiState (-1, false);
    EXPECT_EQ (plain.slider.getTooltip(), "no row for this" + hint);

    // A language change is picked up by the next state: caption and tooltip from their sources.
    LanguageScope english (trova::english);
    // Cleared first, because the function would go on winning over the tooltip source. The source
    // "Anschlag" is then translated anew and gives "Velocity".
    knob.tooltipText = nullptr;
    knob.setMidiState (-1, false);
    EXPECT_EQ (knob.label.getText(), trova::tr ("Vel"));
    EXPECT_EQ (knob.slider.getTooltip(), "Velocity\n" + trova::tr ("Rechtsklick: MIDI lernen"));
}

TEST (ParamKnob, HostKnobFollowsItsParameterAndAnUnknownIdStaysInert)
{
    LanguageScope german (trova::german);
    HostStub host;

    ParamKnob volume;
    volume.bindHost (host.parameters, "volume", "Pegel", "Pegel");
    EXPECT_EQ (volume.hostId, "volume");
    EXPECT_EQ (volume.param, P::unbound);
    EXPECT_EQ (volume.label.getText(), "Pegel");
    EXPECT_DOUBLE_EQ (volume.slider.getMinimum(), -60.0);
    EXPECT_DOUBLE_EQ (volume.slider.getMaximum(), 6.0);

    host.setPlain ("volume", -12.0f);
    EXPECT_NEAR (volume.slider.getValue(), -12.0, 1e-4);
    EXPECT_EQ (volume.slider.getTextFromValue (volume.slider.getValue()), "-12.0 dB");

    // The other direction, knob to host. The synchronous notification lets the attachment write
    // the parameter before the next line reads it.
    volume.slider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_NEAR (host.plain ("volume"), 3.0f, 1e-4);
    EXPECT_DOUBLE_EQ (volume.slider.getDoubleClickReturnValue(), 0.0);

    // Binding again replaces the attachment: the old parameter no longer moves the knob.
    volume.bindHost (host.parameters, "limGain", "Gain", {});
    host.setPlain ("volume", -30.0f);
    host.setPlain ("limGain", 12.0f);
    EXPECT_NEAR (volume.slider.getValue(), 12.0, 1e-4);

    ParamKnob unknown;
    int changes = 0;
    unknown.onChange = [&] (float) { ++changes; };
    unknown.bindHost (host.parameters, "noSuchParameter", "Pegel", "Pegel");
    EXPECT_EQ (unknown.label.getText(), "Pegel");
    EXPECT_EQ (unknown.slider.getTooltip(), "Pegel");
    unknown.slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (changes, 0);
    // Moves a parameter that does exist, to show that the failed binding did not attach the knob
    // to another one.
    host.setPlain ("volume", 1.0f);
    EXPECT_DOUBLE_EQ (unknown.slider.getValue(), 0.5);
}

TEST (ParamKnob, Layout)
{
    ParamKnob knob;
    knob.setSize (80, 100);
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 80, 17));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 17, 80, 83));
    // Lower than the 17 pixels of the caption: the caption takes all 10 and the slider is left
    // with a height of 0, not 10 - 17 = -7.
    knob.setSize (80, 10);
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 80, 10));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 10, 80, 0));
}
