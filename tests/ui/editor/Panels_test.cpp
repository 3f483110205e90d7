// The lower panels: switching panels and its remapping, the card frames as built, bypass buttons
// and dimming, writing cell parameters from the cards, what refresh shows on the controls, the
// impulse-length text, the host-control tooltips and the translations the cards rely on.
#include "CardFrames.h"
#include "EditorFixture.h"

#include "model/MasterParams.h"
#include "support/DemoKit.h"

#include <cmath>

namespace
{
using trova::MP;
using trova::P;
using trova::test::EditorAccess;
using trova::test::EditorTest;
using R = juce::Rectangle<int>;

// Sets a value on one side, in the kit, a host parameter or a control, and checks what arrives on
// the other. Host parameters notify, so their attached controls follow at once. A cell value
// written straight into the kit stays unseen until refresh runs or the selection changes. Edits
// made on the controls go to the selected cells and are read back from the processor. Clicks made
// with triggerClick are posted, so pumpMessages must run before their effect is checked.
struct Panels : EditorTest
{
    // The lookups here use at(), which throws for a parameter without a control, so a missing one
    // ends the test instead of giving a null reference.
    ParamKnob& knob (P p) { return *editor->knobFor.at (p); }
    ParamChoice& choice (P p) { return *editor->choiceFor.at (p); }
    ParamKnob& hostKnob (MP p) { return *editor->hostKnobs.at (p); }
    ParamChoice& hostChoice (MP p) { return *editor->hostChoices.at (p); }
    juce::TextButton& cellBypass (P p) { return *editor->cellBypass.at (p); }
    juce::TextButton& hostBypass (MP p) { return *editor->hostBypass.at (p); }

    // Takes the value in the parameter's own units, such as 2.0 for the impulse's size, and
    // converts it to the 0 to 1 range that setValueNotifyingHost expects.
    void setHost (MP p, float value)
    {
        auto* param = processor.parameters.getParameter (trova::masterKey (p));
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Writes into the kit under its lock and sends no message, so a test calls refresh before it
    // looks at the controls.
    void setCell (int cell, P p, float value)
    {
        auto k = processor.lockKit();
        k->kit.cells[(size_t) cell][p] = value;
    }

    float cellValue (int cell, P p) { return processor.getCell (cell)[p]; }

    // Titles can repeat within a panel: "Klang" stands in row 0 and row 1 of panel 10. A row of -1
    // takes the first match. It throws when there is none, as it has no card to refer to.
    const TrovalinEditor::CardDef& card (int panel, const juce::String& title, int row = -1)
    {
        for (const auto& d : editor->cardDefs)
            if (d.panel == panel && d.title == title && (row < 0 || d.row == row))
                return d;
        throw std::runtime_error ("no card " + title.toStdString());
    }

    std::vector<trova::cards::Card> framesOf (int panel)
    {
        std::vector<trova::cards::Card> frames;
        for (const auto& c : editor->content.cards)
            if (c.panel == panel)
                frames.push_back (c);
        return frames;
    }

    // True when all the card's items have this alpha, including an item's second component where
    // there is one. The exact comparison holds for 0.4 because JUCE keeps alpha in 8 bits and 0.4
    // is exactly 102 / 255.
    static bool allAt (const TrovalinEditor::CardDef& d, float alpha)
    {
        for (const auto& item : d.items)
            if (item.component->getAlpha() != alpha || (item.second != nullptr && item.second->getAlpha() != alpha))
                return false;
        return true;
    }
};

// ---- switching panels ----

TEST_F (Panels, ShowPanelRemapsOldIdsAndShowsOnePanel)
{
    struct Case
    {
        int id;
        int tab;        // index of the tab button that is on
        int subTab;     // index of the master sub-tab that is on, -1: sub-tabs hidden
        int stored;     // panel afterwards (and in the stored layout)
        P cellShown;    // a cell control that shows, P::unbound: none
        MP hostShown;   // a host control that shows, MP::volume's knob stands for "none" below
        bool hostAny;   // any host control shows
    };
    // The rows run in this order on one editor, and id 7 depends on it: it opens the master page
    // shown last, which is 10 after the row before. The ids 6 and 8 land on 0, 9 on 5 and 11 on
    // 10. Out of range, -3 lands on 0 and 20 on 14.
    const Case cases[] = {
        { 6, 0, -1, 0, P::envMode, MP::volume, false },
        { 8, 0, -1, 0, P::cutoff, MP::volume, false },
        { 9, 1, -1, 5, P::eqLow, MP::volume, false },
        { 11, 5, 0, 10, P::unbound, MP::delayTime, true },
        { 7, 5, 0, 10, P::unbound, MP::d2Feedback, true }, // the master page shown last
        { 12, 5, 1, 12, P::unbound, MP::hallDecay, true },
        { 13, 5, 2, 13, P::unbound, MP::volume, true },
        { -3, 0, -1, 0, P::humTime, MP::volume, false },
        { 20, 5, 3, 14, P::unbound, MP::volume, false },
        { 3, 2, -1, 3, P::unbound, MP::volume, false },
        { 4, 3, -1, 4, P::unbound, MP::volume, false },
        { 2, 4, -1, 2, P::unbound, MP::volume, false },
        { 5, 1, -1, 5, P::compMix, MP::volume, false },
    };
    // In the order of subTab: index 0 is page 10, 1 is page 12, 2 is page 13 and 3 is page 14.
    const std::array<juce::TextButton*, 4> subTabs { &editor->delaysTab, &editor->hallTab, &editor->masterTab,
                                                     &editor->masterModTab };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        editor->showPanel (c.id);
        // The panel number is held by the editor, its content and the stored layout, and the three
        // must agree after each switch.
        EXPECT_EQ (editor->panel, c.stored);
        EXPECT_EQ (editor->content.panel, c.stored);
        EXPECT_EQ (processor.getUiState().panel, c.stored);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (editor->tabButtons[(size_t) i].getToggleState(), i == c.tab) << "tab " << i;
        for (int i = 0; i < 4; ++i)
        {
            // The four sub-tabs show and hide together; just the toggle state tells which page is
            // open.
            EXPECT_EQ (subTabs[(size_t) i]->isVisible(), c.subTab >= 0);
            EXPECT_EQ (subTabs[(size_t) i]->getToggleState(), i == c.subTab) << "sub-tab " << i;
        }

        // Every card control of another panel is hidden, the column knobs always show.
        for (const auto& d : editor->cardDefs)
            for (const auto& item : d.items)
                EXPECT_EQ (item.component->isVisible(), d.panel == c.stored) << d.title;
        for (auto* k : editor->columnKnobs)
            EXPECT_TRUE (k->isVisible());
        // A cell parameter has either a knob or a choice. envMode is the row that takes the
        // choice, and the cast gives both branches one pointer type.
        if (c.cellShown != P::unbound)
            EXPECT_TRUE ((editor->knobFor.count (c.cellShown) ? (juce::Component*) &knob (c.cellShown)
                                                              : &choice (c.cellShown))->isVisible());
        // Rows naming MP::volume are passed over here, because the next line checks that knob for
        // all rows: it shows on page 13 alone.
        if (c.hostAny && c.hostShown != MP::volume)
            EXPECT_TRUE (hostKnob (c.hostShown).isVisible());
        EXPECT_EQ (hostKnob (MP::volume).isVisible(), c.stored == 13);
        EXPECT_FALSE (hostChoice (MP::d1On).isVisible()); // the bypassed on/off choices never show
        EXPECT_EQ (editor->irSlot.isVisible(), c.stored == 12);
        EXPECT_EQ (editor->masterModPanel.isVisible(), c.stored == 14);
        EXPECT_EQ (editor->modPanel.isVisible(), c.stored == 3);
        EXPECT_EQ (editor->synthPanel.isVisible(), c.stored == 4);
        EXPECT_EQ (editor->slicer.isVisible(), c.stored == 2);
        EXPECT_EQ (cellBypass (P::filterOn).isVisible(), c.stored == 0);
        EXPECT_EQ (hostBypass (MP::limiter).isVisible(), c.stored == 13);
        // The hint is set on the master pages, and only the "Master" page gives it room.
        EXPECT_EQ (editor->content.hint.isNotEmpty(), c.stored >= 10 && c.stored < 14);
        EXPECT_EQ (! editor->content.hintArea.isEmpty(), c.stored == 13);
        for (auto* b : { &editor->tabButtons[0], &editor->tabButtons[5] })
            EXPECT_TRUE (b->isVisible());
    }
}

TEST_F (Panels, TheMasterTabReturnsToTheLastMasterPage)
{
    // Before any master page has been opened, the remembered page is 10, so the first click on the
    // tab goes there.
    EXPECT_EQ (editor->masterPage, 10);
    editor->tabButtons[5].triggerClick(); // "Master"
    trova::test::pumpMessages();
    EXPECT_EQ (editor->panel, 10);
    editor->masterTab.triggerClick();
    trova::test::pumpMessages();
    EXPECT_EQ (editor->panel, 13);
    // Leaving for the effects must not disturb the remembered page: the next click on the master
    // tab returns to 13, not 10.
    editor->tabButtons[1].triggerClick(); // "Effekte"
    trova::test::pumpMessages();
    EXPECT_EQ (editor->panel, 5);
    editor->tabButtons[5].triggerClick();
    trova::test::pumpMessages();
    EXPECT_EQ (editor->panel, 13);
    EXPECT_TRUE (editor->masterTab.getToggleState());
    // The tab is lit by the panel switch and not by its own click. If clicks toggled it, a second
    // click would turn it off while its page is still open.
    EXPECT_FALSE (editor->tabButtons[5].getClickingTogglesState());
}

TEST_F (Panels, IdOneOpensTheBrowserAndKeepsThePanel)
{
    editor->showPanel (5);
    // Id 1 stands for no panel of its own: the browser opens beside panel 5, and 5 also stays the
    // stored panel.
    editor->showPanel (1);
    EXPECT_EQ (editor->panel, 5);
    EXPECT_TRUE (editor->browser.isVisible());
    EXPECT_TRUE (editor->browserButton.getToggleState());
    // The window grows by the browser's width, so the 960 wide part with the panels keeps its
    // size.
    EXPECT_EQ (editor->getWidth(), 960 + processor.getUiState().browserWidth);
    EXPECT_TRUE (processor.getUiState().browserOpen);
    EXPECT_EQ (processor.getUiState().panel, 5);
}

TEST_F (Panels, LeavingAnEnlargedSlicerMakesItSmall)
{
    editor->showPanel (2);
    editor->slicer.setLarge (true);
    editor->resized();
    editor->showPanel (2); // the slicer tab again keeps its size
    EXPECT_TRUE (editor->slicer.isLarge());
    // Both sizes share their left edge, width and bottom: 48 + 664 and 464 + 248 both give 712, so
    // the slicer grows upwards only.
    EXPECT_EQ (editor->slicer.getBounds(), R (16, 48, 928, 664));
    // Switching away must reset the size and also lay the slicer out again, as no call to
    // resized() follows here.
    editor->showPanel (0);
    EXPECT_FALSE (editor->slicer.isLarge());
    EXPECT_EQ (editor->slicer.getBounds(), R (16, 464, 928, 248));
}

// ---- the cards as built ----

TEST_F (Panels, TheBuiltCardsGiveTheirFrames)
{
    EXPECT_EQ (editor->content.cards, trova::test::expectedCardFrames());
    EXPECT_EQ (editor->cardDefs.size(), 24u);

    // Delay 1's sync and mode choices side by side, 94 wide each; "Freeze" 94 wide at Q + 12.
    const auto& sync = hostChoice (MP::d1Sync);
    const auto& mode = hostChoice (MP::d1Mode);
    EXPECT_EQ (sync.getWidth(), 94);
    EXPECT_EQ (mode.getWidth(), 94);
    EXPECT_EQ (sync.getY(), mode.getY());
    EXPECT_EQ (sync.getY(), 494 + 24 + 12);
    // The step of 102 is the width of 94 plus a gap of 8.
    EXPECT_EQ (mode.getX(), sync.getX() + 102);
    const auto& freeze = hostChoice (MP::hallFreeze);
    // The division is in integers: (157 - 102) / 2 is 27, which puts the left edge at 786 + 27 + 4
    // = 817.
    EXPECT_EQ (freeze.getBounds(), R (786 + (157 - 102) / 2 + 4, 494 + 24 + 12, 94, 44));

    // Bypass buttons on their cards' right ends; the two card toggles stacked.
    EXPECT_EQ (cellBypass (P::filterOn).getBounds(), R (16 + 261 - 54, 600, 44, 20));
    EXPECT_EQ (hostBypass (MP::d2On).getBounds(), R (16 + 347 - 54, 610, 44, 18));
    EXPECT_EQ (hostBypass (MP::limiter).getBounds(), R (527 + 289 - 54, 500, 44, 20));
    EXPECT_EQ (editor->reverseButton.getX(), editor->keyTrackButton.getX());
    EXPECT_EQ (editor->keyTrackButton.getY() - editor->reverseButton.getY(), 36);
    EXPECT_EQ (card (13, "Limiter").bypass, &hostBypass (MP::limiter));
    EXPECT_EQ (card (0, "Velocity").bypass, nullptr);
    // The choke choice is the second component of the third item, which is why allAt looks at both
    // components.
    EXPECT_EQ (card (0, "Wiedergabe").items[2].second, &choice (P::choke));
}

TEST_F (Panels, ControlsInTheirOrderAndBindings)
{
    // The cell controls, buttons and meter among the content's children in their order.
    const std::vector<juce::Component*> order {
        &knob (P::volume), &knob (P::fine), &editor->reverseButton, &editor->keyTrackButton, &choice (P::envMode),
        &knob (P::sendB), &choice (P::output), &knob (P::velFade), &choice (P::filterType), &choice (P::satMode),
        &knob (P::eqLevel), &editor->compMeter, &knob (P::sendC), &knob (P::fEnvVel), &hostKnob (MP::delayTime),
        &hostKnob (MP::irLevel), &editor->limiterMeter, &editor->delaysTab, &editor->irSlot, &editor->masterModPanel,
    };
    const auto& children = editor->content.getChildren();
    // Only neighbours in the list are compared, so other children may lie between them. A control
    // that isn't a child has the index -1 and fails as the later one of its pair.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT (children.indexOf (order[i - 1]), children.indexOf (order[i])) << i;

    EXPECT_EQ (editor->knobs.size(), 48u);
    EXPECT_EQ (editor->choices.size(), 5u);
    EXPECT_EQ (editor->hostKnobs.size() + editor->hostChoices.size(), 62u);
    // The cards make no controls for the modulation LFOs; those parameters are left to the master
    // modulation panel.
    EXPECT_EQ (editor->hostKnobs.count (MP::mLfo1Rate) + editor->hostChoices.count (MP::mLfo2Shape), 0u);
    EXPECT_TRUE (editor->hostChoices.count (MP::hallType));
    EXPECT_EQ (hostKnob (MP::delayTime).hostId, "delayTime");
    EXPECT_NE (hostChoice (MP::d1Mode).attachment, nullptr);
    EXPECT_EQ (editor->columnKnobs[2], &knob (P::tune));
    EXPECT_EQ (editor->cellBypass.size(), 5u);
    EXPECT_EQ (editor->hostBypass.size(), 6u);
    // One attachment for each host bypass button. The five cell bypasses have none, as they follow
    // the focused cell through refresh.
    EXPECT_EQ (editor->bypassAttachments.size(), 6u);
}

// ---- dimming and bypass buttons ----

TEST_F (Panels, ABypassDimsItsCardOrOnTheMasterPagesItsRow)
{
    // The bypass of delay 1 reaches beyond its own card: the three cards of row 0 dim and those of
    // row 1 stay at full alpha.
    setHost (MP::d1On, 0.0f);
    EXPECT_FALSE (hostBypass (MP::d1On).getToggleState());
    EXPECT_EQ (hostBypass (MP::d1On).getButtonText(), "Aus");
    EXPECT_TRUE (allAt (card (10, "Delay 1"), 0.4f));
    EXPECT_TRUE (allAt (card (10, juce::String::fromUTF8 ("Rückkopplung"), 0), 0.4f));
    EXPECT_TRUE (allAt (card (10, "Klang", 0), 0.4f));
    EXPECT_TRUE (allAt (card (10, "Delay 2"), 1.0f));
    EXPECT_TRUE (allAt (card (10, "Klang", 1), 1.0f));
    EXPECT_EQ (hostBypass (MP::d1On).getAlpha(), 1.0f); // the button itself never dims

    setHost (MP::irOn, 0.0f);
    EXPECT_TRUE (allAt (card (12, "IR"), 0.4f));
    EXPECT_EQ (editor->irSlot.getAlpha(), 0.4f);
    EXPECT_TRUE (allAt (card (12, "Klang", 1), 0.4f));
    EXPECT_TRUE (allAt (card (12, "Hall"), 1.0f));

    setHost (MP::mEqOn, 0.0f);
    EXPECT_TRUE (allAt (card (13, "EQ"), 0.4f));
    EXPECT_TRUE (allAt (card (13, "Pegel"), 1.0f));

    // A cell bypass dims only its own card.
    setCell (0, P::filterOn, 0.0f);
    editor->refresh();
    EXPECT_TRUE (allAt (card (0, "Filter"), 0.4f));
    EXPECT_TRUE (allAt (card (0, juce::String::fromUTF8 ("Filter-Hüllkurve")), 1.0f));
    EXPECT_TRUE (allAt (card (0, "Humanize"), 1.0f));

    // Switching on again must restore the whole row, not just the card that holds the button.
    setHost (MP::d1On, 1.0f);
    EXPECT_TRUE (allAt (card (10, "Klang", 0), 1.0f));
    EXPECT_EQ (hostBypass (MP::d1On).getButtonText(), "An");
}

TEST_F (Panels, BypassButtonsFollowTheFocusedCellAndTheHost)
{
    // The two values lie on either side of the rule: 0.4 counts as off, while exactly 0.5 already
    // counts as on.
    setCell (0, P::filterOn, 0.4f); // below the threshold of 0.5
    setCell (0, P::compOn, 0.5f);
    editor->refresh();
    EXPECT_FALSE (cellBypass (P::filterOn).getToggleState());
    EXPECT_EQ (cellBypass (P::filterOn).getButtonText(), "Aus");
    EXPECT_TRUE (cellBypass (P::compOn).getToggleState());
    EXPECT_EQ (cellBypass (P::compOn).getButtonText(), "An");

    // A host change (automation) reaches the button through its attachment, text and all.
    setHost (MP::hallOn, 0.0f);
    EXPECT_FALSE (hostBypass (MP::hallOn).getToggleState());
    EXPECT_EQ (hostBypass (MP::hallOn).getButtonText(), "Aus");
    {
        trova::test::LanguageScope english (trova::english);
        // Going on and off again makes the attachment write both texts in English. The cell's
        // button has no attachment and gets its text from refresh.
        setHost (MP::hallOn, 1.0f);
        EXPECT_EQ (hostBypass (MP::hallOn).getButtonText(), "ON");
        setHost (MP::hallOn, 0.0f);
        EXPECT_EQ (hostBypass (MP::hallOn).getButtonText(), "OFF");
        editor->refresh();
        EXPECT_EQ (cellBypass (P::filterOn).getButtonText(), "OFF");
    }

    // A click writes the host parameter with notification.
    hostBypass (MP::limiter).triggerClick();
    trova::test::pumpMessages();
    // The raw value is a float, so the on side is tested with the same threshold of 0.5 that the
    // buttons use.
    EXPECT_GE (processor.parameters.getRawParameterValue ("limiter")->load(), 0.5f);
}

// ---- writing cell parameters ----

TEST_F (Panels, CardControlsWriteTheSelectionByTheProcessorsRule)
{
    for (const auto& [cell, v] : { std::pair { 3, 0.1f }, { 4, 0.2f }, { 5, 0.9f } })
        setCell (cell, P::resonance, v);
    // Cell 4 has the focus. In relative mode its old value is the one from which the travel is
    // measured.
    editor->matrix.select ({ 3, 4, 5 }, 4);

    // Absolute: every selected cell takes the value.
    knob (P::resonance).slider.setValue (0.5, juce::sendNotificationSync);
    for (int c : { 3, 4, 5 })
        EXPECT_FLOAT_EQ (cellValue (c, P::resonance), 0.5f) << c;
    // Cell 6 isn't selected and must still hold the parameter's default.
    EXPECT_FLOAT_EQ (cellValue (6, P::resonance), trova::spec (P::resonance).def);

    // Relative: the others move by the focused cell's travel, on the skewed scale, and clamp.
    for (const auto& [cell, v] : { std::pair { 3, 500.0f }, { 4, 1000.0f }, { 5, 15000.0f } })
        setCell (cell, P::cutoff, v);
    for (const auto& [cell, v] : { std::pair { 3, 0.1f }, { 4, 0.2f }, { 5, 0.9f } })
        setCell (cell, P::resonance, v);
    editor->relative = true;
    // Needed before the next move: the slider still stands at 0.5 from the absolute part, and
    // setting 0.5 again would be no change and notify nobody. The refresh brings it to the focused
    // cell's 0.2.
    editor->refresh();
    knob (P::resonance).slider.setValue (0.5, juce::sendNotificationSync);
    // The focused cell goes from 0.2 to 0.5, a travel of 0.3. So 0.1 becomes 0.4, and 0.9 would
    // become 1.2 and stops at 1.0.
    EXPECT_NEAR (cellValue (3, P::resonance), 0.4f, 1e-6f);
    EXPECT_NEAR (cellValue (4, P::resonance), 0.5f, 1e-6f);
    EXPECT_NEAR (cellValue (5, P::resonance), 1.0f, 1e-6f);

    const auto& s = trova::spec (P::cutoff);
    // The shift is measured in travel and not in the parameter's units: the way from 1000 to 4000
    // is added to the travel of 500 and of 15000. The sum is limited to 1 before it is turned
    // back, which holds the third cell at the end of the range.
    const float delta = trova::toTravel (s, 4000.0f) - trova::toTravel (s, 1000.0f);
    knob (P::cutoff).slider.setValue (4000.0, juce::sendNotificationSync);
    EXPECT_NEAR (cellValue (4, P::cutoff), 4000.0f, 0.01f);
    EXPECT_NEAR (cellValue (3, P::cutoff), trova::fromTravel (s, trova::toTravel (s, 500.0f) + delta), 0.01f);
    EXPECT_NEAR (cellValue (5, P::cutoff), trova::fromTravel (s, juce::jmin (1.0f, trova::toTravel (s, 15000.0f) + delta)), 0.01f);

    // A choice, a card toggle and a cell bypass write the selection as well.
    editor->relative = false;
    // Choice ids start at 1, so id 4 writes the value 3.
    choice (P::output).box.setSelectedId (4, juce::sendNotificationSync);
    editor->keyTrackButton.triggerClick();
    cellBypass (P::satOn).triggerClick();
    // Both clicks above are only posted; this one call delivers them before the cells are read.
    trova::test::pumpMessages();
    for (int c : { 3, 4, 5 })
    {
        EXPECT_EQ (cellValue (c, P::output), 3.0f);
        EXPECT_EQ (cellValue (c, P::keyTrack), 1.0f);
        EXPECT_EQ (cellValue (c, P::satOn), 0.0f);
    }
    EXPECT_TRUE (editor->keyTrackButton.getToggleState());
    EXPECT_FALSE (cellBypass (P::satOn).getToggleState());
}

TEST_F (Panels, AKnobHeldDownKeepsItsValueThroughARefresh)
{
    auto& held = knob (P::cutoff);
    // Sets the slider alone: without a notification the kit isn't written, so 3000 exists only on
    // the control.
    held.slider.setValue (3000.0, juce::dontSendNotification);
    const auto centre = held.slider.getLocalBounds().getCentre().toFloat();
    held.slider.mouseDown (trova::test::mouseAt (held.slider, centre, juce::ModifierKeys::leftButtonModifier, centre));

    // Another edit: its change message refreshes every control but the one being held.
    processor.setCellParams ({ 0 }, P::resonance, 0.7f, 0, false);
    setCell (0, P::cutoff, 500.0f);
    trova::test::pumpMessages();
    editor->refresh();
    // Neither the refresh from the message nor the direct one may move the knob under the mouse,
    // while the resonance knob takes its new value.
    EXPECT_DOUBLE_EQ (held.slider.getValue(), 3000.0);
    EXPECT_NEAR (knob (P::resonance).slider.getValue(), 0.7, 1e-6);

    // Released where it was pressed, so no drag writes a value. The next refresh then shows the
    // 500 that waited in the kit.
    held.slider.mouseUp (trova::test::mouseAt (held.slider, centre, juce::ModifierKeys::leftButtonModifier, centre));
    editor->refresh();
    EXPECT_DOUBLE_EQ (held.slider.getValue(), 500.0);
}

TEST_F (Panels, RefreshShowsTheFocusedCellOnTheControls)
{
    struct Case
    {
        P param;
        float value;
        int id;
    };
    // id = value + 1, halves to even.
    const Case cases[] = {
        { P::output, 2.5f, 3 }, { P::output, 3.5f, 5 }, { P::output, 3.49f, 4 },
        { P::envMode, 0.5f, 1 }, { P::choke, 1.5f, 3 }, { P::satMode, 4.0f, 5 },
    };
    // Traced: 2.5 rounds to 2 and gives id 3, 3.5 rounds to 4 and gives 5, 3.49 rounds to 3 and
    // gives 4. At the low end 0.5 rounds to 0 and gives 1.
    for (const auto& c : cases)
    {
        setCell (0, c.param, c.value);
        editor->refresh();
        EXPECT_EQ (choice (c.param).box.getSelectedId(), c.id) << (int) c.param << " " << c.value;
    }

    // A toggle goes by the threshold and not by rounding: 0.5 is on here, though the choices above
    // round 0.5 down to 0.
    setCell (0, P::reverse, 0.5f);
    setCell (0, P::velFade, 20.0f);
    editor->refresh();
    EXPECT_TRUE (editor->reverseButton.getToggleState());
    EXPECT_DOUBLE_EQ (knob (P::velFade).slider.getValue(), 20.0);
    setCell (0, P::reverse, 0.49f);
    editor->refresh();
    EXPECT_FALSE (editor->reverseButton.getToggleState());
}

TEST_F (Panels, KnobsShowTheirControllersAndLearning)
{
    {
        auto k = processor.lockKit();
        k->kit.mappings.push_back ({ 20, 0, 1, (int) P::cutoff, {} }); // another cell
        k->kit.mappings.push_back ({ 74, 0, 0, (int) P::cutoff, {} });
        k->kit.mappings.push_back ({ 75, 0, 0, (int) P::cutoff, {} }); // not the first one
        k->kit.mappings.push_back ({ 7, 0, -1, -1, "volume" });
        // The learn state is written directly, without the menu, so only what refresh makes of it
        // is tested.
        k->learnMode = TrovalinProcessor::LearnMode::cellParam;
        k->learnParam = (int) P::resonance;
        k->learnCells = { 0, 2 };
    }
    editor->refresh();
    // The first mapping that fits both the focused cell and the parameter is shown: CC 20 comes
    // earlier in the list but belongs to cell 1, and CC 75 comes later.
    EXPECT_TRUE (knob (P::cutoff).slider.getTooltip().contains ("MIDI: CC 74"));
    EXPECT_FALSE (knob (P::cutoff).slider.getTooltip().contains ("CC 75"));
    EXPECT_EQ (knob (P::cutoff).label.findColour (juce::Label::textColourId), ostrel::sunYellow);
    EXPECT_EQ (knob (P::resonance).label.getText(), juce::String::fromUTF8 ("lernt …"));
    EXPECT_TRUE (hostKnob (MP::volume).slider.getTooltip().contains ("MIDI: CC 7"));
    EXPECT_FALSE (hostKnob (MP::hallDecay).slider.getTooltip().contains ("MIDI: CC"));

    // The focused cell is not among the learned cells: nothing learns here.
    editor->matrix.select ({ 1 }, 1);
    EXPECT_EQ (knob (P::resonance).label.getText(), "Reso");
    EXPECT_TRUE (knob (P::cutoff).slider.getTooltip().contains ("MIDI: CC 20"));

    {
        auto k = processor.lockKit();
        k->learnMode = TrovalinProcessor::LearnMode::hostParam;
        // A host learn is matched by the parameter's id, so just the knob with this id changes its
        // caption.
        k->learnHostId = "hallDecay";
    }
    editor->refresh();
    EXPECT_EQ (hostKnob (MP::hallDecay).label.getText(), juce::String::fromUTF8 ("lernt …"));
    EXPECT_EQ (hostKnob (MP::reverbSize).label.getText(), juce::String::fromUTF8 ("Größe"));
}

// ---- texts ----

TEST_F (Panels, TheImpulseLengthText)
{
    auto& len = hostKnob (MP::irLen).slider;
    EXPECT_EQ (len.getTextFromValue (0.5), "50 %"); // no impulse response known
    // A length of zero is treated like an unknown one, and the text stays a percentage.
    editor->shownIrSeconds = 0.0;
    EXPECT_EQ (len.getTextFromValue (0.5), "50 %");

    // The clock takes the length of the loaded impulse response.
    {
        auto k = processor.lockKit();
        k->kit.ir.sample = trova::test::demoSample (0, 3.2);
    }
    setHost (MP::irLen, 0.5f);
    // Run by hand, so the test needn't wait for the editor's timer.
    EditorAccess::tick (*editor);
    EXPECT_NEAR (editor->shownIrSeconds, 3.2, 1e-9);
    // The value is a share of the impulse's length: 0.5 of 3.2 s is 1.6 s, and 0.2 is 0.64 s,
    // which is written in milliseconds as it is below one second.
    EXPECT_EQ (len.getTextFromValue (0.5), "1,60 s");
    EXPECT_EQ (len.getTextFromValue (0.2), "640 ms");
    EXPECT_EQ (len.getTextFromValue (1.0), "3,20 s");
    // The text box must have been renewed too when the length became known, not just the function
    // that makes the text.
    EXPECT_EQ (trova::test::valueBox (len)->getText(), "1,60 s");

    // Size 2 stretches 3.2 s to 6.4 s, which is then cut to the limit of 6 s.
    setHost (MP::irSize, 2.0f);
    EditorAccess::tick (*editor);
    EXPECT_NEAR (editor->shownIrSeconds, 6.0, 1e-9); // at most 6 s are used
}

TEST_F (Panels, HostTooltipsAreBuiltInTheLanguageInEffect)
{
    auto& time = hostKnob (MP::delayTime);
    EXPECT_EQ (time.tooltipText(), trova::tr ("Delay 1") + ": " + trova::tr ("Zeit") + trova::tr ("\nIn der DAW automatisierbar"));
    EXPECT_EQ (time.tooltipText(), "Delay 1: Zeit\nIn der DAW automatisierbar");
    // Only the beginning is compared, because the slider's tooltip goes on with lines about MIDI.
    EXPECT_TRUE (time.slider.getTooltip().startsWith ("Delay 1: Zeit\nIn der DAW automatisierbar"));
    EXPECT_EQ (hostChoice (MP::hallType).box.getTooltip(), "Hall: Typ\nIn der DAW automatisierbar");

    trova::test::LanguageScope english (trova::english);
    // The function puts the text together on each call and so follows the language at once. The
    // slider holds a finished string, which refresh renews.
    EXPECT_EQ (time.tooltipText(), "Delay 1: Time\nAutomatable in the DAW");
    editor->refresh();
    EXPECT_TRUE (time.slider.getTooltip().startsWith ("Delay 1: Time\nAutomatable in the DAW"));
}

TEST_F (Panels, EveryTextOfTheCardsHasItsTranslations)
{
    // Collects the German source texts, which are the keys for the translations. Button texts can
    // be read off the controls only because German is in effect here.
    juce::StringArray sources;
    for (const auto& d : editor->cardDefs)
        sources.add (d.title);
    for (const auto& k : editor->knobs)
        sources.add (k->tooltipSource);
    for (const auto& c : editor->choices)
        sources.add (c->tooltipSource);
    for (auto* b : { &editor->reverseButton, &editor->keyTrackButton, &editor->tabButtons[0], &editor->tabButtons[4],
                     &editor->tabButtons[5], &editor->hallTab, &editor->delaysTab })
    {
        sources.add (b->getButtonText());
        if (b->getTooltip().isNotEmpty())
            sources.add (b->getTooltip());
    }
    sources.add (editor->irSlot.getTooltip());
    sources.add (cellBypass (P::eqOn).getTooltip());
    sources.add (hostBypass (MP::irOn).getTooltip());
    // The hint is set on master pages only, so page 13 is opened before it is read.
    editor->showPanel (13);
    sources.add (editor->content.hint);
    for (const auto& s : sources)
        EXPECT_TRUE (trova::hasTranslation (s)) << s;

    trova::test::LanguageScope russian (trova::russian);
    // The card keeps its German title, and the translation is looked up when it is used.
    EXPECT_EQ (trova::tr (card (0, juce::String::fromUTF8 ("Hüllkurve & Pitch")).title),
               juce::String::fromUTF8 ("Огибающая и высота"));
}

TEST_F (Panels, CardsAndTheHintPaintOnTheirPanel)
{
    // The Master page: frames, titles and the hint; no stray paint outside the content.
    editor->showPanel (13);
    // The snapshot paints the content into an image at scale 1, so pixel positions equal the
    // layout's coordinates.
    const auto image = editor->content.createComponentSnapshot (editor->content.getLocalBounds(), true, 1.0f);
    // Inside the "Pegel" card the fill darkens the background; its accent bar is blue.
    const auto bar = image.getPixelAt (828 + 20, 494 + 2);
    EXPECT_GT (bar.getBlue(), bar.getRed());
    EXPECT_GT (bar.getBlue(), 200);
    // The rule under the tab row.
    EXPECT_EQ (image.getPixelAt (500, 456), ostrel::cardLine2);

    // The hint's lines, on the "Master" page.
    const auto hintPixels = [] (const juce::Image& im)
    {
        int lit = 0;
        for (int y = 650; y < 710; ++y)
            for (int x = 18; x < 942; ++x)
                lit += im.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return lit;
    };
    // A second picture without the hint gives the base count, since other things in the strip can
    // be bright too. The margin of 500 pixels asks for real lines of text and not a few stray
    // dots.
    editor->content.hint.clear();
    const auto without = editor->content.createComponentSnapshot (editor->content.getLocalBounds(), true, 1.0f);
    EXPECT_GT (hintPixels (image), hintPixels (without) + 500);
}

} // namespace
