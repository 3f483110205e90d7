// A change of language and of letter spacing in an open editor, as the settings broadcaster's
// message runs it: the re-translation walk, the card controls' pass, the modulation target
// refills, the panels, refresh and layout, and the spacing walk; the settings file write
// included, painting not. The editor shows a full 8 x 16 kit; until the parameter cards fill the
// editor's control lists, stand-ins for every cell and master parameter take their place.
// Bar: at most 100 ms a switch, over all seven languages.
#include "BenchMain.h"
#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "model/CellParams.h"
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

struct OpenEditor
{
    OpenEditor()
    {
        trova::test::useFreshLanguage (trova::german);
        {
            auto k = processor.lockKit();
            k->kit = trova::test::demoKit (8, 16);
        }
        editor = std::make_unique<TrovalinEditor> (processor);
        if (editor->knobs.empty() && editor->hostKnobs.empty())
            addStandIns();
        editor->modPanel.setVisible (true);
        editor->applyScale (1.0);
    }

    ~OpenEditor() { editor.reset(); }

    void addStandIns()
    {
        auto& e = *editor;
        for (int i = 0; i < trova::kNumParams; ++i)
        {
            const auto p = (trova::P) i;
            juce::Component* c = nullptr;
            if (trova::spec (p).isChoice())
            {
                auto& choice = *e.choices.emplace_back (std::make_unique<ParamChoice>());
                choice.bind (p, trova::tr ("Rechtsklick: MIDI lernen"));
                c = &choice;
            }
            else
            {
                auto& knob = *e.knobs.emplace_back (std::make_unique<ParamKnob>());
                knob.bindCell (p, trova::tr ("Rechtsklick: MIDI lernen"));
                c = &knob;
            }
            c->setBounds (16 + (i % 12) * 64, 464 + (i / 12) * 30, 64, 84);
            e.content.addChildComponent (c);
        }
        for (int i = 0; i < trova::kNumMasterParams; ++i)
        {
            const auto m = (trova::MP) i;
            const auto& spec = trova::masterSpec (m);
            juce::Component* c = nullptr;
            if (spec.isChoice())
            {
                auto& choice = *e.hostChoices.emplace (m, std::make_unique<ParamChoice>()).first->second;
                choice.bindHost (processor.parameters, trova::masterKey (m), spec, trova::tr ("Rechtsklick: MIDI lernen"));
                c = &choice;
            }
            else
            {
                auto& knob = *e.hostKnobs.emplace (m, std::make_unique<ParamKnob>()).first->second;
                knob.bindHost (processor.parameters, trova::masterKey (m), juce::String::fromUTF8 (spec.label),
                               trova::tr ("Rechtsklick: MIDI lernen"));
                c = &knob;
            }
            c->setBounds (16 + (i % 12) * 64, 494 + (i / 12) * 30, 64, 84);
            e.content.addChildComponent (c);
        }
        e.sendLookAndFeelChange();
    }

    TrovalinProcessor processor;
    std::unique_ptr<TrovalinEditor> editor;
};

void BM_LanguageSwitch (benchmark::State& state)
{
    OpenEditor e;
    int lang = trova::german;
    for (auto _ : state)
    {
        lang = (lang + 1) % 7; // every language in turn
        trova::setLanguageSetting (lang);
    }
    state.counters["controls"] = (double) (e.editor->knobs.size() + e.editor->choices.size() + e.editor->hostKnobs.size()
                                           + e.editor->hostChoices.size());
}
BENCHMARK (BM_LanguageSwitch)->Unit (benchmark::kMillisecond);

void BM_SpacingSwitch (benchmark::State& state)
{
    OpenEditor e;
    int step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 3;
        trova::setLetterSpacingSetting (step);
    }
}
BENCHMARK (BM_SpacingSwitch)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv);
}
