#pragma once

#include <juce_core/juce_core.h>

namespace trova
{

inline constexpr int kNumCellColours = 12;

// The grid's palette for a cell's colour index: 1..12 pick an entry (above 12
// counts as 12). The value is ARGB, so the core needs no graphics module;
// index 0 or below (no colour of its own) gives 0.
juce::uint32 cellColour (int index) noexcept;

// German source name of the colour, translated by callers; "" for index 0 or below.
const char* cellColourName (int index) noexcept;

} // namespace trova
