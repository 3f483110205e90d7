/*
 * Shows and edits the modulation slots that apply to the whole kit, with the controls of two LFOs
 * beside them. A change in a row passes through rowChanged, which rebuilds the whole slot from the
 * widgets and hands it to the processor; refresh goes the other way and fills the rows from the
 * kit, with `updating` raised to keep the two from feeding each other. The LFO controls take no
 * part in this, as the constructor binds them straight to host parameters. The constructor does
 * not call refresh, so the owner has to do so for the rows to show the kit.
 */
#include "ui/panels/MasterModPanel.h"

#include "i18n/I18n.h"
#include "model/MasterParams.h"
#include "processor/TrovalinProcessor.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <utility>

namespace
{
using trova::MP;

// Sources count from 1, with the dash as 0: "Controller" is at index 3 of masterSources, is source
// 4 and has item id 5 in the box.
constexpr int controllerSource = 4; // "Controller" among the master sources

constexpr const char* masterSources[6] = { "Modwheel", "Aftertouch", "Pitchbend", "Controller", "LFO 1", "LFO 2" };

void caption (juce::Label& l, const juce::String& text)
{
    l.setText (text, juce::dontSendNotification);
    l.setFont (ostrel::font (13.0f, juce::Font::bold));
    l.setColour (juce::Label::textColourId, ostrel::sky);
}
} // namespace

MasterModPanel::MasterModPanel (TrovalinProcessor& p) : processor (p)
{
    caption (header, trova::tr ("Master-Modulation  ·  gilt für das ganze Kit  ·  z. B. Modwheel → Delay 2 Feedback"));
    addAndMakeVisible (header);

    for (int r = 0; r < (int) modRows.size(); ++r)
    {
        auto& row = modRows[(size_t) r];
        row.sourceBox.addItem (juce::String::fromUTF8 ("–"), 1);
        for (int i = 0; i < 6; ++i)
        {
            const auto text = trova::tr (masterSources[i]);
            // An item without text is left out. The ids come from the index, so the remaining
            // sources keep theirs.
            if (text.isNotEmpty())
                row.sourceBox.addItem (text, i + 2);
        }
        fillMasterTargets (row.targetBox);
        row.targetBox.setTextWhenNothingSelected (trova::tr ("–"));
        row.build (*this, r, 12.0f);

        const auto changed = [this, r] { rowChanged (r); };
        row.sourceBox.onChange = changed;
        row.ccBox.onChange = changed;
        row.targetBox.onChange = changed;
        row.amountSlider.onValueChange = changed;
        row.onButton.onClick = changed;
        row.clearButton.onClick = [this, r] { processor.setMasterMod (r, emptyModSlot()); };
    }

    const auto rateTip = trova::tr ("Geschwindigkeit (wenn Sync = frei)");
    const auto syncTip = trova::tr ("Zum Tempo der DAW synchron (T = Triole, . = punktiert)");
    const auto shapeTip = trova::tr ("Kurvenform");
    auto& params = processor.parameters;
    const auto bindChoice = [&params] (ParamChoice& c, MP m, const juce::String& tip)
    { c.bindHost (params, trova::masterKey (m), trova::masterSpec (m), tip); };

    caption (lfo1Caption, trova::tr ("LFO 1"));
    addAndMakeVisible (lfo1Caption);
    lfoKnobs[0].bindHost (params, trova::masterKey (MP::mLfo1Rate), "Rate", rateTip);
    // Each LFO owns two neighbouring choices, sync at 2 * i and shape at 2 * i + 1; resized places
    // them by that order.
    bindChoice (lfoChoices[0], MP::mLfo1Sync, syncTip);
    bindChoice (lfoChoices[1], MP::mLfo1Shape, shapeTip);
    addAndMakeVisible (lfoKnobs[0]);
    addAndMakeVisible (lfoChoices[0]);
    addAndMakeVisible (lfoChoices[1]);

    caption (lfo2Caption, trova::tr ("LFO 2"));
    addAndMakeVisible (lfo2Caption);
    lfoKnobs[1].bindHost (params, trova::masterKey (MP::mLfo2Rate), "Rate", rateTip);
    bindChoice (lfoChoices[2], MP::mLfo2Sync, syncTip);
    bindChoice (lfoChoices[3], MP::mLfo2Shape, shapeTip);
    addAndMakeVisible (lfoKnobs[1]);
    addAndMakeVisible (lfoChoices[2]);
    addAndMakeVisible (lfoChoices[3]);
}

void MasterModPanel::refresh()
{
    std::array<trova::ModSlot, trova::kNumModSlots> slots;
    {
        const auto k = std::as_const (processor).lockKit();
        slots = k->kit.masterMods;
    }

    // While this is set rowChanged returns at once, so a callback fired by filling the rows writes
    // nothing back.
    updating = true;
    for (size_t r = 0; r < modRows.size(); ++r)
        modRows[r].show (slots[r], masterTargetId (slots[r].target), controllerSource);
    updating = false;
}

void MasterModPanel::rowChanged (int r)
{
    if (updating || r < 0 || r >= (int) modRows.size())
        return;
    const auto& row = modRows[(size_t) r];
    processor.setMasterMod (r, row.slot (masterTargetForId (row.targetBox.getSelectedId())));
}

void MasterModPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The cast picks the overload that takes 0 to 255, where 0xb2 is 178, about 70 % opaque; the
    // float one expects 0 to 1.
    g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (ostrel::cardLine2);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);

    modRows[0].drawHeadings (g, 12.0f);
}

void MasterModPanel::resized()
{
    auto content = juce::Rectangle<int> (10, 4, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 8));
    const int w = content.getWidth();

    // The header's strip is shared with the LFO 1 caption at the right: it stops short of it.
    auto strip = content.removeFromTop (20);
    header.setBounds (strip.withRight (juce::jmax (strip.getX(), 10 + w - 306 - 8)));

    const int y0 = 4 + 20 + 16;
    // With a panel 800 wide, w is 780: the rows end at 470 and the LFO column starts at 484, a gap
    // of 14.
    const int rowsWidth = juce::jmax (0, w - 320);
    for (size_t r = 0; r < modRows.size(); ++r)
        modRows[r].place ({ 10, y0 + 22 * (int) r, rowsWidth, 21 }, 112, 170);

    const int xr = 10 + w - 306;
    const int top = y0 - 36;
    const int height = juce::jmax (0, content.getBottom() - top);
    const int firstHalf = height / 2;
    // The second half takes the odd pixel: a height of 181 splits into 90 and 91.
    const int halves[2][2] = { { top, firstHalf }, { top + firstHalf, height - firstHalf } };
    juce::Label* captions[2] = { &lfo1Caption, &lfo2Caption };
    for (int i = 0; i < 2; ++i)
    {
        const int t = halves[i][0];
        const int c = juce::jmin (16, halves[i][1]);
        captions[i]->setBounds (xr, t, 306, c);
        lfoKnobs[(size_t) i].setBounds (xr, t + c, 64, 84);
        lfoChoices[(size_t) (2 * i)].setBounds (xr + 72, t + c - 2, 234, 44);
        lfoChoices[(size_t) (2 * i + 1)].setBounds (xr + 72, t + c + 42, 234, 44);
    }
}
