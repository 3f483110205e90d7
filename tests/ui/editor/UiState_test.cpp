// The window's layout kept by the processor: what an editor restores when it opens, what it
// stores when the layout changes, and that nothing half-restored is stored on the way.
#include "EditorFixture.h"

#include <atomic>
#include <thread>

namespace
{
using trova::test::EditorTest;
using UiState = TrovalinProcessor::UiState;

// The stored layout lives in the processor and outlives its editors, so a test can close the
// fixture's editor, put a layout in place and open a new one on it. The new editor takes its
// window and selection from that layout; changes made in an open one are written back.
struct UiStateTest : EditorTest
{
    void reopen (const UiState& ui)
    {
        // The old editor goes first, so its own layout can't be written over the one given here.
        editor.reset();
        processor.setUiState (ui);
        open();
    }
};

// Field by field, so a failure names the one that differs and the others are still compared. A
// field added to UiState goes unnoticed here until it gets a line of its own.
void expectSame (const UiState& a, const UiState& b)
{
    EXPECT_EQ (a.focus, b.focus);
    EXPECT_EQ (a.selection, b.selection);
    EXPECT_EQ (a.panel, b.panel);
    EXPECT_EQ (a.relative, b.relative);
    EXPECT_EQ (a.browserFolder, b.browserFolder);
    EXPECT_EQ (a.browserLarge, b.browserLarge);
    EXPECT_EQ (a.scale, b.scale);
    EXPECT_EQ (a.keyboard, b.keyboard);
    EXPECT_EQ (a.browserOpen, b.browserOpen);
    EXPECT_EQ (a.browserWidth, b.browserWidth);
    EXPECT_EQ (a.browserOverlay, b.browserOverlay);
    EXPECT_EQ (a.midiSelect, b.midiSelect);
}

TEST_F (UiStateTest, TheStoredLayoutSizesTheWindow)
{
    struct Case
    {
        int scale;
        bool keyboard, browser, overlay;
        int browserWidth;
        int width, height;
    };
    // The width is 960, plus the browser's width if it is open and not overlaid, times scale /
    // 100; the height is 720, or 770 with the keyboard, times the same. Second row: (960 + 400) x
    // 1.5 = 2040 and 770 x 1.5 = 1155. Heights drop the remainder too: 770 x 75 / 100 = 577.5
    // gives 577.
    const Case cases[] = {
        { 100, false, false, false, 340, 960, 720 },
        { 150, true, true, false, 400, 2040, 1155 },
        { 75, false, true, false, 341, 975, 540 }, // (1301 x 75) / 100, remainder dropped
        { 75, true, false, false, 340, 720, 577 },
        { 200, false, true, true, 520, 1920, 1440 }, // an overlaid browser adds no width
        { 60, true, false, false, 340, 576, 462 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        UiState ui;
        ui.scale = c.scale;
        ui.keyboard = c.keyboard;
        ui.browserOpen = c.browser;
        ui.browserOverlay = c.overlay;
        ui.browserWidth = c.browserWidth;
        reopen (ui);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->keyboard.isVisible(), c.keyboard);
        EXPECT_EQ (editor->browser.isVisible(), c.browser);
        EXPECT_TRUE (editor->isResizable());
        // The ratio is that of the unscaled layout, so the scale has no part in it: 1360 / 770,
        // about 1.766, for the second row.
        EXPECT_NEAR (editor->updateWindowLimits(), (double) (c.browser && ! c.overlay ? 960 + c.browserWidth : 960)
                                                       / (c.keyboard ? 770 : 720), 1e-12);
        EXPECT_EQ (processor.getUiState().scale, c.scale); // read back from the window as stored
    }
}

TEST_F (UiStateTest, ANewProcessorOpensTheDesignSize)
{
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (editor->focusCell, 0);
    EXPECT_EQ (editor->matrix.getSelection(), std::vector<int> { 0 });
    EXPECT_EQ (editor->panel, 0);
    EXPECT_TRUE (editor->tabButtons[0].getToggleState());
    // Opening the editor must leave the stored defaults as they were.
    expectSame (processor.getUiState(), UiState());
}

TEST_F (UiStateTest, AHostResizeStoresTheScale)
{
    struct Case
    {
        int height;
        bool keyboard;
        int scale;
    };
    // The height gives the scale, measured against 720 or, with the keyboard, 770: 1000 / 720 =
    // 1.389 gives 139. 1500 and 300 come to 208 and 42 and are held to 200 and 60. In the keyboard
    // row the width is 1540, which against 960 would give 160, so the expected 150 can't come from
    // the width.
    const Case cases[] = { { 1000, false, 139 }, { 1500, false, 200 }, { 300, false, 60 },
                           { 1080, false, 150 }, { 1155, true, 150 },  { 733, false, 102 } };
    for (const auto& c : cases)
    {
        // Set before the resize, because the resize stores the scale and the scale depends on
        // whether the keyboard shows.
        editor->keyboard.setVisible (c.keyboard);
        editor->setSize (c.height * 4 / 3, c.height);
        EXPECT_EQ (processor.getUiState().scale, c.scale) << c.height;
    }
    EXPECT_FALSE (processor.getUiState().keyboard);
}

TEST_F (UiStateTest, ChangesAreStoredAtOnce)
{
    editor->matrix.select ({ 3, 4, 9 }, 4);
    auto ui = processor.getUiState();
    EXPECT_EQ (ui.focus, 4);
    EXPECT_EQ (ui.selection, (std::vector<int> { 3, 4, 9 }));

    editor->showPanel (12);
    EXPECT_EQ (processor.getUiState().panel, 12);

    editor->relative = true;
    editor->storeUiState();
    EXPECT_TRUE (processor.getUiState().relative);

    // The single-field writers keep every other field.
    processor.setUiState ([&] { auto u = processor.getUiState(); u.browserFolder = "/home/demo/Samples"; return u; }());
    // The folder was put into the processor without the editor's doing, so showPanel has to change
    // the panel within the stored layout and not replace the whole of it.
    editor->showPanel (5);
    ui = processor.getUiState();
    EXPECT_EQ (ui.browserFolder, "/home/demo/Samples");
    EXPECT_EQ (ui.panel, 5);
}

TEST_F (UiStateTest, ASecondEditorRestoresTheLayoutAndStoresNothingHalfBuilt)
{
    editor->matrix.select ({ 2, 5, 6 }, 5);
    editor->showPanel (13);
    editor->relative = true;
    editor->keyboard.setVisible (true);
    {
        auto ui = processor.getUiState();
        ui.browserWidth = 400;
        processor.setUiState (ui);
    }
    editor->browser.setVisible (true);
    // Comes after the keyboard and browser are shown, so the window is sized for both and the
    // layout read next already holds them.
    editor->applyScale (1.25);
    const auto stored = processor.getUiState();
    EXPECT_EQ (stored.scale, 125);
    EXPECT_TRUE (stored.keyboard);
    EXPECT_TRUE (stored.browserOpen);
    EXPECT_TRUE (stored.relative);

    // A second editor on the same processor, the first one still open.
    TrovalinEditor second (processor);
    trova::test::EditorAccess::stopClocks (second);
    EXPECT_EQ (second.focusCell, 5);
    EXPECT_EQ (second.matrix.getSelection(), (std::vector<int> { 2, 5, 6 }));
    EXPECT_EQ (second.panel, 13);
    EXPECT_TRUE (second.masterTab.getToggleState());
    EXPECT_EQ (second.masterPage, 13);
    EXPECT_TRUE (second.relative);
    EXPECT_TRUE (second.keyboard.isVisible());
    EXPECT_TRUE (second.browser.isVisible());
    // (960 + 400) x 125 / 100 = 1700, and 770 x 125 / 100 = 962.5 is cut to 962. That height still
    // reads back as 125 (962 / 770 = 1.249, rounded), so opening doesn't shift the stored scale.
    EXPECT_EQ (second.getWidth(), 1700);
    EXPECT_EQ (second.getHeight(), 962);
    EXPECT_FALSE (second.restoring);
    expectSame (processor.getUiState(), stored);

    // And once more without the first one.
    editor.reset();
    open();
    expectSame (processor.getUiState(), stored);
    EXPECT_EQ (editor->panel, 13);
}

TEST_F (UiStateTest, WhileAnEditorOpensTheStoredLayoutNeverChanges)
{
    // What a host saving its state at any moment during the construction would see: a
    // thread reads the stored layout over and over while editors open on it.
    editor->matrix.select ({ 7, 8 }, 8);
    editor->showPanel (12);
    editor->applyScale (1.5);
    editor.reset();
    // Taken once the editor is gone and before the thread starts, so it is a fixed value to
    // compare with.
    const auto stored = processor.getUiState();

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, changed { 0 };
    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto ui = processor.getUiState();
            // A default focus or panel, or the scale of a window not yet at its size, would show
            // here if it were stored even briefly.
            if (ui.focus != stored.focus || ui.selection != stored.selection || ui.panel != stored.panel
                || ui.scale != stored.scale)
                ++changed;
            ++reads;
        }
    });
    for (int i = 0; i < 10; ++i)
    {
        open();
        editor.reset();
    }
    // The thread's loop ends only on this flag, so it is raised before join. The join in turn
    // comes before the counters are judged and before the locals the thread holds by reference go
    // away.
    done = true;
    reader.join();
    // No changes seen would mean nothing if the thread had not read at least once.
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (changed.load(), 0);
    expectSame (processor.getUiState(), stored);
}

TEST_F (UiStateTest, AnOldStateWithTheBrowserPanelOpensTheBrowser)
{
    // A host state written when the browser was panel 1, without a browser-open value.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    auto* ui = xml->getChildByName ("Ui");
    ASSERT_NE (ui, nullptr);
    ui->setAttribute ("panel", 1);
    ui->removeAttribute ("browserOpen");
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    editor.reset();
    processor.setStateInformation (block.getData(), (int) block.getSize());
    open();
    // The old panel number is not shown as a panel: it becomes the first panel plus an open
    // browser.
    EXPECT_EQ (editor->panel, 0);
    EXPECT_TRUE (editor->tabButtons[0].getToggleState());
    EXPECT_TRUE (editor->browser.isVisible());
    EXPECT_TRUE (editor->browserButton.getToggleState());
    EXPECT_EQ (editor->getWidth(), 960 + processor.getUiState().browserWidth);
    EXPECT_TRUE (processor.getUiState().browserOpen);
}

} // namespace
