#pragma once

// A part of a whole editor for the shots of the editor's areas.
#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "ui/editor/TrovalinEditor.h"

#include <functional>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace trova::shots
{

/** A part of an editor on a processor of its own, so that what a shot changes (layout, keyboard
    state, an open menu) never reaches the shared processor and the views shot after it. */
struct EditorPart : juce::Component
{
    EditorPart (juce::Rectangle<int> part, const std::function<void (TrovalinEditor&, TrovalinProcessor&)>& prepare)
    {
        setSize (part.getWidth(), part.getHeight()); // before anything opens inside it
        {
            auto k = processor.lockKit();
            k->kit = trova::test::demoKit (4, 8);
            k->kit.name = juce::String::fromUTF8 ("Studio-Kit Nr. 7");
            k->kitFile = juce::String::fromUTF8 ("/home/demo/Kits/Studio-Kit Nr. 7.trova");
        }
        editor = std::make_unique<TrovalinEditor> (processor);
        addAndMakeVisible (*editor);
        editor->setTopLeftPosition (-part.getPosition());
        if (prepare)
            prepare (*editor, processor);
    }

    ~EditorPart() override
    {
        // An open menu goes with its modal state; its window is deleted by a message.
        juce::PopupMenu::dismissAllActiveMenus();
        for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        editor.reset();
    }

    TrovalinProcessor processor;
    std::unique_ptr<TrovalinEditor> editor;
};

} // namespace trova::shots
