/*
 * Builds and drives the panel that edits the modulation slots, envelope and LFO of the selected
 * cells. A refresh reads the focused cell from the processor and fills the controls without
 * notification, so showing a cell does not write it back. Edits leave by two routes: a row packs
 * its controls into a slot for the processor's setCellMod, while knobs and choices only report
 * through onParamChange. The handlers look up the owner's callbacks when they fire, so these may
 * be set after construction.
 */
#include "ui/panels/ModPanel.h"

#include "i18n/I18n.h"
#include "processor/TrovalinProcessor.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"

namespace
{
using trova::P;

// Index into cellSources below and the value a slot keeps as its source. ModRow::show compares the
// two to decide whether the controller box is visible, so reordering the sources means changing
// this number too.
constexpr int controllerSource = 5; // "Controller" among the cell sources

struct KnobDef
{
    P param;
    const char* tooltip;
};

// The order is fixed from outside: the table runs parallel to knobs, resized puts the first six in
// one line, and index 6 must stay the LFO rate because refresh dims it by that index.
const KnobDef knobDefs[7] = {
    { P::modAttack, "Anstieg der Mod-Hüllkurve" },
    { P::modHold, "Haltezeit oben" },
    { P::modDecay, "Abfall auf den Sustain-Wert" },
    { P::modSustain, "Wert, solange die Note gehalten wird (Gate)" },
    { P::modRelease, "Ausklingen nach Note-Aus (Gate) bzw. am Ende der Stimme" },
    { P::modEnvVel, "Velocity-Einfluss: 0 % = immer voll, 100 % = ganz nach Anschlag" },
    { P::lfoRate, "LFO-Geschwindigkeit (wenn Sync = frei)" },
};

// The position is the source number stored in a slot, and position + 1 the box id: "Velocity" is
// source 1 with id 2. Inserting a name in the middle would give existing slots another meaning.
constexpr const char* cellSources[10] = { "–",          "Velocity", "Modwheel",      "Aftertouch", "Pitchbend",
                                          "Controller", "Zufall",   "Mod-Hüllkurve", "LFO",        "Amp-Hüllkurve" };

void caption (juce::Label& l, float size)
{
    l.setFont (ostrel::font (size, juce::Font::bold));
    l.setColour (juce::Label::textColourId, ostrel::sky);
}

} // namespace

ModPanel::ModPanel (TrovalinProcessor& p) : processor (p)
{
    caption (header, 11.0f);
    caption (modEnvCaption, 11.0f);
    caption (lfoCaption, 11.0f);
    modEnvCaption.setText (trova::tr ("Mod-Hüllkurve"), juce::dontSendNotification);
    lfoCaption.setText (trova::tr ("LFO"), juce::dontSendNotification);
    // Its text is rebuilt by every refresh.
    header.getProperties().set (trova::retranslateIds::noTranslate(), true);
    for (auto* l : { &header, &modEnvCaption, &lfoCaption })
        addAndMakeVisible (l);

    hint.setFont (ostrel::font (11.0f));
    hint.setColour (juce::Label::textColourId, ostrel::cardText);
    hint.setJustificationType (juce::Justification::topLeft);
    hint.setText (trova::tr ("Velocity, Zufall: je Anschlag. Modwheel, Aftertouch, Controller, Hüllkurve, LFO: laufend (Hüllkurve und LFO starten mit jedem Anschlag neu). Sends und Sättigung gelten für die ganze Zelle."),
                  juce::dontSendNotification);
    addAndMakeVisible (hint);

    closeButton.setButtonText (trova::tr ("Schließen"));
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addChildComponent (closeButton);

    masterButton.setButtonText (trova::tr ("Delays & Hall modulieren …"));
    masterButton.setTooltip (trova::tr ("Delays, Hall und Master gibt es nur einmal – ihre Parameter moduliert die Master-Modulation (Tab Master > Modulation). Hier je Zelle: die Sends."));
    masterButton.onClick = [this]
    {
        if (onOpenMaster)
            onOpenMaster();
    };
    addAndMakeVisible (masterButton);

    for (int r = 0; r < (int) modRows.size(); ++r)
    {
        auto& row = modRows[(size_t) r];
        // A ComboBox uses id 0 for "nothing selected", so ids start at 1. A name whose translation
        // is empty is left out, but the others keep their ids.
        for (int i = 0; i < 10; ++i)
        {
            const auto text = trova::tr (cellSources[i]);
            if (text.isNotEmpty())
                row.sourceBox.addItem (text, i + 1);
        }
        fillCellTargets (row.targetBox);
        // Runs before the callbacks are attached, so nothing in the set-up can reach rowChanged.
        row.build (*this, r, 11.0f);

        // One handler serves five controls because a slot is written as a whole. The row number is
        // captured by value, since r changes with the loop.
        const auto changed = [this, r] { rowChanged (r); };
        row.sourceBox.onChange = changed;
        row.ccBox.onChange = changed;
        row.targetBox.onChange = changed;
        row.amountSlider.onValueChange = changed;
        row.onButton.onClick = changed;
        row.clearButton.onClick = [this, r] { clearRow (r); };
    }

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = knobs[i];
        const auto param = knobDefs[i].param;
        knob.bindCell (param, trova::tr (knobDefs[i].tooltip));
        // The knobs stand 52 pixels apart: the caption may use the whole width.
        knob.label.setBorderSize ({ 1, 1, 1, 1 });
        knob.onChange = [this, param] (float v)
        {
            if (onParamChange)
                onParamChange (param, v);
        };
        addAndMakeVisible (knob);
    }

    lfoChoices[0].bind (P::lfoSync, trova::tr ("Zum Tempo der DAW synchron (T = Triole)"));
    lfoChoices[1].bind (P::lfoShape, "Kurvenform des LFO");
    lfoChoices[2].bind (P::lfoPhaseMode,
                        trova::tr ("Neustart: der LFO beginnt mit jeder Note von vorn. Durchlaufend: er läuft je Zelle weiter, über den ganzen Groove – mit Sync rastet er bei laufender DAW auf dem Takt ein."));
    for (auto& choice : lfoChoices)
    {
        // Holding a reference to the control is valid beyond the loop: lfoChoices is a member
        // array, so its elements stay in place as long as the panel.
        choice.onChange = [this, &choice] (float v)
        {
            if (onParamChange)
                onParamChange (choice.param, v);
        };
        addAndMakeVisible (choice);
    }
}

void ModPanel::refresh()
{
    const int cell = currentCell ? currentCell() : 0;
    const trova::Cell c = processor.getCell (cell);
    // Without selectedCells the focused cell stands for the selection, which keeps the title in
    // its single-cell form.
    const auto cells = selectedCells ? selectedCells() : std::vector<int> { cell };
    // getCell clamps; the header names the cell shown.
    const int shown = juce::jlimit (0, trova::kNumCells - 1, cell);

    auto title = trova::tr ("Modulation  ·  Zelle %1", juce::String (shown + 1));
    if (cells.size() >= 2)
        title << trova::tr ("  ·  gilt für %1 Zellen", juce::String ((int) cells.size()));
    header.setText (title, juce::dontSendNotification);

    // Blocks rowChanged while the rows are half filled; a callback getting through here would
    // write a mixture of old and new values into the selected cells.
    updating = true;
    for (size_t r = 0; r < modRows.size(); ++r)
    {
        const auto& s = c.mods[r];
        modRows[r].show (s, cellTargetId (s.target), controllerSource);
    }
    updating = false;

    for (auto& knob : knobs)
        if (! knob.slider.isMouseButtonDown())
            knob.slider.setValue (c[knob.param], juce::dontSendNotification);

    // Choice parameters are indices held as floats: 2.0 selects id 3.
    for (auto& choice : lfoChoices)
        choice.box.setSelectedId (juce::roundToInt (c[choice.param]) + 1, juce::dontSendNotification);

    // A note value is chosen: the free rate is not used.
    knobs[6].setAlpha (c[P::lfoSync] >= 0.5f ? 0.4f : 1.0f);
}

// Sends the complete row, including the fields the user did not touch. With several cells
// selected, one edit therefore gives all of them the focused row's slot r.
void ModPanel::rowChanged (int r)
{
    if (updating || ! selectedCells || r < 0 || r >= (int) modRows.size())
        return;
    const auto& row = modRows[(size_t) r];
    processor.setCellMod (selectedCells(), r, row.slot (cellTargetForId (row.targetBox.getSelectedId())));
}

// Goes to the processor directly and leaves the controls alone; they show the empty slot with the
// next refresh.
void ModPanel::clearRow (int r)
{
    if (selectedCells)
        processor.setCellMod (selectedCells(), r, emptyModSlot());
}

void ModPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (ostrel::cardLine2);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);
    g.setColour (ostrel::sunYellow);
    g.fillRoundedRectangle (10.0f, 1.0f, 26.0f, 2.5f, 1.25f);

    // The headings take their x and y from the controls of row 0, so they follow whatever resized
    // has placed.
    modRows[0].drawHeadings (g, 10.0f);
}

void ModPanel::resized()
{
    auto content = juce::Rectangle<int> (10, 6, getWidth() - 20, getHeight() - 12);
    content.setSize (juce::jmax (0, content.getWidth()), juce::jmax (0, content.getHeight()));
    const int w = content.getWidth();

    auto strip = content.removeFromTop (22);
    closeButton.setBounds (strip.removeFromRight (100).reduced (0, 1));
    masterButton.setBounds (strip.removeFromRight (210));
    header.setBounds (strip);

    // Margin 6, title strip 22 and 14 for the headings put the first row at y = 42.
    const int y0 = 6 + 22 + 14;
    // The envelope and LFO block is 316 pixels wide, and 330 leaves a gap of 14: with w = 900 the
    // rows end at 580 and the block starts at 594.
    const int rowsWidth = juce::jmax (0, w - 330);
    for (size_t r = 0; r < modRows.size(); ++r)
        modRows[r].place ({ 10, y0 + 22 * (int) r, rowsWidth, 21 }, 118, 164);

    const int xr = 10 + w - 316;
    modEnvCaption.setBounds (xr, y0 - 14, 316, 16);
    for (int i = 0; i < 6; ++i)
        knobs[(size_t) i].setBounds (xr + 52 * i, y0 + 2, 52, 86);
    lfoCaption.setBounds (xr, y0 + 94, 120, 16);
    knobs[6].setBounds (xr, y0 + 110, 52, 86);
    // Sync and phase mode share the upper line, 125 + 6 + 125 = 256 pixels, which is the width the
    // shape gets below them.
    lfoChoices[0].setBounds (xr + 60, y0 + 108, 125, 44);
    lfoChoices[2].setBounds (xr + 191, y0 + 108, 125, 44);
    lfoChoices[1].setBounds (xr + 60, y0 + 154, 256, 44);

    hint.setVisible (false);
    modEnvCaption.setTooltip (hint.getText());
}
