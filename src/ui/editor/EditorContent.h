#pragma once

#include "ui/editor/CardLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** TrovalinEditor::Content: the design surface, 960 x 720 design pixels (770 with the keyboard),
    parent of almost every view. It paints the window's background, then the header
    (EditorHeader.cpp), then the tab rule, the card frames of the shown panel and the page hint
    (EditorPanels.cpp). Its fields are written by the editor's layout and panel switching. */
class EditorContent : public juce::Component
{
public:
    EditorContent();
    ~EditorContent() override;

    void paint (juce::Graphics&) override;

    std::unique_ptr<juce::Drawable> badge;   // the maker's badge; empty when none parsed
    juce::Rectangle<float> versionArea;      // where the last paint drew the version text
    std::vector<trova::cards::Card> cards;   // the card frames, rebuilt by every layout
    int panel = 0;                           // the panel whose cards are painted
    int tabLineY = 456;                      // the rule under the tab row
    juce::String hint;                       // German source of the shown master page's hint
    juce::Rectangle<int> hintArea;           // where it goes; empty except on the "Master" page

private:
    void paintBackground (juce::Graphics&);
    void paintHeader (juce::Graphics&);
    void paintCards (juce::Graphics&);

    // The radial background, kept as an opaque image of the surface's size in device pixels
    // and blitted 1:1: the software renderer would take longer to fill the gradient on every
    // repaint than to draw everything else. Made again when that size or scale changes.
    juce::Image background;
    float backgroundScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorContent)
};
