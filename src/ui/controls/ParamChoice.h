#pragma once

#include "model/CellParams.h"
#include "model/ParamSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The labelled drop-down of every parameter with a fixed list of choices: a caption above a
    combo box whose items are the row's choices, translated, with item id = choice index + 1
    (0: nothing selected). Bound once after construction; the owner shows a value v by selecting
    id v + 1 without notification. Holds no reference to the kit. Message thread only. */
class ParamChoice : public juce::Component
{
public:
    ParamChoice();

    /** Binds to the choice-type cell parameter `id`; `param` becomes `id`. A user's pick of id > 0
        calls `onChange` with id - 1. A choice whose translation is empty is left out, and the
        later choices keep their ids. */
    void bind (trova::P id, const juce::String& tooltip);
    /** The same for a row given directly (it must outlive the control: the table rows do);
        `param` stays unbound. */
    void bindSpec (const trova::ParamSpec& spec, const juce::String& tooltip);
    /** Fills the box from `spec` (every choice, so that the attachment's index mapping holds) and
        attaches it to the host parameter `paramId`, both ways. `onChange` is never called. An id
        the tree does not have leaves the box unattached. */
    void bindHost (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                   const trova::ParamSpec& spec, const juce::String& tooltip);

    /** Sets the box's tooltip from `tooltipText` when set, else from the stored source
        (translated when the table has it). */
    void updateTooltip();

    void resized() override;

    juce::Label label;                          // caption above the box
    juce::ComboBox box;
    const trova::ParamSpec* spec = nullptr;     // the bound row (German label and choice names)
    juce::String tooltipSource;                 // German source of the tooltip
    // Host only; after the box, so it lets go of the box before the box goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    std::function<void (float)> onChange;       // the picked choice index (cell and spec controls)
    trova::P param = trova::P::unbound;         // set by bind only
    std::function<juce::String()> tooltipText;  // when set, the tooltip on updateTooltip

private:
    void fill (const trova::ParamSpec& row, const juce::String& tooltip, bool everyChoice);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamChoice)
};
