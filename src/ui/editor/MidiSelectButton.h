#pragma once

// The top bar's switch for choosing cells by incoming MIDI notes.
#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle named "MIDI" drawn as a MIDI socket: yellow while on, lighter under the mouse. It
    carries no text; the editor gives it its tooltip, place and action. */
class MidiSelectButton : public juce::Button
{
public:
    MidiSelectButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
