// The callbacks the editor hands to its views, and what a change of the grid's focus does. Every
// view learns the cells it acts on from `currentCell` (the focused cell) and `selectedCells` (a
// copy of the grid's selection), and every cell-parameter change goes to the processor with the
// selection, the focused cell as anchor and the editor's `relative` flag.
#include "ui/editor/TrovalinEditor.h"

void TrovalinEditor::wireViews()
{
    auto current = [this] { return focusCell; };
    auto selected = [this] { return matrix.getSelection(); };
    auto browserPaths = [this] { return browser.getSelectedPaths(); };
    auto writeParam = [this] (trova::P p, float value)
    { processor.setCellParams (matrix.getSelection(), p, value, focusCell, relative); };

    matrix.onSelectionChanged = [this] { focusChanged(); };
    matrix.onNotice = [this] (const juce::String& text) { showStatus (text); };
    matrix.browserSelection = browserPaths;
    matrix.onLoadSample = [this] (int) { chooseSample(); }; // the chooser loads into the focused cell
    matrix.onSavePreset = [this] (int cell) { saveCellPreset (cell); };
    matrix.onLoadPreset = [this] (int cell) { loadCellPreset (cell); };

    wave.browserSelection = browserPaths;
    wave.onParamChange = writeParam;
    // A handle that moves two parameters is one edit of the selection.
    wave.onParamsChange = [this] (const std::vector<std::pair<trova::P, float>>& values)
    { processor.setCellParams (matrix.getSelection(), values, focusCell, relative); };

    slicer.currentCell = current;
    slicer.onNotice = [this] (const juce::String& text, bool error) { showStatus (text, error); };
    slicer.onDistributed = [this] (const std::vector<int>& cells)
    {
        if (! cells.empty())
            matrix.select (cells, cells.front());
    };
    slicer.onLargeChanged = [this] (bool) { resized(); };
    slicer.confirmInside = [this] (const juce::String& title, const juce::String& message,
                                   const juce::String& confirmText, std::function<void()> action)
    { confirmInside (title, message, confirmText, std::move (action)); };

    modPanel.currentCell = current;
    modPanel.selectedCells = selected;
    modPanel.onParamChange = writeParam;
    modPanel.onClose = [this] { showPanel (0); };
    modPanel.onOpenMaster = [this] { showPanel (14); };

    synthPanel.currentCell = current;
    synthPanel.selectedCells = selected;
    synthPanel.onClose = [this] { showPanel (0); };

    browser.currentCell = current;
    browser.selectedCells = selected;
    browser.onNotice = [this] (const juce::String& text) { showStatus (text, true); };
    browser.onCollapse = [this]
    {
        const double scale = currentScale();
        browser.setVisible (false);
        browserButton.setToggleState (false, juce::dontSendNotification);
        applyScale (scale);
    };
    browser.onRootChanged = [this] (const juce::File& folder)
    {
        auto ui = processor.getUiState();
        ui.browserFolder = folder.getFullPathName();
        processor.setUiState (ui);
    };

    sidebarHandle.onDrag = [this] (int width) { sidebarDragged (width); };

    irSlot.dragPaths = browserPaths;
    irSlot.onLoad = [this] { browseIr(); };
    irSlot.onClear = [this] { clearIr(); };
    irSlot.onFile = [this] (const juce::File& file) { loadIrFile (file); };

    compMeter.provider = [this]
    { return processor.readOuts().compGr[(size_t) juce::jlimit (0, trova::kNumCells - 1, focusCell)].load (std::memory_order_relaxed); };
    limiterMeter.provider = [this] { return processor.takeLimiterGr(); };
}

void TrovalinEditor::focusChanged()
{
    const int cell = matrix.getCurrent();
    if (cell != focusCell)
        processor.clearPreview();
    focusCell = cell;
    if (wave.cellIndex != focusCell)
        wave.cellIndex = focusCell;
    wave.refresh();
    storeUiState();
    refresh();
}
