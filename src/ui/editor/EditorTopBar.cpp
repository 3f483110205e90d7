// The kit controls along the header and the controls of the cell column: texts, tooltips,
// colours and what a click does. Until they are built these controls are placed by the layout
// but not shown; the frame's refresh already sets their states.
#include "ui/editor/TrovalinEditor.h"

void TrovalinEditor::setUpTopBar() {}

void TrovalinEditor::setUpCellColumn() {}
