/*
 * Edits the synthesiser settings of the selected cells and switches them between synth and sample.
 * The constructor turns a table of sections into one control per parameter, stored by parameter in
 * knobMap or choiceMap, and resized and paint lay out and draw the cards from the same table.
 * Control changes go through setSynthParam, while refresh shows the focused cell without
 * notification. Loading a factory pad takes another path: it writes the cells under the kit's
 * lock, then publishes and sends the change message.
 */
#include "ui/panels/SynthPanel.h"

#include "i18n/I18n.h"
#include "model/FactoryPads.h"
#include "processor/TrovalinProcessor.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <algorithm>

namespace
{
using drum::PadParam;

// Translates at the time of the call, so calling it again after a change of language gives the new
// text.
juce::String knobTooltip (const char* title, const char* label)
{
    return trova::tr (title) + ": " + trova::tr (label);
}
} // namespace

SynthPanel::SynthPanel (TrovalinProcessor& p) : processor (p)
{
    header.setFont (ostrel::font (11.0f, juce::Font::bold));
    header.setColour (juce::Label::textColourId, ostrel::sky);
    // Its text is rebuilt by every refresh.
    header.getProperties().set (trova::retranslateIds::noTranslate(), true);
    addAndMakeVisible (header);

    padCaption.setText (trova::tr ("Werks-Pad"), juce::dontSendNotification);
    padCaption.setFont (ostrel::font (11.0f, juce::Font::bold));
    padCaption.setColour (juce::Label::textColourId, ostrel::cardText);
    padCaption.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (padCaption);

    fillPads();
    padBox.onChange = [this] { loadPad(); };
    addAndMakeVisible (padBox);

    backButton.setButtonText (trova::tr ("Zurück zu Sample"));
    backButton.setTooltip (trova::tr ("Die Zelle spielt wieder ihr Sample (die Synth-Einstellungen bleiben erhalten)"));
    // The same button serves both directions; refresh sets its text by the source of the focused
    // cell.
    backButton.onClick = [this] { switchSource(); };
    addAndMakeVisible (backButton);

    closeButton.setButtonText (trova::tr ("Schließen"));
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addChildComponent (closeButton);

    hint.setFont (ostrel::font (11.0f));
    hint.setColour (juce::Label::textColourId, ostrel::cardText);
    hint.setJustificationType (juce::Justification::topLeft);
    hint.setText (trova::tr ("Danach wirken wie beim Sample: Hüllkurve, Filter, Velocity, Modulation, Sättigung, Kompressor, Sends und Ausgang der Zelle."),
                  juce::dontSendNotification);
    addAndMakeVisible (hint);

    // The order of the parameters is their order from left to right. The empty third member is the
    // card's rectangle, set by resized and read by paint. resized addresses the cards by index, 0
    // and 1 in the upper line and 2 to 4 in the lower, so a new section also needs a place there.
    sections = {
        { "Oszillator 1", { PadParam::wave1, PadParam::pitch, PadParam::pitchEnv, PadParam::pitchDecay, PadParam::oscLevel }, {} },
        { "Oszillator 2", { PadParam::wave2, PadParam::detune, PadParam::mix, PadParam::fm, PadParam::ring }, {} },
        { "Geräusch", { PadParam::noiseType, PadParam::noise, PadParam::noiseColour, PadParam::noiseDecay, PadParam::click }, {} },
        { "Filter", { PadParam::filterType, PadParam::cutoff, PadParam::resonance, PadParam::filterEnv, PadParam::filterDecay }, {} },
        { "Verstärker", { PadParam::attack, PadParam::decay, PadParam::drive, PadParam::level }, {} },
    };

    for (const auto& section : sections)
    {
        for (const auto param : section.padParams)
        {
            const auto& spec = trova::synthSpec (param);
            // The spec decides between list and knob, not the table above; resized asks it again
            // for the width of each card.
            if (spec.isChoice())
            {
                auto choice = std::make_unique<ParamChoice>();
                choice->bindSpec (spec, trova::tr (spec.label));
                choice->onChange = [this, param] (float v)
                {
                    // The selection is asked for at the moment of the edit, so the control needs
                    // no new binding when other cells are selected.
                    if (selectedCells)
                        processor.setSynthParam (selectedCells(), param, v);
                };
                addAndMakeVisible (*choice);
                // Moving the pointer into the map leaves the component at its address, so the
                // child registered with the panel just before stays valid.
                choiceMap[param] = std::move (choice);
            }
            else
            {
                auto knob = std::make_unique<ParamKnob>();
                // The handler below keeps this pointer to the literal, so it does not depend on
                // the loop's section.
                const char* title = section.title;
                knob->bindSpec (spec, knobTooltip (title, spec.label));
                // Kept as a function besides the finished text, so that refresh can compose the
                // tooltip again in another language.
                knob->tooltipText = [title, label = spec.label] { return knobTooltip (title, label); };
                knob->label.setBorderSize ({ 1, 1, 1, 1 }); // the knobs stand 56 pixels apart
                knob->onChange = [this, param] (float v)
                {
                    if (selectedCells)
                        processor.setSynthParam (selectedCells(), param, v);
                };
                addAndMakeVisible (*knob);
                knobMap[param] = std::move (knob);
            }
        }
    }
    // Records the language of the pad list and tooltips made above; refresh compares against it.
    padsLanguage = trova::effectiveLanguage();
}

// Lists every pad name once under each group, so an entry stands for a pair of group and pad. Its
// id holds both, and loadPad takes them apart again.
void SynthPanel::fillPads()
{
    // Clearing drops the selection too; done silently, it does not call loadPad.
    padBox.clear (juce::dontSendNotification);
    const auto dot = juce::String::fromUTF8 (" · ");
    for (int g = 0; g < drum::kNumPadGroups; ++g)
    {
        const auto group = trova::tr (drum::kPadGroups[(size_t) g]);
        if (group.isNotEmpty())
            padBox.addSectionHeading (group);
        for (int i = 0; i < drum::kNumPads; ++i)
        {
            const auto text = group + dot + trova::tr (drum::kPads[(size_t) i].name);
            if (text.isNotEmpty())
                padBox.addItem (text, drum::padMenuId (g, i));
        }
    }
    padBox.setTextWhenNothingSelected (trova::tr ("Werks-Pad laden …"));
    padBox.setTooltip (trova::tr ("Klänge aus Zephrand als Ausgangspunkt"));
}

void SynthPanel::refresh()
{
    const int cell = currentCell ? currentCell() : 0;
    const trova::Cell c = processor.getCell (cell);
    const auto cells = selectedCells ? selectedCells() : std::vector<int> { cell };
    const int shown = juce::jlimit (0, trova::kNumCells - 1, cell);
    const bool synth = c.source == trova::Source::synth;

    auto title = trova::tr ("Synth  ·  Zelle %1", juce::String (shown + 1));
    title << juce::String::fromUTF8 ("  ·  ") << c.displayName();
    if (cells.size() >= 2)
        title << trova::tr ("  ·  gilt für %1 Zellen", juce::String ((int) cells.size()));
    if (! synth)
        title << trova::tr ("  ·  spielt gerade das Sample");
    header.setText (title, juce::dontSendNotification);

    // A knob held by the mouse is skipped, so a refresh during a drag does not move it under the
    // hand.
    for (auto& [param, knob] : knobMap)
        if (! knob->slider.isMouseButtonDown())
            knob->slider.setValue (drum::getValue (c.synth, param), juce::dontSendNotification);
    // The synth stores a choice as a float index, and box ids start at 1: value 2.0 selects id 3.
    for (auto& [param, choice] : choiceMap)
        choice->box.setSelectedId (juce::roundToInt (drum::getValue (c.synth, param)) + 1, juce::dontSendNotification);

    // The text names what a click will do, not what the cell plays now.
    backButton.setButtonText (synth ? trova::tr ("Zurück zu Sample") : trova::tr ("Synth spielen"));
    backButton.setEnabled (! synth || ! c.layers.empty()); // a synth cell without samples has nothing to go back to

    // The pad names and the knobs' composed tooltips are no table keys, which the re-translation
    // of the tree could follow: they are made again here.
    const int language = trova::effectiveLanguage();
    // The new language is stored at once, so the list and tooltips are rebuilt a single time per
    // change and not with every refresh.
    if (language != padsLanguage)
    {
        padsLanguage = language;
        fillPads();
        for (auto& [param, knob] : knobMap)
            if (knob->tooltipText)
                knob->slider.setTooltip (knob->tooltipText());
    }
}

// The focused cell alone decides the direction, and all selected cells get the same source. If it
// plays its synth, a mixed selection ends up entirely on sample.
void SynthPanel::switchSource()
{
    if (! selectedCells)
        return;
    const auto c = processor.getCell (currentCell ? currentCell() : 0);
    processor.setCellSource (selectedCells(),
                             c.source == trova::Source::synth ? trova::Source::sample : trova::Source::synth);
}

void SynthPanel::loadPad()
{
    // Id 0 means no entry is chosen, so nothing is loaded.
    const int id = padBox.getSelectedId();
    if (id > 0 && selectedCells)
    {
        // Fetched before the lock is taken, so the owner's callback does not run while the kit is
        // locked.
        const auto cells = selectedCells();
        // Takes the id apart as group * 100 + pad + 1, which padMenuId has to match: id 203 gives
        // 202, so pad 2 and group 2, both counted from 0. The limits keep both indices inside
        // their tables.
        const int pad = std::min ((id - 1) % 100, drum::kNumPads - 1);
        const int group = std::min ((id - 1) / 100, drum::kNumPadGroups - 1);
        const auto& sound = drum::factoryPad (group, pad);
        // The untranslated name is stored, so the kit's content does not depend on the language of
        // the interface.
        const auto name = juce::String::fromUTF8 (drum::kPads[(size_t) pad].name);
        {
            // The inner block ends the lock before publish and the change message, so neither runs
            // while this method still holds the kit.
            auto k = processor.lockKit();
            for (const int index : cells)
            {
                // A bad index is passed over, and the remaining cells still get the sound.
                if (! trova::validCell (index))
                    continue;
                auto& target = k->kit.cells[(size_t) index];
                // Sound, source and name are all that is replaced. The cell's layers stay, so the
                // button can lead back to the sample.
                target.synth = sound;
                target.source = trova::Source::synth;
                target.name = name;
            }
        }
        // Once for the whole selection, after the last cell is written.
        processor.publish();
        processor.broadcaster.sendChangeMessage();
    }
    // The reset also lets the same pad be chosen twice in a row, since a ComboBox reports only a
    // change of selection.
    padBox.setSelectedId (0, juce::dontSendNotification); // shows "Werks-Pad laden …" again
}

void SynthPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (ostrel::cardLine2);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);
    g.setColour (ostrel::sunYellow);
    g.fillRoundedRectangle (10.0f, 1.0f, 26.0f, 2.5f, 1.25f);

    const auto titleFont = ostrel::font (10.5f, juce::Font::bold);
    // Draws the cards behind the controls, from the rectangles that resized stored.
    for (const auto& s : sections)
    {
        const auto b = s.bounds.toFloat();
        g.setColour (ostrel::navyMid.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (b, 8.0f);
        g.setColour (ostrel::cardLine);
        g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                                juce::jmax (0.0f, b.getHeight() - 1.0f), 8.0f, 1.0f);
        g.setFont (titleFont);
        g.setColour (ostrel::sky);
        g.drawText (trova::tr (s.title), s.bounds.getX() + 8, s.bounds.getY(), juce::jmax (0, s.bounds.getWidth() - 8), 18,
                    juce::Justification::centredLeft, true);
    }
}

void SynthPanel::resized()
{
    auto content = juce::Rectangle<int> (10, 6, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 12));

    // A very low panel shrinks the title strip, and the cards move up with it because y1 is
    // counted from hh.
    const int hh = juce::jmin (24, content.getHeight());
    auto strip = content.removeFromTop (hh);
    // The strip is handed out from the right and the header gets the rest. The close button's 100
    // pixels stay reserved even while it is hidden.
    closeButton.setBounds (strip.removeFromRight (100).reduced (0, 1));
    strip.removeFromRight (8);
    backButton.setBounds (strip.removeFromRight (140).reduced (0, 1));
    strip.removeFromRight (8);
    padBox.setBounds (strip.removeFromRight (250).reduced (0, 1));
    padCaption.setBounds (strip.removeFromRight (80));
    header.setBounds (strip);

    // A choice is 86 pixels wide plus a gap of 6; a knob fills its whole step of 56.
    constexpr int cardHeight = 93, knobStep = 56, choiceStep = 92;
    const auto place = [this] (Section& s, int x, int y)
    {
        // Starts with 6 pixels of padding on either side. A card with one choice and four knobs is
        // 12 + 92 + 4 * 56 = 328 wide.
        int width = 12;
        for (auto p : s.padParams)
            width += trova::synthSpec (p).isChoice() ? choiceStep : knobStep;
        s.bounds = { x, y, width, cardHeight };

        int cx = x + 6;
        for (auto p : s.padParams)
        {
            // Both steps must equal those used for the width above, or the controls would run past
            // the card's edge.
            if (auto it = choiceMap.find (p); it != choiceMap.end())
            {
                it->second->setBounds (cx, y + 31, 86, 40);
                cx += choiceStep;
            }
            else if (auto k = knobMap.find (p); k != knobMap.end())
            {
                // Below the card's title: at y + 11 the first caption of a card that starts with
                // a knob ("Verstärker") would run into it.
                k->second->setBounds (cx, y + 14, 56, 78);
                cx += knobStep;
            }
        }
    };

    // With the full strip of 24 the upper cards start at y = 32 and the lower ones at 32 + 93 + 6
    // = 131.
    const int y1 = 6 + hh + 2;
    place (sections[0], 10, y1);
    // Each card starts at the right edge of the one before, so the calls have to run from left to
    // right.
    place (sections[1], sections[0].bounds.getRight() + 10, y1);
    const int hintX = sections[1].bounds.getRight() + 16;
    // The hint gets what the upper line has left, down to a width of 0 on a narrow panel.
    hint.setBounds (hintX, y1 + 8, juce::jmax (0, content.getRight() - hintX), 85);

    const int y2 = y1 + cardHeight + 6;
    place (sections[2], 10, y2);
    place (sections[3], sections[2].bounds.getRight() + 10, y2);
    place (sections[4], sections[3].bounds.getRight() + 10, y2);
}
