// Drops onto cells. Until they are built the grid accepts nothing, so a drag over it shows the
// framework's refusal and no drop reaches these.
#include "ui/matrix/CellMatrix.h"

bool CellMatrix::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void CellMatrix::filesDropped (const juce::StringArray&, int, int) {}

bool CellMatrix::isInterestedInTextDrag (const juce::String&)
{
    return false;
}

void CellMatrix::textDropped (const juce::String&, int, int) {}

bool CellMatrix::isInterestedInDragSource (const SourceDetails&)
{
    return false;
}

void CellMatrix::itemDropped (const SourceDetails&) {}
