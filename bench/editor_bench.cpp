// The editor with every control and card built, 8 x 16 filled cells and 40 controller mappings.
//
// Panel repaint: the whole window at 200 % (1920 x 1440) drawn into an image with the lower panel
// showing "Zelle" (0), "Effekte" (5) or the master pages "Delays" (10), "Hall & IR" (12) and
// "Master" (13); the slicer's tab (2) as the reference without cards. Bar: at most 20 ms a picture.
// Refresh: TrovalinEditor::refresh, which runs after every edit, also while a knob is dragged:
// every knob's value and MIDI state, the choices, toggles, bypass buttons and dimming, the cell
// column, the kit line and the banner. Bar: at most 2 ms.
// Construction: a new editor that restores a stored layout (150 %, keyboard, docked browser,
// three selected cells, the "Hall & IR" page), as a user waits for it when opening the window.
// Bar: at most 100 ms.
#include "BenchMain.h"
#include "i18n/I18n.h"
#include "model/MasterParams.h"
#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "support/LanguageScope.h"
#include "ui/editor/TrovalinEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Every cell filled; 20 cell mappings (four on the focused cell) and 20 host mappings.
void fillKit (TrovalinProcessor& p)
{
    auto k = p.lockKit();
    auto& kit = k->kit;
    trova::test::fillEveryCell (kit);
    for (int i = 0; i < 20; ++i)
        kit.mappings.push_back ({ 20 + i, 0, i < 4 ? 9 : i * 5, (int) trova::P::cutoff + i, {} });
    for (int i = 0; i < 20; ++i)
        kit.mappings.push_back ({ 60 + i, 0, -1, -1, trova::masterKey ((trova::MP) (i * 3)) });
}

struct Editor
{
    explicit Editor (int panel)
    {
        trova::test::useFreshLanguage (trova::german);
        fillKit (processor);
        auto ui = processor.getUiState();
        ui.focus = 9;
        ui.selection = { 8, 9, 10 };
        ui.panel = panel;
        processor.setUiState (ui);
        editor = std::make_unique<TrovalinEditor> (processor);
        editor->applyScale (2.0);
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); // caches filled
    }

    TrovalinProcessor processor;
    std::unique_ptr<TrovalinEditor> editor;
};

void BM_EditorPanelRepaint (benchmark::State& state)
{
    Editor e ((int) state.range (0));
    for (auto _ : state)
    {
        auto image = e.editor->createComponentSnapshot (e.editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_EditorPanelRepaint)->ArgName ("panel")->Arg (0)->Arg (2)->Arg (5)->Arg (10)->Arg (12)->Arg (13)->Unit (benchmark::kMillisecond);

void BM_EditorRefresh (benchmark::State& state)
{
    Editor e (0);
    for (auto _ : state)
        e.editor->refresh();
}
BENCHMARK (BM_EditorRefresh)->Unit (benchmark::kMicrosecond);

void BM_EditorConstruction (benchmark::State& state)
{
    trova::test::useFreshLanguage (trova::german);
    TrovalinProcessor processor;
    fillKit (processor);
    TrovalinProcessor::UiState ui;
    ui.focus = 9;
    ui.selection = { 8, 9, 10 };
    ui.panel = 12;
    ui.scale = 150;
    ui.keyboard = true;
    ui.browserOpen = true;
    for (auto _ : state)
    {
        processor.setUiState (ui);
        auto editor = std::make_unique<TrovalinEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorConstruction)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv);
}
