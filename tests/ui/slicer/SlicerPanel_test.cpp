// The slicer panel on a processor: what it shows of the current cell, when it analyses, the
// controls that cut the loop, the distribution over cells, the size switch and the highlight.
#include "ui/slicer/SlicerPanel.h"

#include "model/Slicer.h"
#include "ui/Retranslate.h"
#include "ui/slicer/SlicerFixture.h"

#include <gtest/gtest.h>

using trova::P;
using trova::test::hitLoop;
using trova::test::LanguageScope;
using trova::test::putLoop;
using trova::test::rightButton;
using trova::test::setCell;
using trova::test::SlicerFixture;
using trova::test::toneLoop;

namespace
{
// A 2-second loop with eight hits evenly spread: eight onsets after the first.
std::shared_ptr<const trova::SampleData> eightHits (const juce::String& path = "/loops/Loop.wav")
{
    return hitLoop (2.0, { 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 }, path);
}

// The empty derived type gives the suite its own name. The panel, the processor, the current cell,
// show() and the lists notices and distributed come from SlicerFixture.
struct SlicerPanelTest : SlicerFixture
{
};
} // namespace

TEST_F (SlicerPanelTest, ACellWithoutSampleSaysSoAndActionsChangeNothing)
{
    // Set before refresh, because refresh composes the info text and the button text in the
    // language that is active then.
    LanguageScope german (trova::german);
    current = 3;
    panel->refresh();
    EXPECT_EQ (panel->shownCell, 3);
    EXPECT_EQ (panel->infoLabel.getText(), juce::String::fromUTF8 ("Kein Sample in der gewählten Zelle"));
    EXPECT_TRUE (panel->bpmLabel.getText().isEmpty());
    EXPECT_EQ (panel->distributeButton.getButtonText(), "Auf Zellen verteilen");
    EXPECT_EQ (panel->analysisRuns(), 0);

    // Tries distribution, slider, groove file and drag file in turn. None may report a notice or
    // touch a cell. Cell 4 is checked because a distribution from cell 3 would begin right after
    // it.
    panel->distribute();
    panel->sensSlider.setValue (0.9, juce::sendNotificationSync);
    panel->saveGrooveTo (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("never.mid"));
    // An empty File is the answer when there is nothing to drag.
    EXPECT_EQ (panel->writeDragFile(), juce::File());
    EXPECT_TRUE (notices.empty());
    EXPECT_TRUE (distributed.empty());
    EXPECT_TRUE (processor.getCell (3).slices.empty());
    EXPECT_EQ (processor.getCell (4).layers.size(), 0u);
}

TEST_F (SlicerPanelTest, LabelsUseADecimalCommaInEveryLanguage)
{
    for (const int lang : { (int) trova::german, (int) trova::english, (int) trova::russian })
    {
        LanguageScope scope (lang);
        // A second panel is built inside the scope, so its texts are made in this language from
        // the start. The fixture's own panel already exists by then.
        SlicerPanel p (processor);
        putLoop (processor, 0, toneLoop (2.0));
        setCell (processor, 0, [] (trova::Cell& c)
        {
            // Eight cuts make nine slices, as the start of the loop counts as a border without
            // being stored. They go to cells 1 to 9, which the button counts from one: 2–10.
            c.slices = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
            c.sliceBars = 1;
        });
        p.refresh();
        const auto info = p.infoLabel.getText();
        EXPECT_TRUE (info.startsWith ("Loop.wav")) << info;
        EXPECT_TRUE (info.contains (trova::tr ("%1 Slices", "9"))) << info;
        EXPECT_TRUE (info.endsWith ("2,00 s")) << info;
        // One bar is four beats, and four beats in 2 seconds are 120 per minute.
        EXPECT_EQ (p.bpmLabel.getText(), "120,0 BPM");
        EXPECT_EQ (p.distributeButton.getButtonText(), trova::tr ("Auf Zellen %1–%2 verteilen", "2", "10"));
    }
    LanguageScope german (trova::german);
    EXPECT_EQ (trova::tr ("%1 Slices", "9"), "9 Slices");
}

TEST_F (SlicerPanelTest, TheLoopIsAnalysedOnlyWhenTheCellOrItsSampleChanges)
{
    show (2, eightHits());
    EXPECT_EQ (panel->analysisRuns(), 1);
    EXPECT_FALSE (panel->onsets.empty());
    // Neither the cell nor the sample object has changed, so both calls must keep the onsets
    // already found and leave the counter at 1.
    panel->refresh();
    panel->refresh();
    EXPECT_EQ (panel->analysisRuns(), 1);

    // The same file decoded anew is a new sample object.
    putLoop (processor, 2, eightHits());
    panel->refresh();
    EXPECT_EQ (panel->analysisRuns(), 2);

    show (3, toneLoop (1.0));
    EXPECT_EQ (panel->analysisRuns(), 3);
    EXPECT_EQ (panel->shownCell, 3);
}

TEST_F (SlicerPanelTest, AFirstLookCutsAtTheStoredSensitivityAndStoresIt)
{
    const auto loop = hitLoop (4.0, { 0.0, 0.25, 0.5, 0.75 });
    putLoop (processor, 1, loop);
    // The sensitivity is stored while the cell has no cuts yet. That lack of cuts is what makes
    // the coming refresh a first look that computes and stores them.
    setCell (processor, 1, [] (trova::Cell& c) { c.sliceSens = 0.7f; });
    current = 1;
    panel->refresh();

    // As a double, 0.7f is not quite 0.7, so this equality needs the value to be rounded on its
    // way into the slider.
    EXPECT_DOUBLE_EQ (panel->sensSlider.getValue(), 0.7);
    EXPECT_EQ (panel->bars, 2) << "4 s: 120 BPM at 2 bars";
    EXPECT_EQ (panel->barsBox.getSelectedId(), 2);
    EXPECT_EQ (panel->modeBox.getSelectedId(), SlicerPanel::transientsId);
    EXPECT_TRUE (panel->sensSlider.isEnabled());

    // The expectation is built from the panel's own onsets, so it checks the cutting and the
    // storing. The size check ties it to the sound: four hits, the first at the loop start, leave
    // three cuts.
    const auto expected = trova::slicer::slicesFor (panel->onsets, 0.7f, *loop);
    ASSERT_EQ (expected.size(), 3u);
    EXPECT_EQ (panel->cuts, expected);
    EXPECT_EQ (panel->view.cuts, expected);
    const auto stored = processor.getCell (1);
    EXPECT_EQ (stored.slices, expected);
    EXPECT_EQ (stored.sliceBars, 2);

    // Stored cut points are never recomputed, and a stored mode comes back.
    setCell (processor, 2, [] (trova::Cell& c)
    {
        // A single cut does not fit a grid of 16, which would give at least 15. If the panel
        // computed the cuts again, the 0.5 would be lost and the test would notice.
        c.slices = { 0.5f };
        c.sliceGrid = 16;
        c.sliceBars = 8;
    });
    // The loop arrives after the cuts here, and they must outlast it.
    putLoop (processor, 2, loop);
    current = 2;
    panel->refresh();
    EXPECT_EQ (panel->cuts, std::vector<float> { 0.5f });
    EXPECT_EQ (panel->modeBox.getSelectedId(), 16);
    EXPECT_EQ (panel->barsBox.getSelectedId(), 8);
    EXPECT_FALSE (panel->sensSlider.isEnabled());
    EXPECT_FLOAT_EQ (panel->sensLabel.getAlpha(), 0.4f);
}

TEST_F (SlicerPanelTest, ModeAndBarsCutTheLoopAndTheSliderDims)
{
    show (0, eightHits());
    const auto transients = panel->cuts;
    ASSERT_FALSE (transients.empty());

    // The synchronous notification runs the panel's handler before the call returns, so the
    // results can be read at once without pumping messages.
    panel->modeBox.setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (panel->grid, 16);
    EXPECT_FALSE (panel->sensSlider.isEnabled());
    EXPECT_FLOAT_EQ (panel->sensLabel.getAlpha(), 0.4f);
    EXPECT_EQ (panel->cuts, trova::slicer::equalDivision (16, 1));
    EXPECT_EQ (processor.getCell (0).sliceGrid, 16);
    // Sixteen equal parts have 15 borders inside the loop; its start and end are not stored.
    EXPECT_EQ (processor.getCell (0).slices.size(), 15u);

    // The slider does nothing in grid mode.
    panel->sensSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (panel->cuts.size(), 15u);

    // The grid counts per bar: 2 bars of 16 are 32 parts with 31 inner borders. The loop still
    // lasts 2 seconds but now holds 8 beats, hence 240 BPM.
    panel->barsBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (panel->cuts.size(), 31u);
    EXPECT_EQ (panel->bpmLabel.getText(), "240,0 BPM");
    EXPECT_EQ (processor.getCell (0).sliceBars, 2);

    panel->modeBox.setSelectedId (SlicerPanel::transientsId, juce::sendNotificationSync);
    EXPECT_TRUE (panel->sensSlider.isEnabled());
    EXPECT_FLOAT_EQ (panel->sensLabel.getAlpha(), 1.0f);
    // A stored grid of 0 stands for transient mode.
    EXPECT_EQ (processor.getCell (0).sliceGrid, 0);
    // The slider was given another value in grid mode, so the expected cuts use what it holds now
    // and not the value of the first look.
    EXPECT_EQ (panel->cuts, trova::slicer::slicesFor (panel->onsets, (float) panel->sensSlider.getValue(), *panel->sample));

    // In transient mode the bars change the tempo, not the cuts.
    const auto cuts = panel->cuts;
    // Four bars put 16 beats into the same 2 seconds, which gives 480 BPM.
    panel->barsBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (panel->cuts, cuts);
    EXPECT_EQ (panel->bpmLabel.getText(), "480,0 BPM");
    EXPECT_EQ (processor.getCell (0).sliceBars, 4);

    panel->sensSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (panel->cuts, trova::slicer::slicesFor (panel->onsets, 0.0f, *panel->sample));
    EXPECT_FLOAT_EQ (processor.getCell (0).sliceSens, 0.0f);
}

TEST_F (SlicerPanelTest, DistributionFillsCellsReportsAndFollowsEdits)
{
    LanguageScope german (trova::german);
    putLoop (processor, 5, toneLoop (2.0));
    // Three cuts make four slices, starting at 0, 0.25, 0.5 and 0.75. They are planned for the
    // four cells after the loop's own cell 5.
    setCell (processor, 5, [] (trova::Cell& c) { c.slices = { 0.25f, 0.5f, 0.75f }; });
    current = 5;
    panel->refresh();
    EXPECT_EQ (panel->plannedTargets(), (std::vector<int> { 6, 7, 8, 9 }));

    // triggerClick only posts the click, so the messages have to be pumped before the handler has
    // run.
    panel->distributeButton.triggerClick();
    trova::test::pumpMessages (trova::test::noTimeBound, 10000);
    ASSERT_EQ (distributed.size(), 1u);
    EXPECT_EQ (distributed[0], (std::vector<int> { 6, 7, 8, 9 }));
    ASSERT_EQ (notices.size(), 1u);
    // Texts count cells from one, so the indices 6 to 9 read 7–10.
    EXPECT_EQ (notices[0].text, juce::String::fromUTF8 ("4 Slices auf Zellen 7–10 verteilt"));
    EXPECT_FALSE (notices[0].error);
    // Cell 8 is the third target after 6 and 7. It therefore gets number 03 and starts at the
    // second cut, 0.5.
    EXPECT_EQ (processor.getCell (8).name, "Loop 03");
    EXPECT_FLOAT_EQ (processor.getCell (8)[P::start], 0.5f);
    EXPECT_EQ (panel->distributeButton.getButtonText(), juce::String::fromUTF8 ("Verteilt auf Zellen 7–10"));

    // A slice cell shows its loop.
    current = 7;
    panel->refresh();
    // The panel stays on cell 5 although cell 7 is current. The shown loop is unchanged, so there
    // is no second analysis.
    EXPECT_EQ (panel->shownCell, 5);
    EXPECT_EQ (panel->analysisRuns(), 1);

    // Removing a marker redistributes, silently, and clears the cell that fell out.
    const float x = panel->view.xOf (0.75f);
    panel->view.mouseDown (trova::test::mouseAt (panel->view, { x, 100.0f }, rightButton, { x, 100.0f }));
    EXPECT_EQ (processor.getCell (5).slices, (std::vector<float> { 0.25f, 0.5f }));
    ASSERT_EQ (distributed.size(), 2u);
    EXPECT_EQ (distributed[1], (std::vector<int> { 6, 7, 8 }));
    // The count stays at the one notice of the button click, while distributed has grown to two
    // entries.
    EXPECT_EQ (notices.size(), 1u);
    // Three slices need only cells 6 to 8. The slice in cell 8 loses its border at 0.75 and now
    // runs to the end of the loop.
    EXPECT_TRUE (processor.getCell (9).layers.empty());
    EXPECT_FLOAT_EQ (processor.getCell (8)[P::end], 1.0f);
    EXPECT_EQ (panel->distributeButton.getButtonText(), juce::String::fromUTF8 ("Verteilt auf Zellen 7–9"));
}

TEST_F (SlicerPanelTest, TheGrooveGivesTheLoopCellNoNote)
{
    // A loop in cell 120 with ten slices: the run 118..127 holds the loop's own cell.
    putLoop (processor, 120, toneLoop (2.0));
    std::vector<float> cuts;
    for (int i = 1; i < 10; ++i)
        cuts.push_back ((float) i / 10.0f);
    // Nine cuts from 0.1 to 0.9 make the ten slices. One bar sets the length of the groove.
    setCell (processor, 120, [&] (trova::Cell& c) { c.slices = cuts; c.sliceBars = 1; });
    // Each cell from 110 up gets a single key, its index less 60, so a note number in the track
    // names its cell.
    for (int cell = 110; cell < 128; ++cell)
        processor.setCellKeyRange (cell, cell - 60, cell - 60);
    current = 120;
    panel->refresh();
    // Starting after the loop, ten slices would need cells 121 to 130. The last cell is 127, so
    // the run moves back and begins at 118.
    ASSERT_EQ (panel->plannedTargets().front(), 118);

    const auto midi = panel->currentMidi();
    std::vector<int> notes;
    const auto& track = *midi.getTrack (0);
    for (int i = 0; i < track.getNumEvents(); ++i)
        if (track.getEventPointer (i)->message.isNoteOn())
            notes.push_back (track.getEventPointer (i)->message.getNoteNumber());
    // Cells 118 to 127 have the keys 58 to 67. Key 60 is absent because it belongs to cell 120,
    // the loop itself, which would otherwise sound as a whole within its own groove.
    EXPECT_EQ (notes, (std::vector<int> { 58, 59, 61, 62, 63, 64, 65, 66, 67 }));
    // The track ends with the bar and not with the last note-on, which lies at 0.9 of the loop,
    // tick 3456.
    EXPECT_EQ (track.getEndTime(), 3840.0);
}

TEST_F (SlicerPanelTest, AnAuditionHighlightsItsSliceFor300Milliseconds)
{
    show (0, toneLoop (1.0));
    panel->view.selectSlice (0);
    EXPECT_EQ (panel->view.playingSlice, 0);
    EXPECT_TRUE (panel->highlightPending());
    // The interval is read and the timer fired through SlicerAccess, so the test does not have to
    // wait for real time to pass.
    EXPECT_EQ (trova::test::SlicerAccess::interval (*panel), 300);

    // When the timer fires, the highlight ends.
    trova::test::SlicerAccess::tick (*panel);
    // The value -1 means that no slice is highlighted.
    EXPECT_EQ (panel->view.playingSlice, -1);
    EXPECT_FALSE (panel->highlightPending());

    // Another audition starts the 300 ms again.
    panel->view.selectSlice (0);
    trova::test::pumpMessages (trova::test::noTimeBound, 10000);
    EXPECT_EQ (panel->view.playingSlice, 0);
    EXPECT_TRUE (panel->highlightPending());
    EXPECT_EQ (trova::test::SlicerAccess::interval (*panel), 300);
}

TEST_F (SlicerPanelTest, TheLargeButtonSwitchesTheLayout)
{
    LanguageScope german (trova::german);
    std::vector<bool> told;
    panel->onLargeChanged = [&] (bool large) { told.push_back (large); };
    panel->refresh(); // in the language of the test
    EXPECT_EQ (panel->largeButton.getButtonText(), juce::String::fromUTF8 ("↗ Groß"));
    // The width of 608 is what remains of 928 after a margin of 10, a gap of 10, the control
    // column of 290 and the right margin of 10.
    EXPECT_EQ (panel->view.getBounds(), juce::Rectangle<int> (10, 34, 608, 208));

    panel->largeButton.triggerClick();
    trova::test::pumpMessages (trova::test::noTimeBound, 10000);
    EXPECT_TRUE (panel->isLarge());
    EXPECT_EQ (panel->largeButton.getButtonText(), juce::String::fromUTF8 ("↙ Klein"));
    EXPECT_EQ (told, std::vector<bool> { true });

    // The editor lays it out over the grid and the waveform.
    panel->setSize (928, 664);
    // In the large layout the view takes the full width less two margins, 908. It ends at 588,
    // above two rows of controls at 596 and 630.
    EXPECT_EQ (panel->view.getBounds(), juce::Rectangle<int> (10, 34, 908, 554));
    EXPECT_EQ (panel->sensSlider.getBounds(), juce::Rectangle<int> (114, 596, 180, 26));
    EXPECT_EQ (panel->bpmLabel.getBounds(), juce::Rectangle<int> (708, 596, 90, 26));
    EXPECT_EQ (panel->distributeButton.getBounds(), juce::Rectangle<int> (10, 630, 240, 28));
    EXPECT_EQ (panel->wavButton.getBounds(), juce::Rectangle<int> (678, 630, 140, 28));

    // A direct call must tell the listener just as the click did, so told gets a second entry.
    panel->setLarge (false);
    EXPECT_EQ (told, (std::vector<bool> { true, false }));
    EXPECT_EQ (panel->largeButton.getButtonText(), juce::String::fromUTF8 ("↗ Groß"));
}

TEST_F (SlicerPanelTest, NormalLayoutStacksTheControlsRightOfTheView)
{
    // Left edge of the control column, 628: the panel width less the right margin and the column
    // width. Where a row is shared, offset and width add up to 290, as in 86 + 204 for the mode
    // box.
    const int x = 928 - 10 - 290;
    EXPECT_EQ (panel->largeButton.getBounds(), juce::Rectangle<int> (828, 7, 90, 22));
    // The two zoom buttons are members of the view but are placed in the panel's coordinates: 768
    // lies beyond the view's right edge at 618.
    EXPECT_EQ (panel->view.wholeButton.getBounds(), juce::Rectangle<int> (768, 8, 52, 20));
    EXPECT_EQ (panel->view.autoZoomButton.getBounds(), juce::Rectangle<int> (680, 8, 84, 20));
    EXPECT_EQ (panel->sensSlider.getBounds(), juce::Rectangle<int> (x, 50, 290, 22));
    EXPECT_EQ (panel->modeBox.getBounds(), juce::Rectangle<int> (x + 86, 76, 204, 24));
    EXPECT_EQ (panel->bpmLabel.getBounds(), juce::Rectangle<int> (x + 156, 104, 134, 24));
    EXPECT_EQ (panel->midiDrag.getBounds(), juce::Rectangle<int> (x, 166, 290, 30));
    EXPECT_EQ (panel->wavButton.getBounds(), juce::Rectangle<int> (x + 149, 202, 141, 26));

    // Too small a panel never gives a negative size.
    panel->setSize (100, 20);
    for (auto* c : panel->getChildren())
        EXPECT_GE (juce::jmin (c->getWidth(), c->getHeight()), 0);
}

TEST_F (SlicerPanelTest, AChangeOfLanguageRenewsTheComposedTexts)
{
    // Held by pointer so that the German scope can end before the English one begins. Two plain
    // locals would overlap until the end of the test.
    std::unique_ptr<LanguageScope> scope = std::make_unique<LanguageScope> (trova::german);
    show (0, toneLoop (1.0));
    EXPECT_EQ (panel->modeBox.getItemText (1), "Gleich lang 1/2");
    scope.reset();
    LanguageScope english (trova::english);
    // The translation pass comes first; the refresh after it composes the texts that contain
    // values, such as the info line.
    trova::retranslate (*panel);
    panel->refresh();
    EXPECT_EQ (panel->modeBox.getItemText (0), "Transients");
    EXPECT_EQ (panel->modeBox.getItemText (1), "Equal 1/2");
    // Renewing the item texts must keep the ids and the selection.
    EXPECT_EQ (panel->modeBox.getSelectedId(), SlicerPanel::transientsId);
    EXPECT_TRUE (panel->view.getTooltip().contains ("Right-click or Ctrl-click: set a marker")) << panel->view.getTooltip();
    EXPECT_EQ (panel->sensLabel.getText(), "Sensitivity");
    // A steady tone has no cuts and so counts as one slice; the text keeps its plural form.
    EXPECT_TRUE (panel->infoLabel.getText().contains ("1 slices"));
    EXPECT_EQ (panel->largeButton.getButtonText(), juce::String::fromUTF8 ("↗ Large"));
}
