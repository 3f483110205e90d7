// Re-translation of a live component tree: remembered sources, owners' new texts, edited labels,
// skipped subtrees and combo boxes whose items read the same.
#include "ui/Retranslate.h"

#include "ui/UiFixture.h"

#include <gtest/gtest.h>

using trova::test::LanguageScope;

namespace
{
using trova::test::u8;

// One tree of what the walk meets, built in German as the editor builds it.
struct Tree
{
    Tree()
    {
        root.setSize (400, 300);
        for (auto* c : std::initializer_list<juce::Component*> { &velocity, &vel, &owned, &edited, &button, &emptyLink,
                                                                 &link, &box, &skipped })
            root.addAndMakeVisible (c);
        skipped.addAndMakeVisible (skippedLabel);
        skipped.getProperties().set (trova::retranslateIds::noTranslate(), true);

        velocity.setText ("Anschlag", juce::dontSendNotification);
        velocity.setTooltip ("Vel");
        vel.setText ("Vel", juce::dontSendNotification);
        owned.setText ("Pegel", juce::dontSendNotification);
        edited.setText ("Anschlag", juce::dontSendNotification);
        edited.setTooltip ("Anschlag");
        edited.setEditable (true);
        edited.setBounds (0, 0, 100, 20);
        button.setButtonText ("Anschlag");
        emptyLink.setTooltip ("Pegel");
        link.setButtonText ("Pegel");
        for (int id = 1; id <= 3; ++id)
            box.addItem ("Anschlag", id);
        box.setSelectedId (3, juce::dontSendNotification);
        box.setTextWhenNothingSelected ("Pegel");
        skippedLabel.setText ("Anschlag", juce::dontSendNotification);
    }

    juce::Component root;
    juce::Label velocity, vel, owned, edited;
    juce::TextButton button;
    juce::HyperlinkButton emptyLink { {}, {} }, link { "Pegel", {} };
    juce::ComboBox box;
    juce::Component skipped;
    juce::Label skippedLabel;
};
} // namespace

TEST (Retranslate, WholeTreeThroughThreeLanguages)
{
    Tree t;
    t.edited.showEditor();
    ASSERT_TRUE (t.edited.isBeingEdited());

    {
        LanguageScope chinese (trova::chinese);
        trova::retranslate (t.root);
        const auto li = u8 ("力度"); // shared by "Anschlag" and "Vel"
        EXPECT_EQ (t.velocity.getText(), li);
        EXPECT_EQ (t.velocity.getTooltip(), li);
        EXPECT_EQ (t.vel.getText(), li);
        EXPECT_EQ (t.button.getButtonText(), li);
        EXPECT_EQ (t.emptyLink.getButtonText(), "");
        EXPECT_EQ (t.emptyLink.getTooltip(), u8 ("电平"));
        EXPECT_EQ (t.link.getButtonText(), u8 ("电平"));
        EXPECT_EQ (t.box.getItemText (2), li);
        EXPECT_EQ (t.box.getSelectedId(), 3);
        EXPECT_EQ (t.box.getText(), li);
        EXPECT_EQ (t.box.getTextWhenNothingSelected(), u8 ("电平"));
        EXPECT_EQ (t.edited.getText(), "Anschlag"); // being edited: the text stays ...
        EXPECT_EQ (t.edited.getTooltip(), li);      // ... the tooltip does not
        EXPECT_EQ (t.skippedLabel.getText(), "Anschlag");

        // The owner puts in a new German text between two switches.
        t.owned.setText ("Sinus", juce::dontSendNotification);
    }
    t.edited.hideEditor (true);

    {
        LanguageScope english (trova::english);
        trova::retranslate (t.root);
        EXPECT_EQ (t.velocity.getText(), "Velocity"); // from the remembered source, not 力度's first row
        EXPECT_EQ (t.velocity.getTooltip(), "Vel");
        EXPECT_EQ (t.vel.getText(), "Vel");
        EXPECT_EQ (t.button.getButtonText(), "Velocity");
        EXPECT_EQ (t.owned.getText(), "Sine");
        EXPECT_EQ (t.edited.getText(), "Velocity"); // no longer edited: translated like any label
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (t.box.getItemText (i), "Velocity");
        EXPECT_EQ (t.box.getSelectedId(), 3); // kept by id: a search by text would find the first
        EXPECT_EQ (t.box.getText(), "Velocity");
        EXPECT_EQ (t.link.getButtonText(), "Level");
        EXPECT_EQ (t.emptyLink.getButtonText(), "");
        EXPECT_EQ (t.skippedLabel.getText(), "Anschlag");
    }

    {
        LanguageScope german (trova::german);
        trova::retranslate (t.root);
        EXPECT_EQ (t.velocity.getText(), "Anschlag");
        EXPECT_EQ (t.vel.getText(), "Vel");
        EXPECT_EQ (t.owned.getText(), "Sinus");
        EXPECT_EQ (t.box.getItemText (0), "Anschlag");
        EXPECT_EQ (t.box.getSelectedId(), 3);
        EXPECT_EQ (t.box.getTextWhenNothingSelected(), "Pegel");
        EXPECT_EQ (t.edited.getTooltip(), "Anschlag");
    }
}

TEST (Retranslate, ComboWhoseItemsChangedTakesSourcesFromTheShownTexts)
{
    juce::ComboBox box;
    box.addItem ("Anschlag", 1);
    box.addItem ("Pegel", 2);
    {
        LanguageScope chinese (trova::chinese);
        trova::retranslate (box);
    }
    // Its owner adds an item: the remembered pairs no longer fit, so every source comes from
    // the shown text, and 力度, which two rows share, stays as it is.
    box.addItem ("Sinus", 3);
    LanguageScope english (trova::english);
    trova::retranslate (box);
    EXPECT_EQ (box.getItemText (0), u8 ("力度"));
    EXPECT_EQ (box.getItemText (1), "Level");
    EXPECT_EQ (box.getItemText (2), "Sine");
    EXPECT_EQ (box.getSelectedId(), 0); // nothing was selected, nothing is
}

TEST (Retranslate, AComboShowsItsItemEvenWhenItsTranslationIsAKey)
{
    LanguageScope german (trova::german);
    juce::Component root;
    juce::ComboBox box;
    root.addAndMakeVisible (box);
    for (auto [id, text] : { std::pair { 1, "Raum" }, { 2, "Halle" }, { 3, "Platte" } })
        box.addItem (text, id);
    box.setSelectedId (2, juce::dontSendNotification);

    LanguageScope english (trova::english);
    trova::retranslate (root);
    EXPECT_EQ (box.getText(), "Hall"); // not the translation of the key "Hall"
    EXPECT_EQ (box.getSelectedId(), 2);
}
