// The header along the top of the design surface: the help link over the badge and the title,
// and what the content paints there (the colour stripe, badge, title, credit line, version and
// the rule at y 44). Nothing of it is built yet: the background shows through.
#include "ui/editor/TrovalinEditor.h"

void TrovalinEditor::setUpHeader() {}

void EditorContent::paintHeader (juce::Graphics&) {}
