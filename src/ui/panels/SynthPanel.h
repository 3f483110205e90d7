#pragma once

#include "model/SynthParams.h"
#include "ui/controls/ParamChoice.h"
#include "ui/controls/ParamKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TrovalinProcessor;

/** The editor's lower panel for the drum synthesiser of the focused cell: five cards of controls
    for the 24 synthesiser parameters that have one, a menu of 60 factory pads (12 drums in five
    characters) that writes a whole sound into the selected cells, and a button that switches the
    selected cells between synthesiser and sample. Every change goes to all selected cells.

    The owner sets the callbacks after construction and calls `refresh` while the panel is
    visible and the kit changes, and after a change of language. Message thread only. */
class SynthPanel : public juce::Component
{
public:
    /** One card: its German title, its parameters in order, and its area (set by `resized`). */
    struct Section
    {
        const char* title;
        std::vector<drum::PadParam> padParams;
        juce::Rectangle<int> bounds;
    };

    explicit SynthPanel (TrovalinProcessor& processor);

    /** Shows the focused cell (cell 0 until `currentCell` is set): header, every control, the
        back button. Sets everything without notification and leaves alone what the mouse is
        dragging; after a change of language it also renews the pad menu and the knobs' tooltips. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Set by the owner.
    std::function<int()> currentCell;                 // the focused cell, 0..127
    std::function<std::vector<int>()> selectedCells;  // the cells every change goes to
    std::function<void()> onClose;                    // the (hidden) close button

    TrovalinProcessor& processor;
    juce::Label header;
    juce::Label padCaption;
    juce::Label hint;
    juce::ComboBox padBox;          // the factory pads; id 100 * group + pad + 1
    juce::TextButton backButton;    // "Zurück zu Sample" or "Synth spielen"
    juce::TextButton closeButton;   // a child, but hidden
    std::vector<Section> sections;
    std::map<drum::PadParam, std::unique_ptr<ParamKnob>> knobMap;
    std::map<drum::PadParam, std::unique_ptr<ParamChoice>> choiceMap;

private:
    void fillPads();
    void loadPad();
    void switchSource();

    int padsLanguage = -1; // the language the pad menu and the tooltips were made in

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPanel)
};
