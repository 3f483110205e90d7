// The master modulation panel: the 48 targets and the sources through the row controls, a repeated
// menu label across a change of language, clearing, and the host-bound LFO controls.
#include "ui/panels/MasterModPanel.h"

#include "i18n/I18n.h"
#include "model/MasterParams.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/panels/PanelFixture.h"

#include <gtest/gtest.h>

using trova::MP;
using trova::test::Activity;
using trova::test::LanguageScope;

namespace
{
// The fixture drives the panel's child controls directly and reads the result back from the
// processor, with no editor window around them.
struct Panel
{
    Panel()
    {
        // The bounds expected in LayoutAtTheEditorSize hold for this size, so a change here moves
        // all of them.
        panel.setSize (928, 218);
        panel.refresh();
    }

    // std::as_const picks the const overload of lockKit, so the read gets no write access to the
    // kit. The lock object k lives until the slot has been copied into the return value.
    trova::ModSlot stored (int r)
    {
        const auto k = std::as_const (proc).lockKit();
        return k->kit.masterMods[(size_t) r];
    }

    // proc must stay above panel: members are built in declaration order and destroyed in reverse,
    // so the panel never outlives the processor it refers to.
    TrovalinProcessor proc;
    MasterModPanel panel { proc };
};
} // namespace

// Each item goes both ways: a choice with notification has to reach slot 4 of the kit, and a
// refresh has to find the same item again from the stored number alone.
TEST (MasterModPanel, EveryTargetAndSourceRoundTrips)
{
    LanguageScope german (trova::german);
    Panel t;
    auto& row = t.panel.modRows[4];

    const auto ids = trova::test::itemIds (row.targetBox);
    // One "–" item plus 48 targets, which gives ids 1 to 49.
    ASSERT_EQ (ids.size(), 1u + 48u);
    for (const int id : ids)
    {
        row.targetBox.setSelectedId (id, juce::sendNotificationSync);
        // Ids start at 1 because a combo box uses 0 for "nothing selected". Id 1 means no target
        // and is stored as -1; id 2 is entry 0 of masterModTargets() and id 49 is entry 47.
        const int expected = id == 1 ? -1 : (int) trova::masterModTargets()[(size_t) (id - 2)];
        EXPECT_EQ (t.stored (4).target, expected) << "id " << id;
        // Moves the box away without telling the panel, so the slot keeps its target. Without this
        // step the check after the refresh would pass even if the refresh did nothing.
        row.targetBox.setSelectedId (1, juce::dontSendNotification);
        t.panel.refresh();
        EXPECT_EQ (row.targetBox.getSelectedId(), id);
    }

    // The submenus are the master groups, in table order.
    const auto subs = trova::test::subMenus (*row.targetBox.getRootMenu());
    // Each pair is the first and last item id of a submenu, both inclusive. The ranges follow each
    // other without a gap: 11 + 11 + 8 + 11 + 1 + 1 + 5 = 48 targets. Inserting a target shifts
    // the ranges behind it.
    const std::vector<std::pair<const char*, std::pair<int, int>>> groups {
        { "Delay 1", { 2, 12 } }, { "Delay 2", { 13, 23 } }, { "Hall", { 24, 31 } }, { "Master", { 32, 42 } },
        { "LFO 1", { 43, 43 } },  { "LFO 2", { 44, 44 } },   { "IR", { 45, 49 } },
    };
    // A wrong count ends the test here, before subs is indexed with positions it may not have.
    ASSERT_EQ (subs.size(), groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
    {
        EXPECT_EQ (subs[i].name, trova::tr (groups[i].first));
        EXPECT_EQ (subs[i].ids.front(), groups[i].second.first) << groups[i].first;
        EXPECT_EQ (subs[i].ids.back(), groups[i].second.second) << groups[i].first;
    }

    // "Zeit" in Delay 1 is MP 0; the first "Frequenz" in Master is MP 41.
    row.targetBox.setSelectedId (subs[0].ids.front(), juce::sendNotificationSync);
    EXPECT_EQ (t.stored (4).target, (int) MP::delayTime);
    EXPECT_EQ (row.targetBox.getText(), "Zeit");
    // The text alone doesn't identify a target, so the search stays inside the ids of the fourth
    // submenu and stops at the first match. Without the break, a later item with the same text
    // would overwrite the slot.
    for (const int id : subs[3].ids)
        if (row.targetBox.getItemText (row.targetBox.indexOfItemId (id)) == "Frequenz")
        {
            row.targetBox.setSelectedId (id, juce::sendNotificationSync);
            break;
        }
    EXPECT_EQ (t.stored (4).target, (int) MP::mEqLowFreq);

    // Sources: id - 1; Controller is 4 here, and the controller box follows it.
    for (int id = 1; id <= 7; ++id)
    {
        // Id 5 is stored as source 4, the one value for which the controller box may show. The
        // loop also covers both neighbours, so an index that is off by one fails.
        row.sourceBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (t.stored (4).source, id - 1);
        t.panel.refresh();
        EXPECT_EQ (row.ccBox.isVisible(), id == 5) << "source " << id - 1;
    }
    EXPECT_EQ (row.sourceBox.getItemText (0), juce::String::fromUTF8 ("–"));
}

// "Frequenz" names more than one target, so a box restored by its text could land on the wrong
// one. The item id is recorded once and must survive each language.
TEST (MasterModPanel, RepeatedLabelKeepsItsItemAcrossALanguageChange)
{
    LanguageScope german (trova::german);
    Panel t;
    auto& row = t.panel.modRows[0];
    // The slot's values are source, target, controller number, amount and the off flag, in that
    // order.
    t.proc.setMasterMod (0, { 1, (int) MP::mEqHighFreq, 74, 0.25f, false });
    t.panel.refresh();
    const int id = row.targetBox.getSelectedId();
    EXPECT_EQ (row.targetBox.getText(), "Frequenz");

    for (const int language : { (int) trova::english, (int) trova::chinese, (int) trova::german })
    {
        // The order matters: the language is set first, then the fixed texts and the target menu
        // are rebuilt in it, and the refresh at the end selects the item again from the slot.
        trova::setLanguageSetting (language);
        trova::retranslate (t.panel);
        for (auto& r : t.panel.modRows)
            fillMasterTargets (r.targetBox);
        t.panel.refresh();
        // The id is checked as well as the text, since the text would also match the other
        // frequency target.
        EXPECT_EQ (row.targetBox.getSelectedId(), id);
        EXPECT_EQ (row.targetBox.getText(), trova::tr ("Frequenz"));
        EXPECT_EQ (t.panel.header.getText(),
                   trova::tr ("Master-Modulation  ·  gilt für das ganze Kit  ·  z. B. Modwheel → Delay 2 Feedback"));
    }

    // Moving its amount writes the slot with the same target.
    row.amountSlider.setValue (-40.0, juce::sendNotificationSync);
    // The slider counts in percent and the slot in fractions, so -40 becomes -0.4. Source, target
    // and controller must come through unchanged; a target looked up by its label could turn 46
    // into 41, the first "Frequenz".
    EXPECT_EQ (t.stored (0), (trova::ModSlot { 1, (int) MP::mEqHighFreq, 74, -0.4f, false }));
    EXPECT_EQ (t.stored (0).target, 46);
}

TEST (MasterModPanel, ClearTwicePublishesOnce)
{
    Panel t;
    // Every field differs from the cleared state, so the first click has something to change in
    // each.
    t.proc.setMasterMod (3, { 4, (int) MP::hallLevel, 11, 0.5f, true });
    t.panel.refresh();

    // Activity takes its baseline when it is built, so it has to come after the setup above or
    // that write would count as the button's.
    Activity activity (t.proc);
    t.panel.modRows[3].clearButton.onClick();
    EXPECT_EQ (t.stored (3), (trova::ModSlot { 0, -1, 74, 0.0f, false }));
    EXPECT_TRUE (activity.published());
    EXPECT_TRUE (activity.notified());

    // Takes a new baseline, so the second click is measured alone. The slot is already empty by
    // then, and clearing it again must neither publish nor notify.
    activity.reset();
    t.panel.modRows[3].clearButton.onClick();
    EXPECT_FALSE (activity.published());
    EXPECT_FALSE (activity.notified());

    // A refresh writes nothing either.
    t.panel.refresh();
    EXPECT_FALSE (activity.published());
    EXPECT_FALSE (activity.notified());
}

TEST (MasterModPanel, SlotStatesAsInTheCellPanel)
{
    LanguageScope german (trova::german);
    Panel t;
    // Rows 1 and 2 differ only in the off flag, so the differences checked below come from that
    // flag. Row 3 has a target but no source.
    t.proc.setMasterMod (1, { 6, (int) MP::delayTime, 74, 0.2f, false });
    t.proc.setMasterMod (2, { 6, (int) MP::delayTime, 74, 0.2f, true });
    t.proc.setMasterMod (3, { 0, (int) MP::volume, 74, 0.0f, false });
    t.proc.setMasterMod (5, { 1, (int) MP::hallOn, 74, 0.5f, false }); // no modulation target: "–"
    t.panel.refresh();

    const auto& rows = t.panel.modRows;
    EXPECT_EQ (rows[1].number.findColour (juce::Label::textColourId), ostrel::sunYellow);
    EXPECT_EQ (rows[2].number.findColour (juce::Label::textColourId), ostrel::cardText);
    EXPECT_FLOAT_EQ (rows[2].targetBox.getAlpha(), 0.4f);
    EXPECT_EQ (rows[2].onButton.getButtonText(), "Aus");
    // A target alone is enough to show the switch, while the untouched row 0 has nothing to
    // switch.
    EXPECT_TRUE (rows[3].onButton.isVisible());
    EXPECT_FALSE (rows[0].onButton.isVisible());
    // hallOn is missing from the target list, so no item matches the stored number and the box
    // falls back to id 1.
    EXPECT_EQ (rows[5].targetBox.getSelectedId(), 1);
}

// These controls are bound to host parameters, so they must follow without a call to refresh.
TEST (MasterModPanel, LfoControlsFollowTheHostParameters)
{
    Panel t;
    auto* rate = t.proc.parameters.getParameter (trova::masterKey (MP::mLfo2Rate));
    ASSERT_NE (rate, nullptr);
    // The host side works with values from 0 to 1, so 3.5 is converted first. The way back through
    // that range can lose a little precision, hence the tolerance below.
    rate->setValueNotifyingHost (rate->convertTo0to1 (3.5f));
    EXPECT_NEAR (t.panel.lfoKnobs[1].slider.getValue(), 3.5, 1e-3);

    auto* shape = t.proc.parameters.getParameter (trova::masterKey (MP::mLfo1Shape));
    shape->setValueNotifyingHost (shape->convertTo0to1 (2.0f));
    // Choice values count from 0 and item ids from 1, so shape 2 is item 3.
    EXPECT_EQ (t.panel.lfoChoices[1].box.getSelectedId(), 3);

    // And the other way: the knob moves the parameter.
    t.panel.lfoKnobs[0].slider.setValue (1.25, juce::sendNotificationSync);
    EXPECT_NEAR (t.proc.parameters.getRawParameterValue (trova::masterKey (MP::mLfo1Rate))->load(), 1.25f, 1e-3f);

    EXPECT_EQ (t.panel.lfoKnobs[0].hostId, trova::masterKey (MP::mLfo1Rate));
    // Compares addresses: the choice must point at the table's own entry, not at a copy with equal
    // contents.
    EXPECT_EQ (t.panel.lfoChoices[2].spec, &trova::masterSpec (MP::mLfo2Sync));
}

TEST (MasterModPanel, LayoutAtTheEditorSize)
{
    Panel t;
    const auto& row0 = t.panel.modRows[0];
    EXPECT_EQ (row0.sourceBox.getBounds(), juce::Rectangle<int> (64, 40, 112, 21));
    EXPECT_EQ (row0.targetBox.getBounds(), juce::Rectangle<int> (260, 40, 170, 21));
    EXPECT_EQ (row0.amountSlider.getBounds(), juce::Rectangle<int> (438, 40, 128, 21));
    // 612 + 306 = 918, which leaves 10 pixels to the right edge of 928. The last choice ends at
    // the same place: 684 + 234.
    EXPECT_EQ (t.panel.lfo1Caption.getBounds(), juce::Rectangle<int> (612, 4, 306, 16));
    EXPECT_EQ (t.panel.lfo2Caption.getY(), 109);
    EXPECT_EQ (t.panel.lfoChoices[3].getBounds(), juce::Rectangle<int> (684, 167, 234, 44));
}
