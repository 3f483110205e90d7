#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The arithmetic that sizes and places the parameter cards of the editor's lower panels: card
// definitions in, card frames and the boxes of their controls out, in design pixels of the
// 960-wide surface. Pure values, so the frames can be checked without a window or a control.
namespace trova::cards
{

/** What sits in a card slot; it decides where in the slot the control goes. Meters are placed
    like knobs. */
enum class Kind
{
    knob,
    choice,
    button,
    irSlot
};

/** One slot of a card: the control's kind, its width (64 a knob, 116 a choice, 136 two stacked
    choices, 96 two stacked buttons, 170 the impulse-response slot, 46 a meter) and whether a
    second control shares it. */
struct Item
{
    Kind kind = Kind::knob;
    int width = 64;
    bool hasSecond = false;
};

/** A card as it is defined: its panel id, German title, row (0 upper, 1 lower), its slots in
    order, and whether it has a bypass button. */
struct Def
{
    int panel = 0;
    juce::String title;
    int row = 0;
    std::vector<Item> items;
    bool hasBypass = false;
};

/** One card frame as the content paints it. */
struct Card
{
    int panel = 0;
    juce::String title; // German source, translated when painted
    int x = 0, y = 0, w = 0, h = 0;

    bool operator== (const Card&) const = default;
};

/** Where the controls of one slot go; `second` is empty when the slot has no second control. */
struct ItemBoxes
{
    juce::Rectangle<int> control, second;
};

/** The boxes of one definition: its bypass button (empty when it has none) and its slots in
    order. A definition of a panel without cards (1, 2, 3, 4, 14) gets nothing. */
struct Placement
{
    juce::Rectangle<int> bypass;
    std::vector<ItemBoxes> items;
};

struct Layout
{
    std::vector<Card> cards;           // panels 0, 5, 10, 11, 12, 13 in that order, row by row
    std::vector<Placement> placements; // one per definition, in the order of the definitions
};

/** The panels whose cards are laid out, in this order. */
inline constexpr int cardPanels[] = { 0, 5, 10, 11, 12, 13 };

/** Lays every card of `defs` out. Per panel a mode applies: two rows (cell panels 0, 5 or master
    panels 10 and up) when any of its cards sits in row 1, else one row. In each row the cards
    share the free width of the 940-px strip equally, at most 160 extra pixels each, and never
    get narrower than their slots plus 24 pixels. */
Layout layout (const std::vector<Def>& defs);

} // namespace trova::cards
