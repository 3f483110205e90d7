/*
 * Fills a caption and a combo box from one parameter row and connects the user's picks either to
 * `onChange` or to a host parameter. `bind` goes through `bindSpec`, and that and `bindHost` share
 * `fill`, which sets the item ids both routes rely on.
 */
#include "ui/controls/ParamChoice.h"

#include "i18n/I18n.h"
#include "ui/look/OstrelLookAndFeel.h"

ParamChoice::ParamChoice()
{
    label.setFont (ostrel::font (12.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, ostrel::cardHi);
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
    addAndMakeVisible (box);
}

void ParamChoice::bind (trova::P id, const juce::String& tooltip)
{
    param = id;
    bindSpec (trova::spec (id), tooltip);
}

void ParamChoice::bindSpec (const trova::ParamSpec& row, const juce::String& tooltip)
{
    fill (row, tooltip, false);
    box.onChange = [this]
    {
        // The id is 0 when no item is selected, which must not be reported as index -1; id 3 is
        // passed on as 2.0.
        const int id = box.getSelectedId();
        if (onChange && id > 0)
            onChange ((float) (id - 1));
    };
}

void ParamChoice::bindHost (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                            const trova::ParamSpec& row, const juce::String& tooltip)
{
    // Drops the handler of an earlier `bindSpec`, so picks no longer reach the owner's `onChange`.
    // The box is filled before attaching because the attachment selects the parameter's current
    // value as soon as it is made.
    box.onChange = nullptr;
    fill (row, tooltip, true);

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> fresh;
    if (state.getParameter (paramId) != nullptr)
        fresh = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, paramId, box);
    std::swap (attachment, fresh); // the earlier one goes after the new one is made
}

void ParamChoice::fill (const trova::ParamSpec& row, const juce::String& tooltip, bool everyChoice)
{
    spec = &row;
    tooltipSource = trova::germanSource (tooltip);
    label.setText (trova::tr (row.label), juce::dontSendNotification);

    box.clear (juce::dontSendNotification);
    // The id comes from the position in the row, not in the box. With an empty second choice out
    // of three, the items get ids 1 and 3; with `everyChoice` the second stays as id 2, named by
    // its raw text up to "|" or, if that is empty too, "2".
    for (size_t i = 0; i < row.choices.size(); ++i)
    {
        auto text = trova::tr (row.choices[i]);
        // The host attachment maps by index over the item count: there every choice needs an item.
        if (text.isEmpty() && everyChoice)
            text = juce::String::fromUTF8 (row.choices[i]).upToFirstOccurrenceOf ("|", false, false);
        if (text.isEmpty() && everyChoice)
            text = juce::String ((int) i + 1);
        if (text.isNotEmpty())
            box.addItem (text, (int) i + 1);
    }
    updateTooltip();
}

void ParamChoice::updateTooltip()
{
    if (tooltipText)
        box.setTooltip (tooltipText());
    else
        box.setTooltip (trova::hasTranslation (tooltipSource) ? trova::tr (tooltipSource) : tooltipSource);
}

void ParamChoice::resized()
{
    // The caption takes its height first and the box gets the rest, up to 26: a height of 50 gives
    // 17 and 26, a height of 30 gives 17 and 13.
    const int h = juce::jmin (17, getHeight());
    label.setBounds (0, 0, getWidth(), h);
    box.setBounds (0, h, getWidth(), juce::jmin (getHeight() - h, 26));
}
