// The editor window at 60, 100 and 200 % with a used kit, and its status line, notice overlay,
// missing-samples banner and in-window confirmation.
#include "screenshots/Screenshots.h"

#include "i18n/I18n.h"
#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "ui/editor/TrovalinEditor.h"

namespace
{
using trova::shots::Context;

// Kit, path and notice change under one lock, held until return, so a view never starts from half
// of an earlier one. An omitted kitFile clears the stored path.
void useKit (TrovalinProcessor& p, trova::Kit kit, const juce::String& kitFile = {})
{
    auto k = p.lockKit();
    k->kit = std::move (kit);
    k->kitFile = kitFile;
    k->notice.clear();
}

// The kit goes into the processor before the editor is built on it, so the editor's constructor
// already finds it there.
std::unique_ptr<TrovalinEditor> editor (Context& c, trova::Kit kit, const juce::String& kitFile = {})
{
    useKit (c.processor(), std::move (kit), kitFile);
    return std::make_unique<TrovalinEditor> (c.processor());
}

trova::Kit used()
{
    auto kit = trova::test::demoKit (4, 8);
    kit.name = juce::String::fromUTF8 ("Studio-Kit Nr. 7");
    return kit;
}

std::unique_ptr<juce::Component> window (Context& c)
{
    auto e = editor (c, used(), "/home/demo/Kits/Studio-Kit Nr. 7.trova");
    // Unlike the notice view, used() leaves the demo kit's missing flags as they are.
    e->matrix.select ({ 8, 9, 10 }, 9);
    return e;
}

// One builder at three sizes, scaled from 960 x 720: 576 / 960 and 432 / 720 give 0.6, 1920 / 960
// and 1440 / 720 give 2.
const trova::shots::Register scale60 ("editor.scale60", 576, 432, window);
const trova::shots::Register scale100 ("editor.scale100", 960, 720, window);
const trova::shots::Register scale200 ("editor.scale200", 1920, 1440, window);

const trova::shots::Register status ("editor.status", 960, 720, [] (Context& c)
{
    auto e = editor (c, trova::Kit());
    // The cell number replaces %1 before the parts are joined, so each part is translated
    // separately.
    e->showStatus (trova::tr ("Zelle %1", "12") + ": " + trova::tr ("Lädt …"));
    return e;
});

const trova::shots::Register statusAlert ("editor.status-learn", 960, 720, [] (Context& c)
{
    auto e = editor (c, trova::Kit());
    e->showStatus (trova::tr ("MIDI lernen: Regler am Controller bewegen …"), true);
    return e;
});

const trova::shots::Register notice ("editor.notice", 960, 720, [] (Context& c)
{
    auto kit = used();
    for (auto& cell : kit.cells)
        for (auto& layer : cell.layers)
            layer.missing = false; // no banner under the notice
    // useKit clears the notice, so setError must come after it.
    useKit (c.processor(), std::move (kit));
    // Two messages in one string, separated by the line break.
    c.processor().setError (juce::String::fromUTF8 ("Geändert seit dem Speichern, trotzdem geladen: "
                                                    "/home/demo/Samples/Drums/Akustik/Snare mit Besen 03.wav\n"
                                                    "Kein lesbares Audioformat: Loop 96 BPM (Entwurf).aiff"));
    return std::make_unique<TrovalinEditor> (c.processor());
});

const trova::shots::Register banner ("editor.banner", 960, 720, [] (Context& c)
{
    auto e = editor (c, used());
    e->matrix.select ({ 9 }, 9);
    return e;
});

const trova::shots::Register confirm ("editor.confirm", 960, 720, [] (Context& c)
{
    auto e = editor (c, used());
    // The callback is empty: confirming would leave the kit as it is.
    e->confirmInside (trova::tr ("Neues Kit"),
                      trova::tr ("Das aktuelle Kit wird geleert. Nicht gespeicherte Änderungen gehen verloren."),
                      trova::tr ("Leeren"), [] {});
    return e;
});

} // namespace
