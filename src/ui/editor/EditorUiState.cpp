// The window's layout as the processor keeps it (its UiState): written whenever it changes,
// restored at the end of construction. Until that is built the window opens at the design
// size, resizable with the corner, and stores nothing.
#include "ui/editor/TrovalinEditor.h"

void TrovalinEditor::storeUiState() {}

void TrovalinEditor::restoreUiState()
{
    restoring = true;
    setResizable (true, true);
    updateWindowLimits();
    setSize (designWidth, designHeight);
    restoring = false;
}
