#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** TrovalinEditor::SidebarHandle: the grip on the edge of the sample browser. Dragging it reports
    the pointer's x in its parent's coordinates (the proposed browser width); a thin rule shows
    while the pointer is over it or drags it. Code in EditorLayout.cpp. */
class SidebarHandle : public juce::Component
{
public:
    SidebarHandle();

    std::function<void (int width)> onDrag;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
