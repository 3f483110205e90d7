// The grid through its interface: geometry and hit testing, refresh and the selection it keeps,
// select, key texts, the tooltip, hover, and the hit flash driven by notes through processBlock.
#include "../UiFixture.h"
#include "processor/ProcessorFixture.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "MatrixFixture.h"

#include <gtest/gtest.h>

namespace
{
using trova::test::MatrixAccess;

// Tests the grid's geometry, selection, texts and drawing by calling the component directly.
// Made-up mouse events set the hovered cell, and notes sent through `processBlock` show up as
// flashes once the grid's tick is called by hand. After a change to the kit or the grid size,
// `refresh` has to run before the grid is read. Where no other size is set, the numbers rest on
// the fixture's 4 x 8 cells.
struct Grid : trova::test::MatrixTest
{
    void setGrid (int rows, int columns)
    {
        processor.setGrid (rows, columns);
        grid->refresh();
    }

    void hover (juce::Point<float> at)
    {
        grid->mouseMove (trova::test::mouseAt (*grid, at, {}, at));
    }
};

TEST_F (Grid, CellsRunRowByRowAndGapsAndHeadersHitNothing)
{
    // 4 x 8 in 928 x 196: cells (910 - 35) / 8 = 109.375 wide, (179 - 15) / 4 = 41 high.
    const auto box = grid->cellBox (9);
    // Cell 9 is 1 x 8 + 1, the second row and column, so it lies one cell and one gap of 5 beyond
    // the headers, which take 18 on the left and 17 on top.
    EXPECT_FLOAT_EQ (box.getX(), 18.0f + 109.375f + 5.0f); // column 2
    EXPECT_FLOAT_EQ (box.getY(), 17.0f + 41.0f + 5.0f);    // row B
    EXPECT_FLOAT_EQ (box.getWidth(), 109.375f);
    EXPECT_FLOAT_EQ (box.getHeight(), 41.0f);

    EXPECT_EQ (grid->cellAt (box.getCentre()), 9);
    EXPECT_EQ (grid->cellAt (box.getTopLeft()), 9);                               // edges inclusive on top and left
    EXPECT_EQ (grid->cellAt ({ box.getRight(), box.getCentreY() }), -1);          // the gap after it
    EXPECT_EQ (grid->cellAt ({ box.getRight() + 4.9f, box.getCentreY() }), -1);
    EXPECT_EQ (grid->cellAt ({ box.getRight() + 5.0f, box.getCentreY() }), 10);
    EXPECT_EQ (grid->cellAt ({ box.getCentreX(), box.getBottom() + 2.0f }), -1);
    EXPECT_EQ (grid->cellAt ({ 10.0f, 30.0f }), -1);                              // row header
    EXPECT_EQ (grid->cellAt ({ 60.0f, 8.0f }), -1);                               // column header
    EXPECT_EQ (grid->cellAt ({ 927.0f, 195.0f }), 31);
}

// A 2 x 2 grid leaves cells 0 to 3. Hidden cells drop out of the selection, and a hidden current
// cell moves to the last one: with { 1, 2, 10 } and 10 current, 10 goes and 3 joins 1 and 2.
TEST_F (Grid, RefreshKeepsTheSelectionInsideTheGrid)
{
    setGrid (8, 16);
    struct Case
    {
        std::vector<int> selection;
        int current;
        std::vector<int> selectionAfter;
        int currentAfter;
    };
    const Case cases[] = {
        { { 10, 40 }, 10, { 3 }, 3 },          // nothing left: the moved current cell alone
        { { 1, 2, 10 }, 10, { 1, 2, 3 }, 3 },  // the moved current cell joins what is left
        { { 0, 3 }, 3, { 0, 3 }, 3 },          // all visible: unchanged
        { { 2, 50 }, 2, { 2 }, 2 },
    };
    for (const auto& c : cases)
    {
        // The previous case left the grid at 2 x 2, too small for selections such as cell 50.
        setGrid (8, 16);
        grid->select (c.selection, c.current);
        setGrid (2, 2);
        EXPECT_EQ (grid->getSelection(), c.selectionAfter) << c.current;
        EXPECT_EQ (grid->getCurrent(), c.currentAfter) << c.current;
    }
}

TEST_F (Grid, RefreshDoesNotReportASelectionChange)
{
    int calls = 0;
    grid->onSelectionChanged = [&calls] { ++calls; };
    setGrid (2, 2);
    grid->refresh();
    EXPECT_EQ (calls, 0);
}

// { 5, 2, 5 } becomes { 2, 5 }, and 7 joins because the current cell has to be selected. Each call
// reports once.
TEST_F (Grid, SelectSortsDropsDuplicatesAndAddsTheCurrentCell)
{
    int calls = 0;
    grid->onSelectionChanged = [&calls] { ++calls; };
    grid->select ({ 5, 2, 5 }, 7);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 2, 5, 7 }));
    EXPECT_EQ (grid->getCurrent(), 7);
    EXPECT_EQ (calls, 1);

    grid->select ({ 9, 1 }, 1);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 1, 9 }));
    EXPECT_EQ (calls, 2);
}

// The octave is key / 12 - 2: 60 gives 5 - 2, "C3", and 127 gives 10 - 2 with remainder 7, "G8". A
// low key of -1 means no key whatever the high one is, and a high key below the low one, as with
// 40 and 30, shows the low key alone.
TEST (KeyText, NamesTheLowestKeyOrTheRange)
{
    trova::test::LanguageScope german (trova::german);
    struct Case
    {
        int low, high;
        const char* text;
    };
    // The literal is split before "B1" because B is a hexadecimal digit and would be read into the
    // escape before it. G is not one, so the last case needs no split.
    const Case cases[] = {
        { 36, 36, "C1" },     { 36, 47, "C1\xe2\x80\x93" "B1" }, { -1, -1, "-" },  { -1, 40, "-" },
        { 60, 60, "C3" },     { 61, 61, "C#3" },                  { 0, 0, "C-2" }, { 127, 127, "G8" },
        { 40, 30, "E1" },     { 0, 127, "C-2\xe2\x80\x93G8" },
    };
    for (const auto& c : cases)
    {
        trova::Cell cell;
        cell.keyLow = c.low;
        cell.keyHigh = c.high;
        EXPECT_EQ (trova::keyText (cell), juce::String::fromUTF8 (c.text)) << c.low << " " << c.high;
    }
}

// Cell 9 is in the second row and column, "B2", and plays 36 + 9 = 45, "A1".
TEST_F (Grid, TooltipNamesTheHoveredCell)
{
    {
        auto k = processor.lockKit();
        k->kit.cells[9].name = "Kick";
        k->kit.cells[9].source = trova::Source::synth;
        k->kit.cells[10].name = "Nur ein Name"; // a name, but empty: no name in the tip
    }
    grid->refresh();

    EXPECT_EQ (grid->getTooltip(), "");
    hover (grid->cellBox (4).getCentre());
    EXPECT_EQ (grid->getTooltip(), juce::String::fromUTF8 ("Zelle 5 (A5) · Taste E1"));
    hover (grid->cellBox (9).getCentre());
    EXPECT_EQ (grid->getTooltip(), juce::String::fromUTF8 ("Zelle 10 (B2) · Kick · Taste A1"));
    hover (grid->cellBox (10).getCentre());
    EXPECT_EQ (grid->getTooltip(), juce::String::fromUTF8 ("Zelle 11 (B3) · Taste A#1"));
    hover ({ 5.0f, 5.0f });
    EXPECT_EQ (grid->getTooltip(), "");
    hover (grid->cellBox (0).getCentre());
    grid->mouseExit (trova::test::mouseAt (*grid, { -5.0f, -5.0f }, {}, { -5.0f, -5.0f }));
    EXPECT_EQ (grid->getTooltip(), "");
}

// With 16 columns, cell 17 is 1 x 16 + 1, so "B2" again, and its key 53 is F2.
TEST_F (Grid, TooltipInEnglish)
{
    trova::test::LanguageScope english (trova::english);
    processor.setGrid (8, 16);
    grid->refresh();
    hover (grid->cellBox (17).getCentre());
    EXPECT_EQ (grid->getTooltip(), juce::String::fromUTF8 ("Cell 18 (B2) · Key F2"));
}

// A hit sets the level to 1 and each later tick takes off 0.12. Eight ticks leave 0.04, and the
// ninth ends at 0 instead of -0.08.
TEST_F (Grid, AHitFlashesAndFadesOverNineTicks)
{
    processor.setPlayConfigDetails (0, 2, 44100.0, 256);
    processor.prepareToPlay (44100.0, 256);
    processor.publish();
    juce::AudioBuffer<float> audio (juce::jmax (2, processor.getTotalNumOutputChannels()), 256);
    auto play = [&] (std::initializer_list<int> notes)
    {
        juce::MidiBuffer midi;
        int at = 0;
        for (const int n : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), at++);
        audio.clear();
        processor.processBlock (audio, midi);
    };

    MatrixAccess::tick (*grid);
    EXPECT_EQ (MatrixAccess::flash (*grid, 0), 0.0f);

    play ({ 36, 36 }); // two hits of cell 0 within one tick: one flash
    MatrixAccess::tick (*grid);
    EXPECT_EQ (MatrixAccess::flash (*grid, 0), 1.0f);
    EXPECT_EQ (MatrixAccess::flash (*grid, 1), 0.0f);
    for (int t = 1; t <= 8; ++t)
    {
        MatrixAccess::tick (*grid);
        EXPECT_NEAR (MatrixAccess::flash (*grid, 0), 1.0f - 0.12f * (float) t, 1e-5f) << t;
    }
    MatrixAccess::tick (*grid); // the ninth tick after the hit
    EXPECT_EQ (MatrixAccess::flash (*grid, 0), 0.0f);

    play ({ 37 });
    MatrixAccess::tick (*grid);
    EXPECT_EQ (MatrixAccess::flash (*grid, 1), 1.0f);
    EXPECT_EQ (MatrixAccess::flash (*grid, 0), 0.0f);
    processor.releaseResources();
}

// The picture without a colour guards against a false pass: if colours were not drawn at all, 12
// and 13 would match too.
TEST_F (Grid, ColourIndicesAboveTwelveAreDrawnAsTwelve)
{
    OstrelLookAndFeel lf;
    auto picture = [&] (int colour)
    {
        {
            auto k = processor.lockKit();
            k->kit.rows = k->kit.columns = 1;
            k->kit.cells[0].colour = colour;
            k->kit.cells[0].name = "Braun";
        }
        grid->refresh();
        // Set only for the snapshot, because `lf` is local to the test and is destroyed before the
        // fixture's grid.
        grid->setLookAndFeel (&lf);
        auto image = grid->createComponentSnapshot (grid->getLocalBounds(), true, 1.0f);
        grid->setLookAndFeel (nullptr);
        return image;
    };
    const auto twelve = picture (12), thirteen = picture (13), none = picture (0);
    const juce::Image::BitmapData a (twelve, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (thirteen, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData c (none, juce::Image::BitmapData::readOnly);
    bool same = true, differs = false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            same = same && a.getPixelColour (x, y) == b.getPixelColour (x, y);
            differs = differs || a.getPixelColour (x, y) != c.getPixelColour (x, y);
        }
    EXPECT_TRUE (same);
    EXPECT_TRUE (differs);
}

} // namespace
