/*
 * Draws a piano strip in the editor's colours and marks one key with an orange bar. The
 * constructor sets the range, channels and colours; the framework then calls the two draw methods
 * key by key. Both layer the same way: key fill, hover tint, then the bar, with a held key showing
 * solid orange and neither tint nor bar.
 */
#include "ui/editor/EditorKeyboard.h"

#include "ui/look/OstrelLookAndFeel.h"

EditorKeyboard::EditorKeyboard (juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setAvailableRange (lowestNote, highestNote);
    // Note 60 is labelled C3, and note 36 C1.
    setOctaveForMiddleC (3);
    setScrollButtonsVisible (false);
    // Black keys end above the C labels, which sit over the marked key's bar: at the framework's
    // length they would cover the labels' right half in this 40-pixel strip.
    setBlackNoteLengthProportion (0.5f);
    // With focus the framework's keyboard would play notes from the computer's keys, so neither
    // focus nor a click may bring it here.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMidiChannel (1);
    // One bit per channel: keys light up for notes on all 16, while clicks play on channel 1.
    setMidiChannelsToDisplay (0xffff);
    setColour (blackNoteColourId, juce::Colour (0xff030a18u));
    setColour (keySeparatorLineColourId, juce::Colour (0x8c2f5f9eu));
    setColour (textLabelColourId, ostrel::navyTop);
}

void EditorKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                    bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    g.setColour (isDown ? ostrel::sunOrange : juce::Colour (0xfff4f8ffu));
    g.fillRect (area);
    if (isOver && ! isDown)
    {
        g.setColour (ostrel::softBlue.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (area);
    }

    if (! isDown && note == markedKey)
    {
        g.setColour (ostrel::sunOrange);
        g.fillRect (area.reduced (2.0f, 1.0f).removeFromBottom (8.0f));
    }

    if (note % 12 == 0)
    {
        g.setColour (textColour);
        g.setFont (ostrel::font (10.5f, juce::Font::bold));
        // The marked key's bar reaches 9 pixels up from the bottom (1 inset plus 8), so trimming
        // 10 leaves a pixel between it and the label.
        g.drawText (juce::MidiMessage::getMidiNoteName (note, true, true, getOctaveForMiddleC()),
                    area.withTrimmedBottom (10.0f), juce::Justification::centredBottom, false);
    }

    // Drawn last, since the fills above cover the key's left edge too.
    g.setColour (lineColour);
    g.fillRect (area.withWidth (1.0f));
}

void EditorKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                    bool isOver, juce::Colour noteFillColour)
{
    g.setColour (isDown ? ostrel::sunOrange : noteFillColour);
    g.fillRect (area);
    if (isOver && ! isDown)
    {
        g.setColour (ostrel::softBlue.withAlpha ((juce::uint8) 0x73));
        g.fillRect (area);
    }

    if (! isDown && note == markedKey)
    {
        g.setColour (ostrel::sunOrange);
        g.fillRect (area.reduced (2.5f, 1.0f).removeFromBottom (7.0f));
    }
}
