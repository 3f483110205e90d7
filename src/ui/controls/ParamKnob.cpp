/*
 * Puts a caption over a rotary slider and ties the pair to a parameter row or a host parameter.
 * The row bindings meet in `bindRow`, which wires range, text and callbacks to a stored row, while
 * `bindHost` leaves the value to an attachment. Both store the German sources from which
 * `setMidiState` later rebuilds caption and tooltip, so a binding has to come before it. Learn
 * clicks take a separate path: the slider swallows the whole gesture and passes the click to
 * `onLearnMenu`.
 */
#include "ui/controls/ParamKnob.h"

#include "i18n/I18n.h"
#include "ui/look/OstrelLookAndFeel.h"

// ---- LearnSlider ----

void ParamKnob::LearnSlider::mouseDown (const juce::MouseEvent& e)
{
    // The ctrl modifier itself, which on Linux is also the command key.
    learnClick = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    // The button state at the press decides the whole gesture: letting go of ctrl halfway through
    // a drag does not turn a learn click into a value change.
    if (learnClick)
    {
        if (onLearnClick)
            onLearnClick();
        return;
    }
    juce::Slider::mouseDown (e);
}

void ParamKnob::LearnSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The base slider did not see the press of a learn click, so a drag passed on would work from
    // the state of an earlier gesture.
    if (! learnClick)
        juce::Slider::mouseDrag (e);
}

void ParamKnob::LearnSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! learnClick)
        juce::Slider::mouseUp (e);
    // Cleared after the test above, so the release of a learn click is still swallowed.
    learnClick = false;
}

// ---- ParamKnob ----

ParamKnob::ParamKnob()
{
    label.setFont (ostrel::font (12.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, ostrel::cardHi);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    // The caption may use nearly the knob's whole width: the default border leaves 10 of a card
    // knob's 54 pixels unused and cuts longer captions short. Two pixels a side keep a squeezed
    // caption from running into its neighbour's.
    label.setBorderSize ({ 1, 2, 1, 2 });
    addAndMakeVisible (label);

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
    // Angles run clockwise from twelve o'clock: 225 degrees to 495 (135 past a full turn), a sweep
    // of 270 with the gap at the bottom. The final `true` stops the knob at its ends instead of
    // letting it wrap.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.onLearnClick = [this]
    {
        if (onLearnMenu)
            onLearnMenu();
    };
    addAndMakeVisible (slider);
}

void ParamKnob::bindCell (trova::P id, const juce::String& tooltip)
{
    param = id;
    bindRow (trova::spec (id), tooltip);
}

void ParamKnob::bindSpec (const trova::ParamSpec& spec, const juce::String& tooltip)
{
    bindRow (spec, tooltip);
}

void ParamKnob::bindRow (const trova::ParamSpec& spec, const juce::String& tooltip)
{
    // Copied first, because the text functions below capture `this` and read `row` whenever they
    // are called, not the caller's `spec`.
    row = spec;
    labelSource = juce::String::fromUTF8 (row.label);
    tooltipSource = trova::germanSource (tooltip);
    label.setText (trova::tr (labelSource), juce::dontSendNotification);

    // Integers and choices snap to steps of 1; an interval of 0 leaves the others continuous.
    const bool whole = row.display == trova::DisplayFormat::integer || row.display == trova::DisplayFormat::choice;
    slider.setNormalisableRange ({ (double) row.min, (double) row.max, whole ? 1.0 : 0.0, (double) trova::knobSkew (row) });
    slider.setDoubleClickReturnValue (true, (double) row.def);
    slider.textFromValueFunction = [this] (double v) { return row.format ((float) v); };
    slider.valueFromTextFunction = [this] (const juce::String& text) { return (double) parseValue (text); };
    slider.setTooltip (trova::hasTranslation (tooltipSource) ? trova::tr (tooltipSource) : tooltip);
    slider.updateText();

    slider.onValueChange = [this]
    {
        if (onChange)
            onChange ((float) slider.getValue());
    };
}

void ParamKnob::bindHost (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                          const juce::String& caption, const juce::String& tooltip)
{
    hostId = paramId;
    labelSource = trova::germanSource (caption);
    tooltipSource = trova::germanSource (tooltip);
    label.setText (trova::tr (labelSource), juce::dontSendNotification);
    slider.setTooltip (trova::hasTranslation (tooltipSource) ? trova::tr (tooltipSource) : tooltip);

    // The framework's attachment asserts on an unknown id; such a knob simply stays unattached.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> fresh;
    if (state.getParameter (paramId) != nullptr)
        fresh = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);
    std::swap (attachment, fresh); // the earlier one goes after the new one is made
}

juce::String ParamKnob::translatedTooltip() const
{
    if (tooltipText)
        return tooltipText();
    return trova::hasTranslation (tooltipSource) ? trova::tr (tooltipSource) : tooltipSource;
}

void ParamKnob::setMidiState (int cc, bool learning)
{
    // Learning outranks a mapping: with `cc` 7 and `learning` true the caption is orange and reads
    // "lernt …", while the tooltip still names CC 7. Controller 0 counts as mapped.
    label.setColour (juce::Label::textColourId, learning ? ostrel::sunOrange
                                                         : cc >= 0 ? ostrel::sunYellow : ostrel::cardText);
    label.setText (learning ? trova::tr ("lernt …") : trova::tr (labelSource), juce::dontSendNotification);

    auto tip = translatedTooltip();
    if (cc >= 0)
        tip << "\nMIDI: CC " << cc;
    tip << "\n" << trova::tr ("Rechtsklick: MIDI lernen");
    slider.setTooltip (tip);
}

void ParamKnob::resized()
{
    // The caption takes its 17 pixels first. At a height of 104 the slider gets 87; at 10 the
    // caption takes all 10 and the slider 0, never a negative height.
    const int h = juce::jmin (17, getHeight());
    label.setBounds (0, 0, getWidth(), h);
    slider.setBounds (0, h, getWidth(), getHeight() - h);
}
