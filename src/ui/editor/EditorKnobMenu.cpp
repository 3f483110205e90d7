// A knob's MIDI menu (right-click or ctrl-click): learn a controller, assign one directly, remove
// the knob's mapping, cancel a learn. Cell knobs act on the grid's selection as it was when the
// menu opened, host knobs on their host parameter. Mappings do not enter the engine's snapshot:
// changes are followed by the forwarding flags and a change message, not a publication; the
// processor's clock applies mappings and completes a learn.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"
#include "model/CellParams.h"

#include <algorithm>

namespace
{
bool isHostKnob (const ParamKnob& knob)
{
    return knob.hostId.isNotEmpty();
}

bool isCellKnob (const ParamKnob& knob)
{
    const int p = (int) knob.param;
    return ! isHostKnob (knob) && p >= 0 && p < trova::kNumParams;
}
} // namespace

juce::PopupMenu TrovalinEditor::buildKnobMenu (const ParamKnob& knob, const std::vector<int>& cells)
{
    juce::PopupMenu menu;
    if (! isHostKnob (knob) && ! isCellKnob (knob))
        return menu;

    // The mapped controller: the host parameter's, or the focused cell's for this parameter.
    int current = -1;
    TrovalinProcessor::LearnMode mode;
    {
        const auto k = processor.lockKit();
        mode = k->learnMode;
        if (isCellKnob (knob))
            for (const auto& m : k->kit.mappings)
                if (m.slot == focusCell && m.param == (int) knob.param)
                {
                    current = m.cc;
                    break;
                }
    }
    if (isHostKnob (knob))
        current = processor.mappedHostCC (knob.hostId);

    juce::String title;
    if (isHostKnob (knob))
        title = knob.label.getText();
    else
    {
        title = trova::tr (trova::spec (knob.param).label);
        if (cells.size() >= 2)
            title << trova::tr (" – %1 Zellen", juce::String ((int) cells.size()));
    }
    menu.addSectionHeader (title);
    menu.addItem (knobLearnItem, trova::tr ("MIDI lernen …"));

    juce::PopupMenu controllers;
    const auto dash = juce::String::fromUTF8 ("–");
    for (int first = 0; first < 128; first += 32)
    {
        juce::PopupMenu range;
        for (int cc = first; cc < first + 32; ++cc)
            range.addItem (knobCcFirst + cc, "CC " + juce::String (cc), true, cc == current);
        controllers.addSubMenu ("CC " + juce::String (first) + dash + juce::String (first + 31), range, true, nullptr,
                                current >= first && current < first + 32);
    }
    menu.addSubMenu (trova::tr ("Controller zuweisen"), controllers);

    if (current >= 0)
        menu.addItem (knobRemoveItem, trova::tr ("Zuordnung entfernen (CC %1)", juce::String (current)));
    if (mode != TrovalinProcessor::LearnMode::none)
        menu.addItem (knobCancelItem, trova::tr ("Lernen abbrechen"));
    return menu;
}

void TrovalinEditor::handleKnobMenu (const ParamKnob& knob, const std::vector<int>& cells, int id)
{
    const bool host = isHostKnob (knob);
    if (id <= 0 || (! host && ! isCellKnob (knob)))
        return;

    if (id == knobCancelItem)
    {
        processor.cancelLearn(); // key learning too
        return;
    }

    const int param = (int) knob.param;
    const auto hostId = knob.hostId;
    std::vector<int> valid;
    for (int c : cells)
        if (trova::validCell (c) && std::find (valid.begin(), valid.end(), c) == valid.end())
            valid.push_back (c);

    const auto isThis = [&] (const trova::MidiMapping& m, int cell)
    { return host ? (m.slot < 0 && m.host == hostId) : (m.slot == cell && m.param == param); };

    {
        auto k = processor.lockKit();
        auto& maps = k->kit.mappings;
        if (id == knobLearnItem)
        {
            // A learn started now replaces any other (keys, another knob).
            k->learnMode = host ? TrovalinProcessor::LearnMode::hostParam : TrovalinProcessor::LearnMode::cellParam;
            k->learnHostId = host ? hostId : juce::String();
            k->learnParam = host ? (int) trova::P::unbound : param;
            k->learnCells = host ? std::vector<int>() : valid;
        }
        else if (id == knobRemoveItem)
        {
            if (host)
                std::erase_if (maps, [&] (const trova::MidiMapping& m) { return isThis (m, -1); });
            else
                for (int c : valid)
                    std::erase_if (maps, [&] (const trova::MidiMapping& m) { return isThis (m, c); });
        }
        else if (id >= knobCcFirst && id < knobCcFirst + 128)
        {
            const int cc = id - knobCcFirst;
            if (host)
            {
                std::erase_if (maps, [&] (const trova::MidiMapping& m) { return isThis (m, -1); });
                maps.push_back ({ cc, 0, -1, -1, hostId });
            }
            else
            {
                for (int c : valid)
                {
                    std::erase_if (maps, [&] (const trova::MidiMapping& m) { return isThis (m, c); });
                    maps.push_back ({ cc, 0, c, param, {} });
                }
            }
        }
        else
        {
            return;
        }
        processor.refreshForwarding();
    }
    processor.broadcaster.sendChangeMessage();
}

void TrovalinEditor::showKnobMenu (ParamKnob& knob)
{
    const auto cells = matrix.getSelection(); // the targets, as they are now
    auto menu = buildKnobMenu (knob, cells);
    if (menu.getNumItems() == 0)
        return;

    juce::Component::SafePointer<TrovalinEditor> editor (this);
    juce::Component::SafePointer<ParamKnob> target (&knob);
    ostrel::showMenu (std::move (menu), ostrel::menuFor (&knob.slider), [editor, target, cells] (int id)
    {
        if (editor != nullptr && target != nullptr)
            editor->handleKnobMenu (*target, cells, id);
    });
}
