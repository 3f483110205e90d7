// A change of language or letter spacing, announced by the process-wide broadcaster. The walk
// re-translates what the tree shows from the German sources it remembers; the pass here does
// what it cannot: the card controls' captions, tooltips and value texts from their bound rows,
// the modulation target lists (built in submenus), and everything `refresh` composes.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"
#include "ui/Retranslate.h"
#include "ui/panels/ModRow.h"

#include <functional>

namespace
{
// A tooltip function wins; else the stored text, translated when it (or its German source) is a
// key of the table.
juce::String tooltipFor (const std::function<juce::String()>& tooltipText, const juce::String& stored)
{
    if (tooltipText)
        return tooltipText();
    const auto source = trova::germanSource (stored);
    return trova::hasTranslation (source) ? trova::tr (source) : stored;
}

void relabel (ParamKnob& knob)
{
    knob.label.setText (trova::tr (knob.labelSource), juce::dontSendNotification);
    knob.slider.setTooltip (tooltipFor (knob.tooltipText, knob.tooltipSource) + "\n"
                            + trova::tr ("Rechtsklick: MIDI lernen"));
    knob.updateText(); // value texts name units and choices in the language
}

void relabel (ParamChoice& choice)
{
    if (choice.spec == nullptr)
        return;
    choice.label.setText (trova::tr (choice.spec->label), juce::dontSendNotification);

    // Read before the texts change: a box whose shown text no longer matches its item reports none.
    const int selected = choice.box.getSelectedId();
    const auto& names = choice.spec->choices;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const int id = (int) i + 1;
        const auto text = trova::tr (names[i]);
        // A choice left out of the box stays out; one without a translation keeps its text.
        if (choice.box.indexOfItemId (id) >= 0 && text.isNotEmpty())
            choice.box.changeItemText (id, text);
    }
    if (selected > 0)
        choice.box.setSelectedId (selected, juce::dontSendNotification); // shows the new text
    choice.box.setTooltip (tooltipFor (choice.tooltipText, choice.tooltipSource));
}
} // namespace

void TrovalinEditor::applyLanguage()
{
    trova::retranslate (*this);

    for (auto& knob : knobs)
        if (knob != nullptr)
            relabel (*knob);
    for (auto& [id, knob] : hostKnobs)
        if (knob != nullptr)
            relabel (*knob);
    for (auto& choice : choices)
        if (choice != nullptr)
            relabel (*choice);
    for (auto& [id, choice] : hostChoices)
        if (choice != nullptr)
            relabel (*choice);

    for (auto& row : modPanel.modRows)
        fillCellTargets (row.targetBox);
    for (auto& row : masterModPanel.modRows)
        fillMasterTargets (row.targetBox);
    modPanel.refresh();
    masterModPanel.refresh();

    // Text editors keep the face they were given; the language may need another.
    ostrel::refreshFonts (*this);

    browser.applyLanguage();
    showPanel (panel);
    refresh();
    slicer.refresh();
    synthPanel.refresh();
    repaint();
}

void TrovalinEditor::applySpacing()
{
    const float factor = ostrel::letterSpacing();
    std::function<void (juce::Component&)> walk = [&walk, factor] (juce::Component& c)
    {
        // A label repaints only when its font really changes.
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            label->setFont (label->getFont().withExtraKerningFactor (factor));
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (*this);
    content.sendLookAndFeelChange();
    repaint();
}
