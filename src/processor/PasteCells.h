#pragma once

#include "model/Kit.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The cell grid's clipboard format: an XML document with the root "TrovalinZellen" (attributes
// "version" and "slots") holding one "TrovaKit" element in which every copied cell sits at the
// index it was copied from. Cells travel between two running instances this way.
namespace trova
{

struct CellClipboard
{
    Kit kit;                // the copied cells at their own indices, the rest default
    std::vector<int> slots; // indices 0..127 named by "slots", ascending (duplicates kept)
};

// True when the text looks like copied cells: after leading white space it starts with
// "<?xml" and it contains "<TrovalinZellen". Cheap; the grid asks it while building its menu.
bool looksLikeCellClipboard (const juce::String& text);

// The copied cells, or nothing when the text is not the format, does not parse, has another
// root, holds no kit or names no slot within 0..127.
std::optional<CellClipboard> parseCellClipboard (const juce::String& text);

// The text for the given cells of `kit` (indices outside 0..127 are ignored, duplicates dropped).
// Relative sample paths stay as `kit` holds them; decoded samples and mappings do not travel.
juce::String cellClipboardText (const Kit& kit, std::vector<int> cells);

} // namespace trova
