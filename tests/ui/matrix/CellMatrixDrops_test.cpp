// Drops onto the grid through its drag-and-drop target methods: which drags it takes, the outline
// under a drag, and what audio files, folders, cell presets, DAW text and the sample browser's
// items do to the cells and the selection.
#include "../UiFixture.h"
#include "processor/ProcessorFixture.h"
#include "support/AudioFixtures.h"
#include "support/TempDir.h"
#include "MatrixFixture.h"

#include <gtest/gtest.h>

namespace
{
using trova::test::MatrixAccess;

// Feeds drags of real files in a temporary folder into the grid's handlers and reads the outcome
// from the processor. A test builds its files with wav() or preset(), sends them with drop(), and
// calls loaded() before it looks at filled cells, because a drop leaves work queued. The selection
// and the notices are there as soon as the drop returns. Notices pile up in one list that is not
// emptied within a test.
struct Drops : trova::test::MatrixTest
{
    trova::test::TempDir temp;
    juce::StringArray notices;

    void SetUp() override
    {
        // 8 by 16 gives 128 cells, so cell 126 has a box to aim at, with just cell 127 after it.
        processor.setGrid (8, 16);
        MatrixTest::SetUp();
        grid->onNotice = [this] (const juce::String& t) { notices.add (t); };
    }

    // Missing parent folders are made first, so "Ordner/Tom 1.wav" also creates the folder. A
    // failed write is reported with EXPECT, since ASSERT needs a function that returns void.
    juce::String wav (const juce::String& relativePath)
    {
        const auto f = temp.file (relativePath);
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (trova::test::writeWav (f, trova::test::toneBuffer (1, 2000, 44100.0), 44100.0));
        return f.getFullPathName();
    }

    // Writes a kit in which cell 0 alone is filled in. The synth source lets a cell count in
    // filledCells() without any sample file, and the name later proves that the content arrived.
    juce::String preset (const juce::String& name)
    {
        trova::Kit kit;
        kit.cells[0].name = "Vom Preset";
        kit.cells[0].keyLow = kit.cells[0].keyHigh = 100; // not taken over
        kit.cells[0].source = trova::Source::synth;
        const auto f = temp.file (name);
        juce::String error;
        EXPECT_TRUE (TrovalinProcessor::writeKitFile (kit, f, false, error)) << error;
        return f.getFullPathName();
    }

    juce::Point<int> at (int cell) const { return grid->cellBox (cell).getCentre().toInt(); }

    // Moves before it drops, so the outline is set by the time of the release: it must be on the
    // aimed cell before the drop and gone (-1) after it.
    void drop (const juce::StringArray& paths, int cell)
    {
        const auto p = at (cell);
        grid->fileDragMove (paths, p.x, p.y);
        EXPECT_EQ (MatrixAccess::dropTarget (*grid), cell);
        grid->filesDropped (paths, p.x, p.y);
        EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    }

    void loaded()
    {
        trova::test::drainAll (processor);
        trova::test::drainAll (processor); // the resolve a preset queues, then what it queued
        grid->refresh();
    }

    // Ascending cell numbers. A layer or the synth source makes a cell count as filled; a name or
    // a key range alone does not.
    std::vector<int> filledCells()
    {
        std::vector<int> out;
        for (int i = 0; i < trova::kNumCells; ++i)
        {
            const auto c = processor.getCell (i);
            if (! c.layers.empty() || c.source == trova::Source::synth)
                out.push_back (i);
        }
        return out;
    }
};

TEST_F (Drops, WhatTheGridTakes)
{
    const auto audio = wav ("a.wav");
    const auto upper = wav ("B.WAV");
    temp.file ("notes.txt").replaceWithText ("x");
    temp.file ("folder").createDirectory();
    struct Case
    {
        juce::StringArray paths;
        bool taken;
    };
    // An audio path must be absolute and exist, but one usable path is enough for a whole list:
    // notes.txt alone is refused, notes.txt with a.wav is taken. The bare "a.wav" is refused
    // although the temporary folder holds that file.
    const Case cases[] = {
        { { audio }, true },
        { { upper }, true },
        { { temp.file ("folder").getFullPathName() }, true },
        { { temp.file ("missing.trovazelle").getFullPathName() }, true }, // judged by its name
        { { temp.file ("missing.wav").getFullPathName() }, false },
        { { temp.file ("notes.txt").getFullPathName() }, false },
        { { "a.wav" }, false },
        { { temp.file ("notes.txt").getFullPathName(), audio }, true },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (grid->isInterestedInFileDrag (c.paths), c.taken) << c.paths.joinIntoString (";");

    EXPECT_TRUE (grid->isInterestedInTextDrag ("file://" + audio));
    EXPECT_FALSE (grid->isInterestedInTextDrag ("just words"));

    juce::Label source;
    EXPECT_TRUE (grid->isInterestedInDragSource ({ "trovalin-browser", &source, {} }));
    // The description has to match as a whole: a longer name with the same beginning is refused,
    // and so is a void var.
    EXPECT_FALSE (grid->isInterestedInDragSource ({ "trovalin-browser2", &source, {} }));
    EXPECT_FALSE (grid->isInterestedInDragSource ({ juce::var(), &source, {} }));
}

TEST_F (Drops, FilesFoldersAndPresets)
{
    struct Case
    {
        const char* name;
        std::function<juce::StringArray()> paths;
        std::vector<int> selection; // before; current is its last entry
        int cell;
        std::vector<int> selectionAfter;
        int currentAfter;
        std::vector<int> filled;
    };
    // Audio fills cells upwards from the aimed one: three files on cell 126 reach 126 and 127, and
    // the third finds no cell. The filled cells become the selection, with the first as current. A
    // preset goes to the whole selection if the aimed cell belongs to it, so one drop on 5 fills
    // 4, 5 and 9; aimed at 6 it fills 6 alone.
    const Case cases[] = {
        { "three files on cell 126", [this] { return juce::StringArray { wav ("c.wav"), wav ("a.wav"), wav ("b.wav") }; },
          { 0 }, 126, { 126, 127 }, 126, { 126, 127 } },
        { "a folder of 20", [this]
          {
              for (int i = 1; i <= 20; ++i)
                  wav ("Ordner/Tom " + juce::String (i) + ".wav");
              return juce::StringArray { temp.file ("Ordner").getFullPathName() };
          },
          { 0 }, 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }, 0,
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 } },
        { "a preset on a selected cell", [this] { return juce::StringArray { preset ("p.trovazelle") }; },
          { 4, 9, 5 }, 5, { 4, 5, 9 }, 5, { 4, 5, 9 } },
        { "a preset on an unselected cell", [this] { return juce::StringArray { preset ("p.trovazelle") }; },
          { 4, 9, 5 }, 6, { 6 }, 6, { 6 } },
        { "audio and a preset: the audio", [this] { return juce::StringArray { preset ("p.trovazelle"), wav ("a.wav") }; },
          { 4, 5 }, 5, { 5 }, 5, { 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.newKit();
        processor.setGrid (8, 16);
        grid->refresh();
        grid->select (c.selection, c.selection.back());
        drop (c.paths(), c.cell);
        EXPECT_EQ (grid->getSelection(), c.selectionAfter);
        EXPECT_EQ (grid->getCurrent(), c.currentAfter);
        loaded();
        EXPECT_EQ (filledCells(), c.filled);
        EXPECT_EQ (notices.size(), 0) << notices.joinIntoString ("|");
    }

    // The preset's cells keep their own keys; natural order for the files.
    EXPECT_EQ (processor.getCell (5).layers.front().ref.file, "a.wav");
    // The a.wav check above reads what the last case left in cell 5, so the kit may be replaced
    // only after it.
    processor.newKit();
    processor.setGrid (8, 16);
    grid->refresh();
    drop ({ preset ("q.trovazelle") }, 3);
    loaded();
    EXPECT_EQ (processor.getCell (3).name, "Vom Preset");
    // 36 + 3, the cell's own key, not the 100 stored in the preset.
    EXPECT_EQ (processor.getCell (3).keyLow, 39);
}

TEST_F (Drops, GapsAndHeadersTakeNothingAndClearTheOutline)
{
    const juce::StringArray paths { wav ("a.wav") };
    const auto gap = juce::Point<int> (juce::roundToInt (grid->cellBox (0).getRight() + 2.0f), at (0).y);
    // In order: between cells 0 and 1, on the row letters, on the column numbers, and left of the
    // grid.
    const juce::Point<int> places[] = { gap, { 8, at (16).y }, { at (3).x, 5 }, { -3, 40 } };
    for (const auto p : places)
    {
        // Outlines cell 2 first, so the -1 below means cleared and not just never set.
        grid->fileDragMove (paths, at (2).x, at (2).y);
        EXPECT_EQ (MatrixAccess::dropTarget (*grid), 2);
        grid->fileDragMove (paths, p.x, p.y);
        EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
        grid->filesDropped (paths, p.x, p.y);
    }
    grid->fileDragMove (paths, at (2).x, at (2).y);
    grid->fileDragExit (paths);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    loaded();
    EXPECT_EQ (filledCells(), std::vector<int> {});
    EXPECT_EQ (grid->getSelection(), std::vector<int> { 0 });
}

TEST_F (Drops, APresetThatCannotBeReadSaysSo)
{
    const auto broken = temp.file ("kaputt.trovazelle");
    broken.replaceWithText ("<nicht xml");
    grid->select ({ 1, 2 }, 2);
    // The outline appears here too, since the content is not looked at until the drop. The notice
    // needs no loaded() and gives the bare file name.
    drop ({ broken.getFullPathName() }, 2);
    ASSERT_EQ (notices.size(), 1);
    EXPECT_EQ (notices[0], "Kein Zellen-Preset: kaputt.trovazelle");
    EXPECT_EQ (filledCells(), std::vector<int> {});
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 1, 2 }));
}

TEST_F (Drops, DawTextAndBrowserItems)
{
    const auto a = wav ("Text/a.wav"), b = wav ("Text/b.wav");

    // Text: paths and file URLs; beside the cells nothing, not even a notice for what is unreadable.
    grid->textDragMove ("x", at (40).x, at (40).y);
    // The outline follows the position alone: "x" names no file.
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), 40);
    grid->textDropped ("file://" + temp.file ("Text/missing.wav").getFullPathName(), 5, 5);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    EXPECT_EQ (trova::test::noticeOf (processor), "");
    grid->textDropped (a + "\n" + b, at (40).x, at (40).y);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 40, 41 }));
    loaded();
    EXPECT_EQ (filledCells(), (std::vector<int> { 40, 41 }));

    // The browser's items: its selection at the moment of the drop.
    int asked = 0;
    juce::Label source;
    const juce::DragAndDropTarget::SourceDetails item ("trovalin-browser", &source, at (60));
    grid->itemDropped (item); // no callback: nothing
    grid->browserSelection = [&] { ++asked; return juce::StringArray { b }; };
    grid->itemDragMove (item);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), 60);
    grid->itemDragExit (item);
    EXPECT_EQ (MatrixAccess::dropTarget (*grid), -1);
    grid->itemDropped (item);
    // Moving and leaving did not ask for the browser's selection. The drop did, and it used its
    // own position, as the outline was already gone.
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (grid->getSelection(), (std::vector<int> { 60 }));
    loaded();
    EXPECT_EQ (filledCells(), (std::vector<int> { 40, 41, 60 }));
}

} // namespace
