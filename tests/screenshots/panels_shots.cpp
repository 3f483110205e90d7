// The lower panels at their editor sizes: the cell modulation panel with effective, switched-off,
// empty and target-only rows, a controller row and a synthesiser target for three selected cells;
// the master modulation panel; the drum-synth panel after a factory pad, and on a sample cell.
#include "screenshots/Screenshots.h"

#include "model/FactoryPads.h"
#include "model/MasterParams.h"
#include "processor/TrovalinProcessor.h"
#include "ui/panels/MasterModPanel.h"
#include "ui/panels/ModPanel.h"
#include "ui/panels/SynthPanel.h"

namespace
{
using trova::shots::Context;
using trova::ModSlot;
using trova::P;
using trova::MP;

ModSlot slot (int source, int target, float amount, bool off = false, int cc = 74)
{
    return { source, target, cc, amount, off };
}

const trova::shots::Register modPanel ("panels.mod", 928, 248, [] (Context& c)
{
    auto& proc = c.processor();
    const std::vector<int> cells { 4, 5, 6 };
    const ModSlot rows[8] = {
        slot (8, (int) P::cutoff, 0.5f),                              // LFO -> Filter Cutoff, effective
        slot (8, (int) P::cutoff, 0.5f, true),                        // the same, switched off
        slot (5, (int) P::volume, -0.35f, false, 1),                  // Controller CC 1 -> level
        slot (1, trova::kSynthTargetBase + (int) drum::PadParam::level, 0.25f), // Velocity -> synth level
        {},                                                           // empty
        slot (0, (int) P::pan, 0.0f),                                 // a target only
        slot (7, (int) P::sendA, 1.0f),                               // Mod envelope -> reverb send
        {},
    };
    for (int r = 0; r < 8; ++r)
        proc.setCellMod (cells, r, rows[r]);
    proc.setCellParams (cells, P::lfoSync, 3.0f, 4, false); // a note value: the free rate is dimmed

    auto panel = std::make_unique<ModPanel> (proc);
    panel->currentCell = [] { return 4; };
    panel->selectedCells = [cells] { return cells; };
    panel->refresh();
    return panel;
});

const trova::shots::Register masterModPanel ("panels.master-mod", 928, 218, [] (Context& c)
{
    auto& proc = c.processor();
    proc.setMasterMod (0, slot (1, (int) MP::d2Feedback, 0.6f));           // Modwheel -> Delay 2 feedback
    proc.setMasterMod (1, slot (4, (int) MP::hallLevel, -0.4f, false, 11)); // Controller CC 11 -> hall level
    proc.setMasterMod (2, slot (5, (int) MP::mEqHighFreq, 0.3f, true));    // LFO 1 -> the third "Frequenz", off
    proc.setMasterMod (3, slot (0, (int) MP::volume, 0.0f));               // a target only
    proc.setMasterMod (4, slot (6, (int) MP::delayTime, 0.2f));            // LFO 2 -> Delay 1 time
    for (int r = 5; r < 8; ++r)
        proc.setMasterMod (r, {});

    auto panel = std::make_unique<MasterModPanel> (proc);
    panel->refresh();
    return panel;
});

const trova::shots::Register synthPanel ("panels.synth", 928, 248, [] (Context& c)
{
    auto& proc = c.processor();
    const std::vector<int> cells { 8, 9, 10 };
    auto panel = std::make_unique<SynthPanel> (proc);
    panel->currentCell = [] { return 8; };
    panel->selectedCells = [cells] { return cells; };
    panel->padBox.setSelectedId (drum::padMenuId (1, 2), juce::sendNotificationSync); // the Techno snare
    panel->refresh();
    return panel;
});

const trova::shots::Register synthOnSample ("panels.synth-on-sample", 928, 248, [] (Context& c)
{
    auto& proc = c.processor();
    {
        // A sample cell (its file need not be there for the panel).
        auto k = proc.lockKit();
        auto& cell = k->kit.cells[12];
        cell.source = trova::Source::sample;
        trova::Layer layer;
        layer.ref.file = "Snare Raum 03.wav";
        layer.missing = true;
        cell.layers = { layer };
    }
    auto panel = std::make_unique<SynthPanel> (proc);
    panel->currentCell = [] { return 12; };
    panel->selectedCells = [] { return std::vector<int> { 12 }; };
    panel->refresh();
    return panel;
});

} // namespace
