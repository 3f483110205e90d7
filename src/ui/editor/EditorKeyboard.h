#pragma once

// The on-screen keyboard and the MIDI select button of the top bar. For now the keyboard is the
// framework's own on the processor's keyboard state and the button a plain toggle without a
// face; their look (range, colours, the marked key, the socket icon) comes with their own work.
#include <juce_audio_utils/juce_audio_utils.h>

/** TrovalinEditor::Keyboard: plays into and shows the processor's keyboard state; marks the
    focused cell's lowest key. */
class EditorKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit EditorKeyboard (juce::MidiKeyboardState& state)
        : juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard)
    {
    }

    int markedKey = -1; // the focused cell's lowest key, -1 none; set by the editor's refresh
};

/** The top bar's toggle for choosing cells by incoming MIDI notes (component name "MIDI"). */
class MidiSelectButton : public juce::Button
{
public:
    MidiSelectButton() : juce::Button ("MIDI") {}

    void paintButton (juce::Graphics&, bool, bool) override {}
};
