#pragma once

// TrovalinEditor::Keyboard: the on-screen keyboard under the editor.
#include <juce_audio_utils/juce_audio_utils.h>

/** Plays into and shows the processor's keyboard state: notes 24 to 96 (C0 to C6, middle C in
    octave 3) on MIDI channel 1, every channel's held notes shown; it never takes the keyboard
    focus, so typing does not play it. Marks the focused cell's lowest key with an orange bar while
    that key is up. The editor places it and sets the key width so the 43 white keys fill it. */
class EditorKeyboard : public juce::MidiKeyboardComponent
{
public:
    static constexpr int lowestNote = 24, highestNote = 96;

    explicit EditorKeyboard (juce::MidiKeyboardState& state);

    void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

    int markedKey = -1; // the focused cell's lowest key, -1 none; set by the editor's refresh
};
