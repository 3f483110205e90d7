// The card layout from the card definitions (widths as the editor defines them) to the frames and
// control boxes of every panel.
#include "ui/editor/CardLayout.h"

#include "CardFrames.h"

#include <gtest/gtest.h>

namespace
{
using namespace trova::cards;

Item knob() { return { Kind::knob, 64, false }; }
Item meter() { return { Kind::knob, 46, false }; }
Item choice (bool second = false) { return { Kind::choice, second ? 136 : 116, second }; }
Item choicePair116() { return { Kind::choice, 116, true }; } // a choice with a second at 116
Item buttons() { return { Kind::button, 96, true }; }
Item irSlot() { return { Kind::irSlot, 170, false }; }

std::vector<Item> knobs (int n, std::vector<Item> before = {})
{
    for (int i = 0; i < n; ++i)
        before.push_back (knob());
    return before;
}

// The editor's cards, in its order: the ten cell cards, then the master cards.
std::vector<Def> editorCards()
{
    std::vector<Def> d;
    d.push_back ({ 0, juce::String::fromUTF8 ("Hüllkurve & Pitch"), 0, { choice(), knob(), knob() }, false });
    d.push_back ({ 0, "Velocity", 0, knobs (6), false });
    d.push_back ({ 0, "Wiedergabe", 0, { buttons(), knob(), choice (true) }, false });
    d.push_back ({ 0, "Filter", 1, { choice(), knob(), knob() }, true });
    d.push_back ({ 0, juce::String::fromUTF8 ("Filter-Hüllkurve"), 1, knobs (6), false });
    d.push_back ({ 0, "Humanize", 1, knobs (4), true });
    d.push_back ({ 5, "EQ", 0, knobs (8), true });
    d.push_back ({ 5, "Sends", 0, knobs (4), false });
    d.push_back ({ 5, juce::String::fromUTF8 ("Sättigung"), 1, knobs (4, { choice() }), true });
    auto comp = knobs (7);
    comp.push_back (meter());
    d.push_back ({ 5, "Kompressor", 1, comp, true });
    for (int row = 0; row < 2; ++row)
    {
        d.push_back ({ 10, row == 0 ? "Delay 1" : "Delay 2", row, { choicePair116(), knob(), knob() }, true });
        d.push_back ({ 10, juce::String::fromUTF8 ("Rückkopplung"), row, knobs (4), false });
        d.push_back ({ 10, "Klang", row, knobs (5), false });
    }
    d.push_back ({ 12, "Hall", 0, knobs (3, { choicePair116() }), true });
    d.push_back ({ 12, "Klang", 0, knobs (5), false });
    d.push_back ({ 12, "Freeze", 0, { choice() }, false });
    d.push_back ({ 12, "IR", 1, knobs (3, { irSlot(), choice() }), true });
    d.push_back ({ 12, "Klang", 1, knobs (4), false });
    d.push_back ({ 13, "EQ", 0, knobs (7), true });
    auto limiter = knobs (3);
    limiter.push_back (meter());
    d.push_back ({ 13, "Limiter", 0, limiter, true });
    d.push_back ({ 13, "Pegel", 0, { knob() }, false });
    return d;
}

TEST (CardLayout, FramesOfEveryPanel)
{
    const auto expected = trova::test::expectedCardFrames();
    const auto result = layout (editorCards());
    ASSERT_EQ (result.cards.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& a = result.cards[i];
        const auto& e = expected[i];
        EXPECT_EQ (a, e) << i << ": " << a.title << " " << a.panel << " at " << a.x << ", " << a.y << " " << a.w
                         << " x " << a.h;
    }
}

TEST (CardLayout, ControlBoxesInTheirSlots)
{
    const auto defs = editorCards();
    const auto result = layout (defs);
    ASSERT_EQ (result.placements.size(), defs.size());
    using R = juce::Rectangle<int>;
    auto at = [&] (size_t def, size_t item) { return result.placements[def].items[item]; };

    // Two cell rows: a choice alone at q + 18, knobs at q, 86 high, counted 102 and 54 wide.
    EXPECT_EQ (at (0, 0).control, R (36, 508, 94, 44));
    EXPECT_TRUE (at (0, 0).second.isEmpty());
    EXPECT_EQ (at (0, 1).control, R (134, 490, 54, 86));
    // The stacked buttons and the stacked choices of "Wiedergabe".
    EXPECT_EQ (at (2, 0).control, R (662, 498, 84, 28));
    EXPECT_EQ (at (2, 0).second, R (662, 534, 84, 28));
    EXPECT_EQ (at (2, 1).control, R (752, 490, 54, 86));
    EXPECT_EQ (at (2, 2).control, R (810, 490, 112, 44));
    EXPECT_EQ (at (2, 2).second, R (810, 534, 112, 44));
    EXPECT_EQ (result.placements[3].bypass, R (16 + 261 - 54, 600, 44, 20)); // "Filter"
    EXPECT_TRUE (result.placements[4].bypass.isEmpty());

    // Two master rows: "Delay 1"'s sync and mode side by side, 94 wide, at q + 12.
    EXPECT_EQ (at (10, 0).control, R (37, 530, 94, 44));
    EXPECT_EQ (at (10, 0).second, R (139, 530, 94, 44));
    EXPECT_EQ (at (10, 1).control, R (237, 518, 54, 80));
    EXPECT_EQ (result.placements[10].bypass, R (309, 499, 44, 18));
    // "Freeze" alone, 94 wide, at q + 12; the impulse-response slot.
    EXPECT_EQ (at (18, 0).control, R (817, 530, 94, 44));
    EXPECT_EQ (at (19, 0).control, R (86, 633, 162, 72));
    EXPECT_EQ (at (19, 1).control, R (256, 641, 94, 44));

    // One row on the "Master" page: knobs at q, 104 high, at their full width; the meter too.
    EXPECT_EQ (at (21, 0).control, R (41, 524, 64, 104));
    EXPECT_EQ (at (22, 3).control, R (744, 524, 46, 104));
    EXPECT_EQ (result.placements[21].bypass, R (461, 500, 44, 20));
}

TEST (CardLayout, OneRowModesAndCrowdedRows)
{
    // A cell panel without lower cards uses the one-row mode: knobs at full width, 104 high.
    const auto single = layout ({ { 0, "A", 0, { choice (true), knob(), buttons() }, true } });
    ASSERT_EQ (single.cards.size(), 1u);
    EXPECT_EQ (single.cards[0], (Card { 0, "A", 16, 464, 296 + 160 + 24, 140 }));
    const int x = 16 + 160 / 2 + 24 / 2;
    EXPECT_EQ (single.placements[0].items[0].control, juce::Rectangle<int> (x + 4, 494 + 2, 128, 44));
    EXPECT_EQ (single.placements[0].items[0].second, juce::Rectangle<int> (x + 4, 494 + 54, 128, 44));
    EXPECT_EQ (single.placements[0].items[1].control, juce::Rectangle<int> (x + 136, 494, 64, 104));
    EXPECT_EQ (single.placements[0].items[2].control, juce::Rectangle<int> (x + 200 + 6, 494 + 14, 84, 30));
    EXPECT_EQ (single.placements[0].items[2].second, juce::Rectangle<int> (x + 200 + 6, 494 + 54, 84, 30));

    // More than fits: every card keeps its slots plus 24 and the row runs past 944.
    const auto crowded = layout ({ { 13, "A", 0, knobs (10), false }, { 13, "B", 0, knobs (10), false } });
    ASSERT_EQ (crowded.cards.size(), 2u);
    EXPECT_EQ (crowded.cards[0].w, 664);
    EXPECT_EQ (crowded.cards[1].x, 16 + 664 + 12);
    EXPECT_GT (crowded.cards[1].x + crowded.cards[1].w, 944);

    // Only lower cards: the upper row stays empty; panels without cards place nothing.
    const auto lower = layout ({ { 5, "L", 1, knobs (2), false }, { 3, "Mod", 0, knobs (2), false } });
    ASSERT_EQ (lower.cards.size(), 1u);
    EXPECT_EQ (lower.cards[0].y, 594);
    EXPECT_TRUE (lower.placements[1].items.empty());
}

} // namespace
