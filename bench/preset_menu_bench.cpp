// Building the "Preset ▾" menu, which reads the preset folder's tree on the message thread at every
// opening (TrovalinEditor::buildPresetMenu).
//
// Library: a preset folder of 200 folders (20 with 10 each) holding 2,000 presets. Bar: 50 ms.
// Home: a preset folder like a home folder, 50,000 folders (50 x 10 x 100) and hardly a preset;
// the tree stops at its limits (2,000 folders read, 5,000 presets). Bar: 50 ms.
// The folders are made once per run in a temporary home and read warm, as a second opening would.
#include "BenchMain.h"
#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "processor/TrovalinProcessor.h"
#include "support/LanguageScope.h"
#include "ui/editor/PresetTree.h"
#include "ui/editor/TrovalinEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

juce::File scratch()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bench");
}

void writePreset (const juce::File& f)
{
    f.replaceWithText ("<?xml version=\"1.0\"?>\n<TrovaKit name=\"p\" rows=\"1\" columns=\"1\"/>\n");
}

juce::File library()
{
    const auto root = scratch().getChildFile ("Library");
    if (root.isDirectory())
        return root;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 10; ++b)
        {
            const auto folder = root.getChildFile ("Group " + juce::String (a)).getChildFile ("Kit " + juce::String (b));
            folder.createDirectory();
            for (int p = 0; p < 10; ++p)
                writePreset (folder.getChildFile ("Preset " + juce::String (p) + ".trovazelle"));
        }
    return root;
}

juce::File homeLike()
{
    const auto root = scratch().getChildFile ("Home");
    if (root.isDirectory())
        return root;
    for (int a = 0; a < 50; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 100; ++c)
                root.getChildFile ("d" + juce::String (a)).getChildFile ("e" + juce::String (b)).getChildFile ("f" + juce::String (c))
                    .createDirectory();
    writePreset (root.getChildFile ("d0/e0/f0/Found.trovazelle"));
    writePreset (root.getChildFile ("d49/e9/f99/Late.trovazelle"));
    return root;
}

void menuOf (benchmark::State& state, const juce::File& folder)
{
    trova::test::useFreshLanguage (trova::german);
    {
        auto settings = trova::openSettings();
        settings->setValue ("presetFolder", folder.getFullPathName());
        settings->saveIfNeeded();
    }

    TrovalinProcessor processor;
    auto editor = std::make_unique<TrovalinEditor> (processor);
    const auto tree = trova::presets::buildTree (folder, 1000);
    state.counters["foldersRead"] = tree.foldersRead;
    state.counters["presets"] = tree.files.size();
    state.counters["cut"] = tree.cut ? 1 : 0;

    for (auto _ : state)
    {
        auto menu = editor->buildPresetMenu();
        benchmark::DoNotOptimize (menu);
    }
}

void BM_PresetMenuLibrary (benchmark::State& state) { menuOf (state, library()); }
BENCHMARK (BM_PresetMenuLibrary)->Unit (benchmark::kMillisecond);

void BM_PresetMenuHomeFolder (benchmark::State& state) { menuOf (state, homeLike()); }
BENCHMARK (BM_PresetMenuHomeFolder)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv);
}
