/*
 * Keeps the grid's copies of the kit's cells and turns them into boxes, hit tests, tooltips and
 * pixels. Data comes in two ways: refresh copies layout and cells under the kit lock, and
 * timerCallback polls the hit counters and turns changes into fading flash levels. A change in the
 * kit therefore shows only after the next refresh. Painting, hover and flash repaints all take
 * their places from cellSize and cellBox, so what is drawn and what is hit agree. refresh and
 * select both leave the selection sorted, without duplicates and holding the current cell, which
 * their binary searches rely on.
 */
#include "ui/matrix/CellMatrix.h"

#include "i18n/I18n.h"
#include "model/CellColours.h"
#include "processor/TrovalinProcessor.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{


// An alpha level as its byte: round(255 x level), 0 at or below 0, 255 at or above 1.
juce::uint8 alphaByte (float level) noexcept
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0 and does not
    // reach lround.
    if (! (level > 0.0f))
        return 0;
    if (level >= 1.0f)
        return 255;
    // Halves round up: level 0.5 gives 127.5 and so 128.
    return (juce::uint8) std::lround (255.0f * level);
}

juce::String withoutExtension (const juce::String& fileName)
{
    // Only the last dot counts: "kick.v2.wav" becomes "kick.v2", and a name without a dot stays
    // whole.
    const int dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 ? fileName.substring (0, dot) : fileName;
}

// The text a cell that shows a name shows as its name.
juce::String nameOf (const trova::Cell& c, bool showSampleNames)
{
    // The file name comes from the first layer's reference, not from its audio, so it is there
    // even while the layer's sample pointer is null.
    if (showSampleNames && c.source == trova::Source::sample && ! c.layers.empty())
        return withoutExtension (c.layers.front().ref.file);
    return c.displayName();
}

juce::String noteName (int note)
{
    // Sharps, with the octave number, counted so that note 60 is C3: 61 reads "C#3".
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

} // namespace

namespace trova
{
juce::String keyText (const trova::Cell& cell)
{
    // A negative low key marks a cell without a key; the high key is then not looked at.
    if (cell.keyLow < 0)
        return "-";
    auto text = noteName (cell.keyLow);
    if (cell.keyLow < cell.keyHigh)
        text << tr ("–") << noteName (cell.keyHigh);
    return text;
}
} // namespace trova

CellMatrix::CellMatrix (TrovalinProcessor& p) : processor (p)
{
    // Without keyboard focus the component would get no key presses, and Shift+M and Shift+S would
    // do nothing.
    setWantsKeyboardFocus (true);
    refresh();
    startTimerHz (30);
}

CellMatrix::~CellMatrix() = default;

int CellMatrix::visibleCells() const noexcept
{
    // The upper limit keeps loops over the visible cells inside the 128-entry arrays: 4 x 8 gives
    // 32, 12 x 12 gives 128 and not 144.
    return juce::jlimit (0, trova::kNumCells, rows * columns);
}

const trova::Cell& CellMatrix::cellCopy (int i) const noexcept
{
    // An index outside the array gives the nearest end, so -1 reads cell 0. The reference points
    // into the grid's own copies, whose contents change with the next refresh.
    return cells[(size_t) juce::jlimit (0, trova::kNumCells - 1, i)];
}

void CellMatrix::refresh()
{
    {
        // One look at the kit: the grid's layout and cells from the same moment.
        const auto k = processor.lockKit();
        rows = k->kit.rows;
        columns = k->kit.columns;
        showSampleNames = k->kit.showSampleNames;
        fullColour = k->kit.fullColour;
        // Hidden cells are copied too, since cellCopy answers for every index and not just for the
        // visible ones. The lock ends with this block; the clamping below needs only the copies.
        for (int i = 0; i < trova::kNumCells; ++i)
            cells[(size_t) i] = k->kit.cells[(size_t) i];
    }

    const int n = visibleCells();
    // remove_if keeps the order, so the selection stays sorted for the search below. Going from 4
    // x 8 to 4 x 4 with {3, 20} selected and 20 current leaves {3}, moves current to 15 and ends
    // with {3, 15}.
    selection.erase (std::remove_if (selection.begin(), selection.end(), [n] (int i) { return i >= n; }),
                     selection.end());
    // With no visible cell current becomes -1 and enters the selection as such; paint skips it by
    // its range check.
    if (current >= n)
        current = n - 1;
    // The current cell stays one of the selection, also when it moved onto a cell that was not
    // selected: every view edits the selection with the current cell as its anchor.
    if (! std::binary_search (selection.begin(), selection.end(), current))
        selection.insert (std::upper_bound (selection.begin(), selection.end(), current), current);
    repaint();
}

void CellMatrix::select (std::vector<int> newSelection, int newCurrent)
{
    // unique drops only neighbouring duplicates, so the sort has to come first. {5, 2, 5} with
    // current 3 becomes {2, 5}, then {2, 3, 5}.
    std::sort (newSelection.begin(), newSelection.end());
    newSelection.erase (std::unique (newSelection.begin(), newSelection.end()), newSelection.end());
    current = newCurrent;
    if (! std::binary_search (newSelection.begin(), newSelection.end(), current))
        newSelection.insert (std::upper_bound (newSelection.begin(), newSelection.end(), current), current);
    selection = std::move (newSelection);
    repaint();
    // Called last, so that a listener asking getSelection or getCurrent gets the new state.
    if (onSelectionChanged)
        onSelectionChanged();
}

// ---- geometry ----

CellMatrix::CellSize CellMatrix::cellSize() const noexcept
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // At least one row and column, so that an empty layout does not divide by zero.
    const int c = juce::jmax (1, columns), r = juce::jmax (1, rows);
    // What the header and the gaps leave is shared out evenly: 453 px wide with 8 columns is (453
    // - 18 - 7 x 5) / 8 = 50 px a cell. A component too small for its gaps gives a negative size;
    // cellAt then finds no cell, and paintCell clamps its rectangles to 0.
    return { (juce::jmax (w - rowHeaderWidth, 0.0f) - gap * (float) (c - 1)) / (float) c,
             (juce::jmax (h - columnHeaderHeight, 0.0f) - gap * (float) (r - 1)) / (float) r };
}

juce::Rectangle<float> CellMatrix::cellBox (int i) const noexcept
{
    const auto s = cellSize();
    const int c = juce::jmax (1, columns);
    // With 8 columns, cell 12 lies in column 4 of row 1; at 50 x 40 px a cell its box starts at x
    // = 18 + 4 x 55 = 238 and y = 17 + 45 = 62.
    const int col = i % c, row = i / c;
    return { rowHeaderWidth + (float) col * (s.w + gap), columnHeaderHeight + (float) row * (s.h + gap), s.w, s.h };
}

int CellMatrix::cellAt (juce::Point<float> p) const noexcept
{
    const int n = visibleCells();
    for (int i = 0; i < n; ++i)
    {
        const auto b = cellBox (i);
        // Right and bottom edges are exclusive.
        if (b.getX() <= p.x && p.x < b.getRight() && b.getY() <= p.y && p.y < b.getBottom())
            return i;
    }
    return -1;
}

// ---- tooltip and hover ----

juce::String CellMatrix::getTooltip()
{
    if (hover < 0)
        return {};
    const int c = juce::jmax (1, columns);
    const auto& cell = cellCopy (hover);
    auto tip = trova::tr ("Zelle %1", juce::String (hover + 1));
    // Row letter and column number match the painted headers: index 12 with 8 columns is cell 13,
    // "B5".
    tip << " (" << juce::String::charToString ((juce::juce_wchar) ('A' + hover / c)) << juce::String (hover % c + 1) << ")";
    // The display name is used here even while the grid shows sample file names.
    if (cell.hasSound())
        tip << trova::tr (" · ") << cell.displayName();
    tip << trova::tr (" · Taste ") << trova::keyText (cell);
    return tip;
}

void CellMatrix::mouseMove (const juce::MouseEvent& e)
{
    const int h = cellAt (e.position);
    if (h != hover)
    {
        hover = h;
        // Hovering changes the picture: a large cell that is otherwise without M and S badges
        // shows them while the mouse is over it.
        repaint();
    }
}

void CellMatrix::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

// ---- flash timer ----

void CellMatrix::timerCallback()
{
    if (rows * columns <= 0)
        return;
    const auto& hits = processor.readOuts().hitCounts;
    const int n = visibleCells();
    for (int i = 0; i < n; ++i)
    {
        // Relaxed order is enough, as nothing but the number itself is read from it. Several hits
        // between two ticks make one flash.
        const int h = hits[(size_t) i].load (std::memory_order_relaxed);
        bool changed = false;
        if (h != lastHits[(size_t) i])
        {
            lastHits[(size_t) i] = h;
            flash[(size_t) i] = 1.0f;
            changed = true;
        }
        else if (flash[(size_t) i] > 0.0f)
        {
            // After eight steps 0.04 is left, and the ninth clamps to 0. That last step still
            // counts as a change, so the repaint removes the rest of the flash.
            flash[(size_t) i] = juce::jmax (0.0f, flash[(size_t) i] - flashStep);
            changed = true;
        }
        // Only the flashing cells: a playing kit would otherwise repaint the whole grid 30 times
        // a second.
        if (changed)
            repaint (cellBox (i).getSmallestIntegerContainer());
    }
}

// ---- painting ----

void CellMatrix::paint (juce::Graphics& g)
{
    const int n = visibleCells();
    const auto size = cellSize();
    const int c = juce::jmax (1, columns), r = juce::jmax (1, rows);

    // Headers: column numbers on top, row letters on the left.
    g.setColour (ostrel::cardText);
    g.setFont (ostrel::font (12.0f, juce::Font::bold));
    // Headers step by the same cell size plus gap as cellBox, which keeps them centred on their
    // columns and rows.
    for (int col = 0; col < c; ++col)
        g.drawText (juce::String (col + 1),
                    juce::Rectangle<float> (rowHeaderWidth + (float) col * (size.w + gap), 0.0f, size.w, 15.0f),
                    juce::Justification::centred, true);
    for (int row = 0; row < r; ++row)
        g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + row)),
                    juce::Rectangle<float> (0.0f, columnHeaderHeight + (float) row * (size.h + gap), 15.0f, size.h),
                    juce::Justification::centred, true);

    // The list becomes one flag per cell, so the loop below need not search it for each cell. The
    // range check matters because select takes indices as given.
    std::array<bool, trova::kNumCells> selected {};
    for (const int i : selection)
        if (i >= 0 && i < trova::kNumCells)
            selected[(size_t) i] = true;

    for (int i = 0; i < n; ++i)
    {
        const auto box = cellBox (i);
        // The timer invalidates this same integer rectangle, so a flash tick redraws the flashing
        // cells without painting the whole grid.
        if (g.clipRegionIntersects (box.getSmallestIntegerContainer()))
            paintCell (g, i, box, selected[(size_t) i]);
    }
}

// Paints one cell from back to front, so the order of the steps decides what covers what. The text
// rectangle is used up on the way: small badges, then the key text, cut their width off its right
// end, and the name gets what remains.
void CellMatrix::paintCell (juce::Graphics& g, int i, juce::Rectangle<float> box, bool isSelected) const
{
    const auto& cell = cells[(size_t) i];
    const bool filled = cell.hasSound();
    // Pulled in by half a pixel so that the 1 px outline, which is centred on its path, stays
    // within the box.
    const juce::Rectangle<float> rect (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (box.getWidth() - 1.0f, 0.0f),
                                       juce::jmax (box.getHeight() - 1.0f, 0.0f));
    // The corner radius grows with the height and stops at 9 px, reached at a height of 50.
    const float k = juce::jmin (0.18f * rect.getHeight(), 9.0f);
    // One pixel further in for the thicker outlines: a 2 px line then ends at the edge of rect.
    const auto inset = juce::Rectangle<float> (rect.getX() + 1.0f, rect.getY() + 1.0f, juce::jmax (rect.getWidth() - 2.0f, 0.0f),
                                               juce::jmax (rect.getHeight() - 2.0f, 0.0f));

    // 1. Background.
    if (! filled)
    {
        g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) (isSelected ? 0xe6 : 0x8c)));
        g.fillRoundedRectangle (rect, k);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (ostrel::navyTop.brighter (isSelected ? 0.35f : 0.12f), rect.getX(), rect.getY(),
                                                 ostrel::navyDeep, rect.getX(), rect.getBottom(), false));
        g.fillRoundedRectangle (rect, k);
    }

    // 2. Colour.
    const bool stripe = cell.colour > 0 && ! fullColour;
    if (cell.colour > 0)
    {
        const juce::Colour col (trova::cellColour (cell.colour));
        if (fullColour)
        {
            // The gradient ends at two thirds of the colour, 240 becoming 160. The products are
            // computed as int, so doubling a byte does not overflow.
            const juce::Colour bottom ((juce::uint8) (col.getRed() * 2 / 3), (juce::uint8) (col.getGreen() * 2 / 3),
                                       (juce::uint8) (col.getBlue() * 2 / 3), (juce::uint8) (isSelected ? 0xb2 : 0x8c));
            g.setGradientFill (juce::ColourGradient (col.withAlpha ((juce::uint8) (isSelected ? 0xc7 : 0x9e)), rect.getX(), rect.getY(),
                                                     bottom, rect.getX(), rect.getBottom(), false));
            g.fillRoundedRectangle (rect, k);
        }
        else
        {
            // A faint tint over the whole cell, then the stripe in the colour itself along the
            // left edge.
            g.setColour (col.withAlpha ((juce::uint8) 0x29));
            g.fillRoundedRectangle (rect, k);
            g.setColour (col);
            g.fillRoundedRectangle (rect.getX() + 1.5f, rect.getY() + 3.0f, 4.0f, juce::jmax (rect.getHeight() - 6.0f, 0.0f), 2.0f);
        }
    }

    // 3. Hit flash, drawn at half its level.
    if (flash[(size_t) i] > 0.0f)
    {
        // A fresh flash is drawn with alpha 128, one tick later (0.88) with 112.
        g.setColour (ostrel::sunOrange.withAlpha (alphaByte (flash[(size_t) i] * 0.5f)));
        g.fillRoundedRectangle (rect, k);
    }

    // 4. Content: the drum-synth curve or the sample's thumbnail.
    const juce::Rectangle<float> area (rect.getX() + 10.0f, rect.getY() + 6.0f, juce::jmax (rect.getWidth() - 20.0f, 0.0f),
                                       juce::jmax (rect.getHeight() - 12.0f, 0.0f));
    if (cell.source == trova::Source::synth)
    {
        juce::Path curve;
        // Up to the top within 3 px, then a decay to the bottom right. The control point sits on
        // the bottom line at 18 % of the width, which makes the fall steep first and flat later.
        // No setting of the cell goes into the shape.
        curve.startNewSubPath (area.getX(), area.getBottom());
        curve.lineTo (area.getX() + 3.0f, area.getY());
        curve.quadraticTo (area.getX() + 0.18f * area.getWidth(), area.getBottom(), area.getRight(), area.getBottom());
        g.setColour (ostrel::sunYellow.withAlpha ((juce::uint8) 0x38));
        g.strokePath (curve, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    else if (! cell.layers.empty() && cell.layers.front().sample != nullptr)
    {
        const auto& peaks = cell.layers.front().sample->peaks;
        // One bar every 2 px: a cell 100 px wide has 80 px for the thumbnail and gets 40 bars.
        // Very narrow cells still get one.
        const int bars = (int) ((rect.getWidth() - 20.0f) / 2.0f);
        const int count = bars >= 2 ? bars : 1;
        const float centre = area.getY() + area.getHeight() / 2.0f;
        const auto buckets = (double) peaks.size();
        juce::RectangleList<float> thumbnail;
        for (int b = 0; b < count && ! peaks.empty(); ++b)
        {
            // Each bar shows one bucket, picked evenly: with 256 buckets and 40 bars, the last bar
            // takes 249. Since b stays below count, the index stays below the number of buckets.
            // With fewer buckets than bars, neighbours repeat.
            const auto j = (size_t) (buckets * b / count);
            const auto& pk = peaks[j];
            const float m = juce::jmax (std::abs (pk.first), std::abs (pk.second)) * area.getHeight() / 2.0f;
            // Bars 1.2 px wide at a step of 2 px cannot overlap, so merging would be wasted work.
            // The minimum height of 1 px keeps silence visible as a thin line.
            thumbnail.addWithoutMerging ({ area.getX() + 2.0f * (float) b, centre - m, 1.2f, juce::jmax (2.0f * m, 1.0f) });
        }
        g.setColour (ostrel::softBlue.withAlpha ((juce::uint8) 0x33));
        g.fillRectList (thumbnail);
    }

    // 5. Outline.
    if (i == dropTarget)
    {
        g.setColour (ostrel::sunOrange);
        g.drawRoundedRectangle (inset, k, 2.5f);
    }
    else if (i == current)
    {
        // Decided before the plain selection, because the current cell is part of it and would
        // otherwise get the blue outline.
        g.setColour (ostrel::sunYellow);
        g.drawRoundedRectangle (inset, k, 2.0f);
    }
    else if (isSelected)
    {
        g.setColour (ostrel::softBlue);
        g.drawRoundedRectangle (inset, k, 2.0f);
    }
    else
    {
        g.setColour (filled ? ostrel::cardLine2 : ostrel::cardLine);
        g.drawRoundedRectangle (rect, k, 1.0f);
    }

    // 6. Text area.
    const float s = stripe ? 3.0f : 0.0f;
    // With a stripe the text starts 12 px in and not 9, and is 3 px narrower, so its right end
    // stays where it was.
    juce::Rectangle<float> text (rect.getX() + 9.0f + s, rect.getY() + 4.0f,
                                 juce::jmax (juce::jmax (rect.getWidth() - 18.0f, 0.0f) - s, 0.0f),
                                 juce::jmax (rect.getHeight() - 8.0f, 0.0f));

    // 7. Name and its colour.
    const bool showsName = filled || cell.name.isNotEmpty();
    auto name = showsName ? nameOf (cell, showSampleNames) : juce::String();
    juce::Colour nameColour = juce::Colours::white;
    if (! cell.layers.empty() && cell.layers.front().missing)
    {
        // The mark joins the name before any layout, so the font and the fitting below work with
        // the finished text. Only the first layer is asked.
        name << " ?";
        nameColour = ostrel::sunOrange;
    }
    else if (cell.source == trova::Source::synth)
    {
        nameColour = ostrel::sunYellow;
    }

    // 8. Small cells lay their M and S badges out at the right end of the text area.
    const bool small = rect.getHeight() < 30.0f || rect.getWidth() < 60.0f;
    // A badge that is not taken stays an empty rectangle, which step 12 reads as nothing to draw.
    juce::Rectangle<float> soloBadge, muteBadge;
    if (small && (cell.mute || cell.solo))
    {
        const float bh = juce::jmin (rect.getHeight() - 4.0f, 13.0f);
        const float top = text.getY() + (text.getHeight() - bh) / 2.0f;
        // Cuts a badge off the right end of the text area, then up to 2 px of spacing; the limits
        // keep the width from going below 0. Solo goes first and so stands outermost. With both
        // badges, 50 px of text width shrink to 35, then 20, and to 19 after the last pixel below.
        auto take = [&text, bh, top]
        {
            const float w = juce::jmin (text.getWidth(), 13.0f);
            const juce::Rectangle<float> badge (text.getRight() - w, top, w, bh);
            text.setWidth (text.getWidth() - w);
            text.setWidth (text.getWidth() - juce::jmin (text.getWidth(), 2.0f));
            return badge;
        };
        if (cell.solo)
            soloBadge = take();
        if (cell.mute)
            muteBadge = take();
        text.setWidth (juce::jmax (text.getWidth() - 1.0f, 0.0f));
    }

    // 9. Name and key text.
    const auto keys = trova::keyText (cell);
    if (showsName && text.getHeight() < 32.0f)
    {
        // Three quarters of the text height, held between 9.5 and 13: a height of 15 gives 11.25,
        // and 24 gives 13.
        const float f = 0.75f * text.getHeight() < 9.5f ? 9.5f : juce::jmin (13.0f, 0.75f * text.getHeight());
        const float lh = juce::jmin (f + 4.0f, text.getHeight());
        const float top = text.getY() + (text.getHeight() - lh) / 2.0f;
        const auto keyFont = ostrel::font (f - 1.5f, juce::Font::bold);
        const float kw = keyFont.getStringWidthFloat (keys) + 4.0f;
        // The key text appears only if the name keeps at least 34 px. With 34 px for the keys, a
        // text width of 80 leaves 46 and shows them; 60 would leave 26, so the name gets it all.
        if (text.getWidth() - kw >= 34.0f)
        {
            const float w = juce::jmin (text.getWidth(), kw);
            g.setColour (ostrel::sky);
            g.setFont (keyFont);
            g.drawText (keys, juce::Rectangle<float> (text.getRight() - w, top, w, lh), juce::Justification::centredRight, false);
            text.setWidth (text.getWidth() - w);
        }
        g.setColour (nameColour);
        g.setFont (ostrel::font (f, juce::Font::bold, name));
        // One line, squeezed to 70 % of its width at most before it is shortened.
        g.drawFittedText (name, juce::Rectangle<float> (text.getX(), top, text.getWidth(), lh).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.7f);
    }
    else if (showsName)
    {
        // Name and key lines take up to 18 and 14 px, together the 32 px from which this two-line
        // layout is chosen.
        const float nh = juce::jmin (text.getHeight(), 18.0f);
        g.setColour (nameColour);
        g.setFont (ostrel::font (13.5f, juce::Font::bold, name));
        g.drawFittedText (name, juce::Rectangle<float> (text.getX(), text.getY(), text.getWidth(), nh).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.7f);
        // setY moves the rectangle without changing its height, so the height has to be reduced
        // separately to keep the bottom edge in place.
        text.setY (text.getY() + nh);
        text.setHeight (text.getHeight() - nh);
        const float kh = juce::jmin (text.getHeight(), 14.0f);
        g.setColour (ostrel::sky);
        g.setFont (ostrel::font (12.0f, juce::Font::bold));
        g.drawText (keys, juce::Rectangle<float> (text.getX(), text.getBottom() - kh, text.getWidth(), kh),
                    juce::Justification::bottomLeft, true);
    }
    else
    {
        g.setColour (ostrel::cardText.withAlpha ((juce::uint8) 0x8c));
        g.setFont (ostrel::font (12.0f));
        g.drawText (keys, text, juce::Justification::centred, true);
    }

    // 10. Large M and S badges along the bottom edge.
    if (! small && (filled || cell.mute || cell.solo || i == hover))
    {
        g.setFont (ostrel::font (11.5f, juce::Font::bold));
        // Placed from the box's lower right corner: mute from 40 to 23 px left of the right edge,
        // solo from 21 to 4, with 2 px between them.
        const juce::Rectangle<float> mute (box.getRight() - 40.0f, box.getBottom() - 17.0f, 17.0f, 14.0f);
        const juce::Rectangle<float> solo (box.getRight() - 21.0f, box.getBottom() - 17.0f, 17.0f, 14.0f);
        g.setColour (cell.mute ? ostrel::sunOrange : ostrel::navyDeep.withAlpha ((juce::uint8) 0xcc));
        g.fillRoundedRectangle (mute, 3.0f);
        g.setColour (cell.mute ? ostrel::navyDeep : ostrel::cardText);
        g.drawText ("M", mute, juce::Justification::centred, true);
        g.setColour (cell.solo ? ostrel::sunYellow : ostrel::navyDeep.withAlpha ((juce::uint8) 0xcc));
        g.fillRoundedRectangle (solo, 3.0f);
        g.setColour (cell.solo ? ostrel::navyDeep : ostrel::cardText);
        g.drawText ("S", solo, juce::Justification::centred, true);
    }

    // 11. Mute veil; a large cell keeps its badge strip clear.
    if (cell.mute)
    {
        g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0x80));
        // The veil of a large cell ends half a pixel above its badges. In a small cell it covers
        // everything so far, which is why the small badges are drawn after it.
        g.fillRoundedRectangle (small ? rect : rect.withHeight (juce::jmax (rect.getHeight() - 17.0f, 0.0f)), k);
    }

    // 12. Small badges, last.
    if (! soloBadge.isEmpty() || ! muteBadge.isEmpty())
    {
        g.setFont (ostrel::font (10.0f, juce::Font::bold));
        auto badge = [&g] (juce::Rectangle<float> r, juce::Colour fill, const char* letter)
        {
            // One of the two may be empty, when only mute or only solo is on or no width was left
            // for it.
            if (r.isEmpty())
                return;
            g.setColour (fill);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (ostrel::navyDeep);
            g.drawText (letter, r, juce::Justification::centred, false);
        };
        badge (soloBadge, ostrel::sunYellow, "S");
        badge (muteBadge, ostrel::sunOrange, "M");
    }
}
