#pragma once

// The frames of every parameter card at 100 %, in the order the layout gives them: what the
// layout computes and what the built editor shows are checked against this one table.
#include "ui/editor/CardLayout.h"

#include <vector>

namespace trova::test
{

inline std::vector<trova::cards::Card> expectedCardFrames()
{
    struct Frame
    {
        int panel;
        const char* title;
        int x, y, w, h;
    };
    static const Frame frames[] = {
        { 0, "Hüllkurve & Pitch", 16, 464, 243, 118 }, { 0, "Velocity", 271, 464, 357, 118 },
        { 0, "Wiedergabe", 640, 464, 303, 118 },       { 0, "Filter", 16, 594, 261, 118 },
        { 0, "Filter-Hüllkurve", 289, 594, 375, 118 }, { 0, "Humanize", 676, 594, 267, 118 },
        { 5, "EQ", 16, 464, 566, 118 },                { 5, "Sends", 594, 464, 350, 118 },
        { 5, "Sättigung", 16, 594, 405, 118 },         { 5, "Kompressor", 433, 594, 511, 118 },
        { 10, "Delay 1", 16, 494, 347, 107 },          { 10, "Rückkopplung", 375, 494, 251, 107 },
        { 10, "Klang", 638, 494, 305, 107 },           { 10, "Delay 2", 16, 605, 347, 107 },
        { 10, "Rückkopplung", 375, 605, 251, 107 },    { 10, "Klang", 638, 605, 305, 107 },
        { 12, "Hall", 16, 494, 421, 107 },             { 12, "Klang", 449, 494, 325, 107 },
        { 12, "Freeze", 786, 494, 157, 107 },          { 12, "IR", 16, 605, 567, 107 },
        { 12, "Klang", 595, 605, 349, 107 },           { 13, "EQ", 16, 494, 499, 140 },
        { 13, "Limiter", 527, 494, 289, 140 },         { 13, "Pegel", 828, 494, 115, 140 },
    };
    std::vector<trova::cards::Card> cards;
    for (const auto& f : frames)
        cards.push_back ({ f.panel, juce::String::fromUTF8 (f.title), f.x, f.y, f.w, f.h });
    return cards;
}

} // namespace trova::test
