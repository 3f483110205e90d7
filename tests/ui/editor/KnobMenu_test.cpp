// The knobs' MIDI menu through its builder and its handler: the controllers it assigns to the
// selected cells or to a host parameter, what it ticks and offers for the focused cell, learning
// and its end, and a learn completed by a controller the processor receives.
#include "EditorFixture.h"
#include "MenuFixture.h"

#include "model/CellParams.h"
#include "model/MasterParams.h"

#include <algorithm>

namespace
{
using trova::MP;
using trova::P;
using trova::test::ChangeCounter;
using trova::test::EditorTest;
using trova::test::idOf;
using trova::test::itemNamed;
using trova::test::itemsOf;
using trova::test::ProcessorAccess;
using trova::test::pumpMessages;
using trova::test::u8;
using trova::test::submenuNamed;
using trova::test::textsOf;
using Mode = TrovalinProcessor::LearnMode;

// Runs a knob's menu without showing it: the builder gives the items, the handler takes the id a
// user would pick, and the outcome is read back from the kit's mappings and learn mode. Both take
// the matrix's selection at the moment of the call, so a test selects its cells first and builds
// the menu anew after a change. Captions and tooltips follow the kit through messages, so they are
// checked after pumpMessages, while mappings and mode can be read straight away. The last test
// goes through real mouse events.
struct KnobMenu : EditorTest
{
    ParamKnob& knob (P p) { return *editor->knobFor.at (p); }
    ParamKnob& hostKnob (MP p) { return *editor->hostKnobs.at (p); }

    // Returns a copy made while k is held, so a test can search or compare it after k has gone.
    std::vector<trova::MidiMapping> mappings()
    {
        const auto k = processor.lockKit();
        return k->kit.mappings;
    }

    Mode mode()
    {
        const auto k = processor.lockKit();
        return k->learnMode;
    }

    // The menu as the knob's right-click would open it now, and its answer.
    juce::PopupMenu menuOf (ParamKnob& k) { return editor->buildKnobMenu (k, editor->matrix.getSelection()); }
    void choose (ParamKnob& k, int id) { editor->handleKnobMenu (k, editor->matrix.getSelection(), id); }
    // Looks for the text on the menu's top level only. When it is missing, idOf records a failure
    // and 0 goes to the handler, the result JUCE gives for a menu closed without a choice.
    void chooseText (ParamKnob& k, const juce::String& text) { choose (k, idOf (menuOf (k), text)); }

    // Controller ids are consecutive from knobCcFirst, so CC 74 has the id knobCcFirst + 74.
    static int ccId (int cc) { return TrovalinEditor::knobCcFirst + cc; }

    static juce::PopupMenu range (const juce::PopupMenu& menu, const char* title)
    {
        return submenuNamed (submenuNamed (menu, "Controller zuweisen"), juce::String::fromUTF8 (title));
    }
};

TEST_F (KnobMenu, ItemsForACellAndForAHostKnob)
{
    // The second argument is the focused cell: three cells are selected and 5 has the focus.
    editor->matrix.select ({ 2, 5, 9 }, 5);
    auto menu = menuOf (knob (P::cutoff));
    EXPECT_EQ (textsOf (menu), (juce::StringArray { u8 ("Cutoff – 3 Zellen"), u8 ("MIDI lernen …"), "Controller zuweisen" }));
    EXPECT_TRUE (itemsOf (menu).front().isSectionHeader);

    // Four ranges of 32 controllers each, nothing ticked while nothing is mapped.
    const auto controllers = submenuNamed (menu, "Controller zuweisen");
    EXPECT_EQ (textsOf (controllers), (juce::StringArray { u8 ("CC 0–31"), u8 ("CC 32–63"), u8 ("CC 64–95"), u8 ("CC 96–127") }));
    const auto high = range (menu, "CC 96–127");
    // An ASSERT, because front() and back() below need a list that isn't empty. The last entry is
    // 96 + 31 = 127.
    ASSERT_EQ (itemsOf (high).size(), 32u);
    EXPECT_EQ (itemsOf (high).front().text, "CC 96");
    EXPECT_EQ (itemsOf (high).back().itemID, ccId (127));
    for (const auto& r : itemsOf (controllers))
        for (const auto& item : itemsOf (*r.subMenu))
            EXPECT_FALSE (item.isTicked) << item.text;

    // One cell: the parameter's label alone. A host knob: its caption as shown.
    editor->matrix.select ({ 5 }, 5);
    EXPECT_EQ (itemsOf (menuOf (knob (P::cutoff))).front().text, "Cutoff");
    EXPECT_EQ (itemsOf (menuOf (hostKnob (MP::volume))).front().text, hostKnob (MP::volume).label.getText());

    // A knob bound to neither (the drum synth's) has no menu here.
    ParamKnob loose;
    EXPECT_EQ (menuOf (loose).getNumItems(), 0);
    // Even a valid controller id must leave the kit alone when the knob names neither a cell
    // parameter nor a host parameter.
    choose (loose, ccId (5));
    EXPECT_TRUE (mappings().empty());
}

TEST_F (KnobMenu, AControllerGoesToEverySelectedCell)
{
    {
        auto k = processor.lockKit();
        // The fields are controller, channel, cell, parameter and host id. A host mapping has -1
        // for cell and parameter and is known by its id alone.
        k->kit.mappings = { { 20, 0, 5, (int) P::cutoff, {} },    // replaced
                            { 21, 3, 9, (int) P::cutoff, {} },    // replaced, whatever its channel
                            { 22, 0, 5, (int) P::resonance, {} }, // another parameter
                            { 23, 0, 7, (int) P::cutoff, {} },    // a cell not selected
                            { 24, 0, -1, -1, "volume" } };
    }
    editor->matrix.select ({ 2, 5, 9 }, 5);
    ChangeCounter changes (processor.broadcaster);
    // Three cells are written in one edit, so the counter must show one change and not three.
    choose (knob (P::cutoff), ccId (74));
    EXPECT_EQ (changes.take(), 1);

    auto maps = mappings();
    for (int cell : { 2, 5, 9 })
    {
        // The count rules out a leftover of CC 20 or CC 21 beside the new mapping. The search
        // below then compares whole mappings, so cell 9, mapped on channel 3 before, must come
        // back with channel 0.
        const auto n = std::count_if (maps.begin(), maps.end(), [cell] (const trova::MidiMapping& m)
                                      { return m.slot == cell && m.param == (int) P::cutoff; });
        EXPECT_EQ (n, 1) << cell;
        EXPECT_NE (std::find (maps.begin(), maps.end(), trova::MidiMapping { 74, 0, cell, (int) P::cutoff, {} }), maps.end()) << cell;
    }
    for (const trova::MidiMapping& kept : { trova::MidiMapping { 22, 0, 5, (int) P::resonance, {} },
                                            trova::MidiMapping { 23, 0, 7, (int) P::cutoff, {} },
                                            trova::MidiMapping { 24, 0, -1, -1, "volume" } })
        EXPECT_NE (std::find (maps.begin(), maps.end(), kept), maps.end()) << kept.cc;
    // Five mappings at the start, less the two replaced, plus one for each of the three selected
    // cells.
    EXPECT_EQ (maps.size(), 6u);
    EXPECT_EQ (mode(), Mode::none) << "assigning starts no learn";
    EXPECT_TRUE (ProcessorAccess::forwardControllers (processor).load()) << "mapped controllers reach the clock";

    // The knob shows its controller after the change message.
    pumpMessages();
    EXPECT_TRUE (knob (P::cutoff).slider.getTooltip().contains ("MIDI: CC 74"));
}

TEST_F (KnobMenu, TickAndRemovalFollowTheFocusedCellRemovingActsOnTheSelection)
{
    {
        auto k = processor.lockKit();
        // A different controller per cell, so the tick and the caption tell which cell the menu
        // was built for.
        k->kit.mappings = { { 30, 0, 2, (int) P::cutoff, {} }, { 31, 0, 5, (int) P::cutoff, {} }, { 32, 0, 9, (int) P::cutoff, {} } };
    }
    editor->matrix.select ({ 2, 5, 9 }, 5);
    auto menu = menuOf (knob (P::cutoff));
    const auto low = itemsOf (range (menu, "CC 0–31"));
    // This range starts at 0, so the index is the controller number: 31 belongs to the focused
    // cell 5, 30 to cell 2.
    EXPECT_TRUE (low[31].isTicked);
    EXPECT_FALSE (low[30].isTicked) << "the focused cell's controller only";
    // The range's own entry is ticked too, which shows where the controller lies before the
    // submenu is opened.
    EXPECT_TRUE (itemNamed (submenuNamed (menu, "Controller zuweisen"), juce::String::fromUTF8 ("CC 0–31"))->isTicked);
    EXPECT_TRUE (itemNamed (menu, "Zuordnung entfernen (CC 31)").has_value());

    // The same three cells with the focus moved to 2: only the focus decides which controller the
    // caption names.
    editor->matrix.select ({ 2, 5, 9 }, 2);
    EXPECT_TRUE (itemNamed (menuOf (knob (P::cutoff)), "Zuordnung entfernen (CC 30)").has_value());

    // The caption names CC 30, yet CC 31 and CC 32 go as well: removal matches the selected cells
    // and the parameter, not the controller number.
    chooseText (knob (P::cutoff), "Zuordnung entfernen (CC 30)");
    EXPECT_TRUE (mappings().empty()) << "every selected cell loses its mapping";
    EXPECT_FALSE (ProcessorAccess::forwardControllers (processor).load());
    menu = menuOf (knob (P::cutoff));
    EXPECT_FALSE (itemNamed (menu, "Zuordnung entfernen (CC 30)").has_value());
}

TEST_F (KnobMenu, AHostAssignmentReplacesTheOldOne)
{
    {
        auto k = processor.lockKit();
        // The second mapping has another host id and must outlast both the replacement and the
        // removal.
        k->kit.mappings = { { 7, 0, -1, -1, "volume" }, { 8, 0, -1, -1, "hallDecay" } };
    }
    auto& volume = hostKnob (MP::volume);
    EXPECT_TRUE (itemNamed (menuOf (volume), "Zuordnung entfernen (CC 7)").has_value());

    choose (volume, ccId (100));
    // The lists are compared in order: the old "volume" entry is taken out and the new one stands
    // at the end, behind "hallDecay".
    EXPECT_EQ (mappings(), (std::vector<trova::MidiMapping> { { 8, 0, -1, -1, "hallDecay" }, { 100, 0, -1, -1, "volume" } }));
    EXPECT_EQ (processor.mappedHostCC ("volume"), 100);
    const auto menu = menuOf (volume);
    const auto high = itemsOf (range (menu, "CC 96–127"));
    // The range starts at 96, so index 4 is CC 100.
    EXPECT_TRUE (high[4].isTicked);
    EXPECT_FALSE (itemsOf (range (menu, "CC 0–31"))[7].isTicked);
    EXPECT_TRUE (itemNamed (menu, "Zuordnung entfernen (CC 100)").has_value());
    EXPECT_FALSE (itemNamed (menu, "Zuordnung entfernen (CC 7)").has_value());

    chooseText (volume, "Zuordnung entfernen (CC 100)");
    EXPECT_EQ (mappings(), (std::vector<trova::MidiMapping> { { 8, 0, -1, -1, "hallDecay" } }));
}

TEST_F (KnobMenu, LearningStartsSwitchesAndIsCancelled)
{
    editor->matrix.select ({ 1, 3 }, 3);
    EXPECT_FALSE (itemNamed (menuOf (knob (P::cutoff)), "Lernen abbrechen").has_value());

    // Cell learn: the selection and the parameter.
    chooseText (knob (P::cutoff), juce::String::fromUTF8 ("MIDI lernen …"));
    {
        const auto k = processor.lockKit();
        EXPECT_EQ (k->learnMode, Mode::cellParam);
        // The learn keeps the cells that were selected when it was chosen, not just the focused
        // one.
        EXPECT_EQ (k->learnCells, (std::vector<int> { 1, 3 }));
        EXPECT_EQ (k->learnParam, (int) P::cutoff);
    }
    EXPECT_TRUE (ProcessorAccess::forwardControllers (processor).load());
    pumpMessages();
    EXPECT_EQ (knob (P::cutoff).label.getText(), juce::String::fromUTF8 ("lernt …"));
    EXPECT_EQ (status(), juce::String::fromUTF8 ("MIDI lernen: Regler am Controller bewegen …"));

    // Host learn while the cells learn: it switches.
    chooseText (hostKnob (MP::hallDecay), juce::String::fromUTF8 ("MIDI lernen …"));
    {
        const auto k = processor.lockKit();
        EXPECT_EQ (k->learnMode, Mode::hostParam);
        EXPECT_EQ (k->learnHostId, "hallDecay");
    }
    pumpMessages();
    EXPECT_NE (knob (P::cutoff).label.getText(), juce::String::fromUTF8 ("lernt …"));
    EXPECT_EQ (hostKnob (MP::hallDecay).label.getText(), juce::String::fromUTF8 ("lernt …"));

    // Key learning is ended from a knob's menu too.
    editor->learnKeyButton.triggerClick();
    pumpMessages();
    ASSERT_EQ (mode(), Mode::keys);
    // The volume knob took no part in the learning, yet its menu offers to end it.
    chooseText (knob (P::volume), "Lernen abbrechen");
    EXPECT_EQ (mode(), Mode::none);
    EXPECT_FALSE (ProcessorAccess::forwardNotes (processor).load());
    pumpMessages();
    EXPECT_EQ (editor->learnKeyButton.getButtonText(), "Lernen");
}

TEST_F (KnobMenu, ALearnEndsWithTheControllerTheProcessorReceives)
{
    editor->matrix.select ({ 0, 4 }, 0);
    chooseText (knob (P::resonance), juce::String::fromUTF8 ("MIDI lernen …"));
    chooseText (hostKnob (MP::volume), "Controller zuweisen"); // a submenu: nothing happens
    ASSERT_EQ (mode(), Mode::cellParam);

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    // Controller 21 with value 64 on channel 5, at sample 10 of the block.
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 21, 64), 10);
    // The order counts: the block receives the controller, tick runs the processor's clock by
    // hand, and the pump lets the editor take up the result.
    processor.processBlock (buffer, midi);
    ProcessorAccess::tick (processor);
    pumpMessages();

    EXPECT_EQ (mode(), Mode::none);
    // One mapping for each learned cell, in the order of the selection. The channel is 0 although
    // the message came on channel 5.
    EXPECT_EQ (mappings(), (std::vector<trova::MidiMapping> { { 21, 0, 0, (int) P::resonance, {} },
                                                             { 21, 0, 4, (int) P::resonance, {} } }));
    EXPECT_TRUE (knob (P::resonance).slider.getTooltip().contains ("MIDI: CC 21"));
    EXPECT_TRUE (itemNamed (menuOf (knob (P::resonance)), "Zuordnung entfernen (CC 21)").has_value());
}

TEST_F (KnobMenu, ARightClickOnAKnobOpensItsMenu)
{
    auto& k = knob (P::cutoff);
    const int children = editor->getNumChildComponents();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const auto centre = k.slider.getLocalBounds().getCentre().toFloat();
    // Press position and current position are the same, so the event is a click and not a drag
    // that could turn the knob.
    const auto e = trova::test::mouseAt (k.slider, centre, right, centre);
    const auto before = k.slider.getValue();
    k.slider.mouseDown (e);
    k.slider.mouseUp (e);
    EXPECT_EQ (k.slider.getValue(), before);
    // Menus open inside the window, as its last child.
    ASSERT_EQ (editor->getNumChildComponents(), children + 1);
    EXPECT_TRUE (editor->getChildComponent (children)->isVisible());
    // The menu is closed and the messages run before the fixture takes the editor down.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
}

} // namespace
