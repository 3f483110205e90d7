/*
 * Turns card definitions into frames and control boxes, panel by panel. For each panel it picks a
 * `Mode` of fixed offsets, sums the slot widths of every row, spreads the spare width over the
 * row's cards and then walks the slots from left to right through `place`. Measuring and placing
 * both go through `countedWidth`, which keeps the slots inside the card sized for them.
 */
#include "ui/editor/CardLayout.h"

#include <algorithm>

namespace trova::cards
{
namespace
{

// The constants of one layout mode. Offsets are from the row's top y; q is the top of the
// controls, and the control offsets are from q.
struct Mode
{
    bool twoRows = false;
    bool master = false;
    int top = 0, pitch = 0, cardHeight = 0, knobHeight = 0;
    int bypassY = 0, bypassHeight = 0, q = 0;
    int buttonY = 0, buttonHeight = 0, secondButtonY = 0;
    int choiceY = 0, secondChoiceY = 0, choiceAloneY = 0;
};

// The values fill `Mode` by position, so a field moved or inserted there shifts these numbers.
// Both two-row modes end at y 712: 464 + 130 + 118 for cells, 494 + 111 + 107 for master panels.
Mode modeFor (bool twoRows, bool master)
{
    if (! twoRows)
        return { false, master, master ? 494 : 464, 152, 140, 104, 6, 20, 30, 14, 30, 54, 2, 54, 26 };
    if (! master)
        return { true, false, 464, 130, 118, 86, 6, 20, 26, 8, 28, 44, 0, 44, 18 };
    // Two master rows: a choice and its second stand side by side at q + 12.
    return { true, true, 494, 111, 107, 80, 5, 18, 24, 8, 28, 44, 12, 12, 12 };
}

int countedWidth (const Item& item, const Mode& mode)
{
    if (! mode.twoRows)
        return item.width;
    // Wide enough for two boxes side by side: `place` makes each 204 / 2 - 8 = 94 wide, the same
    // as a lone choice in a 102-pixel slot.
    if (mode.master && item.kind == Kind::choice && item.hasSecond)
        return 204;
    // Matches exact widths, so a slot of another size, such as 96 or 170, keeps its width in
    // two-row panels too.
    switch (item.width)
    {
        case 64: return 54;
        case 116: return 102;
        case 136: return 120;
        default: return item.width;
    }
}

ItemBoxes place (const Item& item, int x, int w, int q, const Mode& mode)
{
    using R = juce::Rectangle<int>;
    switch (item.kind)
    {
        case Kind::choice:
            if (mode.twoRows && mode.master)
            {
                if (item.hasSecond)
                    return { R (x + 4, q + 12, w / 2 - 8, 44), R (x + 4 + w / 2, q + 12, w / 2 - 8, 44) };
                return { R (x + 4, q + 12, w - 8, 44), {} };
            }
            if (item.hasSecond)
                return { R (x + 4, q + mode.choiceY, w - 8, 44), R (x + 4, q + mode.secondChoiceY, w - 8, 44) };
            return { R (x + 4, q + mode.choiceAloneY, w - 8, 44), {} };

        case Kind::irSlot:
            return { R (x + 4, q + 4, w - 8, mode.knobHeight - 8), {} };

        case Kind::button:
            return { R (x + 6, q + mode.buttonY, w - 12, mode.buttonHeight),
                     item.hasSecond ? R (x + 6, q + mode.secondButtonY, w - 12, mode.buttonHeight) : R() };

        case Kind::knob:
        default:
            return { R (x, q, w, mode.knobHeight), {} };
    }
}

} // namespace

Layout layout (const std::vector<Def>& defs)
{
    Layout result;
    // Sized up front so that a placement shares its definition's index; definitions of panels
    // outside `cardPanels` keep an empty one.
    result.placements.resize (defs.size());

    for (const int panel : cardPanels)
    {
        // Settled for the whole panel before any row is placed, so the upper row turns compact as
        // well. A panel with cards in row 1 alone still puts them in the lower row.
        const bool twoRows = std::any_of (defs.begin(), defs.end(),
                                          [panel] (const Def& d) { return d.panel == panel && d.row == 1; });
        const auto mode = modeFor (twoRows, panel >= 10);

        for (int row = 0; row < (twoRows ? 2 : 1); ++row)
        {
            std::vector<size_t> members;
            for (size_t d = 0; d < defs.size(); ++d)
                if (defs[d].panel == panel && defs[d].row == row)
                    members.push_back (d);
            if (members.empty())
                continue;

            std::vector<int> sums;
            int total = 0;
            for (const auto d : members)
            {
                int s = 0;
                for (const auto& item : defs[d].items)
                    s += countedWidth (item, mode);
                sums.push_back (s);
                total += s + 24;
            }
            const int n = (int) members.size();
            // `total` already holds 24 pixels per card, which are added back after the cap. Three
            // cards of four 64-pixel knobs give 940 - 36 - 840 = 64, so 21 each and `extra` 45:
            // cards 301 wide at x 16, 329 and 642, ending at 943. When nothing is left over, the
            // share is 0.
            const int extra = std::min (160, std::max (0, (940 - 12 * n - total) / std::max (n, 1))) + 24;

            const int y = mode.top + row * mode.pitch;
            const int q = y + mode.q;
            int x = 16;
            for (size_t m = 0; m < members.size(); ++m)
            {
                const auto& def = defs[members[m]];
                auto& placement = result.placements[members[m]];
                const int width = sums[m] + extra;
                // Frames are appended in drawing order, so their index does not match that of
                // `placements`.
                result.cards.push_back ({ panel, def.title, x, y, width, mode.cardHeight });
                if (def.hasBypass)
                    placement.bypass = { x + width - 54, y + mode.bypassY, 44, mode.bypassHeight };

                // Centres the slots as a group: with `extra` 45, 22 pixels stay free on the left
                // and 23 on the right.
                int itemX = x + (width - sums[m]) / 2;
                for (const auto& item : def.items)
                {
                    const int w = countedWidth (item, mode);
                    placement.items.push_back (place (item, itemX, w, q, mode));
                    itemX += w;
                }
                x += width + 12;
            }
        }
    }
    return result;
}

} // namespace trova::cards
