// The cell modulation panel, through its row controls, with three selected cells: targets and
// sources written and shown again, the target menu, the slot states, clearing, typed amounts,
// the knobs and choices, and a refresh that changes nothing in the kit.
#include "ui/panels/ModPanel.h"

#include "i18n/I18n.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/panels/PanelFixture.h"

#include <gtest/gtest.h>

using trova::P;
using trova::test::Activity;
using trova::test::LanguageScope;

namespace
{
// Cell 4 is both the focused cell and the first selected one. Cells 3 and 7 lie just outside and
// serve as the untouched neighbours.
const std::vector<int> selection { 4, 5, 6 };

// The fixture plays the panel's owner: it supplies the focused cell and the selection, and
// collects what the knobs and choices report.
struct Panel
{
    Panel()
    {
        panel.setSize (928, 248);
        panel.currentCell = [] { return 4; };
        panel.selectedCells = [] { return selection; };
        // Only records the change and writes nothing to the kit, so a test that needs a new
        // parameter value there must set it through the processor. The lambda holds this, so a
        // Panel must not be copied or moved.
        panel.onParamChange = [this] (P p, float v) { changes.emplace_back (p, v); };
        panel.refresh();
    }

    trova::ModSlot stored (int cell, int r) { return proc.getCell (cell).mods[(size_t) r]; }

    // The slot r of all three selected cells, when they agree.
    trova::ModSlot storedInAll (int r)
    {
        // The first selected cell is the reference for the others. A mismatch is reported with its
        // cell and row but doesn't stop the test, and the caller gets the first cell's slot.
        const auto s = stored (selection[0], r);
        for (int c : selection)
            EXPECT_EQ (stored (c, r), s) << "cell " << c << " row " << r;
        return s;
    }

    // The panel refers to proc, so proc is declared first and destroyed last. The constructor body
    // runs once all three members exist, so the callbacks can already use them.
    TrovalinProcessor proc;
    ModPanel panel { proc };
    std::vector<std::pair<P, float>> changes;
};

// Works out the number a slot must hold for a menu id, separately from the panel's own conversion.
// Id 2024 gives 1024, id 1 gives no target, and id 2 gives the first entry of modTargets().
int expectedTarget (int id)
{
    // Synth ids are tested first, because id - 2 would run far past the end of modTargets() for
    // them.
    if (id >= 2000)
        return trova::kSynthTargetBase + id - 2000;
    if (id == 1)
        return trova::kNoTarget;
    return (int) trova::modTargets()[(size_t) (id - 2)].first;
}
} // namespace

// Covers the whole path for every item: the box writes slot 2 of the three cells, and a refresh
// turns the stored number back into the item.
TEST (ModPanel, EveryTargetRoundTripsThroughAllSelectedCells)
{
    LanguageScope german (trova::german);
    Panel t;
    auto& row = t.panel.modRows[2];

    const auto ids = trova::test::itemIds (row.targetBox);
    // One "–" item, 44 sample targets with ids 2 to 45, and 20 synth targets with ids from 2000
    // up.
    ASSERT_EQ (ids.size(), 1u + 44u + 20u);

    std::vector<int> written;
    for (const int id : ids)
    {
        row.targetBox.setSelectedId (id, juce::sendNotificationSync);
        // Reads the slot from all three cells, so a write that reached only the focused one fails
        // here.
        const auto s = t.storedInAll (2);
        EXPECT_EQ (s.target, expectedTarget (id)) << "id " << id;
        written.push_back (s.target);

        row.targetBox.setSelectedId (1, juce::dontSendNotification); // the refresh must find it again
        t.panel.refresh();
        EXPECT_EQ (row.targetBox.getSelectedId(), id) << "target " << s.target;
    }

    // The drum synthesiser's level is 1024 in the slot and 2024 in the box.
    EXPECT_NE (std::find (written.begin(), written.end(), 1024), written.end());
    // This time the slot is written through the processor, so the box has never been told about
    // 2024 and the refresh has to derive it from 1024.
    t.proc.setCellMod (selection, 2, { 1, 1024, 74, 0.5f, false });
    t.panel.refresh();
    EXPECT_EQ (row.targetBox.getSelectedId(), 2024);
    EXPECT_EQ (row.targetBox.getText(), trova::tr ("Pegel"));

    // Other cells stay as they were.
    EXPECT_EQ (t.stored (3, 2), trova::ModSlot {});
    EXPECT_EQ (t.stored (7, 2), trova::ModSlot {});
}

// Checks the structure of the menu and then repeats the same checks in two more languages, since
// names and texts change while ids and order must not.
TEST (ModPanel, TargetMenuHoldsTheSectionsAndSynthSubmenus)
{
    // An id follows the target's place in modTargets(), not its place in the menu. That is why
    // Sample jumps from 6 to 30. Together the nine lists use each id from 2 to 45 once.
    const std::vector<std::pair<const char*, std::vector<int>>> sections {
        { "Sample", { 2, 3, 4, 5, 6, 30 } },
        { "Hüllkurve", { 7, 8, 9, 10, 11 } },
        { "Pitch-Hüllkurve", { 12, 13 } },
        { "Filter", { 14, 15, 16, 31, 32, 33, 34 } },
        { "EQ", { 23, 24, 25, 26, 35, 36, 37, 44 } },
        { "Sättigung", { 17, 18, 27, 28 } },
        { "Kompressor", { 29, 38, 39, 40, 41, 42, 43 } },
        { "Sends", { 19, 20, 21, 45 } },
        { "Modulation", { 22 } },
    };
    using drum::PadParam;
    // Written as parameters, not ids; the check adds 2000 to each. The order inside a list counts
    // too.
    const std::vector<std::pair<const char*, std::vector<PadParam>>> synth {
        { "Oszillator 1", { PadParam::pitch, PadParam::pitchEnv, PadParam::pitchDecay, PadParam::oscLevel } },
        { "Oszillator 2", { PadParam::detune, PadParam::mix, PadParam::fm, PadParam::ring } },
        { "Geräusch", { PadParam::noise, PadParam::noiseColour, PadParam::noiseDecay, PadParam::click } },
        { "Filter", { PadParam::cutoff, PadParam::resonance, PadParam::filterEnv, PadParam::filterDecay } },
        { "Verstärker", { PadParam::attack, PadParam::decay, PadParam::drive, PadParam::level } },
    };

    // An ASSERT inside this lambda only leaves the lambda, so after a failure the test goes on
    // with the next language.
    const auto check = [&] (juce::ComboBox& box)
    {
        const auto& root = *box.getRootMenu();
        // This iterator stays on the top level, so its first item is the "–" above the submenus.
        juce::PopupMenu::MenuItemIterator first (root);
        ASSERT_TRUE (first.next());
        EXPECT_EQ (first.getItem().itemID, 1);
        EXPECT_EQ (first.getItem().text, juce::String::fromUTF8 ("–"));

        const auto subs = trova::test::subMenus (root);
        // The extra one is Synth, which has to come last because it is read with back() below.
        ASSERT_EQ (subs.size(), sections.size() + 1);
        for (size_t i = 0; i < sections.size(); ++i)
        {
            EXPECT_EQ (subs[i].name, trova::tr (sections[i].first));
            EXPECT_EQ (subs[i].ids, sections[i].second) << sections[i].first;
        }
        // Synth is the one entry checked a level deeper: its own items sit in five submenus of
        // four.
        const auto& s = subs.back();
        EXPECT_EQ (s.name, trova::tr ("Synth"));
        ASSERT_EQ (s.subs.size(), synth.size());
        for (size_t i = 0; i < synth.size(); ++i)
        {
            EXPECT_EQ (s.subs[i].name, trova::tr (synth[i].first));
            std::vector<int> ids;
            for (auto p : synth[i].second)
                ids.push_back (2000 + (int) p);
            // Comparing whole vectors catches a missing, extra or misplaced item at once.
            EXPECT_EQ (s.subs[i].ids, ids) << synth[i].first;
        }
        // Every item text is the translated label.
        for (juce::PopupMenu::MenuItemIterator it (root, true); it.next();)
        {
            // The recursive iterator also visits entries with ids below 2, such as the "–". They
            // match neither branch, and the "–" was checked above.
            const auto& item = it.getItem();
            // The synth range is tested first, since those ids are also above 2 and would index
            // far outside modTargets().
            if (item.itemID >= 2000)
                EXPECT_EQ (item.text, trova::tr (trova::synthSpec ((PadParam) (item.itemID - 2000)).label));
            else if (item.itemID >= 2)
                EXPECT_EQ (item.text, trova::tr (trova::modTargets()[(size_t) (item.itemID - 2)].second));
        }
    };

    LanguageScope scope (trova::german);
    Panel t;
    check (t.panel.modRows[0].targetBox);
    // The comparisons in check translate the expected names as well, so they can't show that a
    // name has an entry of its own. This asks for it directly. The umlauts need fromUTF8, because
    // a plain juce::String expects ASCII.
    for (const char* name : { "Sample", "Hüllkurve", "Sättigung", "Oszillator 1", "Verstärker" })
        EXPECT_TRUE (trova::hasTranslation (juce::String::fromUTF8 (name))) << name;

    // After a change of language the owner refills the boxes and refreshes.
    t.proc.setCellMod (selection, 0, { 8, (int) P::cutoff, 74, 0.5f, false });
    for (const int language : { (int) trova::russian, (int) trova::english })
    {
        // The new language has to be set before the texts and menus are built from it. The refresh
        // comes last, to select the items again from the slot.
        trova::setLanguageSetting (language);
        trova::retranslate (t.panel);
        for (auto& row : t.panel.modRows)
            fillCellTargets (row.targetBox);
        t.panel.refresh();
        check (t.panel.modRows[0].targetBox);
        EXPECT_EQ (t.panel.modRows[0].targetBox.getText(), trova::tr ("Filter Cutoff"));
        EXPECT_EQ (t.panel.modRows[0].sourceBox.getText(), trova::tr ("LFO"));
        EXPECT_EQ (t.panel.masterButton.getButtonText(), trova::tr ("Delays & Hall modulieren …"));
    }
    // The loop ends with English, so these two lines can compare with plain text and don't depend
    // on tr.
    EXPECT_EQ (t.panel.modRows[0].targetBox.getText(), "Filter Cutoff");
    // getItemText takes a position, not an id: position 1 is the second item, id 2, source 1.
    EXPECT_EQ (t.panel.modRows[3].sourceBox.getItemText (1), "Velocity");
}

TEST (ModPanel, SourcesAndTheControllerBox)
{
    LanguageScope german (trova::german);
    Panel t;
    auto& row = t.panel.modRows[1];

    // Item id - 1 is the source the engine knows.
    for (int id = 1; id <= 10; ++id)
    {
        // Runs from id 1, stored as source 0, to id 10, stored as source 9.
        row.sourceBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (t.storedInAll (1).source, id - 1);
    }

    row.sourceBox.setSelectedId (6, juce::sendNotificationSync); // Controller
    // Controller numbers start at 0 and ids at 1, so CC 11 is item 12.
    row.ccBox.setSelectedId (12, juce::sendNotificationSync);     // CC 11
    t.panel.refresh();
    EXPECT_EQ (row.sourceBox.getText(), "Controller");
    EXPECT_TRUE (row.ccBox.isVisible());
    EXPECT_EQ (row.ccBox.getText(), "CC 11");
    EXPECT_EQ (t.storedInAll (1).cc, 11);

    // Choosing another source hides the controller box but must not reset its number, so the user
    // finds CC 11 again when going back to Controller.
    row.sourceBox.setSelectedId (9, juce::sendNotificationSync); // LFO
    t.panel.refresh();
    EXPECT_FALSE (row.ccBox.isVisible());
    EXPECT_EQ (t.storedInAll (1).source, 8);
    EXPECT_EQ (t.storedInAll (1).cc, 11) << "the hidden controller is kept";
}

// Each case differs from the effective slot in what is missing or switched off, and the three
// signs are checked together: number colour, opacity and the switch.
TEST (ModPanel, SlotStatesShowInNumberAlphaAndSwitch)
{
    LanguageScope german (trova::german);
    Panel t;

    struct Case
    {
        const char* name;
        trova::ModSlot slot;
        juce::Colour number;
        float alpha;
        const char* button;
        bool buttonVisible;
    };
    // The number turns yellow only when source, target and amount are all set and the slot is on.
    // Only "off" dims the controls. The switch hides only when neither source nor target is set,
    // so "target only" and "source only" still show it.
    const Case cases[] = {
        { "effective", { 8, (int) P::cutoff, 74, 0.5f, false }, ostrel::sunYellow, 1.0f, "An", true },
        { "off", { 8, (int) P::cutoff, 74, 0.5f, true }, ostrel::cardText, 0.4f, "Aus", true },
        { "empty", { 0, -1, 74, 0.0f, false }, ostrel::cardText, 1.0f, "An", false },
        { "target only", { 0, (int) P::pan, 74, 0.0f, false }, ostrel::cardText, 1.0f, "An", true },
        { "source only", { 3, -1, 74, 0.3f, false }, ostrel::cardText, 1.0f, "An", true },
        { "amount 0", { 8, (int) P::cutoff, 74, 0.0f, false }, ostrel::cardText, 1.0f, "An", true },
    };

    for (const auto& c : cases)
    {
        // Writing cell 4 alone is enough here, because the row shows the focused cell.
        t.proc.setCellMod ({ 4 }, 5, c.slot);
        t.panel.refresh();
        const auto& row = t.panel.modRows[5];
        EXPECT_EQ (row.number.findColour (juce::Label::textColourId), c.number) << c.name;
        // The controls have different types, and a braced list needs a single one, hence the casts
        // to the common base.
        for (const juce::Component* e : { (juce::Component*) &row.sourceBox, (juce::Component*) &row.ccBox,
                                          (juce::Component*) &row.targetBox, (juce::Component*) &row.amountSlider })
            EXPECT_FLOAT_EQ (e->getAlpha(), c.alpha) << c.name;
        EXPECT_EQ (row.onButton.getButtonText(), c.button) << c.name;
        // The switch shows "on", while the slot stores "off", so the two are opposites.
        EXPECT_EQ (row.onButton.getToggleState(), ! c.slot.off) << c.name;
        EXPECT_EQ (row.onButton.isVisible(), c.buttonVisible) << c.name;
        // The slider shows whole percent: 0.3 becomes 30 even if the float product is slightly
        // off.
        EXPECT_DOUBLE_EQ (row.amountSlider.getValue(), juce::roundToInt (c.slot.amount * 100.0f)) << c.name;
    }

    // The switch writes "off" into all three and keeps the rest.
    t.proc.setCellMod (selection, 5, { 8, (int) P::cutoff, 74, 0.5f, false });
    t.panel.refresh();
    auto& on = t.panel.modRows[5].onButton;
    on.setToggleState (false, juce::dontSendNotification); // what a click does before it calls back
    // onClick is called directly, so the toggle state must already be the new one, as after a real
    // click.
    on.onClick();
    EXPECT_EQ (t.storedInAll (5), (trova::ModSlot { 8, (int) P::cutoff, 74, 0.5f, true }));
    // The button's text is checked after a refresh, which takes it from the stored slot.
    t.panel.refresh();
    EXPECT_EQ (on.getButtonText(), "Aus");
}

TEST (ModPanel, ClearButtonResetsTheSlotInAllSelectedCells)
{
    Panel t;
    t.proc.setCellMod (selection, 3, { 5, (int) P::volume, 1, -0.35f, true });
    // Cell 9 gets the same slot but isn't selected, so clearing by content instead of by selection
    // would show.
    t.proc.setCellMod ({ 9 }, 3, { 5, (int) P::volume, 1, -0.35f, true });
    t.panel.modRows[3].clearButton.onClick();
    EXPECT_EQ (t.storedInAll (3), (trova::ModSlot { 0, -1, 74, 0.0f, false }));
    EXPECT_EQ (t.stored (9, 3).source, 5) << "an unselected cell keeps its slot";

    // Without a selection the row writes nothing.
    t.proc.setCellMod (selection, 3, { 5, (int) P::volume, 1, -0.35f, true });
    // Calling an empty std::function throws, so the row has to test the callback before using it.
    // The clear button and the source box are both tried, and the slot must keep source 5.
    t.panel.selectedCells = nullptr;
    t.panel.modRows[3].clearButton.onClick();
    t.panel.modRows[3].sourceBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (t.stored (4, 3).source, 5);
}

// Follows typed text through parsing, rounding and limits into the slot, and back to the text on
// the slider.
TEST (ModPanel, TypedAmounts)
{
    Panel t;
    auto& slider = t.panel.modRows[0].amountSlider;
    // Each case holds the typed text, the stored fraction and the text shown afterwards.
    struct Case
    {
        const char* typed;
        float stored;
        const char* shown;
    };
    // A comma reads as the decimal point, as on the knobs; the whole step rounds 12.5 up.
    const Case cases[] = {
        { "-35", -0.35f, "-35 %" }, { "-35 %", -0.35f, "-35 %" }, { "+12", 0.12f, "+12 %" }, { "12,5", 0.13f, "+13 %" },
        { "12.4", 0.12f, "+12 %" }, { "250", 1.0f, "+100 %" },    { "abc", 0.0f, "0 %" },    { "-100 %", -1.0f, "-100 %" },
    };
    // The percent sign and the plus are optional when typing, and both are added when shown. 12.4
    // rounds down to 12, 250 stops at the upper end of 100 and is stored as 1.0, and text without
    // a number counts as 0.
    for (const auto& c : cases)
    {
        trova::test::type (slider, c.typed);
        EXPECT_FLOAT_EQ (t.storedInAll (0).amount, c.stored) << c.typed;
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), c.shown) << c.typed;
    }

    // Double-click returns to 0.
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 0.0);
}

// A refresh sets many controls at once. If one of them sent its notification, the panel would
// write back what it had just read.
TEST (ModPanel, RefreshChangesNothingInTheKit)
{
    Panel t;
    // The eight slots are all different: row 0 has source 1, CC 0 and -0.3, while row 7 has source
    // 8, CC 21, about 0.4 and is off. The amounts are float sums, so whole percents written back
    // from the sliders could change them.
    for (int r = 0; r < 8; ++r)
        t.proc.setCellMod (selection, r, { 1 + r, (int) trova::modTargets()[(size_t) r].first, 3 * r, 0.1f * (float) r - 0.3f, r % 2 == 1 });
    for (auto p : { P::modAttack, P::modHold, P::modDecay, P::modSustain, P::modRelease, P::modEnvVel, P::lfoRate })
        t.proc.setCellParams (selection, p, trova::spec (p).max * 0.3f, 4, false);
    t.proc.setCellParams (selection, P::lfoShape, 2.0f, 4, false);
    t.proc.setCellParams (selection, P::lfoPhaseMode, 1.0f, 4, false);

    // Built after all the setup writes, so only the two refreshes count.
    Activity activity (t.proc);
    t.panel.refresh();
    t.panel.refresh();
    EXPECT_FALSE (activity.published());
    EXPECT_FALSE (activity.notified());
    // Activity sees what goes through the processor; this list sees what goes to the owner. A knob
    // that reported during the refresh would show up only here.
    EXPECT_TRUE (t.changes.empty());
    // Shape 2 is item 3 and phase mode 1 is item 2. These checks also prove that the refresh did
    // set the controls and didn't stay quiet by doing nothing.
    EXPECT_EQ (t.panel.lfoChoices[1].box.getSelectedId(), 3);
    EXPECT_EQ (t.panel.lfoChoices[2].box.getSelectedId(), 2);
    EXPECT_FLOAT_EQ ((float) t.panel.knobs[1].slider.getValue(), t.proc.getCell (4)[P::modHold]);
}

TEST (ModPanel, HeaderKnobsChoicesAndButtons)
{
    LanguageScope german (trova::german);
    Panel t;
    // Cells count from 0 in the code and from 1 in the header, so cell 4 reads "Zelle 5". The part
    // about the number of cells goes away when just one is selected.
    EXPECT_EQ (t.panel.header.getText(), juce::String::fromUTF8 ("Modulation  ·  Zelle 5  ·  gilt für 3 Zellen"));
    t.panel.selectedCells = [] { return std::vector<int> { 4 }; };
    t.panel.refresh();
    EXPECT_EQ (t.panel.header.getText(), juce::String::fromUTF8 ("Modulation  ·  Zelle 5"));

    // Knobs and choices report to the owner, bound to their parameters.
    const P knobParams[] = { P::modAttack, P::modHold, P::modDecay, P::modSustain, P::modRelease, P::modEnvVel, P::lfoRate };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (t.panel.knobs[i].param, knobParams[i]);
    t.panel.knobs[2].slider.setValue (500.0, juce::sendNotificationSync);
    t.panel.lfoChoices[1].box.setSelectedId (4, juce::sendNotificationSync);
    // The exact count shows that each control reported once. It also guards the two reads that
    // follow.
    ASSERT_EQ (t.changes.size(), 2u);
    EXPECT_EQ (t.changes[0], std::make_pair (P::modDecay, 500.0f));
    EXPECT_EQ (t.changes[1], std::make_pair (P::lfoShape, 3.0f));

    // The LFO rate dims while a note value is chosen.
    t.proc.setCellParams ({ 4 }, P::lfoSync, 3.0f, 4, false);
    t.panel.refresh();
    EXPECT_FLOAT_EQ (t.panel.knobs[6].getAlpha(), 0.4f);
    EXPECT_EQ (t.panel.lfoChoices[0].box.getSelectedId(), 4);
    t.proc.setCellParams ({ 4 }, P::lfoSync, 0.0f, 4, false);
    t.panel.refresh();
    EXPECT_FLOAT_EQ (t.panel.knobs[6].getAlpha(), 1.0f);

    int master = 0, close = 0;
    t.panel.onOpenMaster = [&] { ++master; };
    t.panel.onClose = [&] { ++close; };
    t.panel.masterButton.onClick();
    t.panel.closeButton.onClick();
    EXPECT_EQ (master, 1);
    EXPECT_EQ (close, 1);
    // The close button is a hidden child of the panel, yet its callback still has to work.
    EXPECT_FALSE (t.panel.closeButton.isVisible());
    EXPECT_EQ (t.panel.closeButton.getParentComponent(), &t.panel);
    EXPECT_FALSE (t.panel.hint.isVisible());
    // The hint itself isn't shown; its text reaches the user as the caption's tooltip.
    EXPECT_EQ (t.panel.modEnvCaption.getTooltip(), t.panel.hint.getText());
}

TEST (ModPanel, LayoutAtTheEditorSize)
{
    Panel t;
    const auto& row0 = t.panel.modRows[0];
    EXPECT_EQ (row0.number.getBounds(), juce::Rectangle<int> (10, 42, 16, 21));
    EXPECT_EQ (row0.onButton.getBounds(), juce::Rectangle<int> (26, 42, 34, 21));
    EXPECT_EQ (row0.sourceBox.getBounds(), juce::Rectangle<int> (64, 42, 118, 21));
    EXPECT_EQ (row0.targetBox.getBounds(), juce::Rectangle<int> (266, 42, 164, 21));
    EXPECT_EQ (row0.amountSlider.getBounds(), juce::Rectangle<int> (438, 42, 118, 21));
    // Rows are 22 pixels apart and 21 high, so the eighth starts at 42 + 154 = 196 and ends at
    // 217, inside the panel's 248.
    EXPECT_EQ (t.panel.modRows[7].clearButton.getBounds(), juce::Rectangle<int> (562, 42 + 7 * 22, 26, 21));
    EXPECT_EQ (t.panel.knobs[0].getX(), 602);
    EXPECT_EQ (t.panel.lfoChoices[1].getBounds(), juce::Rectangle<int> (662, 196, 256, 44));
    EXPECT_EQ (t.panel.masterButton.getBounds(), juce::Rectangle<int> (608, 6, 210, 22));

    t.panel.setSize (10, 10); // too small: nothing negative
    // Goes through the children themselves, so a control added later is covered too.
    for (auto* c : t.panel.getChildren())
        EXPECT_GE (juce::jmin (c->getWidth(), c->getHeight()), 0);
}
