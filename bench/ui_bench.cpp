// Drawing cost of the views, the parameter controls and the font factory.
//
// Snapshot: 64 knobs and 16 choice boxes (a full page of cards) drawn into an image at scale 2,
// in German (Latin face) and Chinese (CJK face). Bar: at most 12 ms a picture.
// Font: one ostrel::font call, as every label paint makes. Bar: at most 1 microsecond.
// Panels: the cell modulation, master modulation and drum-synth panels at their editor sizes
// (928 x 248, 928 x 218), with slots and a pad set, drawn at scale 2. Bar: at most 8 ms a picture.
// Refresh: ModPanel::refresh and SynthPanel::refresh for three selected cells, which run on every
// change message while a knob is dragged. Bar: at most 0.3 ms each.
// Editor: the whole window at 200 % (1920 x 1440) with 8 x 16 filled cells (thumbnails, names,
// keys) drawn into an image. Bar: at most 20 ms.
// Grid: the grid's area of that window, background included, with all 128 cells flashing, as the
// 30 Hz flash timer repaints it. Bar: at most 12 ms.
#include "BenchMain.h"
#include "i18n/I18n.h"
#include "model/CellParams.h"
#include "model/FactoryPads.h"
#include "model/MasterParams.h"
#include "processor/TrovalinProcessor.h"
#include "ui/controls/ParamChoice.h"
#include "ui/controls/ParamKnob.h"
#include "ui/editor/TrovalinEditor.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/panels/MasterModPanel.h"
#include "ui/panels/ModPanel.h"
#include "ui/panels/SynthPanel.h"
#include "ui/matrix/MatrixFixture.h"
#include "support/DemoKit.h"
#include "support/LanguageScope.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

struct Page : juce::Component
{
    static constexpr int knobW = 72, knobH = 93, choiceW = 144, choiceH = 43;

    Page()
    {
        std::vector<trova::P> continuous, choices;
        for (int i = 0; i < trova::kNumParams; ++i)
            (trova::spec ((trova::P) i).isChoice() ? choices : continuous).push_back ((trova::P) i);

        for (int i = 0; i < 64; ++i)
        {
            auto* k = knobs.add (new ParamKnob());
            const auto p = continuous[(size_t) i % continuous.size()];
            k->bindCell (p, {});
            k->slider.setValue (trova::fromTravel (trova::spec (p), (float) (i % 9) / 8.0f), juce::dontSendNotification);
            k->setMidiState (i % 5 == 0 ? 74 : -1, false);
            k->setBounds ((i % 8) * knobW, (i / 8) * knobH, knobW, knobH);
            addAndMakeVisible (k);
        }
        for (int i = 0; i < 16; ++i)
        {
            auto* c = boxes.add (new ParamChoice());
            c->bind (choices[(size_t) i % choices.size()], {});
            c->box.setSelectedItemIndex (i % juce::jmax (1, c->box.getNumItems()), juce::dontSendNotification);
            c->setBounds (8 * knobW + (i % 4) * choiceW, (i / 4) * choiceH, choiceW, choiceH);
            addAndMakeVisible (c);
        }
        setSize (8 * knobW + 4 * choiceW, 8 * knobH);
    }

    void paint (juce::Graphics& g) override { g.fillAll (ostrel::navyDeep); }

    juce::OwnedArray<ParamKnob> knobs;
    juce::OwnedArray<ParamChoice> boxes;
};

void BM_ControlsSnapshot (benchmark::State& state)
{
    trova::test::useFreshLanguage ((int) state.range (0));
    OstrelLookAndFeel lf;
    Page page;
    page.setLookAndFeel (&lf);
    page.createComponentSnapshot (page.getLocalBounds(), true, 2.0f); // faces loaded, glyphs cached

    for (auto _ : state)
    {
        auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 2.0f);
        benchmark::DoNotOptimize (image);
    }
    page.setLookAndFeel (nullptr);
}
BENCHMARK (BM_ControlsSnapshot)->ArgName ("lang")->Arg (trova::german)->Arg (trova::chinese)->Unit (benchmark::kMillisecond);

void BM_Font (benchmark::State& state)
{
    trova::test::useFreshLanguage ((int) state.range (0));
    benchmark::DoNotOptimize (ostrel::font (12.5f, juce::Font::bold));
    for (auto _ : state)
        benchmark::DoNotOptimize (ostrel::font (12.5f, juce::Font::bold));
}
BENCHMARK (BM_Font)->ArgName ("lang")->Arg (trova::german)->Arg (trova::chinese);

// Following the system language asks the environment on every call.
void BM_FontFollowingSystem (benchmark::State& state)
{
    trova::test::useFreshLanguage (-1);
    benchmark::DoNotOptimize (ostrel::font (12.5f));
    for (auto _ : state)
        benchmark::DoNotOptimize (ostrel::font (12.5f));
}
BENCHMARK (BM_FontFollowingSystem);

// One processor for the panel benchmarks, its kit set up as a user's would be: eight slots in
// three cells and in the master, and a factory pad in the synth cells.
std::unique_ptr<TrovalinProcessor> processor; // made on first use, gone before the framework shuts down

TrovalinProcessor& benchProcessor()
{
    if (processor == nullptr)
    {
        processor = std::make_unique<TrovalinProcessor>();
        auto* p = processor.get();
        const std::vector<int> cells { 4, 5, 6 };
        const auto& targets = trova::modTargets();
        for (int r = 0; r < trova::kNumModSlots; ++r)
        {
            p->setCellMod (cells, r, { 1 + r, (int) targets[(size_t) (5 * r)].first, 74 + r, 0.2f * (float) r - 0.7f, r == 3 });
            p->setMasterMod (r, { 1 + r % 6, (int) trova::masterModTargets()[(size_t) (6 * r)], 11, 0.3f, r == 5 });
        }
        {
            auto k = p->lockKit();
            for (int c : cells)
            {
                auto& cell = k->kit.cells[(size_t) c];
                cell.synth = drum::factoryPad (2, 2);
                cell.source = trova::Source::synth;
                cell.name = "Snare";
            }
        }
        p->publish();
    }
    return *processor;
}

template <class Panel>
std::unique_ptr<Panel> makePanel (int height)
{
    auto panel = std::make_unique<Panel> (benchProcessor());
    if constexpr (! std::is_same_v<Panel, MasterModPanel>)
    {
        panel->currentCell = [] { return 4; };
        panel->selectedCells = [] { return std::vector<int> { 4, 5, 6 }; };
    }
    panel->setSize (928, height);
    panel->refresh();
    return panel;
}

template <class Panel>
void BM_PanelSnapshot (benchmark::State& state)
{
    trova::test::useFreshLanguage ((int) state.range (0));
    OstrelLookAndFeel lf;
    auto panel = makePanel<Panel> (std::is_same_v<Panel, MasterModPanel> ? 218 : 248);
    panel->setLookAndFeel (&lf);
    panel->createComponentSnapshot (panel->getLocalBounds(), true, 2.0f);

    for (auto _ : state)
    {
        auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 2.0f);
        benchmark::DoNotOptimize (image);
    }
    panel->setLookAndFeel (nullptr);
}
BENCHMARK (BM_PanelSnapshot<ModPanel>)->ArgName ("lang")->Arg (trova::german)->Arg (trova::chinese)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PanelSnapshot<MasterModPanel>)->ArgName ("lang")->Arg (trova::german)->Arg (trova::chinese)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PanelSnapshot<SynthPanel>)->ArgName ("lang")->Arg (trova::german)->Arg (trova::chinese)->Unit (benchmark::kMillisecond);

template <class Panel>
void BM_PanelRefresh (benchmark::State& state)
{
    trova::test::useFreshLanguage (trova::german);
    auto panel = makePanel<Panel> (248);
    for (auto _ : state)
        panel->refresh();
}
BENCHMARK (BM_PanelRefresh<ModPanel>)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelRefresh<SynthPanel>)->Unit (benchmark::kMicrosecond);
// Every cell filled: a decoded sample, a name of its own, a key; a few colours.
void fillKit (TrovalinProcessor& p)
{
    auto k = p.lockKit();
    trova::test::fillEveryCell (k->kit);
}

struct EditorAt200
{
    explicit EditorAt200 (int language)
    {
        trova::test::useFreshLanguage (language);
        fillKit (processor);
        editor = std::make_unique<TrovalinEditor> (processor);
        editor->applyScale (2.0);
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); // caches filled
    }

    TrovalinProcessor processor;
    std::unique_ptr<TrovalinEditor> editor;
};

void BM_EditorRepaint (benchmark::State& state)
{
    EditorAt200 e ((int) state.range (0));
    for (auto _ : state)
    {
        auto image = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_EditorRepaint)->ArgName ("lang")->Arg (trova::german)->Arg (trova::chinese)->Unit (benchmark::kMillisecond);

void BM_GridFlashRepaint (benchmark::State& state)
{
    EditorAt200 e (trova::german);
    for (int i = 0; i < trova::kNumCells; ++i)
        trova::test::MatrixAccess::setFlash (e.editor->matrix, i, 0.5f + (float) (i % 8) / 16.0f);
    const auto area = e.editor->getLocalArea (&e.editor->matrix, e.editor->matrix.getLocalBounds());
    for (auto _ : state)
    {
        auto image = e.editor->createComponentSnapshot (area, true, 1.0f);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_GridFlashRepaint)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv, {}, [] { processor.reset(); });
}
