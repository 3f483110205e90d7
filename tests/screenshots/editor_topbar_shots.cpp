// The top of the editor (kit controls, grid, cell column, waveform, tab-row ends) for a sample
// cell, a synth cell, key learning and a multi-selection; the save dialog inside the window and the
// question before a save replaces a file.
#include "screenshots/Screenshots.h"

#include "i18n/I18n.h"
#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "ui/editor/TrovalinEditor.h"

namespace
{
using trova::shots::Context;

constexpr int topHeight = 464; // down to the rule under the tab row

// The editor at its design size, of which the view shows the top.
struct Top : juce::Component
{
    explicit Top (std::unique_ptr<TrovalinEditor> e) : editor (std::move (e)) { addAndMakeVisible (*editor); }
    void resized() override { editor->setBounds (0, 0, TrovalinEditor::designWidth, TrovalinEditor::designHeight); }

    std::unique_ptr<TrovalinEditor> editor;
};

trova::Kit used()
{
    auto kit = trova::test::demoKit (4, 8);
    kit.name = juce::String::fromUTF8 ("Studio-Kit Nr. 7");
    for (auto& cell : kit.cells)
        for (auto& layer : cell.layers)
            layer.missing = false; // no banner over the waveform here
    return kit;
}

std::unique_ptr<TrovalinEditor> editorOn (Context& c, bool learning = false, std::vector<int> learnCells = {})
{
    auto& p = c.processor();
    {
        auto k = p.lockKit();
        k->kit = used();
        k->kitFile = "/home/demo/Kits/Studio-Kit Nr. 7.trova";
        k->notice.clear();
        k->learnMode = learning ? TrovalinProcessor::LearnMode::keys : TrovalinProcessor::LearnMode::none;
        k->learnCells = std::move (learnCells);
    }
    return std::make_unique<TrovalinEditor> (p);
}

std::unique_ptr<juce::Component> top (Context& c, std::vector<int> selection, int focus, bool learning = false,
                                      bool relative = false)
{
    auto e = editorOn (c, learning, learning ? selection : std::vector<int> {});
    e->relative = relative;
    e->matrix.select (selection, focus);
    auto view = std::make_unique<Top> (std::move (e));
    // Learning ends with the shot: the next view starts from a processor that learns nothing.
    auto k = c.processor().lockKit();
    k->learnMode = TrovalinProcessor::LearnMode::none;
    return view;
}

const trova::shots::Register sampleCell ("editor.topbar-sample", 960, topHeight, [] (Context& c)
{
    return top (c, { 10 }, 10);
});

const trova::shots::Register synthCell ("editor.topbar-synth", 960, topHeight, [] (Context& c)
{
    return top (c, { 13 }, 13);
});

const trova::shots::Register learning ("editor.topbar-learn", 960, topHeight, [] (Context& c)
{
    return top (c, { 10, 11, 12 }, 10, true);
});

const trova::shots::Register multi ("editor.topbar-multi", 960, topHeight, [] (Context& c)
{
    return top (c, { 8, 9, 10, 11, 12 }, 10, false, true);
});

const trova::shots::Register saveDialog ("editor.save-dialog", 960, 720, [] (Context& c)
{
    auto e = editorOn (c);
    e->saveKitFile();
    return e;
});

// The question before a save replaces a kit file (as saving "Loop.wav" over a "Loop.trova" asks).
const trova::shots::Register replace ("editor.replace-question", 960, 720, [] (Context& c)
{
    auto e = editorOn (c);
    e->confirmInside (trova::tr ("Kit speichern"), trova::tr ("„%1“ gibt es schon. Ersetzen?", "Loop.trova"),
                      trova::tr ("Ersetzen"), [] {});
    return e;
});

} // namespace
