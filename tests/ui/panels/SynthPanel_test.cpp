// The drum-synth panel: loading a factory pad into the selection, the sample/synth switch, the
// controls' writes and defaults, and what refresh shows.
#include "ui/panels/SynthPanel.h"

#include "i18n/I18n.h"
#include "model/FactoryPads.h"
#include "ui/Retranslate.h"
#include "ui/panels/PanelFixture.h"

#include <gtest/gtest.h>

using drum::PadParam;
using trova::test::Activity;
using trova::test::LanguageScope;

namespace
{
// Other than in the two modulation tests, the selection and the focus are members, so each test
// can pick its own cells.
struct Panel
{
    explicit Panel (std::vector<int> cells = { 8, 9, 10 }, int focus = 8)
        : selection (std::move (cells)), focused (focus)
    {
        panel.setSize (928, 248);
        // The callbacks read the members at each call, so a test can change the selection later
        // without setting them again. They hold this, so a Panel must not be copied or moved.
        panel.currentCell = [this] { return focused; };
        panel.selectedCells = [this] { return selection; };
        panel.refresh();
    }

    // Puts a layer into the kit directly, past the panel, so a refresh is needed before the
    // controls know of it. Only a file name is set, which is enough for the cell to count as
    // having samples.
    void addLayer (int cell)
    {
        auto k = proc.lockKit();
        trova::Layer layer;
        layer.ref.file = "Snare 01.wav";
        k->kit.cells[(size_t) cell].layers.push_back (layer);
    }

    std::vector<int> selection;
    int focused;
    TrovalinProcessor proc;
    SynthPanel panel { proc };
};
} // namespace

TEST (SynthPanel, FactoryPadGoesIntoEverySelectedCell)
{
    LanguageScope german (trova::german);
    Panel t;
    // The three cells start out differently: 9 plays a sample and 10 has its own name. Loading a
    // pad has to bring all of them to the same state.
    t.proc.setCellSource ({ 9 }, trova::Source::sample);
    {
        // The block ends the lock before the panel writes to the kit.
        auto k = t.proc.lockKit();
        k->kit.cells[10].name = "Mein Name";
    }

    Activity activity (t.proc);
    // Ids are 100 × group + pad + 1, so 103 is group 1, pad 2, both counted from 0.
    t.panel.padBox.setSelectedId (103, juce::sendNotificationSync); // Techno, Snare
    EXPECT_TRUE (activity.published());
    EXPECT_TRUE (activity.notified());

    for (int c : t.selection)
    {
        const auto cell = t.proc.getCell (c);
        EXPECT_TRUE (cell.synth == drum::factoryPad (1, 2)) << c;
        EXPECT_EQ (cell.source, trova::Source::synth) << c;
        // The pad's name replaces the old one, even the name given to cell 10 above.
        EXPECT_EQ (cell.name, "Snare") << c;
    }
    EXPECT_TRUE (t.proc.getCell (11).synth == trova::defaultDrumSound()) << "an unselected cell is untouched";

    // The box shows its placeholder again.
    EXPECT_EQ (t.panel.padBox.getSelectedId(), 0);
    EXPECT_EQ (t.panel.padBox.getText(), "");
    EXPECT_EQ (t.panel.padBox.getTextWhenNothingSelected(), juce::String::fromUTF8 ("Werks-Pad laden …"));

    // Refresh shows the pad: values, choices, name.
    t.panel.refresh();
    const auto& pad = drum::factoryPad (1, 2);
    // The maps are keyed by parameter, so every control is compared with the pad's own value, and
    // a failure names the parameter.
    for (auto& [p, knob] : t.panel.knobMap)
        EXPECT_FLOAT_EQ ((float) knob->slider.getValue(), drum::getValue (pad, p)) << drum::kPadParamIds[(int) p];
    // Choice values start at 0 and item ids at 1.
    for (auto& [p, choice] : t.panel.choiceMap)
        EXPECT_EQ (choice->box.getSelectedId(), (int) drum::getValue (pad, p) + 1) << drum::kPadParamIds[(int) p];
    EXPECT_EQ (t.panel.header.getText(), juce::String::fromUTF8 ("Synth  ·  Zelle 9  ·  Snare  ·  gilt für 3 Zellen"));
}

TEST (SynthPanel, PadLoaderSkipsCellsOutsideTheKitAndRenamesPlainPads)
{
    // Only 3 is a cell of the kit. -1 lies below the range and 128 and 4000 above it; they must be
    // skipped without keeping the pad from cell 3.
    Panel t ({ -1, 3, 128, 4000 }, 3);
    {
        auto k = t.proc.lockKit();
        k->kit.cells[3].name = "Meine Kick";
    }
    // padMenuId (4, 0) stands for id 401, the first pad of the last group.
    t.panel.padBox.setSelectedId (drum::padMenuId (4, 0), juce::sendNotificationSync); // Grundklang, Bassdrum
    const auto cell = t.proc.getCell (3);
    EXPECT_EQ (cell.name, "Bassdrum");
    EXPECT_TRUE (cell.synth == drum::factoryPad (4, 0));
    EXPECT_FLOAT_EQ (cell.synth.level, -6.0f);

    // An empty selection still publishes and notifies, and resets the box.
    t.selection.clear();
    Activity activity (t.proc);
    t.panel.padBox.setSelectedId (5, juce::sendNotificationSync);
    // The load publishes even though no cell was written. Only a missing callback, as below, keeps
    // it quiet.
    EXPECT_TRUE (activity.published());
    EXPECT_TRUE (activity.notified());
    EXPECT_EQ (t.panel.padBox.getSelectedId(), 0);

    // Without a selection callback nothing is written or sent.
    t.panel.selectedCells = nullptr;
    // Takes a new baseline after the load above, which did publish.
    activity.reset();
    t.panel.padBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_FALSE (activity.published());
    // The box goes back to its placeholder even when nothing was loaded.
    EXPECT_EQ (t.panel.padBox.getSelectedId(), 0);
}

TEST (SynthPanel, PadMenuIdsAndTexts)
{
    LanguageScope german (trova::german);
    Panel t;
    const auto ids = trova::test::itemIds (t.panel.padBox);
    ASSERT_EQ (ids.size(), 60u);
    // Positions run on without a gap while ids jump by 100 per group: group 1, pad 2 is position
    // 14 and id 103.
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (ids[(size_t) (12 * g + i)], 100 * g + i + 1);
    EXPECT_EQ (t.panel.padBox.getItemText (t.panel.padBox.indexOfItemId (103)), juce::String::fromUTF8 ("Techno · Snare"));

    // After a change of language the refresh renews the menu.
    trova::setLanguageSetting (trova::english);
    trova::retranslate (t.panel);
    // The refresh rebuilds this menu itself, so the test doesn't refill it as the modulation tests
    // do with their target boxes.
    t.panel.refresh();
    EXPECT_EQ (t.panel.padBox.getItemText (t.panel.padBox.indexOfItemId (1)), juce::String::fromUTF8 ("Analog Classic · Kick"));
    EXPECT_EQ (t.panel.padBox.getTextWhenNothingSelected(), juce::String::fromUTF8 ("Load factory pad …"));
    EXPECT_EQ (t.panel.knobMap.at (PadParam::cutoff)->slider.getTooltip(), "Filter: Cutoff");
    // Still 60: the old items must be replaced, not kept in front of the new ones.
    EXPECT_EQ (trova::test::itemIds (t.panel.padBox).size(), 60u);
}

// The button follows the focused cell: its text names the source that cell isn't using, and a
// click gives that source to the whole selection.
TEST (SynthPanel, BackButtonSaysAndDoesTheOpposite)
{
    LanguageScope german (trova::german);

    {
        Panel t ({ 8 }, 8);
        t.proc.setCellSource ({ 8 }, trova::Source::synth);
        t.panel.refresh();
        EXPECT_EQ (t.panel.backButton.getButtonText(), "Zurück zu Sample");
        // Without a layer there is no sample to go back to, so the button is disabled until
        // addLayer and a refresh.
        EXPECT_FALSE (t.panel.backButton.isEnabled()) << "a synth cell without samples";

        t.addLayer (8);
        t.panel.refresh();
        EXPECT_TRUE (t.panel.backButton.isEnabled());
        t.panel.backButton.onClick();
        EXPECT_EQ (t.proc.getCell (8).source, trova::Source::sample);
        t.panel.refresh();
        EXPECT_EQ (t.panel.backButton.getButtonText(), "Synth spielen");
        EXPECT_TRUE (t.panel.header.getText().endsWith (trova::tr ("  ·  spielt gerade das Sample")));
    }

    // A sample cell focused and a synth cell beside it: the click makes both synth cells.
    Panel t ({ 0, 1 }, 0);
    t.proc.setCellSource ({ 1 }, trova::Source::synth);
    t.panel.refresh();
    EXPECT_EQ (t.panel.backButton.getButtonText(), "Synth spielen");
    // Neither cell has a layer, but this direction doesn't need one.
    EXPECT_TRUE (t.panel.backButton.isEnabled());
    t.panel.backButton.onClick();
    EXPECT_EQ (t.proc.getCell (0).source, trova::Source::synth);
    EXPECT_EQ (t.proc.getCell (1).source, trova::Source::synth);
    EXPECT_EQ (t.proc.getCell (0).name, "Synth") << "switching names an unnamed cell";
}

TEST (SynthPanel, ControlsWriteEverySelectedCell)
{
    LanguageScope german (trova::german);
    Panel t;
    t.panel.refresh();

    // Double-click gives the table's default, not the new cell's drum sound.
    auto& cutoff = t.panel.knobMap.at (PadParam::cutoff)->slider;
    EXPECT_FLOAT_EQ ((float) cutoff.getValue(), trova::defaultDrumSound().cutoff);
    const juce::Point<float> centre (28.0f, 30.0f);
    // The slider's own handler is called with a made-up event, so the position has to lie on the
    // knob and the click count is 2.
    cutoff.mouseDoubleClick (trova::test::mouseAt (cutoff, centre, juce::ModifierKeys::leftButtonModifier, centre, 2));
    for (int c : t.selection)
        EXPECT_FLOAT_EQ (t.proc.getCell (c).synth.cutoff, 12000.0f) << c;

    // "Rechteck" is choice 3.
    auto& wave = t.panel.choiceMap.at (PadParam::wave1)->box;
    EXPECT_EQ (wave.getItemText (3), "Rechteck");
    // Position 3 in the list has id 4 and is stored as 3.
    wave.setSelectedId (4, juce::sendNotificationSync);
    for (int c : t.selection)
        EXPECT_EQ (t.proc.getCell (c).synth.wave1, 3) << c;

    t.panel.knobMap.at (PadParam::level)->slider.setValue (-12.0, juce::sendNotificationSync);
    for (int c : t.selection)
        EXPECT_FLOAT_EQ (t.proc.getCell (c).synth.level, -12.0f) << c;

    // A refresh writes nothing.
    Activity activity (t.proc);
    t.panel.refresh();
    EXPECT_FALSE (activity.published());
    EXPECT_FALSE (activity.notified());
}

TEST (SynthPanel, CardsAndControls)
{
    Panel t;
    // Each control of the table is either a knob or a choice, so the two sizes must add up. A
    // control left out or placed in both maps would break the sum.
    EXPECT_EQ (t.panel.knobMap.size() + t.panel.choiceMap.size(), trova::synthControls().size());
    EXPECT_EQ (t.panel.choiceMap.size(), 4u);

    // Position, width and height of each card. Columns are 10 pixels apart (10 + 328 + 10 = 348)
    // and rows 6 (32 + 93 + 6 = 131). The fifth card leaves the space above it to the hint, which
    // ends at 125 like the first row.
    const juce::Rectangle<int> cards[] = { { 10, 32, 328, 93 }, { 348, 32, 328, 93 }, { 10, 131, 328, 93 },
                                           { 348, 131, 328, 93 }, { 686, 131, 236, 93 } };
    ASSERT_EQ (t.panel.sections.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (t.panel.sections[i].bounds, cards[i]) << t.panel.sections[i].title;
    EXPECT_EQ (t.panel.hint.getBounds(), juce::Rectangle<int> (692, 40, 226, 85));
    EXPECT_EQ (t.panel.padBox.getBounds(), juce::Rectangle<int> (412, 7, 250, 22));
    EXPECT_EQ (t.panel.choiceMap.at (PadParam::wave1)->getBounds(), juce::Rectangle<int> (16, 63, 86, 40));
    EXPECT_EQ (t.panel.knobMap.at (PadParam::pitch)->getX(), 108);
    EXPECT_FALSE (t.panel.closeButton.isVisible());

    int closed = 0;
    t.panel.onClose = [&] { ++closed; };
    // The button is hidden, as checked above, but its callback must still reach the owner.
    t.panel.closeButton.onClick();
    EXPECT_EQ (closed, 1);
}
