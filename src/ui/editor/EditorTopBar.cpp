// The kit controls along the header, the column of cell controls between the grid and the
// waveform editor and the buttons at the ends of the tab row: texts, tooltips, colours and what a
// click does. Their states follow the processor in the editor's refresh.
//
// "Sample-Ordner …" and the banner's buttons act through EditorSamples.cpp, "Sample …" too,
// "Preset ▾" through EditorPresets.cpp. The view button and the MIDI select button get their
// actions with the view menu (EditorViewMenu.cpp).
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"

#include <algorithm>

namespace
{
// The note as the key boxes name it: sharps and octave, middle C (60) in octave 3.
juce::String noteText (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

// The buttons leave keyboard focus with the grid, whose keys mute, solo and move the selection.
void noFocus (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
}

void showsOnInOrange (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonOnColourId, ostrel::sunOrange);
}
} // namespace

// ---- top bar ----

void TrovalinEditor::setUpTopBar()
{
    // Laid out from the right edge leftwards; added in this order.
    content.addAndMakeVisible (midiSelectButton);
    midiSelectButton.setTooltip (trova::tr ("Zelle per MIDI-Note wählen: eingehende Noten wählen die Zelle aus (beim Abspielen lieber aus)"));
    midiSelectButton.setToggleState (processor.getUiState().midiSelect, juce::dontSendNotification);
    noFocus (midiSelectButton);

    newButton.setButtonText (trova::tr ("Neu"));
    newButton.setTooltip (trova::tr ("Leeres Kit"));
    newButton.onClick = [this] { askForNewKit(); };

    loadButton.setButtonText (trova::tr ("Laden …"));
    loadButton.setTooltip (trova::tr ("Kit laden (.trova)"));
    loadButton.onClick = [this] { loadKitFile(); };

    saveButton.setButtonText (trova::tr ("Speichern …"));
    saveButton.setTooltip (trova::tr ("Speichert das Kit als .trova-Datei. Mit „Samples mitspeichern“ landen alle Samples im Ordner „<Kitname> Samples“ daneben – so lässt sich das Kit samt Samples verschieben."));
    saveButton.onClick = [this] { saveKitFile(); };

    sampleFolderButton.setButtonText (trova::tr ("Sample-Ordner …"));
    // Its tooltip lists the search folders: refresh writes it.
    sampleFolderButton.onClick = [this] { searchMissing(); };

    for (auto* b : { &newButton, &loadButton, &saveButton, &sampleFolderButton })
    {
        noFocus (*b);
        content.addAndMakeVisible (b);
    }

    withSamplesToggle.setButtonText (trova::tr ("mit Samples"));
    withSamplesToggle.setTooltip (trova::tr ("Beim Speichern alle Samples in den Ordner „<Kitname> Samples“ neben das Kit kopieren"));
    withSamplesToggle.setToggleState (true, juce::dontSendNotification);
    withSamplesToggle.setColour (juce::ToggleButton::textColourId, ostrel::cardHi);
    withSamplesToggle.setColour (juce::ToggleButton::tickColourId, ostrel::sunYellow);
    withSamplesToggle.setColour (juce::ToggleButton::tickDisabledColourId, ostrel::cardLine2);
    noFocus (withSamplesToggle);
    content.addAndMakeVisible (withSamplesToggle);

    // Right end of the tab row.
    viewButton.setButtonText (trova::tr ("Ansicht ▾"));
    viewButton.setTooltip (trova::tr ("Fenstergröße, Raster der Matrix, Klaviatur, Zellfarbe, Namen in der Matrix"));
    noFocus (viewButton);
    content.addAndMakeVisible (viewButton);

    // The banner's folder search runs the same search as "Sample-Ordner …".
    searchButton.setTooltip (trova::tr ("Durchsucht einen Ordner samt Unterordnern. Gefunden wird auch, was umbenannt wurde (gleicher Inhalt). Der Ordner wird für später gemerkt."));
    searchButton.onClick = [this] { searchMissing(); };
    assignButton.onClick = [this] { assignMissing(); };
    noFocus (searchButton);
    noFocus (assignButton);
}

// ---- cell column ----

void TrovalinEditor::setUpCellColumn()
{
    // Key range of the focused cell: id = note + 2; id 1 in the lower box is "no key".
    lowKeyBox.addItem (trova::tr ("keine Taste"), 1);
    for (int note = 0; note < 128; ++note)
    {
        lowKeyBox.addItem (noteText (note) + " (" + juce::String (note) + ")", note + 2);
        highKeyBox.addItem (noteText (note), note + 2);
    }
    lowKeyBox.setTooltip (trova::tr ("Tiefste Taste der Zelle (bei Key-Tracking: Originaltonhöhe)"));
    highKeyBox.setTooltip (trova::tr ("Höchste Taste der Zelle: Notenbereich, z. B. C1 bis A1"));
    lowKeyBox.onChange = [this] { keyBoxChosen (true); };
    highKeyBox.onChange = [this] { keyBoxChosen (false); };

    learnKeyButton.setButtonText (trova::tr ("Lernen"));
    learnKeyButton.setTooltip (trova::tr ("Taste per MIDI lernen: klicken, dann eine Taste anschlagen.\nBei mehreren Zellen bekommen alle dieselbe Taste, mit Shift-Klick chromatisch ab dieser."));
    learnKeyButton.onClick = [this] { learnKeysClicked(); };

    sampleButton.setButtonText (trova::tr ("Sample …"));
    sampleButton.setTooltip (trova::tr ("Sample in die Zelle laden (oder einfach hineinziehen)"));
    sampleButton.onClick = [this] { chooseSample(); };

    synthButton.setButtonText (trova::tr ("Synth"));
    synthButton.setTooltip (trova::tr ("Die Zelle spielt einen Drum-Synth statt eines Samples (Klangkern aus Zephrand)"));
    synthButton.onClick = [this] { synthClicked(); };

    presetButton.setButtonText (trova::tr ("Preset ▾"));
    presetButton.setTooltip (trova::tr ("Zellen-Presets: Sample oder Synth samt allen Einstellungen der Zelle speichern und laden.\nLaden gilt für alle gewählten Zellen, die Tasten bleiben."));
    presetButton.onClick = [this] { showPresetMenu(); };

    for (auto* c : std::initializer_list<juce::Component*> { &lowKeyBox, &highKeyBox, &learnKeyButton, &sampleButton,
                                                             &synthButton, &presetButton })
    {
        noFocus (*c);
        content.addAndMakeVisible (c);
    }

    // Several cells: every selected cell takes the value, or moves by the same amount. One switch
    // of two halves, whose state only code sets.
    absoluteButton.setButtonText (trova::tr ("Absolut"));
    relativeButton.setButtonText (trova::tr ("Relativ"));
    absoluteButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    relativeButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    absoluteButton.onClick = [this] { setRelative (false); };
    relativeButton.onClick = [this] { setRelative (true); };
    refreshComposedTexts();

    browserButton.setButtonText (trova::tr ("« Browser"));
    browserButton.setTooltip (trova::tr ("Browser links aufklappen: Samples durchsteppen und in der gewählten Zelle vorhören – auch während MIDI läuft. Alles andere bleibt daneben bedienbar."));
    browserButton.onClick = [this] { toggleBrowser(); };

    for (auto* b : { &absoluteButton, &relativeButton, &browserButton })
    {
        noFocus (*b);
        content.addAndMakeVisible (b);
    }

    for (auto* b : { &learnKeyButton, &synthButton, &browserButton })
        showsOnInOrange (*b);
    // "Reverse" and "Key-Track" are set up with the cards they sit in.
}

void TrovalinEditor::refreshComposedTexts()
{
    // Put together from pieces, so the language walk cannot translate them: composed again in
    // every refresh (a language change ends in one).
    const auto hint = trova::tr ("\nMehrere Zellen wählen: Shift-/") + ostrel::cmdKey
                    + trova::tr ("-Klick oder Klick auf den Zeilen-/Spaltenkopf");
    const auto absoluteTip = trova::tr ("Mehrere Zellen: alle springen auf den eingestellten Wert") + hint;
    const auto relativeTip = trova::tr ("Mehrere Zellen: jede Zelle bewegt sich um dasselbe Stück und behält ihren Abstand") + hint;
    if (absoluteButton.getTooltip() != absoluteTip)
        absoluteButton.setTooltip (absoluteTip);
    if (relativeButton.getTooltip() != relativeTip)
        relativeButton.setTooltip (relativeTip);
}

// ---- what the controls do ----

void TrovalinEditor::keyBoxChosen (bool lowBox)
{
    const int lowId = lowKeyBox.getSelectedId();
    // The upper box alone cannot give a cell without a key a range.
    if (! lowBox && lowId < 2)
        return;
    if (lowId < 1)
        return; // nothing chosen

    const int lo = lowId - 2; // "keine Taste" gives -1
    const int hi = std::max (highKeyBox.getSelectedId() - 2, lo);
    processor.setCellKeyRange (focusCell, lo, hi);
}

void TrovalinEditor::learnKeysClicked()
{
    bool learningKeys = false;
    {
        const auto k = processor.lockKit();
        learningKeys = k->learnMode == TrovalinProcessor::LearnMode::keys;
    }
    if (learningKeys)
    {
        processor.cancelLearn(); // a second click cancels
        return;
    }

    // Shift at the moment of the click: the keys rise from cell to cell.
    const bool chromatic = juce::ModifierKeys::getCurrentModifiers().isShiftDown();
    auto cells = matrix.getSelection();
    std::sort (cells.begin(), cells.end());
    {
        auto k = processor.lockKit();
        k->learnMode = TrovalinProcessor::LearnMode::keys;
        k->learnCells = std::move (cells);
        k->learnKeyStep = chromatic ? 1 : 0;
        processor.refreshForwarding();
    }
    processor.broadcaster.sendChangeMessage();
}

void TrovalinEditor::synthClicked()
{
    const bool plays = processor.getCell (focusCell).source == trova::Source::synth;
    if (synthPanel.isVisible() && plays)
    {
        showPanel (0);
        return;
    }
    if (! plays)
        processor.setCellSource (matrix.getSelection(), trova::Source::synth);
    showPanel (4);
}

void TrovalinEditor::setRelative (bool shouldBeRelative)
{
    relative = shouldBeRelative;
    storeUiState();
    refresh();
}

void TrovalinEditor::toggleBrowser()
{
    const double scale = currentScale();
    const bool show = ! browser.isVisible();
    browser.setVisible (show);
    browserButton.setToggleState (show, juce::dontSendNotification);
    if (show)
        browser.refresh();
    applyScale (scale);
}
