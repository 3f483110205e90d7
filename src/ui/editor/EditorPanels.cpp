// The lower panels: the tab row and the master sub-tabs, the parameter controls and their cards,
// switching panels, the bypass buttons and the dimming of bypassed cards, and the card frames
// the content paints.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"
#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "ui/DecimalComma.h"

#include <algorithm>
#include <cmath>

namespace
{
using trova::MP;
using trova::P;

// Caption and tooltip of each tab, by panel id.
struct TabText
{
    // The id showPanel takes, not the button's position in the row. The position comes from
    // kTabOrder, so the rows of the table may stand in a different order from the buttons.
    int panel;
    const char* caption;
    const char* tip;
};

// Captions and tips are the German source texts; setUpCards passes them through trova::tr when it
// fills the buttons. Id 7 has no cards of its own: showPanel turns it into masterPage, so the
// "Master" tab opens whichever master page was shown last.
constexpr TabText kTabTexts[] = {
    { 0, "Zelle", "Hüllkurve, Pitch, Velocity, Filter, Wiedergabe und Ausgang der gewählten Zelle" },
    { 5, "Effekte", "EQ, Sends, Sättigung und Kompressor der Zelle" },
    { 3, "Modulation", "Modulationsmatrix: Velocity, Modwheel, LFO usw. auf fast jeden Regler der Zelle" },
    { 4, "Synth", "Drum-Synth statt Sample (Klangkern aus Zephrand)" },
    { 2, "Slicer", "Loop der gewählten Zelle in Slices zerlegen, auf Zellen verteilen, MIDI-Groove exportieren" },
    { 7, "Master", "Master-Hall, Master-Delay und Gesamtpegel" },
};

// Linear search by panel id. The returned reference stays valid because it points into the
// constant table.
const TabText& tabText (int panel)
{
    for (const auto& t : kTabTexts)
        if (t.panel == panel)
            return t;
    // An id without a row gets the first row, "Zelle", so the caller has a caption and a tip for
    // any id in kTabOrder.
    return kTabTexts[0];
}

// Indexed in parallel with the masterTabs arrays in setUpCards and showPanel and with
// masterTabPanels. A change of order or number has to be made in all of them, or a button opens a
// page other than the one it names.
constexpr const char* kMasterTabNames[] = { "Delays", "Hall & IR", "Master", "Modulation" };

// Kept as source text: showPanel stores it untranslated in content.hint, and paintCards passes the
// whole string, line breaks included, to trova::tr each time it draws.
constexpr const char* kMasterHint =
    "Alle Master-Regler sind in der DAW automatisierbar und lassen sich per Rechtsklick MIDI-lernen.\n"
    "Sends je Zelle: Tab Effekte. Delay → Hall schickt die Wiederholungen in den Hall. Die Master-Modulation "
    "bewegt alles mit Modwheel, Controllern und zwei LFOs.";

constexpr const char* kIrSlotTip =
    "Impulsantwort für den Faltungshall: jede Audiodatei geht (Raum, Platte, Snare, Frosch-Chor …). Klick = Datei "
    "wählen, aus Browser oder Dateimanager hierher ziehen, Rechtsklick = Menü. Wird mit Kit und Projekt gespeichert; "
    "höchstens 6 s werden benutzt.";

// The master LFOs belong to the master modulation panel, which binds them itself.
bool isMasterLfo (MP p)
{
    // Relies on the two LFOs' parameters standing side by side in the enum. Any parameter put
    // between mLfo1Rate and mLfo2Shape gets no control in setUpCards, and naming it in a card then
    // fails at hostKnobs.at.
    return p >= MP::mLfo1Rate && p <= MP::mLfo2Shape;
}

// "<group>: <caption>" and the automation line, in the language in effect.
juce::String hostTooltip (MP p)
{
    // The group, the label and the closing line are translated one by one and then joined, so no
    // combined text has to exist in the translations. Controls keep a function that calls this
    // again rather than a finished string.
    return trova::tr (trova::masterGroup (p)) + ": " + trova::tr (trova::masterSpec (p).label)
         + trova::tr ("\nIn der DAW automatisierbar");
}

// The irLen knob's text: a share of the impulse while its length is unknown, else the time used,
// with a decimal comma as every time read-out of the program.
juce::String irLengthText (double fraction, double seconds)
{
    // Zero or negative seconds stand for an unknown length. A fraction of 0.5 then reads "50 %".
    if (seconds <= 0.0)
        return juce::String (std::lround (fraction * 100.0)) + " %";
    // With a 3 s impulse a fraction of 0.5 gives 1.5 s and reads "1,50 s"; with a 2 s impulse a
    // fraction of 0.25 gives 0.5 s, which is below the one-second limit and reads "500 ms".
    const double t = fraction * seconds;
    if (t >= 1.0)
        return trova::decimalComma (t, 2) + " s";
    return juce::String (std::lround (t * 1000.0)) + " ms";
}

// juce::String's plain const char* constructor expects ASCII, so titles with umlauts have to come
// through here. Pure ASCII titles such as "Velocity" are passed directly.
juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

void setTextIfChanged (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

// Null is accepted because most card items have no second component. The test uses the component's
// own visible flag, not whether it is showing on screen, so it also works while a parent is
// hidden.
void setVisibleIfChanged (juce::Component* c, bool visible)
{
    if (c != nullptr && c->isVisible() != visible)
        c->setVisible (visible);
}

// Segmented look: the first joined on its right, the last on its left, the rest on both.
template <size_t N>
void joinEdges (std::array<juce::TextButton*, N> buttons)
{
    for (size_t i = 0; i < N; ++i)
    {
        // The edges are bit flags: a middle button collects both, the first only the right one,
        // the last only the left one, and a single button (N = 1) neither.
        int edges = 0;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i + 1 < N)
            edges |= juce::Button::ConnectedOnRight;
        buttons[i]->setConnectedEdges (edges);
    }
}
} // namespace

// ---- the controls ----

ParamKnob& TrovalinEditor::addKnob (P p, const juce::String& tooltip)
{
    auto knob = std::make_unique<ParamKnob>();
    // A reference to the object itself, not to the local pointer. It stays valid when the
    // unique_ptr moves into `knobs` below, which is what lets the learn handler and knobFor keep
    // it.
    auto& k = *knob;
    k.bindCell (p, tooltip);
    // The selection, the focused cell and the relative switch are read when the knob moves, not
    // when it is built, so one knob serves whichever cells are selected at that moment. Only the
    // parameter is fixed.
    k.onChange = [this, p] (float value) { processor.setCellParams (matrix.getSelection(), p, value, focusCell, relative); };
    k.onLearnMenu = [this, &k] { showKnobMenu (k); };
    content.addAndMakeVisible (k);
    // A plain pointer for lookup by parameter; `knobs` owns the knob. Each parameter should be
    // added once, since a second call would replace this entry while the first knob stayed in
    // `knobs`.
    knobFor[p] = &k;
    knobs.push_back (std::move (knob));
    return k;
}

// The counterpart of addKnob for parameters picked from a list: same ownership in a vector, same
// lookup by parameter and same way of writing to the selection, but without a learn menu.
ParamChoice& TrovalinEditor::addChoice (P p, const juce::String& tooltip)
{
    auto choice = std::make_unique<ParamChoice>();
    auto& c = *choice;
    c.bind (p, tooltip);
    c.onChange = [this, p] (float value) { processor.setCellParams (matrix.getSelection(), p, value, focusCell, relative); };
    content.addAndMakeVisible (c);
    choiceFor[p] = &c;
    choices.push_back (std::move (choice));
    return c;
}

// Builds the controls, then the cards, then the bypass buttons, and that order matters. Cards
// fetch their controls with at(), which fails for a parameter that has no control yet, and bypass
// buttons search the finished cards for their title. Nothing is cleared first, so a second run
// would add a second set of knobs and choices.
void TrovalinEditor::setUpCards()
{
    // German sources are UTF-8 literals; the knob and choice keep them and show their translations.
    const auto cellKnob = [this] (P p, const char* tip) { addKnob (p, juce::String::fromUTF8 (tip)); };
    const auto cellChoice = [this] (P p, const char* tip) { addChoice (p, juce::String::fromUTF8 (tip)); };
    // For buttons that write a cell parameter as 1 or 0. JUCE flips the toggle before it calls
    // onClick, so the state read in the handler is the new one. The button must have
    // setClickingTogglesState on, or each click would write the same value again.
    const auto writeToggle = [this] (juce::Button& button, P p)
    {
        button.onClick = [this, &button, p]
        { processor.setCellParams (matrix.getSelection(), p, button.getToggleState() ? 1.0f : 0.0f, focusCell, relative); };
    };

    // The tab row, on every panel.
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        // Button i shows the panel kTabOrder[i]. The handler below copies that id, so it doesn't
        // depend on the loop variable.
        const auto& t = tabText (kTabOrder[i]);
        auto& b = tabButtons[i];
        b.setButtonText (trova::tr (t.caption));
        b.setTooltip (trova::tr (t.tip));
        b.onClick = [this, id = kTabOrder[i]] { showPanel (id); };
        content.addAndMakeVisible (b);
    }
    // The buttons are listed by hand and the size is spelled out, so a change in the number of
    // tabs has to be repeated here.
    joinEdges<6> ({ &tabButtons[0], &tabButtons[1], &tabButtons[2], &tabButtons[3], &tabButtons[4], &tabButtons[5] });

    // 1, 2. The cell column's knobs, the cell controls and the two card toggles, in this order
    // (also their order among the content's children).
    cellKnob (P::volume, "Pegel der Zelle");
    cellKnob (P::pan, "Panorama");
    cellKnob (P::tune, "Tonhöhe in Halbtönen");
    cellKnob (P::fine, "Feinstimmung in Cent");

    reverseButton.setButtonText (trova::tr ("Reverse"));
    reverseButton.setTooltip (trova::tr ("Sample rückwärts abspielen"));
    keyTrackButton.setButtonText (trova::tr ("Key-Track"));
    keyTrackButton.setTooltip (trova::tr ("Tonhöhe folgt der Taste im Notenbereich (tiefste Taste = Original)"));
    for (auto* b : { &reverseButton, &keyTrackButton })
    {
        // Needed by writeToggle, which writes whatever toggle state the click has left behind.
        b->setClickingTogglesState (true);
        b->setColour (juce::TextButton::buttonOnColourId, ostrel::sunOrange);
        content.addAndMakeVisible (b);
    }
    writeToggle (reverseButton, P::reverse);
    writeToggle (keyTrackButton, P::keyTrack);

    cellChoice (P::envMode, "One-Shot: Note-Aus wird ignoriert, das Sample klingt aus.\nGate: Note-Aus startet das Release.");
    cellKnob (P::pitchAmount, "Pitch-Hüllkurve: Startversatz in Halbtönen (z. B. für Kicks +12)");
    cellKnob (P::pitchDecay, "Pitch-Hüllkurve: Zeit bis zur Grundtonhöhe");
    cellKnob (P::sendA, "Send zum Master-Hall");
    cellKnob (P::sendB, "Send zum Master-Delay");
    cellKnob (P::voices, "Stimmen der Zelle; die älteste klingt kurz aus");
    cellChoice (P::output, "Einzelausgang. Out 2–16 im Host aktivieren, sonst landet die Zelle auf Main.");
    cellChoice (P::choke, "Zellen derselben Gruppe stoppen sich gegenseitig (z. B. HiHat offen/zu)");
    cellKnob (P::velVolume, "Wie stark der Anschlag den Pegel bestimmt");
    cellKnob (P::velPitch, "Tonhöhe bei vollem Anschlag");
    cellKnob (P::velFilter, "Leise Anschläge schließen das Filter (bis 5 Oktaven)");
    cellKnob (P::velRangeLow, "Kleinste Anschlagsstärke, bei der die Zelle spielt (mit Blende: ab hier eingeblendet)");
    cellKnob (P::velRangeHigh, "Größte Anschlagsstärke, bei der die Zelle spielt (mit Blende: bis hier ausgeblendet)");
    cellKnob (P::humLevel, "Humanize: jeder Schlag zufällig etwas lauter oder leiser, bis zu so viel");
    cellKnob (P::humTime, "Humanize: jeder Schlag setzt zufällig bis zu so viel später ein (früher ginge nur mit Latenz)");
    cellKnob (P::humPitch, "Humanize: jeder Schlag zufällig etwas höher oder tiefer, bis zu so viel");
    cellKnob (P::humFilter, "Humanize: Cutoff je Schlag zufällig verschoben, bis zu so viele Oktaven (wirkt bei eingeschaltetem Filter)");
    cellKnob (P::velFade, "Weiches Ein-/Ausblenden über so viele Velocity-Stufen – z. B. zwei Snares auf derselben Taste: "
                         "leise 1–100, hart 80–127, Blende 20");
    cellChoice (P::filterType, "Filtertyp: 12 oder 24 dB/Okt., Bandpass, Notch (Kerbe)");
    cellKnob (P::cutoff, "Grenzfrequenz");
    cellKnob (P::resonance, "Resonanz");
    cellKnob (P::satDrive, "Sättigung (Röhren-artige Rundung)");
    cellKnob (P::satMix, "Anteil der Sättigung");
    cellKnob (P::compThreshold, "Schwelle des Kompressors");
    cellKnob (P::compRatio, "Ratio; 1:1 = Kompressor aus");
    cellKnob (P::compAttack, "Attack des Kompressors");
    cellKnob (P::compRelease, "Release des Kompressors");
    cellKnob (P::compGain, "Aufholverstärkung");
    cellKnob (P::compKnee, "Weicher Einsatz um die Schwelle (0 dB = hart)");
    cellKnob (P::compMix, "Anteil des komprimierten Signals – unter 100 % parallele Kompression");
    cellChoice (P::satMode, "Röhre: rund, Band: weich mit Wärme, Hart: Clipping, Bitcrusher: Bits und Abtastrate runter "
                           "(Drive = Stärke), Fuzz: zum richtigen Kaputtmachen");
    cellKnob (P::satTone, "Tiefpass auf dem gesättigten Signal (ganz rechts = aus)");
    cellKnob (P::satLevel, "Ausgangspegel der Sättigung (gleicht lauteres Zerren aus)");
    cellKnob (P::eqLow, "Tiefen anheben/absenken (Kuhschwanz)");
    cellKnob (P::eqLowFreq, "Frequenz des Tiefen-Bands");
    cellKnob (P::eqMid, "Mitten anheben/absenken (Glocke)");
    cellKnob (P::eqMidFreq, "Frequenz des Mitten-Bands");
    cellKnob (P::eqMidQ, "Güte des Mitten-Bands: klein = breit, groß = schmal");
    cellKnob (P::eqHigh, "Höhen anheben/absenken (Kuhschwanz)");
    cellKnob (P::eqHighFreq, "Frequenz des Höhen-Bands");
    cellKnob (P::eqLevel, "Pegel nach dem EQ (gleicht kräftiges Anheben aus)");
    // Added without being made visible: the meter belongs to the "Kompressor" card, and showPanel
    // shows it together with that card.
    content.addChildComponent (compMeter);
    cellKnob (P::sendC, "Send zum Master-Delay 2");
    cellKnob (P::sendD, "Send zum Faltungshall (IR, Master > Hall & IR)");
    cellKnob (P::fEnvAmount, "Wie weit die Hüllkurve den Cutoff bewegt, in Oktaven (negativ = nach unten)");
    cellKnob (P::fEnvAttack, "Anstieg der Filter-Hüllkurve");
    cellKnob (P::fEnvDecay, "Abfall auf den Sustain-Wert");
    cellKnob (P::fEnvSustain, "Wert, solange die Note gehalten wird (Gate)");
    cellKnob (P::fEnvRelease, "Ausklingen nach Note-Aus (Gate)");
    cellKnob (P::fEnvVel, "Velocity-Einfluss auf die Menge: 0 % = immer voll, 100 % = ganz nach Anschlag");

    // 3. Every master parameter but the two master LFOs, bound to its host parameter: a choice
    // for a choice row, else a knob. Each rebuilds its tooltip in the language in effect.
    for (int i = 0; i < trova::kNumMasterParams; ++i)
    {
        const auto p = (MP) i;
        // Leaves these parameters out of both hostKnobs and hostChoices, so the `host` helper
        // below can't be used for them.
        if (isMasterLfo (p))
            continue;
        const auto& row = trova::masterSpec (p);
        const juce::String key (trova::masterKey (p));
        // Each remaining parameter lands in exactly one of the two maps, which is why `host` can
        // look among the choices first and take the knob otherwise. The maps own these controls;
        // the cell controls are owned by vectors instead.
        if (row.isChoice())
        {
            auto choice = std::make_unique<ParamChoice>();
            choice->bindHost (processor.parameters, key, row, hostTooltip (p));
            choice->tooltipText = [p] { return hostTooltip (p); };
            choice->updateTooltip();
            content.addAndMakeVisible (*choice);
            hostChoices[p] = std::move (choice);
        }
        else
        {
            auto knob = std::make_unique<ParamKnob>();
            auto& k = *knob;
            k.bindHost (processor.parameters, key, juce::String::fromUTF8 (row.label), hostTooltip (p));
            k.tooltipText = [p] { return hostTooltip (p); };
            k.onLearnMenu = [this, &k] { showKnobMenu (k); };
            if (p == MP::irLen)
            {
                // After the attachment, which sets the slider's text functions when it is made.
                k.slider.textFromValueFunction = [this] (double v) { return irLengthText (v, shownIrSeconds); };
                // Replaces the text that was made with the earlier function. The new function
                // reads shownIrSeconds whenever it runs, so the text has to be rebuilt in the same
                // way after that length changes.
                k.updateText();
            }
            content.addAndMakeVisible (k);
            hostKnobs[p] = std::move (knob);
        }
    }

    // 4. The limiter meter, the master sub-tabs, the impulse-response slot, master modulation.
    content.addChildComponent (limiterMeter);
    // The order has to match kMasterTabNames and masterTabPanels, which the loop reads with the
    // same index.
    const std::array<juce::TextButton*, 4> masterTabs { &delaysTab, &hallTab, &masterTab, &masterModTab };
    for (size_t i = 0; i < masterTabs.size(); ++i)
    {
        auto* b = masterTabs[i];
        b->setButtonText (trova::tr (kMasterTabNames[i]));
        b->setColour (juce::TextButton::buttonOnColourId, ostrel::sunOrange);
        b->onClick = [this, id = masterTabPanels[i]] { showPanel (id); };
        content.addChildComponent (b);
    }
    joinEdges<4> (masterTabs);
    irSlot.setTooltip (trova::tr (kIrSlotTip));
    content.addChildComponent (irSlot);
    content.addChildComponent (masterModPanel);

    // 5. The cell column's knobs.
    columnKnobs = { knobFor.at (P::volume), knobFor.at (P::pan), knobFor.at (P::tune), knobFor.at (P::fine) };

    // 6. The cards: the ten cell cards, then the master cards.
    const auto knob = [this] (P p, int width = 64) { return CardItem { knobFor.at (p), nullptr, width }; };
    // The items hold plain pointers to controls owned elsewhere. at() makes a card that names a
    // parameter without a control fail during setup instead of storing a null component.
    const auto choice = [this] (P p, int width = 116) { return CardItem { choiceFor.at (p), nullptr, width }; };
    // A host control in its usual slot: 116 for a choice, 64 for a knob.
    const auto host = [this] (MP p) -> CardItem
    {
        // The choices are asked first because a missing entry there is normal, while a parameter
        // missing from both maps is an error that at() below reports by throwing.
        if (auto it = hostChoices.find (p); it != hostChoices.end())
            return { it->second.get(), nullptr, 116 };
        return { hostKnobs.at (p).get(), nullptr, 64 };
    };
    // Puts two controls into one slot. Only the component of the second item is taken and its
    // width is dropped: pair (choice (P::output), choice (P::choke), 136) holds both choices in an
    // item 136 wide, though each alone would be 116.
    const auto pair = [] (CardItem first, const CardItem& second, int width)
    {
        first.second = second.component;
        first.width = width;
        return first;
    };

    // Each card gives its panel id, source title, items and row. The title is also the key by
    // which makeBypass finds the card, so renaming a card with a bypass means changing the bypass
    // table as well. The row decides which cards are dimmed together on panels 10 and 12.
    cardDefs = {
        { 0, u8 ("Hüllkurve & Pitch"), { choice (P::envMode), knob (P::pitchAmount), knob (P::pitchDecay) }, 0 },
        { 0, "Velocity", { knob (P::velVolume), knob (P::velPitch), knob (P::velFilter), knob (P::velRangeLow),
                           knob (P::velRangeHigh), knob (P::velFade) }, 0 },
        { 0, "Wiedergabe", { { &reverseButton, &keyTrackButton, 96 }, knob (P::voices),
                             pair (choice (P::output), choice (P::choke), 136) }, 0 },
        { 0, "Filter", { choice (P::filterType), knob (P::cutoff), knob (P::resonance) }, 1 },
        { 0, u8 ("Filter-Hüllkurve"), { knob (P::fEnvAmount), knob (P::fEnvAttack), knob (P::fEnvDecay), knob (P::fEnvSustain),
                                   knob (P::fEnvRelease), knob (P::fEnvVel) }, 1 },
        { 0, "Humanize", { knob (P::humLevel), knob (P::humTime), knob (P::humPitch), knob (P::humFilter) }, 1 },
        { 5, "EQ", { knob (P::eqLow), knob (P::eqLowFreq), knob (P::eqMid), knob (P::eqMidFreq), knob (P::eqMidQ),
                     knob (P::eqHigh), knob (P::eqHighFreq), knob (P::eqLevel) }, 0 },
        { 5, "Sends", { knob (P::sendA), knob (P::sendB), knob (P::sendC), knob (P::sendD) }, 0 },
        { 5, u8 ("Sättigung"), { choice (P::satMode), knob (P::satDrive), knob (P::satTone),
                                                      knob (P::satMix), knob (P::satLevel) }, 1 },
        { 5, "Kompressor", { knob (P::compThreshold), knob (P::compRatio), knob (P::compAttack), knob (P::compRelease),
                             knob (P::compKnee), knob (P::compGain), knob (P::compMix), { &compMeter, nullptr, 46 } }, 1 },
    };

    // The two delays: three cards each, delay 1 in the upper row, delay 2 in the lower.
    struct Delay
    {
        const char* title;
        // Filled by position below, and all of one type, so two swapped entries would compile and
        // put a control in the wrong place.
        MP sync, mode, time, offset, feedback, lowCut, highCut, drive, modRate, modDepth, width, toHall, level;
    };
    // The time and feedback of delay 1 are MP::delayTime and MP::delayFeedback, without the d1
    // prefix that its other parameters carry.
    const Delay delays[] = {
        { "Delay 1", MP::d1Sync, MP::d1Mode, MP::delayTime, MP::d1Offset, MP::delayFeedback, MP::d1LowCut, MP::d1HighCut,
          MP::d1Drive, MP::d1ModRate, MP::d1ModDepth, MP::d1Width, MP::d1ToHall, MP::d1Level },
        { "Delay 2", MP::d2Sync, MP::d2Mode, MP::d2Time, MP::d2Offset, MP::d2Feedback, MP::d2LowCut, MP::d2HighCut,
          MP::d2Drive, MP::d2ModRate, MP::d2ModDepth, MP::d2Width, MP::d2ToHall, MP::d2Level },
    };
    // The index serves as both the delay's number and the row of its cards.
    for (int row = 0; row < 2; ++row)
    {
        const auto& d = delays[row];
        // Only this first card carries the delay's name, so only it receives the bypass button.
        // The other two of the row are dimmed through their shared row number in updateBypassDim.
        cardDefs.push_back ({ 10, d.title, { pair (host (d.sync), host (d.mode), 116), host (d.time), host (d.offset) }, row });
        cardDefs.push_back ({ 10, u8 ("Rückkopplung"),
                              { host (d.feedback), host (d.lowCut), host (d.highCut), host (d.drive) }, row });
        cardDefs.push_back ({ 10, "Klang", { host (d.modRate), host (d.modDepth), host (d.width), host (d.toHall), host (d.level) }, row });
    }
    cardDefs.push_back ({ 12, "Hall", { pair (host (MP::hallType), host (MP::hallPreSync), 116), host (MP::reverbSize),
                                        host (MP::hallDecay), host (MP::hallPredelay) }, 0 });
    cardDefs.push_back ({ 12, "Klang", { host (MP::hallDamping), host (MP::hallLowCut), host (MP::hallHighCut),
                                         host (MP::hallWidth), host (MP::hallLevel) }, 0 });
    cardDefs.push_back ({ 12, "Freeze", { host (MP::hallFreeze) }, 0 });
    // irSlot is hidden near the start of step 5 in showPanel and comes back only through this
    // item, when the card loop reaches panel 12.
    cardDefs.push_back ({ 12, "IR", { { &irSlot, nullptr, 170 }, host (MP::irReverse), host (MP::irPredelay), host (MP::irLen),
                                      host (MP::irSize) }, 1 });
    cardDefs.push_back ({ 12, "Klang", { host (MP::irLowCut), host (MP::irHighCut), host (MP::irWidth), host (MP::irLevel) }, 1 });
    // Panel 5 has a card titled "EQ" too, which is why a bypass is matched by panel and title
    // together.
    cardDefs.push_back ({ 13, "EQ", { host (MP::mEqLow), host (MP::mEqLowFreq), host (MP::mEqMid), host (MP::mEqMidFreq),
                                      host (MP::mEqMidQ), host (MP::mEqHigh), host (MP::mEqHighFreq) }, 0 });
    cardDefs.push_back ({ 13, "Limiter", { host (MP::limGain), host (MP::limCeiling), host (MP::limRelease),
                                           { &limiterMeter, nullptr, 46 } }, 0 });
    cardDefs.push_back ({ 13, "Pegel", { host (MP::volume) }, 0 });

    // 7. Bypass buttons, attached to every card of their panel and title.
    const auto makeBypass = [this] (int cardPanel, const juce::String& title, const char* tip)
    {
        auto button = std::make_unique<juce::TextButton> (trova::tr ("An|Schalter"));
        auto& b = *button;
        b.setClickingTogglesState (true);
        b.setColour (juce::TextButton::buttonOnColourId, ostrel::sunOrange);
        b.setColour (juce::TextButton::textColourOnId, ostrel::navyDeep);
        b.setTooltip (trova::tr (tip));
        // Every change of the toggle, by a click, by refresh or by the host through the attachment.
        b.onStateChange = [this, &b]
        {
            // JUCE reports hovering and pressing through onStateChange as well as toggling, so
            // this runs often with nothing to change. The comparisons here and in updateBypassDim
            // leave the components alone in that case.
            setTextIfChanged (b, b.getToggleState() ? trova::tr ("An|Schalter") : trova::tr ("Aus|Schalter"));
            updateBypassDim();
        };
        content.addAndMakeVisible (b);
        // Compares source titles, not translated ones, so the match doesn't depend on the
        // language. If no card matches, the button stays visible, because showPanel changes a
        // bypass button's visibility only through its card.
        for (auto& def : cardDefs)
            if (def.panel == cardPanel && def.title == title)
                def.bypass = &b;
        return button;
    };

    struct CellBypass
    {
        P param;
        int panel;
        const char* title;
    };
    // The titles repeat those in cardDefs and go through u8() for the sake of "Sättigung"; they
    // have to stay equal to the card titles.
    const CellBypass cellBypasses[] = {
        { P::filterOn, 0, "Filter" }, { P::eqOn, 5, "EQ" }, { P::satOn, 5, "Sättigung" },
        { P::compOn, 5, "Kompressor" }, { P::humOn, 0, "Humanize" },
    };
    for (const auto& c : cellBypasses)
    {
        // A cell bypass writes to the selected cells itself, through writeToggle. The host
        // bypasses below leave the writing to a parameter attachment instead.
        auto button = makeBypass (c.panel, u8 (c.title), "Effekt der gewählten Zellen an/aus (Bypass)");
        writeToggle (*button, c.param);
        cellBypass[c.param] = std::move (button);
    }

    struct HostBypass
    {
        MP param;
        int panel;
        const char* title;
    };
    const HostBypass hostBypasses[] = {
        { MP::d1On, 10, "Delay 1" }, { MP::d2On, 10, "Delay 2" }, { MP::hallOn, 12, "Hall" },
        { MP::irOn, 12, "IR" },      { MP::mEqOn, 13, "EQ" },     { MP::limiter, 13, "Limiter" },
    };
    for (const auto& h : hostBypasses)
    {
        auto button = makeBypass (h.panel, u8 (h.title), "Effekt an/aus (Bypass, in der DAW automatisierbar)");
        // The attachment sets the button to the parameter's value as it is constructed, which can
        // already fire onStateChange. That works because makeBypass has set the handler and linked
        // the cards by then. The attachment refers to the button and removes itself from it when
        // destroyed, so it has to go before the button does.
        if (auto* param = processor.parameters.getParameter (trova::masterKey (h.param)))
            bypassAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*param, *button));
        hostBypass[h.param] = std::move (button);
    }
}

// ---- switching panels ----

void TrovalinEditor::showPanel (int id)
{
    // 1. Ids of older layouts.
    if (id == 6 || id == 8)
        id = 0;
    else if (id == 9)
        id = 5;
    else if (id == 11)
        id = 10;
    else if (id == 7)
        id = masterPage;

    // 2. The browser opens beside the panels, which stay.
    if (id == 1)
    {
        // Read while the browser is still in its old state and applied again once it is visible,
        // so opening it keeps the scale. The return below leaves `panel`, the tabs and the cards
        // as they were.
        const double scale = currentScale();
        browser.setVisible (true);
        browserButton.setToggleState (true, juce::dontSendNotification);
        browser.refresh();
        applyScale (scale);
        return;
    }

    // 3.
    bool master = false;
    if (id == 2)
        panel = 2;
    else
    {
        // Runs for every panel but the slicer itself, so the slicer gives up its large mode before
        // another panel is laid out.
        if (slicer.isLarge())
            slicer.setLarge (false);
        // Limits what is stored: -1 becomes 0 and 20 becomes 14. The code below goes on testing
        // the unlimited id, but with <= 0 and >= 14 at the ends, so both views agree.
        panel = juce::jlimit (0, 14, id);
        master = id >= 10;
        // Remembers the page for the "Master" tab, whose id 7 is replaced by this value at the top
        // of the method.
        if (master)
            masterPage = panel;
    }

    // 4. The master sub-tabs.
    const std::array<juce::TextButton*, 4> masterTabs { &delaysTab, &hallTab, &masterTab, &masterModTab };
    for (size_t i = 0; i < masterTabs.size(); ++i)
    {
        masterTabs[i]->setVisible (master);
        // All but the last sub-tab need an exact match. The last one also accepts greater ids, in
        // line with the limit above and with masterModPanel below, so an id of 20 still lights it.
        const bool on = i + 1 < masterTabs.size() ? id == masterTabPanels[i] : id >= masterTabPanels[i];
        masterTabs[i]->setToggleState (on, juce::dontSendNotification);
    }

    // 5. The component panels.
    irSlot.setVisible (false);
    masterModPanel.setVisible (id >= 14);
    if (id >= 14)
        masterModPanel.refresh();
    slicer.setVisible (id == 2);
    modPanel.setVisible (id == 3);
    synthPanel.setVisible (id == 4);

    // 6. The tabs.
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        const int tab = kTabOrder[i];
        // The first tab stands for id 0 and anything below it, and the master tab for every page
        // from 10 up. The other tabs light only for their own id.
        const bool on = tab == 0 ? id <= 0 : tab == 7 ? (id == 7 || master) : id == tab;
        tabButtons[i].setToggleState (on, juce::dontSendNotification);
    }

    // 7. The card controls: everything hidden, then the items of the shown panel's cards.
    for (auto& k : knobs)
        setVisibleIfChanged (k.get(), false);
    for (auto& c : choices)
        setVisibleIfChanged (c.get(), false);
    for (auto& [p, k] : hostKnobs)
        setVisibleIfChanged (k.get(), false);
    for (auto& [p, c] : hostChoices)
        setVisibleIfChanged (c.get(), false);
    setVisibleIfChanged (&limiterMeter, false);
    setVisibleIfChanged (&reverseButton, false);
    setVisibleIfChanged (&keyTrackButton, false);
    setVisibleIfChanged (&compMeter, false);
    // The column knobs are also in `knobs`, so the first loop has just hidden them. They belong to
    // every panel and are shown again here.
    for (auto* k : columnKnobs)
        setVisibleIfChanged (k, true);
    // Each card sets its items to shown or hidden, so a control must not be listed on two panels:
    // the later card would decide and could hide what the earlier one had shown.
    for (const auto& def : cardDefs)
    {
        const bool shown = def.panel == panel;
        if (def.bypass != nullptr)
            setVisibleIfChanged (def.bypass, shown);
        for (const auto& item : def.items)
        {
            setVisibleIfChanged (item.component, shown);
            setVisibleIfChanged (item.second, shown);
        }
    }

    // 8.
    if (getWidth() > 0 && getHeight() > 0)
        resized();

    // 9. What the content paints (it translates the hint as it paints, like the card titles);
    // the hint only finds room on the "Master" page.
    content.panel = panel;
    // Also set on the delay and hall pages; paintCards draws it only where hintArea has a size.
    // The master modulation page gets an empty string.
    content.hint = master && id < 14 ? juce::String::fromUTF8 (kMasterHint) : juce::String();
    content.repaint();

    // 10.
    if (id == 2)
        slicer.refresh();
    else if (id == 3)
        modPanel.refresh();
    else if (id == 4)
        synthPanel.refresh();

    // 11.
    storeUiState();
}

// ---- bypass ----

void TrovalinEditor::updateBypassDim()
{
    const auto setAlpha = [] (juce::Component* c, float alpha)
    {
        if (c != nullptr && c->getAlpha() != alpha)
            c->setAlpha (alpha);
    };
    // Starts from the bypass buttons, not from the items, so cards that no bypass reaches keep
    // their alpha. The button isn't an item of its card and stays at full strength while the rest
    // is dimmed.
    for (const auto& c : cardDefs)
    {
        if (c.bypass == nullptr)
            continue;
        const float alpha = c.bypass->getToggleState() ? 1.0f : 0.4f;
        // On the Delays and Hall & IR pages a bypass switches its whole row.
        const bool wholeRow = c.panel == 10 || c.panel == 11 || c.panel == 12;
        // With delay 2 off, its three cards in row 1 of panel 10 go to 0.4 and row 0 is left
        // alone. On panel 12 the hall's bypass takes "Freeze" along. On panel 13 "EQ" and
        // "Limiter" share row 0, yet each dims only itself. A whole-row panel can have one bypass
        // per row; with two, the later would decide.
        for (const auto& d : cardDefs)
        {
            if (&d != &c && ! (wholeRow && d.panel == c.panel && d.row == c.row))
                continue;
            for (const auto& item : d.items)
            {
                setAlpha (item.component, alpha);
                setAlpha (item.second, alpha);
            }
        }
    }
}

// ---- refresh steps 3, 4 and 10 to 13 ----

void TrovalinEditor::refreshCards (const trova::Cell& cell)
{
    // The controllers mapped to the focused cell's parameters and to the host parameters, and
    // what is being learned, in one look under the lock.
    std::array<int, trova::kNumParams> cellCC;
    std::array<int, trova::kNumMasterParams> hostCC;
    // -1 means that no controller is mapped. It can't be confused with controller 0, and the < 0
    // tests below use it to see whether an entry is still free.
    cellCC.fill (-1);
    hostCC.fill (-1);
    TrovalinProcessor::LearnMode mode;
    int learnParam = -1;
    bool focusLearning = false;
    juce::String learnHost;
    {
        // Everything needed is copied into locals inside this block, so the lock is released
        // before any component is touched.
        const auto k = processor.lockKit();
        for (const auto& m : k->kit.mappings)
        {
            // A negative slot marks a mapping to a host parameter, named by key; otherwise the
            // slot is a cell and `param` an index. Keys that masterFromKey doesn't know and
            // indices out of range are skipped. The first mapping of a parameter wins: with
            // controllers 1 and 74 on the same one, in that order, the knob shows 1.
            if (m.slot < 0)
            {
                const int h = trova::masterFromKey (m.host);
                if (h >= 0 && hostCC[(size_t) h] < 0)
                    hostCC[(size_t) h] = m.cc;
            }
            else if (m.slot == focusCell && m.param >= 0 && m.param < trova::kNumParams && cellCC[(size_t) m.param] < 0)
                cellCC[(size_t) m.param] = m.cc;
        }
        mode = k->learnMode;
        learnParam = k->learnParam;
        learnHost = k->learnHostId;
        // Learning can cover several cells, so a knob is marked as learning only if the focused
        // cell, whose values the knobs show, is among them.
        focusLearning = std::find (k->learnCells.begin(), k->learnCells.end(), focusCell) != k->learnCells.end();
    }

    // 3. Cell knobs: the focused cell's value, unless the user holds the knob; the MIDI state.
    for (auto& knob : knobs)
    {
        const auto p = knob->param;
        if (p == P::unbound)
            continue;
        // Setting the value during a drag would pull the knob from under the mouse. The update is
        // sent without notification, so that showing the focused cell isn't taken for an edit to
        // be written to the whole selection.
        auto& slider = knob->slider;
        if (! slider.isMouseButtonDown() && slider.getThumbBeingDragged() < 0)
            slider.setValue (cell[p], juce::dontSendNotification);
        const bool learning = mode == TrovalinProcessor::LearnMode::cellParam && learnParam == (int) p && focusLearning;
        knob->setMidiState (cellCC[(size_t) p], learning);
    }

    // 4. Host knobs.
    for (auto& [p, knob] : hostKnobs)
    {
        // Only the MIDI state is set here. The value isn't touched, since host knobs are bound to
        // their parameter in bindHost.
        const bool learning = mode == TrovalinProcessor::LearnMode::hostParam && learnHost == knob->hostId;
        knob->setMidiState (hostCC[(size_t) p], learning);
    }

    // 10. Cell choices show the focused cell's value (id = value + 1, halves to even).
    for (auto& choice : choices)
        if (choice->param != P::unbound && choice->attachment == nullptr)
            choice->box.setSelectedId ((int) std::nearbyint (cell[choice->param]) + 1, juce::dontSendNotification);

    // 11.
    reverseButton.setToggleState (cell[P::reverse] >= 0.5f, juce::dontSendNotification);

    // 12. Bypass buttons and their texts.
    for (auto& [p, button] : cellBypass)
        if (button->getToggleState() != (cell[p] >= 0.5f))
            button->setToggleState (cell[p] >= 0.5f, juce::dontSendNotification);
    // The short switch texts: "An" and "Aus" in German, a 44-pixel button's width elsewhere too.
    const auto on = trova::tr ("An|Schalter"), off = trova::tr ("Aus|Schalter");
    // Done for every button, changed or not, with texts translated afresh on each refresh, so the
    // labels also follow a change of language.
    for (auto& [p, button] : cellBypass)
        setTextIfChanged (*button, button->getToggleState() ? on : off);
    for (auto& [p, button] : hostBypass)
        setTextIfChanged (*button, button->getToggleState() ? on : off);

    // 13.
    updateBypassDim();
}

// ---- painting ----

void EditorContent::paintCards (juce::Graphics& g)
{
    // The rule under the tab row.
    g.setColour (ostrel::cardLine2);
    g.fillRect (16, tabLineY, getWidth() - 32, 1);

    for (const auto& c : cards)
    {
        if (c.panel != panel)
            continue;
        const juce::Rectangle<float> frame ((float) c.x, (float) c.y, (float) c.w, (float) c.h);
        g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (frame, 10.0f);
        g.setColour (ostrel::cardLine);
        // A 1-px line is centred on its path, so the path is moved in by half a pixel to fill
        // whole pixels inside the frame. For x = 10 and w = 100 it runs from 10.5 to 109.5 and
        // covers 10 to 110. The limits at 0 keep the size from going negative on a card narrower
        // or lower than one pixel.
        g.drawRoundedRectangle (frame.getX() + 0.5f, frame.getY() + 0.5f, juce::jmax (frame.getWidth() - 1.0f, 0.0f),
                                juce::jmax (frame.getHeight() - 1.0f, 0.0f), 10.0f, 1.0f);
        g.setColour (ostrel::softBlue);
        // A short accent at the top edge, in line with the title's left margin of 12. The radius
        // is half the height, which makes its ends round.
        g.fillRoundedRectangle (frame.getX() + 12.0f, frame.getY() + 1.0f, 26.0f, 2.5f, 1.25f);

        // Translated as it is painted, so a language change needs no new texts.
        const auto title = trova::tr (c.title);
        g.setColour (ostrel::sky);
        g.setFont (ostrel::font (13.5f, juce::Font::bold, title));
        // The title keeps 12 px free on both sides, hence the 24, and is shortened with an
        // ellipsis if a translation is too long for the card.
        g.drawText (title, juce::Rectangle<int> (c.x + 12, c.y + 7, juce::jmax (c.w - 24, 0), 18),
                    juce::Justification::centredLeft, true);
    }

    if (hint.isNotEmpty() && hintArea.getWidth() > 0 && hintArea.getHeight() > 0)
    {
        // Drawn in at most three lines at full width: the minimum scale of 1.0 keeps JUCE from
        // squeezing the letters together to make a longer translation fit.
        const auto text = trova::tr (hint);
        g.setColour (ostrel::cardText);
        g.setFont (ostrel::font (12.0f, juce::Font::plain, text));
        g.drawFittedText (text, hintArea, juce::Justification::topLeft, 3, 1.0f);
    }
}
