// The number field: typed values with their units, the skewed drag from the mouse-down point,
// and the posted commit and cancel.
#include "ui/wave/NumberField.h"

#include "ui/wave/WaveFixture.h"

#include <gtest/gtest.h>

using trova::P;
using trova::test::mouseAt;
using trova::test::noTimeBound;
using trova::test::pumpMessages;

namespace
{
// Types `text` into the field's inline editor and presses `key` there, as the user would.
void typeInto (NumberField& f, const juce::String& text, int key)
{
    // The click count of 2 makes this a double click, which opens the editor.
    f.mouseDoubleClick (mouseAt (f, { 20.0f, 10.0f }, {}, { 20.0f, 10.0f }, 2));
    // A fatal failure here leaves only this helper, and the calling test goes on after it.
    ASSERT_NE (f.editor, nullptr);
    f.editor->setText (text, true);
    // The key goes straight to the editor, so the test needs neither a window nor the keyboard
    // focus.
    f.editor->keyPressed (juce::KeyPress (key));
}

// Collects what a field reports through onChange. The callback holds the address of this object,
// so a Recorder must not be copied or moved, and it has to exist whenever the field may report.
struct Recorder
{
    explicit Recorder (NumberField& f)
    {
        f.onChange = [this] (float v) { values.push_back (v); };
    }
    std::vector<float> values;
};

// Drags by (dx, dy) from (50, 10) and returns the value after each step.
float dragBy (NumberField& f, float dx, float dy, juce::ModifierKeys extra = {})
{
    const auto mods = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> from { 50.0f, 10.0f };
    f.mouseDown (mouseAt (f, from, mods, from));
    f.mouseDrag (mouseAt (f, from + juce::Point<float> (dx, dy), mods, from));
    // Read while the button is still down, so the result is that of the drag alone.
    const float v = f.value;
    f.mouseUp (mouseAt (f, from + juce::Point<float> (dx, dy), mods, from));
    return v;
}
} // namespace

TEST (NumberField, TypedTextsReadWithTheirUnits)
{
    struct Case
    {
        P param;
        const char* text;
        float expected;
    };
    // Times are in milliseconds, so 1,5 s gives 1500. Percent fields divide by 100 with or without
    // the sign: 50 gives 0.5, and 0.5 gives 0.005. Exponents are not understood: 9e4 loses its
    // letter and reads 94. Results are held within the range of the parameter, so the very long
    // number ends at 2000 and 200 % at 1.
    const Case cases[] = {
        { P::attack, "1,5 s", 1500.0f },  { P::attack, "250ms", 250.0f },   { P::attack, "2 S", 2000.0f },
        { P::attack, " 12.5 ", 12.5f },    { P::sustain, "50", 0.5f },       { P::sustain, "50 %", 0.5f },
        { P::sustain, "0.5", 0.005f },     { P::decay, "abc", 1.0f },        { P::attack, "-5", 0.0f },
        { P::attack, "9e4", 94.0f },     { P::attack, "1000000000000000000000000000000000000000000", 2000.0f },    { P::release, "1 khz", 1000.0f }, { P::velVolume, "200 %", 1.0f },
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh field, so no value or editor is left over from the one before.
        NumberField f (c.param, "X:");
        f.setSize (91, 21);
        Recorder r (f);
        typeInto (f, juce::String::fromUTF8 (c.text), juce::KeyPress::returnKey);
        EXPECT_TRUE (r.values.empty()) << "the commit is posted, not done at once";
        pumpMessages (noTimeBound, 10000);
        EXPECT_EQ (f.editor, nullptr);
        // One entry gives exactly one report; closing the editor must not add another.
        ASSERT_EQ (r.values.size(), 1u) << c.text;
        EXPECT_FLOAT_EQ (r.values[0], c.expected) << c.text;
        EXPECT_FLOAT_EQ (f.value, c.expected) << c.text;
    }
}

TEST (NumberField, EscapeAndADestroyedFieldChangeNothing)
{
    {
        NumberField f (P::decay, "D:");
        f.setSize (91, 21);
        f.value = 300.0f;
        Recorder r (f);
        typeInto (f, "5 s", juce::KeyPress::escapeKey);
        pumpMessages (noTimeBound, 10000);
        EXPECT_EQ (f.editor, nullptr);
        EXPECT_TRUE (r.values.empty());
        EXPECT_EQ (f.value, 300.0f);
    }
    {
        auto f = std::make_unique<NumberField> (P::decay, "D:");
        f->setSize (91, 21);
        bool called = false;
        // The flag lives outside the field because it is read after the field has been destroyed.
        f->onChange = [&called] (float) { called = true; };
        typeInto (*f, "5 s", juce::KeyPress::returnKey);
        f.reset(); // gone before the posted commit runs
        pumpMessages (noTimeBound, 10000);
        EXPECT_FALSE (called);
    }
}

TEST (NumberField, DragsCoverTheSkewedRangeFromTheMouseDownPoint)
{
    NumberField f (P::attack, "A:");
    f.setSize (91, 21);
    const auto& s = trova::spec (P::attack);

    for (const float start : { 0.0f, 0.2f, 40.0f, 1999.0f })
    {
        // Every drag leaves a new value behind, so the start is set again before the next one.
        f.value = start;
        // 200 pixels are the whole travel, so this distance reaches the maximum even from a start
        // of 0.
        EXPECT_EQ (dragBy (f, 200.0f, 0.0f), s.max) << start;
        f.value = start;
        EXPECT_EQ (dragBy (f, 0.0f, -200.0f), s.max) << start;
        f.value = start;
        // The comparison is exact. With no net movement, the start must not be changed by a
        // conversion to a position and back.
        EXPECT_EQ (dragBy (f, 30.0f, 30.0f), start) << "down and right cancel out";
        f.value = start;
        EXPECT_EQ (dragBy (f, 0.0f, 0.0f), start) << "back at the mouse-down point";
    }

    f.value = 40.0f; // the centre: position 0.5
    // With shift, 200 pixels move the position only by 0.1, a tenth of the normal rate.
    const float fine = dragBy (f, 200.0f, 0.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (trova::toTravel (s, fine), 0.6, 1e-6);
    f.value = 40.0f;
    // 10 pixels right and 10 up count as 20, and 20 of 200 is a travel of 0.1 from the centre.
    const float diagonal = dragBy (f, 10.0f, -10.0f);
    EXPECT_NEAR (trova::toTravel (s, diagonal), 0.6, 1e-6) << "up and right add up";

    // A long drag that returns to its start gives the start back exactly.
    f.value = 123.456f;
    const juce::Point<float> from { 50.0f, 10.0f };
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    f.mouseDown (mouseAt (f, from, mods, from));
    // Distances count from the mouse-down point and not from the previous step. The start lies
    // above the centre, so 140 pixels, a travel of 0.7, run into the maximum, and the way back
    // must not suffer from that. The last step ends 0.4 pixels off, which must count as no
    // movement.
    for (const float dx : { 37.0f, 140.0f, -60.0f, 0.4f })
        f.mouseDrag (mouseAt (f, from + juce::Point<float> (dx, 0.0f), mods, from));
    EXPECT_EQ (f.value, 123.456f);
    EXPECT_TRUE (f.dragging);
    f.mouseUp (mouseAt (f, from, mods, from));
    EXPECT_FALSE (f.dragging);
}

TEST (NumberField, SkewPutsTheCentreAtMidTravel)
{
    const auto& attack = trova::spec (P::attack); // 0..2000, centre 40
    // Neighbouring floats near 40 are about 4e-6 apart, so at this tolerance a result one float
    // step off would already fail.
    EXPECT_NEAR (trova::fromTravel (attack, 0.5f), 40.0, 1e-9);
    EXPECT_NEAR (trova::toTravel (attack, 40.0f), 0.5, 1e-12);

    const auto& sustain = trova::spec (P::sustain); // linear
    EXPECT_DOUBLE_EQ (trova::fromTravel (sustain, 0.25f), 0.25);
    EXPECT_DOUBLE_EQ (trova::toTravel (sustain, 0.75f), 0.75);
}
