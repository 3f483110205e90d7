/*
 * Looks up display colours and their source names in one fixed table by a one-based index, which
 * both functions clamp alike.
 */
#include "model/CellColours.h"

namespace trova
{
namespace
{

struct CellColourEntry
{
    juce::uint32 argb;
    const char* name;
};

constexpr CellColourEntry palette[kNumCellColours] = {
    { 0xffe8453c, "Rot" },
    { 0xffff7a2a, "Orange" },
    { 0xffffcf3f, "Gelb" },
    { 0xff9be36b, "Grün" },
    { 0xff3fd0c0, "Türkis" },
    { 0xff2aa7ff, "Blau" },
    { 0xff7f8cff, "Indigo" },
    { 0xffb57bff, "Violett" },
    { 0xffe08ad8, "Pink" },
    { 0xffff8fb1, "Rosa" },
    { 0xffb0b8c8, "Grau" },
    { 0xff8a6a4a, "Braun" },
};

} // namespace

juce::uint32 cellColour (int index) noexcept
{
    // Index 1 reads entry 0; 12 and 40 both read entry 11, so no positive index runs past the
    // table.
    return index <= 0 ? 0u : palette[juce::jmin (index, kNumCellColours) - 1].argb;
}

const char* cellColourName (int index) noexcept
{
    return index <= 0 ? "" : palette[juce::jmin (index, kNumCellColours) - 1].name;
}

} // namespace trova
