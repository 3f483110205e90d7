#pragma once

// The registry of the screenshot program. A view registers itself once, in the registration file
// of its area (tests/screenshots/<area>_shots.cpp), with a name, its size at 100 % and a factory:
//
//     #include "screenshots/Screenshots.h"
//     #include "ui/panels/SynthPanel.h"
//
//     namespace
//     {
//     const trova::shots::Register synthPanel ("panels.synth", 928, 248, [] (trova::shots::Context& c)
//     {
//         auto panel = std::make_unique<SynthPanel> (c.processor());
//         panel->refresh();
//         return panel;
//     });
//     } // namespace
//
// The program builds every view afresh for each language (so it shows what a user who starts in
// that language sees), inside a backdrop in the window colour that carries the look and feel,
// and writes <out>/<language>/<name>.png and <name>@2x.png. A new <area>_shots.cpp file in this
// folder is picked up by the build on its own.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class TrovalinProcessor;

namespace trova::shots
{

/** What a factory may use. Everything in it lives for the whole run and is shared by the views. */
class Context
{
public:
    Context();
    ~Context();

    /** A processor with the default kit, made on first use. Views that show kit state take it;
        the factory may change its kit (under `lockKit()` where the processor has it) before it
        builds the view. */
    TrovalinProcessor& processor();

    /** The language code of the pass ("de", "en", "es", "fr", "zh", "ja", "ru"). */
    juce::String language;

private:
    std::unique_ptr<TrovalinProcessor> owned;
};

using Factory = std::function<std::unique_ptr<juce::Component> (Context&)>;

struct View
{
    juce::String name; // file name without extension: "<area>.<view>"
    int width = 0;     // at 100 %
    int height = 0;
    Factory make;
};

/** Every registered view, in registration order. */
std::vector<View>& registry();

/** Registers a view during static initialisation: one namespace-scope `const Register` per view. */
struct Register
{
    Register (const juce::String& name, int width, int height, Factory make);
};

} // namespace trova::shots
