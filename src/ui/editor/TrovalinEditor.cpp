#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"
#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "ui/Retranslate.h"

#include <set>
#include <utility>

namespace
{
const juce::Identifier& noTranslate()
{
    return trova::retranslateIds::noTranslate();
}

void setTextIfChanged (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

void setTextIfChanged (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

// ---- construction ----

TrovalinEditor::TrovalinEditor (TrovalinProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      midiSelectButton(),
      matrix (p),
      wave (p),
      browser (p),
      slicer (p),
      modPanel (p),
      synthPanel (p),
      masterModPanel (p),
      keyboard (p.keyboardState)
{
    ownConstrainer = getConstrainer();

    // 1. The look, then the scaled root with the design surface in it.
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (root);
    root.addAndMakeVisible (content);

    // 2. The header's link.
    setUpHeader();

    // 3. Labels whose texts are composed at run time; the language walk leaves them alone.
    for (auto* label : { &kitLabel, &statusLabel, &cellTitle, &cellInfo, &bannerText, &notice.text })
        label->getProperties().set (noTranslate(), true);

    // 4. Language and letter-spacing changes.
    trova::languageBroadcaster().addChangeListener (this);

    // 5. Top bar: the kit line and the status line beside the kit controls.
    setUpTopBar();
    setUpViewAndMeters();
    kitLabel.setFont (ostrel::font (14.5f, juce::Font::bold));
    kitLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    kitLabel.setJustificationType (juce::Justification::centredLeft);
    kitLabel.setMinimumHorizontalScale (0.75f);
    content.addAndMakeVisible (kitLabel);
    statusLabel.setFont (ostrel::font (12.0f));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setColour (juce::Label::textColourId, ostrel::cardText);
    content.addAndMakeVisible (statusLabel);

    // 6. The grid; 7. the cell column.
    content.addAndMakeVisible (matrix);
    cellTitle.setFont (ostrel::font (15.0f, juce::Font::bold));
    cellTitle.setColour (juce::Label::textColourId, juce::Colours::white);
    cellInfo.setFont (ostrel::font (12.5f));
    cellInfo.setColour (juce::Label::textColourId, ostrel::cardHi);
    cellInfo.setJustificationType (juce::Justification::topLeft);
    multiHint.setFont (ostrel::font (12.5f));
    multiHint.setColour (juce::Label::textColourId, ostrel::sky);
    multiHint.setJustificationType (juce::Justification::topLeft);
    for (auto* label : { &cellTitle, &cellInfo, &multiHint })
        content.addAndMakeVisible (label);
    setUpCellColumn();

    // 8. The lower views, the sidebar and the waveform editor.
    content.addChildComponent (slicer);
    content.addChildComponent (modPanel);
    content.addChildComponent (synthPanel);
    root.addChildComponent (sidebarHandle);
    root.addChildComponent (browser);
    content.addAndMakeVisible (wave);

    // 9. The missing-samples banner and the overlay for long notices, over the waveform editor.
    bannerText.setFont (ostrel::font (12.5f, juce::Font::bold));
    bannerText.setColour (juce::Label::textColourId, ostrel::sunYellow);
    searchButton.setButtonText (trova::tr ("Ordner durchsuchen …"));
    assignButton.setButtonText (trova::tr ("Datei zuordnen …"));
    for (auto* c : std::initializer_list<juce::Component*> { &bannerText, &searchButton, &assignButton })
        banner.addAndMakeVisible (c);
    content.addChildComponent (banner);
    content.addChildComponent (notice);

    // 10. Parameter controls and cards, then the views and meters among them.
    setUpCards(); // also places the meters, the IR slot and the master modulation among the cards
    content.addChildComponent (keyboard);

    wireViews();

    // 11. Every view exists: follow the processor from now on.
    content.sendLookAndFeelChange();
    processor.broadcaster.addChangeListener (this);
    refresh();

    // 12. Letter spacing, and the look once more for what was added since.
    applySpacing();
    content.sendLookAndFeelChange();
    repaint();

    // 13. The stored layout and the window's size; 14. the clock.
    restoreUiState();
    refresh();
    startTimerHz (30);
}

TrovalinEditor::~TrovalinEditor()
{
    trova::languageBroadcaster().removeChangeListener (this);
    processor.broadcaster.removeChangeListener (this);
    setLookAndFeel (nullptr);
}

void TrovalinEditor::paint (juce::Graphics&)
{
    // Everything visible is painted by the content and the views.
}

// ---- refresh ----

void TrovalinEditor::refresh()
{
    // 1. The grid, the focus cell and a copy of it.
    matrix.refresh();
    focusCell = matrix.getCurrent();
    const auto cell = matrix.cellCopy (focusCell);

    // 2. The waveform editor.
    if (wave.cellIndex != focusCell)
        wave.cellIndex = focusCell;
    wave.refresh();

    // 3, 4 and 10 to 13. Knob values and MIDI states, choices, toggles, bypass buttons.
    refreshCards (cell);

    // 5 to 7. The impulse-response slot and the panels that show.
    if (masterModPanel.isVisible())
        masterModPanel.refresh();
    refreshIrSlot();
    reportIrLoaded();
    if (browser.isVisible())
        browser.refresh();
    if (slicer.isVisible())
        slicer.refresh();
    if (modPanel.isVisible())
        modPanel.refresh();
    if (synthPanel.isVisible())
        synthPanel.refresh();

    // 8, 9. Key learning and the learn prompt.
    TrovalinProcessor::LearnMode mode;
    {
        const auto k = processor.lockKit();
        mode = k->learnMode;
    }
    const bool learningKeys = mode == TrovalinProcessor::LearnMode::keys;
    learnKeyButton.setToggleState (learningKeys, juce::dontSendNotification);
    setTextIfChanged (learnKeyButton, learningKeys ? trova::tr ("Taste …") : trova::tr ("Lernen"));
    if (mode != TrovalinProcessor::LearnMode::none)
        showStatus (learningKeys ? trova::tr ("MIDI lernen: Taste anschlagen …")
                                 : trova::tr ("MIDI lernen: Regler am Controller bewegen …"),
                    true);

    // 14 to 18. The cell column.
    refreshCellColumn (cell);

    // 19 to 21. The kit line, the banner, the pending notice.
    refreshKitLabel();
    refreshBanner();
    takeNotice();

    // 22. The sample-folder button's tooltip lists the search folders.
    auto tip = trova::tr ("Ordner, in denen fehlende Samples gesucht werden. Klicken fügt einen hinzu und sucht sofort.");
    for (const auto& folder : processor.getSearchRoots())
        tip << "\n  " << folder.getFullPathName();
    if (sampleFolderButton.getTooltip() != tip)
        sampleFolderButton.setTooltip (tip);

    // Tooltips of the cell column put together from pieces follow the language.
    refreshComposedTexts();
}

void TrovalinEditor::refreshIrSlot()
{
    const auto ir = processor.getIr();
    // A missing impulse response may be known by its relative path or its name only.
    juce::String path = ir.ref.path.isNotEmpty() ? ir.ref.path : ir.ref.relative.isNotEmpty() ? ir.ref.relative : ir.ref.file;
    bool missing = false;
    double seconds = 0.0;
    if (ir.sample != nullptr && ir.sample->sampleRate > 0.0)
        seconds = ir.sample->buffer.getNumSamples() / ir.sample->sampleRate;
    else
        missing = ! ir.ref.isEmpty();
    if (path.isEmpty() && ir.sample != nullptr)
        path = ir.sample->path;

    if (irSlot.irPath != path || irSlot.irMissing != missing || irSlot.irSeconds != seconds)
    {
        irSlot.irPath = path;
        irSlot.irMissing = missing;
        irSlot.irSeconds = seconds;
        irSlot.repaint();
    }
}

void TrovalinEditor::refreshCellColumn (const trova::Cell& cell)
{
    // 14. Key range, key tracking, the keyboard's marked key.
    lowKeyBox.setSelectedId (cell.keyLow + 2, juce::dontSendNotification);
    highKeyBox.setSelectedId (juce::jmax (cell.keyHigh, cell.keyLow) + 2, juce::dontSendNotification);
    highKeyBox.setEnabled (cell.keyLow >= 0);
    keyTrackButton.setToggleState (cell[trova::P::keyTrack] >= 0.5f, juce::dontSendNotification);
    if (keyboard.markedKey != cell.keyLow)
    {
        keyboard.markedKey = cell.keyLow;
        keyboard.repaint();
    }

    // 15, 16.
    setTextIfChanged (cellTitle, trova::tr ("Zelle %1", juce::String (focusCell + 1)));
    browserButton.setToggleState (browser.isVisible(), juce::dontSendNotification);
    synthButton.setToggleState (cell.source == trova::Source::synth, juce::dontSendNotification);

    // 17. What the cell plays.
    juce::String info;
    const auto output = trova::spec (trova::P::output).format (cell[trova::P::output]);
    if (cell.source == trova::Source::synth)
        info << cell.displayName() << "\n" << trova::tr ("Synth") << trova::tr (" · ") << output;
    else if (! cell.layers.empty())
        info << cell.displayName() << "\n" << juce::String ((int) cell.layers.size())
             << (cell.layers.size() == 1 ? trova::tr (" Layer · |eins") : trova::tr (" Layer · |mehrere")) << output
             << trova::tr (" · ") << trova::spec (trova::P::envMode).format (cell[trova::P::envMode]);
    else
        info = trova::tr ("leer – Sample in die Zelle ziehen");
    setTextIfChanged (cellInfo, info);

    // 18. Several cells: the hint and the absolute/relative switch.
    const int selected = (int) matrix.getSelection().size();
    if (selected < 2)
    {
        setTextIfChanged (multiHint, trova::tr ("Mehrere Zellen bearbeiten:"));
        multiHint.setColour (juce::Label::textColourId, ostrel::cardText);
    }
    else
    {
        setTextIfChanged (multiHint, juce::String (selected) + trova::tr (" Zellen gewählt – Regler ändern alle"));
        multiHint.setColour (juce::Label::textColourId, ostrel::sunYellow);
    }
    absoluteButton.setToggleState (! relative, juce::dontSendNotification);
    relativeButton.setToggleState (relative, juce::dontSendNotification);
    absoluteButton.setEnabled (selected >= 2);
    relativeButton.setEnabled (selected >= 2);
}

void TrovalinEditor::refreshKitLabel()
{
    juce::String name, file;
    {
        const auto k = processor.lockKit();
        name = k->kit.name;
        file = k->kitFile;
    }
    auto text = trova::tr ("Kit: ") + (name == "Neues Kit" ? trova::tr ("Neues Kit") : name);
    if (file.isEmpty())
        text << trova::tr (" (nicht gespeichert)");
    setTextIfChanged (kitLabel, text);
    if (kitLabel.getTooltip() != file)
        kitLabel.setTooltip (file);
}

void TrovalinEditor::refreshBanner()
{
    int count = 0;
    juce::StringArray focusMissing;
    {
        const auto k = processor.lockKit();
        std::set<std::pair<juce::String, juce::String>> missing;
        for (const auto& c : k->kit.cells)
            for (const auto& layer : c.layers)
                if (layer.missing)
                    missing.emplace (layer.ref.file, layer.ref.md5);
        count = (int) missing.size();
        if (trova::validCell (focusCell))
            for (const auto& layer : k->kit.cells[(size_t) focusCell].layers)
                if (layer.missing)
                    focusMissing.add (layer.ref.file);
    }

    banner.setVisible (count > 0);
    if (count == 0)
        return;
    auto text = juce::String (count) + (count == 1 ? trova::tr (" Sample fehlt") : trova::tr (" Samples fehlen"));
    if (! focusMissing.isEmpty())
        text << ": " << focusMissing.joinIntoString (", ");
    if (processor.isSearching())
        text << trova::tr ("  ·  suche …");
    setTextIfChanged (bannerText, text);
}

// ---- listeners ----

void TrovalinEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &trova::languageBroadcaster())
    {
        refresh();
        return;
    }
    applyLanguage();
    applySpacing();
}

// ---- the clock ----

void TrovalinEditor::timerCallback()
{
    // 1. The impulse length behind the irLen knob's text.
    updateIrSeconds();

    // 2. The MIDI select button follows the stored flag.
    bool midiSelect = false;
    {
        const auto k = processor.lockKit();
        midiSelect = k->ui.midiSelect;
    }
    if (midiSelectButton.getToggleState() != midiSelect)
        midiSelectButton.setToggleState (midiSelect, juce::dontSendNotification);

    // 3. A cell chosen by an incoming note becomes the focus.
    const int chosen = processor.takeMidiSelectedCell();
    if (chosen >= 0 && chosen != matrix.getCurrent())
        matrix.select ({ chosen }, chosen);

    // 4. Meters.
    if (compMeter.isVisible())
        compMeter.repaint();
    if (limiterMeter.isVisible())
        limiterMeter.repaint();

    // 5. The status line.
    statusTick();
}

void TrovalinEditor::updateIrSeconds()
{
    std::shared_ptr<const trova::SampleData> sample;
    {
        const auto k = processor.lockKit();
        sample = k->kit.ir.sample;
    }
    double seconds = 0.0;
    if (sample != nullptr && sample->sampleRate > 0.0)
    {
        const auto* size = processor.parameters.getRawParameterValue (trova::masterKey (trova::MP::irSize));
        const double f = juce::jlimit (0.5, 2.0, size != nullptr ? (double) size->load() : 1.0);
        seconds = juce::jmin (6.0, sample->buffer.getNumSamples() / sample->sampleRate * f);
    }
    if (std::abs (seconds - shownIrSeconds) > 0.000001)
    {
        shownIrSeconds = seconds;
        if (auto it = hostKnobs.find (trova::MP::irLen); it != hostKnobs.end() && it->second != nullptr)
            it->second->updateText();
    }
}
