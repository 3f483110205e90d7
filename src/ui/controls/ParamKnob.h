#pragma once

#include "model/CellParams.h"
#include "model/ParamSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The labelled rotary control of every continuous parameter: a caption above a rotary slider
    with its value box below. It is bound once, right after construction, to a cell parameter
    (`bindCell`), to a row given as a spec (`bindSpec`, the drum synth) or to a host parameter
    (`bindHost`). It holds no reference to the kit or the processor: the owner wires `onChange`
    and `onLearnMenu`, sets the slider's value without notification when it refreshes and calls
    `setMidiState` after each change message (which also re-translates caption and tooltip from
    the German sources kept here). Message thread only. */
class ParamKnob : public juce::Component
{
public:
    /** The rotary slider: a right-click or a ctrl-click does not move it but calls
        `onLearnClick` once; the drag that may follow is ignored. */
    class LearnSlider : public juce::Slider
    {
    public:
        std::function<void()> onLearnClick;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        bool learnClick = false;
    };

    ParamKnob();

    /** Binds to cell parameter `id`: range, skew, step, default, value text and parsing from its
        table row; `param` becomes `id`. */
    void bindCell (trova::P id, const juce::String& tooltip);
    /** The same for a row given directly (kept as a copy); `param` stays unbound. */
    void bindSpec (const trova::ParamSpec& spec, const juce::String& tooltip);
    /** Binds to the host parameter `paramId` of `state` with a slider attachment, which takes
        over range, text, parsing and default from the parameter and keeps both in step. An id
        the tree does not have leaves the knob inert (caption and tooltip still shown). */
    void bindHost (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                   const juce::String& label, const juce::String& tooltip);

    /** Shows the controller mapped to the parameter (`cc` >= 0, else -1) and whether the processor
        is learning one for it now: caption colour and text, and the tooltip's MIDI lines. */
    void setMidiState (int cc, bool learning);

    void resized() override;

    // Declared in this order: the slider's callbacks use the members below it.
    juce::Label label;   // caption above the knob
    LearnSlider slider;  // the editor may set its value (without notification), its tooltip and
                         // its textFromValueFunction (then call updateText())
    std::function<void (float)> onChange;       // cell and spec knobs: the slider's new value
    std::function<void()> onLearnMenu;          // right-click or ctrl-click
    std::function<juce::String()> tooltipText;  // when set, the first part of the tooltip
    trova::P param = trova::P::unbound;         // set by bindCell only
    juce::String hostId;                        // set by bindHost only; empty: no host parameter
    juce::String labelSource;                   // German source of the caption
    juce::String tooltipSource;                 // German source of the tooltip

    /** Shows the value again, after the owner has set `slider.textFromValueFunction`. */
    void updateText() { slider.updateText(); }

    /** The typed-text reader of cell and spec knobs: the row's own parser. */
    float parseValue (const juce::String& text) const { return row.parse (text); }

private:
    void bindRow (const trova::ParamSpec& spec, const juce::String& tooltip);
    juce::String translatedTooltip() const;

    trova::ParamSpec row; // cell and spec knobs: the bound row (its strings are static literals)
    // Last, so it is destroyed first: it still talks to the slider while it detaches.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamKnob)
};
