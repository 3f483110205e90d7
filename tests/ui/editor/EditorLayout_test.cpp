// Scaling, window limits, the docked and overlaid browser, the sidebar handle and the places of
// the fixed components on the design surface.
#include "EditorFixture.h"

namespace
{
using trova::test::EditorTest;
using R = juce::Rectangle<int>;

// Sizes here live in two spaces: components keep their unscaled design sizes inside root, and
// root's transform alone carries the scale to the window. Most expected window sizes are therefore
// the base size times the factor.
struct Layout : EditorTest
{
    // Stores the mode and width in the UI state and shows the browser, but leaves the window
    // alone; tests that check sizes call applyScale() afterwards.
    void showBrowser (bool overlay, int width = 340)
    {
        auto ui = processor.getUiState();
        ui.browserOverlay = overlay;
        ui.browserWidth = width;
        processor.setUiState (ui);
        editor->browser.setVisible (true);
    }

    float rootScale() const { return editor->root.getTransform().mat00; }
};

TEST_F (Layout, ScaleSizesTheWindowFromTheBaseSize)
{
    struct Case
    {
        bool keyboard, browser, overlay;
        double factor;
        int width, height;
    };
    // The base is 960 x 720; a docked browser adds its 340 to the width, an overlaid one nothing,
    // and the keyboard adds 50 to the height. With both at 2.0: (960 + 340) * 2 = 2600 and (720 +
    // 50) * 2 = 1540.
    const Case cases[] = {
        { false, false, false, 1.0, 960, 720 },   { true, false, false, 1.0, 960, 770 },
        { false, true, false, 1.5, 1950, 1080 },  { false, true, true, 1.5, 1440, 1080 },
        { false, false, false, 0.6, 576, 432 },   { false, false, false, 2.0, 1920, 1440 },
        { true, true, false, 2.0, 2600, 1540 },   { false, false, false, 1.25, 1200, 900 },
    };
    for (const auto& c : cases)
    {
        // All cases share one editor, so both visibilities are set each time and nothing carries
        // over from the case before.
        editor->keyboard.setVisible (c.keyboard);
        if (c.browser)
            showBrowser (c.overlay);
        else
            editor->browser.setVisible (false);
        editor->applyScale (c.factor);
        EXPECT_EQ (editor->getWidth(), c.width) << c.factor << " " << c.keyboard << c.browser << c.overlay;
        EXPECT_EQ (editor->getHeight(), c.height) << c.factor << " " << c.keyboard << c.browser << c.overlay;
        EXPECT_NEAR (editor->currentScale(), c.factor, 1e-9);
        EXPECT_NEAR (rootScale(), c.factor, 1e-6);
    }
}

TEST_F (Layout, DockedAndOverlaidBrowser)
{
    showBrowser (false);
    editor->applyScale (1.5);
    // Root keeps its unscaled 1300 x 720 although the window is 1.5 times as large; the docked
    // browser pushes the content right by its 340.
    EXPECT_EQ (editor->root.getBounds(), R (0, 0, 1300, 720));
    EXPECT_EQ (editor->content.getBounds(), R (340, 0, 960, 720));
    EXPECT_EQ (editor->browser.getBounds(), R (0, 0, 340, 720));
    EXPECT_TRUE (editor->sidebarHandle.isVisible());
    // Eight pixels wide and centred on the browser's edge: 340 - 4 = 336.
    EXPECT_EQ (editor->sidebarHandle.getBounds(), R (336, 0, 8, 720));

    showBrowser (true);
    editor->applyScale (1.5);
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->root.getBounds(), R (0, 0, 960, 720));
    EXPECT_EQ (editor->content.getBounds(), R (0, 0, 960, 720));
    EXPECT_EQ (editor->browser.getBounds(), R (0, 0, 340, 720));
    // Over the content's left part, with the handle on its edge.
    const auto& children = editor->root.getChildren();
    // Later children are drawn over earlier ones, so these indices state the stacking: content,
    // then browser, then handle.
    EXPECT_GT (children.indexOf (&editor->browser), children.indexOf (&editor->content));
    EXPECT_GT (children.indexOf (&editor->sidebarHandle), children.indexOf (&editor->browser));

    editor->browser.setVisible (false);
    editor->applyScale (1.0);
    EXPECT_FALSE (editor->sidebarHandle.isVisible());
    EXPECT_EQ (editor->browser.getWidth(), 1); // never below one pixel
}

TEST_F (Layout, WindowLimitsFollowTheBaseSize)
{
    // Returns the aspect ratio of the base size. The limits are that size at 0.6 and 2.0: 960
    // gives 576 and 1920, 720 gives 432 and 1440.
    EXPECT_NEAR (editor->updateWindowLimits(), 4.0 / 3.0, 1e-12);
    auto* c = editor->getConstrainer();
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getMinimumWidth(), 576);
    EXPECT_EQ (c->getMinimumHeight(), 432);
    EXPECT_EQ (c->getMaximumWidth(), 1920);
    EXPECT_EQ (c->getMaximumHeight(), 1440);
    EXPECT_NEAR (c->getFixedAspectRatio(), 4.0 / 3.0, 1e-12);

    showBrowser (false);
    // applyScale() brings the limits up to date by itself: 1300 * 0.6 = 780 and 1300 * 2 = 2600.
    editor->applyScale (1.0);
    EXPECT_EQ (c->getMinimumWidth(), 780);
    EXPECT_EQ (c->getMaximumWidth(), 2600);
    EXPECT_NEAR (c->getFixedAspectRatio(), 1300.0 / 720.0, 1e-12);

    editor->keyboard.setVisible (true);
    editor->browser.setVisible (false);
    EXPECT_NEAR (editor->updateWindowLimits(), 960.0 / 770.0, 1e-12);
    EXPECT_EQ (c->getMinimumHeight(), 462);
    EXPECT_EQ (c->getMaximumHeight(), 1540);
}

TEST_F (Layout, AResizeByTheHostScalesTheSurface)
{
    editor->setSize (1200, 900);
    EXPECT_NEAR (rootScale(), 1.25, 1e-6);
    // The smaller of the two ratios wins, here 10 / 720 against 1000 / 960, so the whole surface
    // still fits. A direct setSize() may go below the constrainer's minimum.
    editor->setSize (1000, 10);
    EXPECT_NEAR (rootScale(), 10.0 / 720.0, 1e-6);
}

TEST_F (Layout, FixedPlacesOnTheDesignSurface)
{
    // The header is a chain from the right margin at 944 leftwards with gaps of 6: each button
    // ends 6 before the next one starts, as 702 + 108 = 810 does before 816. Changing one width
    // moves everything to its left.
    EXPECT_EQ (editor->sampleFolderButton.getBounds(), R (816, 8, 128, 28));
    EXPECT_EQ (editor->withSamplesToggle.getBounds(), R (702, 8, 108, 28));
    EXPECT_EQ (editor->saveButton.getBounds(), R (598, 8, 98, 28));
    EXPECT_EQ (editor->loadButton.getBounds(), R (514, 8, 78, 28));
    EXPECT_EQ (editor->newButton.getBounds(), R (458, 8, 50, 28));
    EXPECT_EQ (editor->midiSelectButton.getBounds(), R (424, 8, 28, 28));
    EXPECT_EQ (editor->kitLabel.getBounds(), R (286, 4, 128, 20));
    EXPECT_EQ (editor->statusLabel.getBounds(), R (286, 24, 128, 17));
    EXPECT_EQ (editor->matrix.getBounds(), R (16, 48, 928, 196));
    EXPECT_EQ (editor->wave.getBounds(), R (220, 252, 592, 168));
    // Banner and notice lie over the waveform, inset by 12 and 24 on each side: 220 + 12 = 232 and
    // 220 + 24 = 244.
    EXPECT_EQ (editor->banner.getBounds(), R (232, 282, 568, 34));
    EXPECT_EQ (editor->notice.getBounds(), R (244, 274, 544, 124));
    EXPECT_EQ (editor->browserButton.getBounds(), R (16, 428, 92, 28));
    EXPECT_EQ (editor->viewButton.getBounds(), R (852, 428, 92, 28));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (editor->tabButtons[(size_t) i].getBounds(), R (118 + 120 * i, 428, 120, 28)) << i;
    EXPECT_EQ (editor->tabButtons[5].getRight(), 838); // 14 px left of "Ansicht"
    EXPECT_EQ (editor->modPanel.getBounds(), R (16, 464, 928, 248));
    EXPECT_EQ (editor->slicer.getBounds(), R (16, 464, 928, 248));
    // Starts 30 lower than the other panels but ends at the same 712.
    EXPECT_EQ (editor->masterModPanel.getBounds(), R (16, 494, 928, 218));
    EXPECT_EQ (editor->keyboard.getBounds(), R (16, 722, 928, 40));
    EXPECT_NEAR (editor->keyboard.getKeyWidth(), 928.0f / 43.0f, 1e-5f);
    EXPECT_EQ (editor->content.tabLineY, 456);

    // The enlarged slicer covers grid, cell column and waveform.
    editor->slicer.setLarge (true);
    editor->resized();
    // The top moves up to the grid's 48 while the bottom stays at 48 + 664 = 712.
    EXPECT_EQ (editor->slicer.getBounds(), R (16, 48, 928, 664));
}

TEST_F (Layout, TheBannersInnerBoxes)
{
    // Filled from the right in the banner's 568 x 34: the assign button ends 6 before the edge,
    // the search button 6 before that, and the text takes what is left after its margin of 10.
    EXPECT_EQ (editor->bannerText.getBounds(), R (10, 4, 256, 26));
    EXPECT_EQ (editor->searchButton.getBounds(), R (266, 4, 160, 26));
    EXPECT_EQ (editor->assignButton.getBounds(), R (432, 4, 130, 26));

    // When space runs out the assign button is served first: 100 less 6 on each side leaves it 88,
    // and search and text shrink to nothing.
    const auto narrow = EditorBanner::boxes (100, 20);
    EXPECT_EQ (narrow.assign, R (6, 4, 88, 12));
    EXPECT_EQ (narrow.search.getWidth(), 0);
    EXPECT_EQ (narrow.text.getWidth(), 0);
    // Sizes stop at zero instead of going negative; the offsets stay.
    const auto none = EditorBanner::boxes (0, 0);
    EXPECT_EQ (none.text, R (10, 4, 0, 0));
    EXPECT_EQ (none.assign, R (6, 4, 0, 0));
}

TEST_F (Layout, DraggingTheSidebarHandleStoresTheWidth)
{
    showBrowser (false);
    editor->applyScale (1.0);
    auto& handle = editor->sidebarHandle;
    // The pointer's x in the root's coordinates is the proposed width.
    auto dragTo = [&] (float rootX)
    {
        // Mouse positions are relative to the handle, so its current x is subtracted; it is read
        // anew for each drag because the handle moves with the width. At x 336, a target of 100
        // becomes -236.
        const juce::Point<float> from (4.0f, 100.0f), to (rootX - (float) handle.getX(), 100.0f);
        handle.mouseDown (trova::test::mouseAt (handle, from, juce::ModifierKeys::leftButtonModifier, from));
        handle.mouseDrag (trova::test::mouseAt (handle, to, juce::ModifierKeys::leftButtonModifier, from));
        handle.mouseUp (trova::test::mouseAt (handle, to, {}, from));
    };

    // Widths are held between 260 and 520, so 100 and 800 end at the limits; 400.4 is rounded to
    // whole pixels.
    dragTo (100.0f);
    EXPECT_EQ (processor.getUiState().browserWidth, 260);
    EXPECT_EQ (editor->getWidth(), 960 + 260);
    dragTo (800.0f);
    EXPECT_EQ (processor.getUiState().browserWidth, 520);
    EXPECT_EQ (editor->getWidth(), 960 + 520);
    dragTo (400.4f);
    EXPECT_EQ (processor.getUiState().browserWidth, 400);

    // The same width again resizes nothing.
    editor->setSize (1000, 600);
    dragTo (400.0f);
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 600);

    // At 150 % the window changes its width and keeps the scale.
    editor->applyScale (1.5);
    dragTo (300.0f);
    EXPECT_EQ (processor.getUiState().browserWidth, 300);
    // (960 + 300) * 1.5 = 1890, while the height stays 720 * 1.5 = 1080.
    EXPECT_EQ (editor->getWidth(), 1890);
    EXPECT_EQ (editor->getHeight(), 1080);
}

} // namespace
