// The top bar and the cell column, driven by clicks and item choices: texts, tooltips and colours,
// the key boxes, key learning, the synth switch, absolute and relative editing and the browser
// toggle.
#include "EditorFixture.h"

#include "model/CellParams.h"

#include <cmath>
#include <optional>
#include <utility>

namespace
{
using trova::P;
using trova::test::EditorTest;
using trova::test::ProcessorAccess;
using trova::test::pumpMessages;
using trova::test::u8;
using Mode = TrovalinProcessor::LearnMode;

// A click as the button's own click handling does it, and what it sets off (change messages).
void click (juce::Button& b)
{
    // triggerClick only posts the click. Without the pump the handler would not have run when the
    // test goes on, and a disabled button ignores the click when it arrives.
    b.triggerClick();
    pumpMessages();
}

// The user picks an item from the box's menu.
void pick (juce::ComboBox& box, int id)
{
    // The synchronous notification runs the box's change handler inside this call; the pump then
    // delivers what that handler posted.
    box.setSelectedId (id, juce::sendNotificationSync);
    pumpMessages();
}

// Holds Shift down for its lifetime by setting JUCE's global modifier state. The destructor clears
// all modifiers rather than restoring earlier ones, so these objects must not be nested, and one
// must outlive the click that is to see Shift.
struct ShiftHeld
{
    ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

// Adds short reads of the processor's state and two ways to change it from outside the editor:
// giveSample writes into the kit, and playNote sends a note along the same way as a host's audio
// callback.
struct TopBar : EditorTest
{
    // Low and high key as a pair, so that one comparison covers both. A cell without a key gives
    // -1 and -1.
    std::pair<int, int> keysOf (int cell) const
    {
        const auto c = processor.getCell (cell);
        return { c.keyLow, c.keyHigh };
    }

    Mode learnMode()
    {
        const auto k = processor.lockKit();
        // The value is read before k goes out of scope, so still under the lock.
        return k->learnMode;
    }

    void giveSample (int cell)
    {
        // Only the file name is set and nothing is loaded: enough for a cell that has a layer. The
        // editor is not told, so the caller has to cause the refresh.
        auto k = processor.lockKit();
        trova::Layer layer;
        layer.ref.file = "Kick.wav";
        k->kit.cells[(size_t) cell].layers = { layer };
    }

    // A note played on a MIDI keyboard, as far as the processor's clock.
    void playNote (int note)
    {
        // The steps depend on each other: the processor has to be prepared before it gets a block,
        // the block takes in the note, the clock tick handles what the block left behind, and the
        // pump lets the editor follow.
        processor.prepareToPlay (48000.0, 256);
        // The buffer needs as many channels as the processor has outputs.
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        processor.processBlock (buffer, midi);
        ProcessorAccess::tick (processor);
        pumpMessages();
    }
};

TEST_F (TopBar, TextsTooltipsAndColours)
{
    // Holds a reference to the button, so the rows look at the live editor. An empty text means
    // that the button text is not checked; the tooltip is compared by its start only.
    struct Row
    {
        juce::Button& button;
        juce::String text, tooltipStart;
    };
    const Row rows[] = {
        { editor->newButton, "Neu", "Leeres Kit" },
        { editor->loadButton, u8 ("Laden …"), "Kit laden (.trova)" },
        { editor->saveButton, u8 ("Speichern …"), "Speichert das Kit als .trova-Datei." },
        { editor->sampleFolderButton, u8 ("Sample-Ordner …"), "Ordner, in denen fehlende Samples" },
        { editor->withSamplesToggle, "mit Samples", "Beim Speichern alle Samples" },
        { editor->viewButton, u8 ("Ansicht ▾"), u8 ("Fenstergröße, Raster der Matrix") },
        { editor->midiSelectButton, "", "Zelle per MIDI-Note" },
        { editor->learnKeyButton, "Lernen", "Taste per MIDI lernen" },
        { editor->sampleButton, u8 ("Sample …"), "Sample in die Zelle laden" },
        { editor->synthButton, "Synth", "Die Zelle spielt einen Drum-Synth" },
        { editor->presetButton, u8 ("Preset ▾"), "Zellen-Presets:" },
        { editor->absoluteButton, "Absolut", "Mehrere Zellen: alle springen" },
        { editor->relativeButton, "Relativ", "Mehrere Zellen: jede Zelle" },
        { editor->browserButton, u8 ("« Browser"), "Browser links aufklappen" },
        { editor->searchButton, u8 ("Ordner durchsuchen …"), "Durchsucht einen Ordner" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        if (r.text.isNotEmpty())
            EXPECT_EQ (r.button.getButtonText(), r.text);
        EXPECT_TRUE (r.button.getTooltip().startsWith (r.tooltipStart)) << r.button.getTooltip();
        EXPECT_FALSE (r.button.getWantsKeyboardFocus()) << "the grid keeps the keys";
    }
    // Visible and a direct child of the scaled content. The MIDI button is checked for visibility
    // alone, below.
    for (auto* b : { &editor->newButton, &editor->loadButton, &editor->saveButton, &editor->sampleFolderButton,
                     &editor->learnKeyButton, &editor->sampleButton, &editor->synthButton, &editor->presetButton,
                     &editor->absoluteButton, &editor->relativeButton, &editor->browserButton, &editor->viewButton })
        EXPECT_TRUE (b->isVisible() && b->getParentComponent() == &editor->content) << b->getButtonText();
    EXPECT_TRUE (editor->midiSelectButton.isVisible());

    // The selection hint: three pieces around the modifier key's name.
    EXPECT_TRUE (editor->absoluteButton.getTooltip().endsWith (
        u8 ("\nMehrere Zellen wählen: Shift-/") + ostrel::cmdKey + "-Klick oder Klick auf den Zeilen-/Spaltenkopf"));
    // The two buttons are joined edge to edge, so they look like one switch with two positions.
    EXPECT_TRUE (editor->absoluteButton.isConnectedOnRight());
    EXPECT_TRUE (editor->relativeButton.isConnectedOnLeft());

    EXPECT_TRUE (editor->withSamplesToggle.getToggleState());
    EXPECT_EQ (editor->withSamplesToggle.findColour (juce::ToggleButton::textColourId), ostrel::cardHi);
    EXPECT_EQ (editor->withSamplesToggle.findColour (juce::ToggleButton::tickColourId), ostrel::sunYellow);
    EXPECT_EQ (editor->withSamplesToggle.findColour (juce::ToggleButton::tickDisabledColourId), ostrel::cardLine2);
    for (auto* b : { &editor->learnKeyButton, &editor->synthButton, &editor->browserButton })
        EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), ostrel::sunOrange) << b->getButtonText();
    // A click must not flip these buttons by itself: their toggle state shows what the editor or
    // the processor holds, and a button that toggled as well could end up showing the opposite.
    for (auto* b : { &editor->absoluteButton, &editor->relativeButton, &editor->browserButton, &editor->synthButton,
                     &editor->learnKeyButton })
        EXPECT_FALSE (b->getClickingTogglesState()) << b->getButtonText();

    // Key names: middle C is C3; the lower box starts with "no key".
    auto& low = editor->lowKeyBox;
    auto& high = editor->highKeyBox;
    // One item for each of the 128 MIDI notes, and "keine Taste" on top in the lower box only.
    EXPECT_EQ (low.getNumItems(), 129);
    EXPECT_EQ (high.getNumItems(), 128);
    EXPECT_EQ (low.getItemText (0), "keine Taste");
    EXPECT_EQ (low.getItemId (0), 1);
    // An item's id is its note plus 2: "no key" is -1 and gets 1, note 0 gets 2. The id 0 stays
    // free because a JUCE combo box uses it for "nothing selected".
    EXPECT_EQ (low.getItemText (low.indexOfItemId (36 + 2)), "C1 (36)");
    EXPECT_EQ (high.getItemText (high.indexOfItemId (0 + 2)), "C-2");
    EXPECT_EQ (high.getItemText (high.indexOfItemId (60 + 2)), "C3");
    // The octave is the note divided by 12, less 2: 127 / 12 is 10 with 7 left over, which gives
    // octave 8 and the G.
    EXPECT_EQ (high.getItemText (high.indexOfItemId (127 + 2)), "G8");
    EXPECT_EQ (low.getSelectedId(), 36 + 2) << "cell 1 of a new kit";

    // Another language: the walk translates the plain texts, refresh the composed tooltips.
    trova::setLanguageSetting (trova::english);
    EXPECT_EQ (editor->newButton.getButtonText(), "New");
    EXPECT_EQ (low.getItemText (0), "no key");
    // Changing the item texts must not disturb the choice: the id is still 38.
    EXPECT_EQ (low.getSelectedId(), 36 + 2);
    EXPECT_TRUE (editor->relativeButton.getTooltip().startsWith ("Several cells: each cell moves")) << editor->relativeButton.getTooltip();
    EXPECT_TRUE (editor->relativeButton.getTooltip().endsWith ("-click or a click on the row/column header"));
}

TEST_F (TopBar, KeyBoxesSetTheFocusedCellsRange)
{
    // One pick from a key box: the focused cell's range before, the box and note picked, and the
    // range expected after. A low of -1 means that the cell has no key.
    struct Case
    {
        const char* name;
        int low, high;   // the cell's range before
        bool lowBox;     // which box is picked from
        int note;        // the item picked (-1: "keine Taste")
        int wantLow, wantHigh;
    };
    // The lower key may push the upper one up, but the upper one does not pull the lower one down.
    // Picking 40 as the low key of 36 to 36 gives 40 to 40, and picking 36 as the high key of 40
    // to 45 is raised to 40, which also gives 40 to 40.
    const Case cases[] = {
        { "low up past high", 36, 36, true, 40, 40, 40 },
        { "low down keeps high", 40, 45, true, 36, 36, 45 },
        { "low to no key", 40, 45, true, -1, -1, -1 },
        { "low from no key", -1, -1, true, 50, 50, 50 },
        { "high above low", 40, 40, false, 47, 40, 47 },
        { "high below low is raised", 40, 45, false, 36, 40, 40 },
        { "high without a key", -1, -1, false, 47, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.setCellKeyRange (6, c.low, c.high);
        // Cell 7 is selected too but not focused. Its range is set again each time round and must
        // come through every pick untouched.
        processor.setCellKeyRange (7, 60, 60);
        // Selected after the ranges are set, so that the boxes show the new range before the pick.
        editor->matrix.select ({ 6, 7 }, 6);
        EXPECT_EQ (editor->highKeyBox.isEnabled(), c.low >= 0);

        // A note of -1 becomes id 1, "keine Taste". In the last case the upper box is disabled,
        // but setting the id from code still notifies, so the handler itself has to leave a cell
        // without a key alone.
        pick (c.lowBox ? editor->lowKeyBox : editor->highKeyBox, c.note + 2);
        EXPECT_EQ (keysOf (6), std::make_pair (c.wantLow, c.wantHigh));
        EXPECT_EQ (keysOf (7), std::make_pair (60, 60)) << "only the focused cell";

        // The boxes show what the cell now holds (the upper one nothing for a cell without a key).
        EXPECT_EQ (editor->lowKeyBox.getSelectedId(), c.wantLow + 2);
        // For a cell without a key the upper box shows nothing, which is id 0, and not "keine
        // Taste", an item it does not have.
        EXPECT_EQ (editor->highKeyBox.getSelectedId(), c.wantLow < 0 ? 0 : std::max (c.wantHigh, c.wantLow) + 2);
        EXPECT_EQ (editor->highKeyBox.isEnabled(), c.wantLow >= 0);
    }
}

TEST_F (TopBar, KeyLearningGivesTheSelectedCellsTheNextNote)
{
    // What cells 1, 2 and 3 should hold after one note 40. With Shift the key rises by one from
    // cell to cell, without it all three get the same key.
    struct Case
    {
        bool shift;
        int want1, want2, want3;
    };
    for (const auto& c : { Case { true, 40, 41, 42 }, Case { false, 40, 40, 40 } })
    {
        SCOPED_TRACE (c.shift ? "with Shift" : "without Shift");
        // Given out of order and with the focus on 3 on purpose: the cells have to be learned in
        // ascending order, so cell 1 gets the note itself and not the focused cell.
        editor->matrix.select ({ 3, 1, 2 }, 3);
        {
            // Shift is held for the click only and is up again when the note arrives, so the step
            // has to be stored when learning starts.
            std::optional<ShiftHeld> shift;
            if (c.shift)
                shift.emplace();
            click (editor->learnKeyButton);
        }
        {
            const auto k = processor.lockKit();
            EXPECT_EQ (k->learnMode, Mode::keys);
            EXPECT_EQ (k->learnCells, (std::vector<int> { 1, 2, 3 }));
            EXPECT_EQ (k->learnKeyStep, c.shift ? 1 : 0);
        }
        // Learning has to raise this flag before a note comes in; cancelling at the end of the
        // test has to lower it again.
        EXPECT_TRUE (ProcessorAccess::forwardNotes (processor).load());
        EXPECT_TRUE (editor->learnKeyButton.getToggleState());
        EXPECT_EQ (editor->learnKeyButton.getButtonText(), juce::String::fromUTF8 ("Taste …"));
        EXPECT_EQ (status(), juce::String::fromUTF8 ("MIDI lernen: Taste anschlagen …"));
        EXPECT_EQ (statusColour(), ostrel::sunOrange);

        // A single note serves the whole selection and ends learning. With a step of 1 the cells
        // get 40 + 0, 40 + 1 and 40 + 2.
        playNote (40);
        EXPECT_EQ (learnMode(), Mode::none);
        EXPECT_EQ (keysOf (1), std::make_pair (c.want1, c.want1));
        EXPECT_EQ (keysOf (2), std::make_pair (c.want2, c.want2));
        EXPECT_EQ (keysOf (3), std::make_pair (c.want3, c.want3));
        EXPECT_FALSE (editor->learnKeyButton.getToggleState());
        EXPECT_EQ (editor->learnKeyButton.getButtonText(), "Lernen");
        EXPECT_EQ (editor->lowKeyBox.getSelectedId(), c.want3 + 2) << "the focused cell 3";
    }

    // A second click cancels.
    click (editor->learnKeyButton);
    ASSERT_EQ (learnMode(), Mode::keys);
    click (editor->learnKeyButton);
    EXPECT_EQ (learnMode(), Mode::none);
    EXPECT_FALSE (ProcessorAccess::forwardNotes (processor).load());
    EXPECT_EQ (editor->learnKeyButton.getButtonText(), "Lernen");
}

TEST_F (TopBar, TheSynthSwitch)
{
    // The cells get layers first, so that the switch to the synth can be shown to leave them in
    // place.
    giveSample (0);
    giveSample (1);
    editor->matrix.select ({ 0, 1 }, 0);
    click (editor->synthButton);
    EXPECT_EQ (processor.getCell (0).source, trova::Source::synth);
    EXPECT_EQ (processor.getCell (1).source, trova::Source::synth);
    EXPECT_EQ (processor.getCell (0).layers.size(), 1u) << "the samples stay";
    EXPECT_TRUE (editor->synthButton.getToggleState());

    // With the synth panel showing, a second click only goes back to the cell panel: the cells
    // stay on the synthesiser.
    editor->synthPanel.setVisible (true);
    click (editor->synthButton);
    EXPECT_EQ (processor.getCell (0).source, trova::Source::synth);
    EXPECT_EQ (processor.getCell (1).source, trova::Source::synth);
    editor->synthPanel.setVisible (false);

    // The focused cell plays the synth already: the rest of the selection is not switched.
    giveSample (2);
    // Cell 0 is focused and already on the synth, while cell 2 is on its sample: the focused cell
    // decides what the click does, not the mix in the selection.
    editor->matrix.select ({ 0, 2 }, 0);
    click (editor->synthButton);
    EXPECT_EQ (processor.getCell (2).source, trova::Source::sample);
}

TEST_F (TopBar, AbsoluteAndRelativeFromTwoCells)
{
    // A new editor has one cell selected, and the choice between absolute and relative needs at
    // least two.
    EXPECT_FALSE (editor->absoluteButton.isEnabled());
    click (editor->relativeButton); // disabled: nothing happens
    EXPECT_FALSE (editor->relative);

    // The cells start from different values, so moving by an amount and jumping to a value give
    // different results in cell 1.
    processor.setCellParams ({ 0 }, P::pan, -0.5f, 0, false);
    processor.setCellParams ({ 1 }, P::pan, 0.25f, 1, false);
    editor->matrix.select ({ 0, 1 }, 0);
    EXPECT_TRUE (editor->absoluteButton.isEnabled());
    EXPECT_TRUE (editor->relativeButton.isEnabled());

    click (editor->relativeButton);
    EXPECT_TRUE (editor->relative);
    EXPECT_TRUE (editor->relativeButton.getToggleState());
    EXPECT_FALSE (editor->absoluteButton.getToggleState());
    // The flag goes with the views' parameter changes: both cells move by the same amount.
    editor->wave.onParamChange (P::pan, -0.25f);
    EXPECT_FLOAT_EQ (processor.getCell (0)[P::pan], -0.25f);
    EXPECT_FLOAT_EQ (processor.getCell (1)[P::pan], 0.5f);

    click (editor->absoluteButton);
    EXPECT_FALSE (editor->relative);
    EXPECT_TRUE (editor->absoluteButton.getToggleState());
    // Now both cells jump to 0. Still relative, cell 1 would have moved by the same 0.25 to 0.75.
    editor->wave.onParamChange (P::pan, 0.0f);
    EXPECT_FLOAT_EQ (processor.getCell (1)[P::pan], 0.0f);
}

TEST_F (TopBar, TheBrowserToggleWidensTheWindowAtItsScale)
{
    // Read from the stored state, so the test does not depend on a particular browser width.
    const int width = processor.getUiState().browserWidth;
    for (const double scale : { 1.0, 1.5 })
    {
        SCOPED_TRACE (scale);
        editor->applyScale (scale);
        // Measured after scaling and with the browser closed, as both rounds begin: 960 at scale
        // 1.0 and 1440 at 1.5.
        const int narrow = editor->getWidth();
        click (editor->browserButton);
        EXPECT_TRUE (editor->browser.isVisible());
        EXPECT_TRUE (editor->browserButton.getToggleState());
        // The browser's width is added before scaling and the sum is rounded once. Rounding the
        // parts separately could be a pixel off. The height does not change.
        EXPECT_EQ (editor->getWidth(), (int) std::lround ((960 + width) * scale));
        EXPECT_EQ (editor->getHeight(), (int) std::lround (720 * scale));

        click (editor->browserButton);
        EXPECT_FALSE (editor->browser.isVisible());
        EXPECT_FALSE (editor->browserButton.getToggleState());
        // Closing has to return to exactly the earlier width, or repeated toggling would make the
        // window creep.
        EXPECT_EQ (editor->getWidth(), narrow);
    }

    // The browser's own collapse does the same.
    click (editor->browserButton);
    // Calls the handler that the editor has given the browser, without going through the button,
    // whose toggle state has to follow all the same.
    editor->browser.onCollapse();
    EXPECT_FALSE (editor->browser.isVisible());
    EXPECT_FALSE (editor->browserButton.getToggleState());
    // The scale is still 1.5 from the last round, so the closed window is 1440 wide.
    EXPECT_EQ (editor->getWidth(), (int) std::lround (960 * 1.5));
}

} // namespace
