/*
 * Implements the row shared by both modulation panels and the conversion between target box ids
 * and slot targets. A row stores no slot: show spreads one over the controls and slot gathers it
 * again, with the target passed in and out because cell and master boxes number their items
 * differently. The fill functions derive most ids from positions in the target tables and the
 * decoding functions look up the same tables, so the two sides must change together. Id 1 means no
 * target in both kinds of box.
 */
#include "ui/panels/ModRow.h"

#include "i18n/I18n.h"
#include "model/MasterParams.h"
#include "model/ModTargets.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <vector>

namespace
{
// Table targets use position + 2, so the cell target table may hold at most 1998 entries before
// its ids run into this range.
constexpr int firstSynthId = 2000;

void dim (juce::Component& c, bool off) { c.setAlpha (off ? 0.4f : 1.0f); }

// The section of a cell target's submenu, by parameter number.
const char* sectionOf (int p)
{
    // The ranges interleave, so check the neighbours before widening one: 47 is "Sättigung", 48
    // "Kompressor" and 54 "Filter". A number without a range falls through to "Modulation". The
    // strings are translation keys and should match the list in fillCellTargets, which fixes the
    // order of the submenus.
    if (p >= 0 && p <= 5) return "Sample";
    if (p >= 8 && p <= 12) return "Hüllkurve";
    if (p == 13 || p == 14) return "Pitch-Hüllkurve";
    if (p == 19 || p == 20 || (p >= 54 && p <= 58)) return "Filter";
    if (p == 21 || p == 22 || p == 47 || p == 65) return "Sättigung";
    if ((p >= 23 && p <= 27) || p == 48 || p == 49) return "Kompressor";
    if (p == 28 || p == 29 || p == 53 || p == 76) return "Sends";
    if ((p >= 39 && p <= 45) || p == 66) return "EQ";
    return "Modulation";
}

// Submenus in the order their translated names were first listed, one per name.
struct Sections
{
    // Reserves a place in the order before there is an item for it. Both containers grow together,
    // so an index into names is valid in menus; two keys with the same translation share one
    // submenu.
    void name (const juce::String& n)
    {
        if (! names.contains (n))
        {
            names.add (n);
            menus.emplace_back();
        }
    }

    // Finds the submenu or creates it at the end. The reference points into a vector, so use it
    // before another name is added.
    juce::PopupMenu& menu (const juce::String& n)
    {
        name (n);
        return menus[(size_t) names.indexOf (n)];
    }

    // Comes last, because the root receives copies of the submenus and would miss items added
    // afterwards. Reserved sections that stayed empty are left out.
    void addTo (juce::PopupMenu& root) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (menus[(size_t) i].getNumItems() > 0)
                root.addSubMenu (names[i], menus[(size_t) i]);
    }

    juce::StringArray names;
    std::vector<juce::PopupMenu> menus;
};

void addItem (juce::PopupMenu& menu, const juce::String& text, int id)
{
    if (text.isNotEmpty())
        menu.addItem (id, text);
}

// Clearing also drops the selection, so the owner has to show the slot again after a refill. It is
// done silently, or the box's onChange would write a row without a target.
void startTargets (juce::ComboBox& box)
{
    box.clear (juce::dontSendNotification);
    const auto none = trova::tr ("–");
    if (none.isNotEmpty())
        box.addItem (none, 1);
}
} // namespace

// ---- the row ----

void ModRow::build (juce::Component& panel, int r, float numberSize)
{
    number.setText (juce::String (r + 1), juce::dontSendNotification);
    number.setFont (ostrel::font (numberSize, juce::Font::bold));
    number.setColour (juce::Label::textColourId, ostrel::cardText);

    // All 128 MIDI controller numbers, shifted by one because id 0 means no selection: CC 74 has
    // id 75.
    for (int k = 0; k < 128; ++k)
        ccBox.addItem ("CC " + juce::String (k), k + 1);

    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    // The slider counts in whole percent while the slot keeps a fraction: show multiplies by 100
    // and slot divides, so 35 here is stored as 0.35.
    amountSlider.setRange (-100.0, 100.0, 1.0);
    amountSlider.setDoubleClickReturnValue (true, 0.0);
    amountSlider.textFromValueFunction = amountText;
    amountSlider.valueFromTextFunction = amountFromText;
    amountSlider.setColour (juce::Slider::trackColourId, ostrel::sunOrange);
    amountSlider.setColour (juce::Slider::backgroundColourId, ostrel::cardLine);
    amountSlider.setColour (juce::Slider::thumbColourId, ostrel::sunYellow);
    amountSlider.setTooltip (trova::tr ("Menge in Prozent des Reglerwegs; negativ kehrt die Richtung um. Doppelklick: 0"));
    // Rewrites the text box with the functions set above; it then starts as "0 %".
    amountSlider.updateText();

    clearButton.setButtonText (trova::tr ("×"));
    clearButton.setTooltip (trova::tr ("Zeile leeren"));

    // The button flips its state before onClick runs, so slot already reads the new state in the
    // callback.
    onButton.setClickingTogglesState (true);
    onButton.setToggleState (true, juce::dontSendNotification);
    onButton.setButtonText (trova::tr ("An|Schalter"));
    onButton.setTooltip (trova::tr ("Diese Modulation an/aus – die Einstellungen bleiben erhalten"));
    onButton.setColour (juce::TextButton::buttonOnColourId, ostrel::sunOrange);
    onButton.setColour (juce::TextButton::textColourOnId, ostrel::navyDeep);
    // Its text says what the slot is, so the panel's refresh sets it (and the tooltip with it),
    // not the re-translation. The short forms of "An" and "Aus" fit its 34 pixels in every
    // language ("Activé" and "Désactivé" do not).
    onButton.getProperties().set (trova::retranslateIds::noTranslate(), true);

    for (auto* c : std::initializer_list<juce::Component*> { &number, &sourceBox, &ccBox, &targetBox, &amountSlider,
                                                             &clearButton, &onButton })
        panel.addAndMakeVisible (c);
}

void ModRow::show (const trova::ModSlot& s, int targetId, int controllerSource)
{
    sourceBox.setSelectedId (s.source + 1, juce::dontSendNotification);
    ccBox.setSelectedId (s.cc + 1, juce::dontSendNotification);
    // Hidden, not reset: slot still reads the box, so the controller number survives a change to
    // another source and back.
    ccBox.setVisible (s.source == controllerSource);
    targetBox.setSelectedId (targetId, juce::dontSendNotification);
    // A refresh can arrive during a drag, as the drag itself changes the kit; a held slider keeps
    // its position.
    if (! amountSlider.isMouseButtonDown())
        amountSlider.setValue (s.amount * 100.0, juce::dontSendNotification);

    // All four conditions are needed for the slot to have an effect. An amount of 35 % with a
    // source but no target leaves the number in its plain colour.
    const bool effective = s.source >= 1 && s.target >= 0 && s.amount != 0.0f && ! s.off;
    number.setColour (juce::Label::textColourId, effective ? ostrel::sunYellow : ostrel::cardText);

    onButton.setToggleState (! s.off, juce::dontSendNotification);
    onButton.setButtonText (s.off ? trova::tr ("Aus|Schalter") : trova::tr ("An|Schalter"));
    onButton.setTooltip (trova::tr ("Diese Modulation an/aus – die Einstellungen bleiben erhalten"));
    // Either a source or a target is enough to show the switch; a row with neither has nothing to
    // turn off.
    onButton.setVisible (s.source > 0 || s.target >= 0);

    // Only the alpha changes, so the editors of a slot that is off can still be used.
    for (auto* c : std::initializer_list<juce::Component*> { &sourceBox, &ccBox, &targetBox, &amountSlider })
        dim (*c, s.off);
}

// The reverse of show. A box without a selection reports id 0, which jmax lifts to 1, so it reads
// as source 0 or controller 0 instead of -1.
trova::ModSlot ModRow::slot (int target) const
{
    trova::ModSlot s;
    s.source = juce::jmax (1, sourceBox.getSelectedId()) - 1;
    s.target = target;
    s.cc = juce::jmax (1, ccBox.getSelectedId()) - 1;
    s.amount = (float) amountSlider.getValue() / 100.0f;
    s.off = ! onButton.getToggleState();
    return s;
}

// The fixed parts come off both ends first. With the cell panel's widths of 118 and 164 they use
// 460 pixels, so an area of 570 leaves 110 for the slider, including its 52-pixel text box.
void ModRow::place (juce::Rectangle<int> area, int sourceWidth, int targetWidth)
{
    number.setBounds (area.removeFromLeft (16));
    onButton.setBounds (area.removeFromLeft (34));
    area.removeFromLeft (4);
    sourceBox.setBounds (area.removeFromLeft (sourceWidth));
    area.removeFromLeft (4);
    ccBox.setBounds (area.removeFromLeft (76));
    area.removeFromLeft (4);
    targetBox.setBounds (area.removeFromLeft (targetWidth));
    area.removeFromLeft (8);
    clearButton.setBounds (area.removeFromRight (26));
    area.removeFromRight (6);
    amountSlider.setBounds (area);
}

void ModRow::drawHeadings (juce::Graphics& g, float fontSize) const
{
    g.setFont (ostrel::font (fontSize, juce::Font::bold));
    g.setColour (ostrel::cardText);
    // Needs the bounds set by place. Text 15 pixels high, starting 17 above the row, ends 2 pixels
    // short of it.
    const int y = sourceBox.getY() - 17;
    g.drawText (trova::tr ("Quelle"), sourceBox.getX() + 2, y, 140, 15, juce::Justification::centredLeft, true);
    g.drawText (trova::tr ("Ziel"), targetBox.getX() + 2, y, 140, 15, juce::Justification::centredLeft, true);
    g.drawText (trova::tr ("Menge"), amountSlider.getX() + 2, y, 140, 15, juce::Justification::centredLeft, true);
}

double ModRow::amountFromText (const juce::String& text)
{
    // A decimal comma reads as the point, as on every knob: "12,5" is 12.5 (the slider's whole
    // step then makes it 13), not 125.
    return text.replaceCharacter (',', '.').retainCharacters ("0123456789-+.").getDoubleValue();
}

juce::String ModRow::amountText (double value)
{
    return (value > 0.0 ? "+" : "") + juce::String (juce::roundToInt (value)) + " %";
}

trova::ModSlot emptyModSlot() noexcept
{
    // The values follow the member order of ModSlot: source, target, cc, amount, off. Target 0
    // would not do for "none", since show counts every target from 0 up as chosen.
    return { 0, trova::kNoTarget, 74, 0.0f, false };
}

// ---- target lists ----

void fillCellTargets (juce::ComboBox& box)
{
    startTargets (box);

    Sections sections;
    // Naming the sections beforehand fixes their order on screen, whatever order the target table
    // has.
    for (const char* s : { "Sample", "Hüllkurve", "Pitch-Hüllkurve", "Filter", "EQ", "Sättigung", "Kompressor", "Sends",
                           "Modulation" })
        sections.name (trova::tr (s));

    const auto& targets = trova::modTargets();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto& [p, label] = targets[i];
        // The id comes from the table position, not from the parameter number. A target dropped
        // for an empty label still uses up its id, so the later ones decode correctly.
        addItem (sections.menu (trova::tr (sectionOf ((int) p))), trova::tr (label), (int) i + 2);
    }

    // ComboBox::addItem cannot nest, so the submenus go into the box's own root menu; the box
    // finds their items by id all the same.
    auto& root = *box.getRootMenu();
    sections.addTo (root);

    using drum::PadParam;
    const std::pair<const char*, std::vector<PadParam>> synthSections[] = {
        { "Oszillator 1", { PadParam::pitch, PadParam::pitchEnv, PadParam::pitchDecay, PadParam::oscLevel } },
        { "Oszillator 2", { PadParam::detune, PadParam::mix, PadParam::fm, PadParam::ring } },
        { "Geräusch", { PadParam::noise, PadParam::noiseColour, PadParam::noiseDecay, PadParam::click } },
        { "Filter", { PadParam::cutoff, PadParam::resonance, PadParam::filterEnv, PadParam::filterDecay } },
        { "Verstärker", { PadParam::attack, PadParam::decay, PadParam::drive, PadParam::level } },
    };
    juce::PopupMenu synth;
    for (const auto& [title, params] : synthSections)
    {
        juce::PopupMenu sub;
        // These ids carry the parameter value itself, so the entries can be regrouped or reordered
        // without changing what they decode to.
        for (auto p : params)
            addItem (sub, trova::tr (trova::synthSpec (p).label), firstSynthId + (int) p);
        synth.addSubMenu (trova::tr (title), sub);
    }
    root.addSubMenu (trova::tr ("Synth"), synth);
}

void fillMasterTargets (juce::ComboBox& box)
{
    startTargets (box);

    Sections groups;
    // No group is named in advance, so the groups appear in the order in which the table first
    // mentions them.
    const auto& targets = trova::masterModTargets();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto m = targets[i];
        addItem (groups.menu (trova::tr (trova::masterGroup (m))), trova::tr (trova::masterSpec (m).label), (int) i + 2);
    }
    groups.addTo (*box.getRootMenu());
}

int cellTargetForId (int id) noexcept
{
    // Synth targets are only shifted, with no table involved: id 2003 becomes kSynthTargetBase +
    // 3.
    if (id >= firstSynthId)
        return id - firstSynthId + trova::kSynthTargetBase;
    const auto& targets = trova::modTargets();
    // Id 0 (nothing selected), id 1 (the "–" entry) and ids past the end of the table all mean no
    // target.
    if (id < 2 || id - 2 >= (int) targets.size())
        return trova::kNoTarget;
    return (int) targets[(size_t) (id - 2)].first;
}

int cellTargetId (int target) noexcept
{
    if (target >= trova::kSynthTargetBase && target < trova::kSynthTargetBase + drum::kNumPadParams)
        return target - trova::kSynthTargetBase + firstSynthId;
    // Starts at the "–" entry, so a target that is not in the table is shown as none.
    int id = 1;
    const auto& targets = trova::modTargets();
    for (size_t i = 0; i < targets.size(); ++i)
        if ((int) targets[i].first == target)
            id = (int) i + 2; // the last match
    return id;
}

int masterTargetForId (int id) noexcept
{
    // Decoded by position as for the cells, but without a synth range: id 2 is the first table
    // entry.
    const auto& targets = trova::masterModTargets();
    if (id < 2 || id - 2 >= (int) targets.size())
        return trova::kNoTarget;
    return (int) targets[(size_t) (id - 2)];
}

int masterTargetId (int target) noexcept
{
    int id = 1;
    const auto& targets = trova::masterModTargets();
    for (size_t i = 0; i < targets.size(); ++i)
        if ((int) targets[i] == target)
            id = (int) i + 2; // the last match
    return id;
}
