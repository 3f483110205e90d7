#pragma once

#include "model/CellParams.h"
#include "ui/controls/ParamChoice.h"
#include "ui/controls/ParamKnob.h"
#include "ui/panels/ModRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class TrovalinProcessor;

/** The editor's lower panel for a cell's modulation: the eight slots of the focused cell (source,
    controller, target, amount, on/off), written into the same slot of every selected cell, and
    the cell parameters of the modulation envelope and the LFO. A button leads to the kit-wide
    master modulation, where delays, hall and master are modulated.

    It keeps no kit state: `refresh` reads the focused cell, rows write through the processor's
    `setCellMod`, knob and choice changes go to the owner through `onParamChange`. The owner sets
    the callbacks after construction and calls `refresh` while the panel is visible and the kit
    changes, and after a change of language (after refilling the target boxes with
    `fillCellTargets`). Message thread only. */
class ModPanel : public juce::Component
{
public:
    using Row = ModRow;

    explicit ModPanel (TrovalinProcessor& processor);

    /** Shows the focused cell (cell 0 until `currentCell` is set): header, rows, knobs, choices.
        Sets every control without notification and leaves alone what the mouse is dragging. */
    void refresh();

    /** Writes row r (0..7) into slot r of the selected cells. Called by the row's controls. */
    void rowChanged (int r);

    void paint (juce::Graphics&) override;
    void resized() override;

    // Set by the owner.
    std::function<int()> currentCell;                      // the focused cell, 0..127
    std::function<std::vector<int>()> selectedCells;       // the cells the rows write
    std::function<void (trova::P, float)> onParamChange;   // every knob and choice change
    std::function<void()> onClose;                         // the (hidden) close button
    std::function<void()> onOpenMaster;                    // "Delays & Hall modulieren …"

    TrovalinProcessor& processor;
    juce::Label header;
    juce::Label modEnvCaption;
    juce::Label lfoCaption;
    juce::Label hint;                  // hidden; its text is the tooltip of modEnvCaption
    juce::TextButton closeButton;      // a child, but hidden
    juce::TextButton masterButton;
    std::array<Row, 8> modRows;
    std::array<ParamKnob, 7> knobs;    // modAttack, modHold, modDecay, modSustain, modRelease, modEnvVel, lfoRate
    std::array<ParamChoice, 3> lfoChoices; // lfoSync, lfoShape, lfoPhaseMode
    bool updating = false;             // refresh is filling the rows

private:
    void clearRow (int r);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModPanel)
};
