// Drops onto cells: files and folders from the file manager, text from a DAW, and the sample
// browser's items. All three outline the cell under the drag and end in `dropOnto`.
#include "ui/matrix/CellMatrix.h"

#include "model/DawText.h"
#include "model/DropInterpreter.h"
#include "processor/TrovalinProcessor.h"

#include <algorithm>

namespace
{
// A path worth a drop: an existing audio file or folder, or a cell preset by its name alone (the
// drop itself finds out whether it can be read).
bool usefulPath (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;
    const juce::File f (path);
    if (f.getFileExtension().equalsIgnoreCase (".trovazelle"))
        return true;
    return f.isDirectory() || (f.existsAsFile() && trova::hasAudioExtension (f));
}
} // namespace

void CellMatrix::setDropTarget (int cell)
{
    if (cell != dropTarget)
    {
        dropTarget = cell;
        repaint();
    }
}

// ---- files ----

bool CellMatrix::isInterestedInFileDrag (const juce::StringArray& files)
{
    return std::any_of (files.begin(), files.end(), usefulPath);
}

void CellMatrix::fileDragMove (const juce::StringArray&, int x, int y)
{
    setDropTarget (cellAt ({ (float) x, (float) y }));
}

void CellMatrix::fileDragExit (const juce::StringArray&)
{
    setDropTarget (-1);
}

void CellMatrix::filesDropped (const juce::StringArray& files, int x, int y)
{
    setDropTarget (-1);
    dropOnto (cellAt ({ (float) x, (float) y }), files);
}

// ---- text ----

bool CellMatrix::isInterestedInTextDrag (const juce::String& text)
{
    return trova::isUsefulDropText (text);
}

void CellMatrix::textDragMove (const juce::String&, int x, int y)
{
    setDropTarget (cellAt ({ (float) x, (float) y }));
}

void CellMatrix::textDragExit (const juce::String&)
{
    setDropTarget (-1);
}

void CellMatrix::textDropped (const juce::String& text, int x, int y)
{
    setDropTarget (-1);
    // Beside the cells nothing happens, not even the conversion (which may write excerpts).
    const int cell = cellAt ({ (float) x, (float) y });
    if (cell >= 0)
        dropOnto (cell, processor.pathsFromDawText (text));
}

// ---- the sample browser's items ----

bool CellMatrix::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == browserDragDescription;
}

void CellMatrix::itemDragMove (const SourceDetails& details)
{
    setDropTarget (cellAt (details.localPosition.toFloat()));
}

void CellMatrix::itemDragExit (const SourceDetails&)
{
    setDropTarget (-1);
}

void CellMatrix::itemDropped (const SourceDetails& details)
{
    setDropTarget (-1);
    if (! browserSelection)
        return;
    const int cell = cellAt (details.localPosition.toFloat());
    if (cell >= 0)
        dropOnto (cell, browserSelection());
}

// ---- the common worker ----

void CellMatrix::dropOnto (int cell, const juce::StringArray& paths)
{
    if (cell < 0 || cell >= trova::kNumCells)
        return;

    const auto content = trova::interpretDrop (paths);

    if (! content.files.isEmpty())
    {
        processor.loadSamples (cell, content.files);
        std::vector<int> filled;
        for (int c = cell; c < std::min (cell + content.files.size(), trova::kNumCells); ++c)
            filled.push_back (c);
        select (std::move (filled), cell);
        return;
    }

    if (content.preset == juce::File())
        return;

    const auto targets = std::binary_search (selection.begin(), selection.end(), cell) ? selection : std::vector<int> { cell };
    juce::String error;
    processor.loadCellPreset (targets, content.preset, error);
    refresh();
    select (targets, cell);
    if (error.isNotEmpty() && onNotice)
        onNotice (error);
}
