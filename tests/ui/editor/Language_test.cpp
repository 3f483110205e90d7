// A change of language or letter spacing in an open editor: the card controls' captions, tooltips
// and choices, the modulation target lists, what refresh composes, and every label's spacing.
#include "EditorFixture.h"

#include "model/MasterParams.h"
#include "ui/panels/ModRow.h"

#include <functional>

namespace
{
using trova::MP;
using trova::P;
using trova::test::EditorTest;

const char* const knobTip = "Anstieg der Mod-Hüllkurve";
const char* const choiceTip = "Haltezeit oben";

// Controls bound as the cards bind theirs: a cell knob and choice, a host knob and choice. The host
// ones sit under the keys of parameters the cards leave to the master modulation panel, so the
// cards' own controls stay as they are.
struct Language : EditorTest
{
    ParamKnob* knob = nullptr;
    ParamKnob* hostKnob = nullptr;
    ParamChoice* choice = nullptr;
    ParamChoice* hostChoice = nullptr;

    void SetUp() override
    {
        EditorTest::SetUp();
        auto& e = *editor;
        knob = e.knobs.emplace_back (std::make_unique<ParamKnob>()).get();
        knob->bindCell (P::velVolume, trova::tr (knobTip));
        hostKnob = e.hostKnobs.emplace (MP::mLfo1Rate, std::make_unique<ParamKnob>()).first->second.get();
        hostKnob->bindHost (processor.parameters, trova::masterKey (MP::volume), "Pegel", trova::tr (knobTip));
        choice = e.choices.emplace_back (std::make_unique<ParamChoice>()).get();
        choice->bind (P::filterType, trova::tr (choiceTip));
        hostChoice = e.hostChoices.emplace (MP::mLfo1Shape, std::make_unique<ParamChoice>()).first->second.get();
        hostChoice->bindHost (processor.parameters, trova::masterKey (MP::hallType), trova::masterSpec (MP::hallType),
                              trova::tr (choiceTip));
        for (auto* c : std::initializer_list<juce::Component*> { knob, hostKnob, choice, hostChoice })
            e.content.addAndMakeVisible (c);

        {
            auto k = processor.lockKit();
            k->kit.cells[0].mods[0].source = 1;
            k->kit.cells[0].mods[0].target = (int) P::attack;
            k->kit.cells[0][P::filterType] = 1.0f; // "Tiefpass 12": refresh shows the focus cell's value
        }
        e.modPanel.setVisible (true);
        e.tabButtons[2].setButtonText (trova::tr ("Modulation"));
        e.tabButtons[3].setButtonText (trova::tr ("Synth"));
        e.content.addAndMakeVisible (e.tabButtons[2]); // as the tab row has them
        e.content.addAndMakeVisible (e.tabButtons[3]);
        e.refresh();
    }

    // What a target box shows for `id` when it is filled afresh in the language of now.
    static juce::String freshTarget (int id)
    {
        juce::ComboBox box;
        fillCellTargets (box);
        box.setSelectedId (id, juce::dontSendNotification);
        return box.getText();
    }
};

TEST_F (Language, EverySwitchRelabelsTheControlsAndWhatRefreshComposes)
{
    auto* hallType = processor.parameters.getParameter (trova::masterKey (MP::hallType));
    const float hallTypeValue = hallType->getValue();
    const int hallTypeId = hostChoice->box.getSelectedId();
    ASSERT_GT (hallTypeId, 0);
    auto& target = editor->modPanel.modRows[0].targetBox;
    const int targetId = target.getSelectedId();
    ASSERT_GT (targetId, 1);

    for (int lang : { trova::english, trova::spanish, trova::french, trova::chinese, trova::japanese, trova::russian,
                      trova::german })
    {
        trova::setLanguageSetting (lang); // the editor hears it at once
        const auto name = trova::languageName (lang);

        EXPECT_EQ (editor->tabButtons[2].getButtonText(), trova::tr ("Modulation")) << name;
        EXPECT_EQ (editor->tabButtons[3].getButtonText(), trova::tr ("Synth")) << name;
        EXPECT_EQ (knob->label.getText(), trova::tr ("Pegel")) << name;
        EXPECT_EQ (knob->slider.getTooltip(), trova::tr (knobTip) + "\n" + trova::tr ("Rechtsklick: MIDI lernen")) << name;
        EXPECT_EQ (hostKnob->label.getText(), trova::tr ("Pegel")) << name;
        EXPECT_EQ (hostKnob->slider.getTooltip(), knob->slider.getTooltip()) << name;

        EXPECT_EQ (choice->label.getText(), trova::tr ("Typ")) << name;
        EXPECT_EQ (choice->box.getItemText (6), trova::tr ("Notch")) << name;
        EXPECT_EQ (choice->box.getSelectedId(), 2) << name;
        EXPECT_EQ (choice->box.getText(), trova::tr ("Tiefpass 12")) << name;
        EXPECT_EQ (choice->box.getTooltip(), trova::tr (choiceTip)) << name;

        EXPECT_EQ (hostChoice->box.getSelectedId(), hallTypeId) << name;
        EXPECT_EQ (hostChoice->box.getText(), trova::tr (trova::masterSpec (MP::hallType).choices[(size_t) hallTypeId - 1])) << name;
        EXPECT_EQ (hallType->getValue(), hallTypeValue) << name << ": the host hears nothing";

        EXPECT_EQ (target.getSelectedId(), targetId) << name;
        EXPECT_EQ (target.getText(), freshTarget (targetId)) << name;

        EXPECT_EQ (editor->kitLabel.getText(), trova::tr ("Kit: ") + trova::tr ("Neues Kit") + trova::tr (" (nicht gespeichert)")) << name;
        EXPECT_EQ (editor->cellTitle.getText(), trova::tr ("Zelle %1", "1")) << name;
        editor->setMidiSelect (lang % 2 == 0);
        EXPECT_EQ (status(), lang % 2 == 0 ? trova::tr ("Eingehende MIDI-Noten wählen jetzt die Zelle")
                                           : trova::tr ("Zellwahl per MIDI aus")) << name;
        EXPECT_EQ (editor->compMeter.getTooltip(), trova::tr ("Pegelreduktion des Kompressors")) << name;
    }
    EXPECT_EQ (knob->label.getText(), "Pegel");
    EXPECT_EQ (target.getText(), freshTarget (targetId));
}

TEST_F (Language, AKnobsTooltipFunctionWins)
{
    knob->tooltipText = [] { return trova::tr ("Haltezeit oben") + " (2)"; };
    trova::setLanguageSetting (trova::japanese);
    EXPECT_EQ (knob->slider.getTooltip(), trova::tr ("Haltezeit oben") + " (2)\n" + trova::tr ("Rechtsklick: MIDI lernen"));
}

TEST_F (EditorTest, TheSpacingReachesEveryLabel)
{
    std::function<void (juce::Component&, float, int&)> check = [&check] (juce::Component& c, float factor, int& labels)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            ++labels;
            // What it is drawn in; and its own font, unless a slider's or a combo box's look made
            // it (their text boxes are made anew with every change of look, and drawn in the
            // look's font).
            EXPECT_FLOAT_EQ (label->getLookAndFeel().getLabelFont (*label).getExtraKerningFactor(), factor) << label->getText();
            auto* owner = label->getParentComponent();
            if (dynamic_cast<juce::Slider*> (owner) == nullptr && dynamic_cast<juce::ComboBox*> (owner) == nullptr)
                EXPECT_FLOAT_EQ (label->getFont().getExtraKerningFactor(), factor) << label->getText();
        }
        for (auto* child : c.getChildren())
            check (*child, factor, labels);
    };

    for (auto [step, factor] : { std::pair { 1, 0.035f }, { 2, 0.07f }, { 0, 0.0f } })
    {
        trova::setLetterSpacingSetting (step);
        int labels = 0;
        check (*editor, factor, labels);
        EXPECT_GT (labels, 20);
    }

    // A new editor starts with the spacing in effect.
    trova::setLetterSpacingSetting (2);
    open();
    EXPECT_FLOAT_EQ (editor->kitLabel.getFont().getExtraKerningFactor(), 0.07f);
    EXPECT_FLOAT_EQ (editor->statusLabel.getFont().getExtraKerningFactor(), 0.07f);
}

} // namespace
