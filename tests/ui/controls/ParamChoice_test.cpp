// The parameter choice: item ids from choice indices, the owner's callback, and host binding.
#include "ui/controls/ParamChoice.h"

#include "model/MasterParams.h"
#include "model/SynthParams.h"
#include "ui/UiFixture.h"

#include <gtest/gtest.h>

#include <vector>

using trova::test::HostStub;
using trova::test::LanguageScope;

namespace
{
// A row of our own; "|gap" has an empty shown text (a context suffix alone).
trova::ParamSpec letters (std::vector<const char*> choices)
{
    trova::ParamSpec s;
    s.id = "letters";
    s.label = "Form";
    s.max = (float) choices.size() - 1.0f;
    s.display = trova::DisplayFormat::choice;
    s.choices = std::move (choices);
    return s;
}

std::vector<std::pair<int, juce::String>> items (const juce::ComboBox& box)
{
    std::vector<std::pair<int, juce::String>> out;
    for (int i = 0; i < box.getNumItems(); ++i)
        out.emplace_back (box.getItemId (i), box.getItemText (i));
    return out;
}
} // namespace

TEST (ParamChoice, ItemIdsAreChoiceIndexPlusOne)
{
    LanguageScope english (trova::english);
    const auto abc = letters ({ "A", "B", "C" });

    ParamChoice choice;
    std::vector<float> picked;
    choice.onChange = [&] (float v) { picked.push_back (v); };
    choice.bindSpec (abc, "Form");
    EXPECT_EQ (choice.spec, &abc);
    EXPECT_EQ (choice.param, trova::P::unbound);
    EXPECT_EQ (choice.label.getText(), "Shape");
    EXPECT_EQ (choice.box.getTooltip(), "Shape");
    EXPECT_EQ (items (choice.box), (std::vector<std::pair<int, juce::String>> { { 1, "A" }, { 2, "B" }, { 3, "C" } }));

    choice.box.setSelectedId (3, juce::sendNotificationSync); // as a pick in the list does
    EXPECT_EQ (picked, std::vector<float> { 2.0f });

    // The owner's refresh shows a value without a call; nothing selected never calls.
    choice.box.setSelectedId (1, juce::dontSendNotification);
    choice.box.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (picked, std::vector<float> { 2.0f });

    // An empty translation leaves a gap: the later choices keep their ids.
    const auto gap = letters ({ "A", "|gap", "C" });
    ParamChoice gapped;
    gapped.onChange = [&] (float v) { picked.push_back (v); };
    gapped.bindSpec (gap, {});
    EXPECT_EQ (items (gapped.box), (std::vector<std::pair<int, juce::String>> { { 1, "A" }, { 3, "C" } }));
    gapped.box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (picked.back(), 2.0f);

    // A row without choices gives an empty box.
    ParamChoice empty;
    const auto none = letters ({});
    empty.bindSpec (none, {});
    EXPECT_EQ (empty.box.getNumItems(), 0);
}

TEST (ParamChoice, CellBindingTranslatesCaptionItemsAndTooltip)
{
    LanguageScope english (trova::english);
    ParamChoice choice;
    choice.bind (trova::P::lfoShape, "Form");
    EXPECT_EQ (choice.param, trova::P::lfoShape);
    EXPECT_EQ (choice.spec, &trova::spec (trova::P::lfoShape));
    EXPECT_EQ (choice.label.getText(), "Shape");
    EXPECT_EQ (choice.box.getItemText (0), "Sine");
    EXPECT_EQ (choice.tooltipSource, "Form");

    // A tooltip function, where the owner gives one, wins when the tooltip is renewed.
    choice.tooltipText = [] { return juce::String ("LFO shape of cell 4"); };
    choice.updateTooltip();
    EXPECT_EQ (choice.box.getTooltip(), "LFO shape of cell 4");

    choice.setSize (160, 60);
    EXPECT_EQ (choice.label.getBounds(), juce::Rectangle<int> (0, 0, 160, 17));
    EXPECT_EQ (choice.box.getBounds(), juce::Rectangle<int> (0, 17, 160, 26));
    choice.setSize (160, 30);
    EXPECT_EQ (choice.box.getBounds(), juce::Rectangle<int> (0, 17, 160, 13));
}

TEST (ParamChoice, HostBindingFollowsTheParameterAndNeverCallsOnChange)
{
    LanguageScope german (trova::german);
    HostStub host;
    const auto m = trova::MP::mLfo1Shape;

    ParamChoice shape;
    int calls = 0;
    shape.onChange = [&] (float) { ++calls; };
    shape.bindHost (host.parameters, trova::masterKey (m), trova::masterSpec (m), "Form");
    ASSERT_NE (shape.attachment, nullptr);
    EXPECT_EQ (shape.param, trova::P::unbound);
    EXPECT_EQ (shape.box.getNumItems(), (int) trova::masterSpec (m).choices.size());
    EXPECT_EQ (shape.box.getSelectedId(), 1);

    host.setPlain (trova::masterKey (m), 3.0f);
    EXPECT_EQ (shape.box.getSelectedId(), 4);

    shape.box.setSelectedId (2, juce::sendNotificationSync); // the user's pick
    EXPECT_FLOAT_EQ (host.plain (trova::masterKey (m)), 1.0f);
    EXPECT_EQ (calls, 0);

    ParamChoice unknown;
    unknown.bindHost (host.parameters, "noSuchParameter", trova::masterSpec (m), "Form");
    EXPECT_EQ (unknown.attachment, nullptr);
    EXPECT_EQ (unknown.box.getNumItems(), 5);
    unknown.box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.plain (trova::masterKey (m)), 1.0f);
}
