#pragma once

#include "ui/controls/ParamChoice.h"
#include "ui/controls/ParamKnob.h"
#include "ui/panels/ModRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TrovalinProcessor;

/** The editor's page for the kit-wide modulation: the kit's eight master modulation slots, aimed
    at the master parameters (delays, hall, master EQ, limiter, volume, the master LFO rates, the
    impulse-response reverb), and the two master LFOs that serve as their sources. The rows work
    like those of the cell modulation panel and write through the processor's `setMasterMod`;
    the LFO controls are attached to the host parameters, so they follow automation without a
    refresh.

    No callbacks: the owner calls `refresh` while the page is visible and the kit changes, and
    after a change of language (after refilling the target boxes with `fillMasterTargets`).
    Message thread only. */
class MasterModPanel : public juce::Component
{
public:
    using Row = ModRow;

    explicit MasterModPanel (TrovalinProcessor& processor);

    /** Shows the kit's master slots, without notification. The LFO controls are left to their
        attachments. */
    void refresh();

    /** Writes row r (0..7) into master slot r. Called by the row's controls. */
    void rowChanged (int r);

    void paint (juce::Graphics&) override;
    void resized() override;

    TrovalinProcessor& processor;
    juce::Label header;
    juce::Label lfo1Caption;
    juce::Label lfo2Caption;
    std::array<Row, 8> modRows;
    std::array<ParamKnob, 2> lfoKnobs;      // rate of LFO 1, rate of LFO 2
    std::array<ParamChoice, 4> lfoChoices;  // LFO 1 sync, LFO 1 shape, LFO 2 sync, LFO 2 shape
    bool updating = false;                  // refresh is filling the rows

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterModPanel)
};
