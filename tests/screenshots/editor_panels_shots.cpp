// The editor's lower panels: the cell cards "Zelle" and "Effekte", the master pages, the component
// panels behind the other tabs, bypassed cards and knobs with MIDI mappings. Each view has a
// processor of its own, so the host values and the stored layout it sets reach no other view.
#include "screenshots/Screenshots.h"

#include "model/MasterParams.h"
#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "ui/editor/TrovalinEditor.h"

#include <functional>

namespace
{
using trova::MP;
using trova::P;

// A processor and its editor, the editor filling the component; the editor goes first.
struct OwnEditor : juce::Component
{
    explicit OwnEditor (const std::function<void (TrovalinProcessor&)>& setUp)
    {
        setUp (*processor);
        editor = std::make_unique<TrovalinEditor> (*processor);
        addAndMakeVisible (*editor);
    }
    ~OwnEditor() override { editor.reset(); }

    void resized() override { editor->setBounds (getLocalBounds()); }

    std::unique_ptr<TrovalinProcessor> processor = std::make_unique<TrovalinProcessor>();
    std::unique_ptr<TrovalinEditor> editor;
};

void setHost (TrovalinProcessor& p, MP id, float value)
{
    auto* param = p.parameters.getParameter (trova::masterKey (id));
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// The demo kit with cell 10 (a sample cell) focused and 9..11 selected, on `panel`.
void usedKit (TrovalinProcessor& p, int panel)
{
    {
        auto k = p.lockKit();
        k->kit = trova::test::demoKit (4, 8);
        k->kit.name = juce::String::fromUTF8 ("Studio-Kit Nr. 7");
        k->kitFile = "/home/demo/Kits/Studio-Kit Nr. 7.trova";
        k->notice.clear();
        for (auto& cell : k->kit.cells)
            for (auto& layer : cell.layers)
                layer.missing = false; // no banner over the waveform
        auto& c = k->kit.cells[10];
        c[P::envMode] = 1.0f;
        c[P::pitchAmount] = 7.0f;
        c[P::cutoff] = 3200.0f;
        c[P::resonance] = 0.35f;
        c[P::output] = 2.0f;
        c[P::choke] = 1.0f;
        c[P::satDrive] = 0.6f;
        c[P::compThreshold] = -18.0f;
        c[P::sendA] = 0.3f;
    }
    auto ui = p.getUiState();
    ui.focus = 10;
    ui.selection = { 9, 10, 11 };
    ui.panel = panel;
    p.setUiState (ui);
}

std::unique_ptr<juce::Component> onPanel (int panel, std::function<void (TrovalinProcessor&)> more = {})
{
    return std::make_unique<OwnEditor> ([panel, more] (TrovalinProcessor& p)
    {
        usedKit (p, panel);
        if (more)
            more (p);
    });
}

using trova::shots::Context;
using trova::shots::Register;

const Register cell ("editor.panel-cell", 960, 720, [] (Context&) { return onPanel (0); });
const Register effects ("editor.panel-effects", 960, 720, [] (Context&) { return onPanel (5); });
const Register modulation ("editor.panel-modulation", 960, 720, [] (Context&) { return onPanel (3); });
const Register synth ("editor.panel-synth", 960, 720, [] (Context&) { return onPanel (4); });
const Register slicer ("editor.panel-slicer", 960, 720, [] (Context&) { return onPanel (2); });
const Register delays ("editor.master-delays", 960, 720, [] (Context&) { return onPanel (10); });
const Register hall ("editor.master-hall", 960, 720, [] (Context&)
{
    return onPanel (12, [] (TrovalinProcessor& p)
    {
        auto k = p.lockKit();
        k->kit.ir.ref.path = "/home/demo/IR/Kirche St. Marien.wav";
        k->kit.ir.ref.file = "Kirche St. Marien.wav";
        k->kit.ir.sample = trova::test::demoSample (3, 3.2);
    });
});
const Register masterPage ("editor.master-master", 960, 720, [] (Context&)
{
    return onPanel (13, [] (TrovalinProcessor& p) { setHost (p, MP::limiter, 1.0f); });
});
const Register masterMod ("editor.master-modulation", 960, 720, [] (Context&) { return onPanel (14); });

// Bypassed cards: "Filter" and "Humanize" of the focused cell; delay 1 and the IR on the master.
const Register cellBypassed ("editor.panel-cell-bypassed", 960, 720, [] (Context&)
{
    return onPanel (0, [] (TrovalinProcessor& p)
    {
        auto k = p.lockKit();
        k->kit.cells[10][P::filterOn] = 0.0f;
        k->kit.cells[10][P::humOn] = 0.0f;
    });
});
const Register delaysBypassed ("editor.master-delays-bypassed", 960, 720, [] (Context&)
{
    return onPanel (10, [] (TrovalinProcessor& p) { setHost (p, MP::d1On, 0.0f); });
});
const Register hallBypassed ("editor.master-hall-bypassed", 960, 720, [] (Context&)
{
    return onPanel (12, [] (TrovalinProcessor& p) { setHost (p, MP::irOn, 0.0f); });
});

// A restored layout with the docked browser and the keyboard, on "Effekte".
const Register docked ("editor.layout-browser-keyboard", 960 + 340, 770, [] (Context&)
{
    return onPanel (5, [] (TrovalinProcessor& p)
    {
        auto ui = p.getUiState();
        ui.browserOpen = true;
        ui.keyboard = true;
        p.setUiState (ui);
    });
});

// Knobs with controllers: cutoff on CC 74, the master volume on CC 7, volume being learned.
const Register midi ("editor.panel-cell-midi", 960, 720, [] (Context&)
{
    return onPanel (0, [] (TrovalinProcessor& p)
    {
        auto k = p.lockKit();
        k->kit.mappings.push_back ({ 74, 0, 10, (int) P::cutoff, {} });
        k->kit.mappings.push_back ({ 7, 0, -1, -1, trova::masterKey (MP::volume) });
        k->learnMode = TrovalinProcessor::LearnMode::cellParam;
        k->learnParam = (int) P::resonance;
        k->learnCells = { 9, 10, 11 };
    });
});

} // namespace
