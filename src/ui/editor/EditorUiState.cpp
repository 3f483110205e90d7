// The window's layout as the processor keeps it (its UiState): written whenever it changes,
// restored at the end of construction. Every write is a whole copy taken and given back, so a
// host saving its state meanwhile sees the old layout or the new one, never a mix.
#include "ui/editor/TrovalinEditor.h"

#include <cmath>

void TrovalinEditor::storeUiState()
{
    // While the constructor restores, the layout is half-built: nothing of it is stored.
    if (restoring)
        return;

    auto ui = processor.getUiState();
    ui.focus = matrix.getCurrent();
    ui.selection = matrix.getSelection();
    ui.panel = panel;
    ui.relative = relative;
    if (getHeight() > 0)
    {
        // Halves to even, as the window's own height / design height reads.
        const double percent = (double) getHeight() / designHeightNow() * 100.0;
        ui.scale = juce::jlimit (60, 200, (int) std::nearbyint (percent));
    }
    ui.keyboard = keyboard.isVisible();
    ui.browserOpen = browser.isVisible();
    processor.setUiState (ui);
}

void TrovalinEditor::restoreUiState()
{
    // 1.
    const auto ui = processor.getUiState();
    restoring = true;

    // 2. Resizable by the host, with a corner of its own (made only once).
    setResizable (true, true);

    // 3, 4.
    keyboard.setVisible (ui.keyboard);
    browser.setVisible (ui.browserOpen);
    updateWindowLimits();

    // 5. The stored size; integer divisions, as the sizes were stored.
    const int base = browser.isVisible() && ! ui.browserOverlay ? designWidth + ui.browserWidth : designWidth;
    const int height = ui.keyboard ? designHeightWithKeyboard : designHeight;
    setSize (base * ui.scale / 100, height * ui.scale / 100);

    // 6 to 8. Editing mode, selection, panel.
    relative = ui.relative;
    matrix.select (ui.selection, ui.focus);
    showPanel (ui.panel);

    // 9. From here on every change is stored; the constructor refreshes once more.
    restoring = false;
}
