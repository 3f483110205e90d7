// The preset menu with a folder of the preset tree open, a knob's MIDI menu with its controller
// ranges open, and the missing-samples banner while a search runs.
#include "screenshots/EditorPart.h"
#include "screenshots/Screenshots.h"

#include "model/CellParams.h"
#include "processor/ProcessorFixture.h"

namespace
{
using trova::shots::Context;
using trova::shots::EditorPart;

// The last menu window opened inside the editor (menus open in the outermost component).
juce::Component* lastMenu (TrovalinEditor& e)
{
    auto* top = e.getTopLevelComponent();
    auto* menu = top->getChildComponent (top->getNumChildComponents() - 1);
    return menu != &e ? menu : nullptr;
}

// Moves through the menu opened last as the keys would.
void keys (TrovalinEditor& e, std::initializer_list<int> codes)
{
    for (int code : codes)
        if (auto* menu = lastMenu (e))
            menu->keyPressed (juce::KeyPress (code));
}

void writePreset (const juce::File& f)
{
    if (! f.existsAsFile())
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<?xml version=\"1.0\"?>\n<TrovaKit name=\"p\" rows=\"1\" columns=\"1\"/>\n");
    }
}

const trova::shots::Register presetMenu ("editor.presetmenu", 960, 720, [] (Context&)
{
    // The default preset folder in the run's own home, with folders, names in three scripts and
    // the sample folder written beside a preset (never listed).
    const auto folder = TrovalinProcessor::cellPresetFolder();
    for (const char* path : { "Kicks/Deep Kick.trovazelle", "Kicks/Punch 909.trovazelle", "Kicks/Sub Boom.trovazelle",
                              "Snares/Rim Shot.trovazelle", "Synth/Laser Tom.trovazelle", "Lieblings-Clap.trovazelle",
                              "Größte Tom.trovazelle", "鼓 Loop.trovazelle", "Бочка.trovazelle",
                              "Lieblings-Clap Samples/clap.trovazelle" })
        writePreset (folder.getChildFile (juce::String::fromUTF8 (path)));

    return std::make_unique<EditorPart> (juce::Rectangle<int> (0, 0, 960, 720), [] (TrovalinEditor& e, TrovalinProcessor&)
    {
        e.matrix.select ({ 0, 1, 2 }, 0);
        e.showPresetMenu();
        // "Kicks", the first folder: the save item, then the folder.
        keys (e, { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey });
    });
});

const trova::shots::Register knobMenu ("editor.knobmenu", 960, 720, [] (Context&)
{
    return std::make_unique<EditorPart> (juce::Rectangle<int> (0, 0, 960, 720), [] (TrovalinEditor& e, TrovalinProcessor& p)
    {
        {
            auto k = p.lockKit();
            k->kit.mappings.push_back ({ 74, 0, 5, (int) trova::P::cutoff, {} });
            k->learnMode = TrovalinProcessor::LearnMode::hostParam; // "Lernen abbrechen" is offered
            k->learnHostId = "hallDecay";
        }
        e.matrix.select ({ 4, 5, 6 }, 5);
        e.refresh();
        e.showKnobMenu (*e.knobFor.at (trova::P::cutoff));
        // "Controller zuweisen", then its third range, which holds the ticked CC 74.
        keys (e, { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey });
        keys (e, { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey });
    });
});

// The banner at its longest: the focused cell's missing file named, and a search running.
const trova::shots::Register banner ("editor.banner-search", 816, 200, [] (Context&)
{
    return std::make_unique<EditorPart> (juce::Rectangle<int> (0, 236, 816, 200), [] (TrovalinEditor& e, TrovalinProcessor& p)
    {
        trova::test::ProcessorAccess::searching (p).store (true);
        e.matrix.select ({ 9 }, 9); // a cell whose sample is missing
        e.refresh();
        trova::test::ProcessorAccess::searching (p).store (false);
    });
});

} // namespace
