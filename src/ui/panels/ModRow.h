#pragma once

#include "model/Kit.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One modulation slot row of the cell and the master modulation panels: a plain group of
    components that are children of the panel itself. The panels differ in their sources and
    targets; the rest of a row (amount slider, "×", the on/off switch, how a slot is shown) is
    the same and is built here. Message thread only. */
struct ModRow
{
    juce::Label number;
    juce::ComboBox sourceBox;
    juce::ComboBox ccBox;
    juce::ComboBox targetBox;
    juce::Slider amountSlider;
    juce::TextButton clearButton;
    juce::TextButton onButton;

    /** Sets up the row's parts that both panels share (number r + 1, the controller items, the
        amount slider, "×" and the on/off switch) and adds all seven parts to `panel`, visible.
        `numberSize` is the number's font size. The owner fills `sourceBox` and `targetBox` and
        sets the callbacks. */
    void build (juce::Component& panel, int r, float numberSize);

    /** Shows `slot` without notification: source id, controller id (the controller box only
        while `source` is `controllerSource`), target id `targetId`, the amount unless the user
        is dragging it, the number's colour for an effective slot, the switch's state, text and
        visibility, and alpha 0.4 on the four editors of a slot that is off. */
    void show (const trova::ModSlot& slot, int targetId, int controllerSource);

    /** The slot the row shows, with `target` already decoded by the owner from `targetBox`. */
    trova::ModSlot slot (int target) const;

    /** Places the row at `area` (21 pixels high): number 16, switch 34, gap 4, source box,
        gap 4, controller box 76, gap 4, target box, gap 8; from the right "×" 26, gap 6; the
        amount slider takes the rest. */
    void place (juce::Rectangle<int> area, int sourceWidth, int targetWidth);

    /** Draws the column headings "Quelle", "Ziel" and "Menge" above this row (the first of a
        panel) into the panel's graphics, bold at `fontSize`. */
    void drawHeadings (juce::Graphics& g, float fontSize) const;

    /** The amount slider's reading of typed text: every character but digits, signs and the
        decimal point is dropped ("-35 %" is -35), a comma counts as the point ("12,5" is 12.5);
        nothing readable gives 0. */
    static double amountFromText (const juce::String& text);
    /** The amount slider's text: "+" above 0, the rounded value, " %" (+12 %, 0 %, -35 %). */
    static juce::String amountText (double value);
};

/** The slot every "×" writes: no source, no target, controller 74, amount 0, on. */
trova::ModSlot emptyModSlot() noexcept;

/** (Re)fills a cell modulation target box: "–" (id 1), the cell targets in submenus by section
    (id 2 + position in `trova::modTargets()`), and the synthesiser's in "Synth" (id 2000 + p).
    The modulation panel calls it for its rows; the editor again after a change of language,
    followed by `ModPanel::refresh`. */
void fillCellTargets (juce::ComboBox& box);

/** (Re)fills a master modulation target box: "–" (id 1), then the targets in submenus by master
    group (id 2 + position in `trova::masterModTargets()`). The master modulation panel calls it
    for its rows; the editor again after a change of language, followed by
    `MasterModPanel::refresh`. */
void fillMasterTargets (juce::ComboBox& box);

/** The decoding of a cell target box's id into a slot target, and back. */
int cellTargetForId (int id) noexcept;
int cellTargetId (int target) noexcept;

/** The same for a master target box. */
int masterTargetForId (int id) noexcept;
int masterTargetId (int target) noexcept;
