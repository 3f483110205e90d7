// The on-screen keyboard (range, the marked key, playing into the keyboard state) and cell
// selection by MIDI note, from the button or the view menu to the grid's focus.
#include "EditorFixture.h"

namespace
{
using trova::test::EditorAccess;
using trova::test::EditorTest;
using trova::test::ProcessorAccess;

struct Keyboard : EditorTest
{
    void SetUp() override
    {
        EditorTest::SetUp();
        editor->handleViewMenu (TrovalinEditor::keyboardItem);
        ASSERT_TRUE (editor->keyboard.isVisible());
    }

    juce::Image picture() { return editor->keyboard.createComponentSnapshot (editor->keyboard.getLocalBounds(), true, 1.0f); }

    // The middle of the marked key's bar, and a point of the key above the bar.
    static juce::Point<int> barOf (EditorKeyboard& k, int note)
    {
        const bool black = juce::MidiMessage::isMidiNoteBlack (note);
        auto area = k.getRectangleForKey (note);
        return area.reduced (black ? 2.5f : 2.0f, 1.0f).removeFromBottom (black ? 7.0f : 8.0f).getCentre().roundToInt();
    }

    static int orangePixels (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == ostrel::sunOrange ? 1 : 0;
        return n;
    }
};

TEST_F (Keyboard, ItsRangeAndLookAndItsPlace)
{
    auto& k = editor->keyboard;
    EXPECT_EQ (k.getRangeStart(), 24);
    EXPECT_EQ (k.getRangeEnd(), 96);
    EXPECT_EQ (k.getOctaveForMiddleC(), 3);
    EXPECT_FALSE (k.getWantsKeyboardFocus());
    EXPECT_EQ (k.getBounds(), juce::Rectangle<int> (16, 722, 928, 40));
    EXPECT_FLOAT_EQ (k.getKeyWidth(), 928.0f / 43.0f);
    EXPECT_NEAR (k.getRectangleForKey (96).getRight(), 928.0f, 0.01f); // 43 white keys fill the strip
    EXPECT_EQ (k.findColour (juce::MidiKeyboardComponent::blackNoteColourId), juce::Colour (0xff030a18u));
    EXPECT_EQ (k.findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId), juce::Colour (0x8c2f5f9eu));
}

TEST_F (Keyboard, TheFocusedCellsLowestKeyCarriesABarWhileItIsUp)
{
    auto& k = editor->keyboard;
    editor->matrix.select ({ 12 }, 12); // key 48, a white key
    ASSERT_EQ (k.markedKey, 48);
    auto image = picture();
    const auto bar = barOf (k, 48);
    EXPECT_EQ (image.getPixelAt (bar.x, bar.y), ostrel::sunOrange);
    EXPECT_EQ (image.getPixelAt (bar.x, bar.y - 12), juce::Colour (0xfff4f8ffu)) << "only the bottom carries it";

    // Down: the whole key is orange, with no bar of its own.
    processor.keyboardState.noteOn (1, 48, 0.8f);
    image = picture();
    EXPECT_EQ (image.getPixelAt (bar.x, bar.y - 12), ostrel::sunOrange);
    processor.keyboardState.noteOff (1, 48, 0.0f);

    editor->matrix.select ({ 13 }, 13); // key 49, a black key
    image = picture();
    const auto blackBar = barOf (k, 49);
    EXPECT_EQ (image.getPixelAt (blackBar.x, blackBar.y), ostrel::sunOrange);
    EXPECT_EQ (image.getPixelAt (blackBar.x, 3), juce::Colour (0xff030a18u));

    // No key, or one outside 24..96: nothing orange anywhere.
    for (int keyLow : { -1, 10, 100 })
    {
        processor.setCellKeyRange (13, keyLow, keyLow);
        editor->refresh();
        EXPECT_EQ (k.markedKey, keyLow);
        EXPECT_EQ (orangePixels (picture()), 0) << keyLow;
    }
}

// A click plays through the framework's keyboard, which asks the window under the mouse; the test
// binary cannot put a window on a bare display (it is no stand-alone application, so the
// framework does not install its X error handlers). What it plays on and what it shows is ours.
TEST_F (Keyboard, PlaysOnChannelOneAndShowsNotesOfEveryChannel)
{
    auto& k = editor->keyboard;
    EXPECT_EQ (k.getMidiChannel(), 1);

    const auto key = k.getRectangleForKey (62);
    const juce::Point<int> below ((int) key.getCentreX(), 30);
    EXPECT_EQ (picture().getPixelAt (below.x, below.y), juce::Colour (0xfff4f8ffu));
    processor.keyboardState.noteOn (9, 62, 0.5f); // a note from another channel, say a host track
    EXPECT_EQ (picture().getPixelAt (below.x, below.y), ostrel::sunOrange);
}

// ---- cell selection by MIDI note ----

struct MidiSelect : EditorTest
{
    juce::AudioBuffer<float> buffer { 2, 256 };

    void SetUp() override
    {
        EditorTest::SetUp();
        processor.prepareToPlay (48000.0, 256);
        buffer.setSize (processor.getTotalNumOutputChannels(), 256);
    }

    // A note-on through the audio callback, the processor's and then the editor's clock.
    void play (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        ProcessorAccess::tick (processor);
        EditorAccess::tick (*editor);
    }
};

TEST_F (MidiSelect, TheButtonAndTheMenuItemSwitchItAlike)
{
    const auto on = juce::String::fromUTF8 ("Eingehende MIDI-Noten wählen jetzt die Zelle");
    auto check = [&] (bool expected, const juce::String& text)
    {
        EXPECT_EQ (processor.getUiState().midiSelect, expected);
        EXPECT_EQ (editor->midiSelectButton.getToggleState(), expected);
        EXPECT_EQ (ProcessorAccess::forwardNotes (processor).load(), expected);
        EXPECT_EQ (status(), text);
        EXPECT_EQ (statusColour(), ostrel::cardText);
    };

    editor->midiSelectButton.triggerClick();
    trova::test::pumpMessages();
    check (true, on);
    editor->handleViewMenu (TrovalinEditor::midiSelectItem);
    check (false, "Zellwahl per MIDI aus");
    editor->handleViewMenu (TrovalinEditor::midiSelectItem);
    check (true, on);
    editor->midiSelectButton.triggerClick();
    trova::test::pumpMessages();
    check (false, "Zellwahl per MIDI aus");
}

TEST_F (MidiSelect, AnIncomingNoteFocusesTheCellThatAnswersToIt)
{
    editor->setMidiSelect (true);
    {
        auto k = processor.lockKit();
        for (auto& c : k->kit.cells)
            c.keyLow = c.keyHigh = -1;
        for (int c : { 3, 7, 9, 11, 40 })
            k->kit.cells[(size_t) c].keyLow = k->kit.cells[(size_t) c].keyHigh = 40;
        k->kit.cells[7].layers.emplace_back();
        k->kit.cells[9].keyLow = k->kit.cells[9].keyHigh = 52;  // only empty cells on 52: 9 and 11
        k->kit.cells[11].keyLow = k->kit.cells[11].keyHigh = 52;
        k->kit.cells[40].keyLow = k->kit.cells[40].keyHigh = 70; // hidden in the 4 x 8 grid
        k->kit.cells[40].layers.emplace_back();
    }

    struct Case { int note; int focus; const char* why; };
    for (auto c : { Case { 40, 7, "a cell that can sound wins" },
                    Case { 52, 9, "among empty cells the lowest" },
                    Case { 60, 9, "no cell answers: unchanged" },
                    Case { 70, 9, "a hidden cell is not chosen" } })
    {
        play (c.note);
        EXPECT_EQ (editor->matrix.getCurrent(), c.focus) << c.why;
        EXPECT_EQ (editor->matrix.getSelection(), (std::vector<int> { c.focus })) << c.why;
    }

    // The on-screen keyboard's notes count like any other.
    processor.keyboardState.noteOn (1, 40, 0.8f);
    play (127);
    EXPECT_EQ (editor->matrix.getCurrent(), 7);

    // While keys are being learned a note teaches and selects nothing.
    {
        auto k = processor.lockKit();
        k->learnMode = TrovalinProcessor::LearnMode::keys;
        k->learnCells = { 20 };
    }
    processor.refreshForwarding();
    play (52);
    EXPECT_EQ (editor->matrix.getCurrent(), 7);
    EXPECT_EQ (processor.getCell (20).keyLow, 52);

    // Off: notes are not even forwarded.
    editor->setMidiSelect (false);
    play (40);
    play (52);
    EXPECT_EQ (editor->matrix.getCurrent(), 7);
}

TEST_F (EditorTest, TheMidiSelectButtonStartsFromTheStoredFlag)
{
    auto ui = processor.getUiState();
    ui.midiSelect = true;
    processor.setUiState (ui);
    open();
    EXPECT_TRUE (editor->midiSelectButton.getToggleState());
    EXPECT_TRUE (editor->midiSelectButton.getClickingTogglesState());
}

} // namespace
