// The lower panels: the tab row and the master sub-tabs, the parameter controls and their cards,
// switching panels, the bypass buttons and the dimming of bypassed cards, and the card frames
// the content paints. Until they are built the lower area shows only the background.
#include "ui/editor/TrovalinEditor.h"

void TrovalinEditor::setUpCards() {}

void TrovalinEditor::refreshCards (const trova::Cell&) {}

void TrovalinEditor::showPanel (int) {}

void TrovalinEditor::updateBypassDim() {}

void EditorContent::paintCards (juce::Graphics&) {}
