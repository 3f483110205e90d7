// The header, the open view menu, the on-screen keyboard with a marked and pressed keys, the MIDI
// select button in its states and the gain-reduction meters at three levels.
#include "screenshots/EditorPart.h"
#include "screenshots/Screenshots.h"

#include "i18n/I18n.h"
#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "ui/editor/TrovalinEditor.h"

#include <functional>

namespace
{
using trova::shots::Context;
using trova::shots::EditorPart;

const trova::shots::Register header ("editor.header", 960, 48, [] (Context&)
{
    return std::make_unique<EditorPart> (juce::Rectangle<int> (0, 0, 960, 48), nullptr);
});

const trova::shots::Register viewMenu ("editor.viewmenu", 960, 720, [] (Context&)
{
    return std::make_unique<EditorPart> (juce::Rectangle<int> (0, 0, 960, 720), [] (TrovalinEditor& e, TrovalinProcessor&)
    {
        e.showViewMenu();
        // The menu opens in the outermost component, as its last child: open the language
        // submenu as the arrow keys would.
        auto* top = e.getTopLevelComponent();
        if (auto* menu = top->getChildComponent (top->getNumChildComponents() - 1); menu != &e)
        {
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        }
    });
});

const trova::shots::Register keyboard ("editor.keyboard", 960, 58, [] (Context&)
{
    return std::make_unique<EditorPart> (juce::Rectangle<int> (0, 712, 960, 58), [] (TrovalinEditor& e, TrovalinProcessor& p)
    {
        e.keyboard.setVisible (true);
        e.applyScale (1.0);
        e.matrix.select ({ 4 }, 4); // the fifth cell's lowest key is marked
        p.keyboardState.noteOn (1, 43, 0.8f);
        p.keyboardState.noteOn (1, 49, 0.8f);
        p.keyboardState.noteOn (1, 72, 0.8f);
    });
});

// Off, under the mouse, on, pressed while on.
struct MidiButtons : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (ostrel::navyMid);
        const bool states[][3] = { { false, false, false }, { false, true, false }, { true, false, false }, { true, true, true } };
        for (int i = 0; i < 4; ++i)
        {
            button.setToggleState (states[i][0], juce::dontSendNotification);
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (8 + 36 * i, 8);
            button.paintButton (g, states[i][1], states[i][2]);
        }
    }

    MidiButtons() { button.setSize (28, 28); }
    MidiSelectButton button;
};

const trova::shots::Register midiButton ("editor.midiselect", 152, 44, [] (Context&)
{
    return std::make_unique<MidiButtons>();
});

// Compressor meters (card height of the effects page) and limiter meters (the master page's) at
// no, some and more than full reduction.
struct Meters : juce::Component
{
    Meters()
    {
        const float readings[] = { 0.0f, 6.0f, 30.0f, 0.0f, 3.2f, 14.0f };
        for (int i = 0; i < 6; ++i)
        {
            auto& m = meters[(size_t) i];
            m.provider = [v = readings[i]] { return v; };
            m.setBounds (8 + 56 * i + (i >= 3 ? 16 : 0), 8, 46, i < 3 ? 86 : 104);
            addAndMakeVisible (m);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (ostrel::navyDeep);
        g.setColour (ostrel::navyMid);
        g.fillRoundedRectangle (juce::Rectangle<float> (2.0f, 2.0f, 172.0f, (float) getHeight() - 4.0f), 8.0f);
        g.fillRoundedRectangle (juce::Rectangle<float> (186.0f, 2.0f, 172.0f, (float) getHeight() - 4.0f), 8.0f);
    }

    std::array<GrMeter, 6> meters;
};

const trova::shots::Register meters ("editor.meters", 360, 120, [] (Context&) { return std::make_unique<Meters>(); });

} // namespace
