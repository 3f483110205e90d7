/*
 * Keeps one loop's cut list consistent between the waveform view, the kit cell it belongs to and
 * the cells its slices were spread over. refresh() picks the loop and loads its settings; the
 * slider, the boxes and the view then change the cuts, and recuts and hand edits end in
 * slicesEdited(), which stores them and refills distributed cells. Controls are set from stored
 * state without notification, so loading does not count as an edit. The exports read the same
 * `cuts`, `bars` and `sample`. Answers that arrive later, from choosers, confirmations and drags,
 * go through safe pointers because the component may be gone by then.
 */
#include "ui/slicer/SlicerPanel.h"

#include "engine/Onsets.h"
#include "i18n/I18n.h"
#include "model/SliceExport.h"
#include "model/Slicer.h"
#include "processor/TrovalinProcessor.h"
#include "ui/DecimalComma.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace ids = trova::retranslateIds;

// Milliseconds the auditioned slice stays highlighted. The timer is started again by each
// audition, so a quick second click gets the full time.
constexpr int highlightMs = 300;
// Pixels the mouse must travel before a press counts as a drag, so that a plain click writes no
// file.
constexpr int dragThreshold = 4;

// The framework draws a glyph its face lacks as a box, and neither the Latin nor the CJK faces
// have the double arrows (U+2922, U+2921) or the dashed arrow (U+21E2); these arrows they have.
const char* const largeText = "↗ Groß";
const char* const smallText = "↙ Klein";
const char* const dragText = "MIDI-Groove in die DAW ziehen →";

// The items of the mode box after "Transienten": slices per bar and their note value.
struct GridItem
{
    // Serves as the item's id in the mode box and as the value of `grid`. It must therefore be
    // above 0, which stands for transients in `grid` and for "nothing selected" in the box, and
    // must differ from transientsId.
    int perBar;
    const char* name;
};
constexpr GridItem gridItems[] = { { 2, "1/2" }, { 4, "1/4" }, { 8, "1/8" }, { 12, "1/8T" },
                                   { 16, "1/16" }, { 24, "1/16T" }, { 32, "1/32" } };
// Each number is also its item's id in the bars box, so it must not be 0.
constexpr int barChoices[] = { 1, 2, 4, 8, 16 };

void caption (juce::Label& l, juce::Colour colour)
{
    l.setFont (ostrel::font (11.0f, juce::Font::bold));
    l.setColour (juce::Label::textColourId, colour);
    l.setBorderSize ({ 1, 2, 1, 2 });
}

// Texts the panel composes itself (and sets again after a change of language).
void ownTexts (juce::Component& c)
{
    // The mark keeps translated text from being overwritten by a general pass; whoever marks a
    // component must set its text again in applyLanguage() or a method it calls.
    c.getProperties().set (ids::noTranslate(), true);
}
} // namespace

// =============================================================================================
// The drag-out zone

SlicerPanel::MidiDragArea::MidiDragArea()
{
    setRepaintsOnMouseActivity (true); // its fill shows the hover
}

juce::String SlicerPanel::MidiDragArea::text()
{
    return trova::tr (dragText);
}

juce::String SlicerPanel::MidiDragArea::dragItem (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework lists a path as "file://" and the path as it stands; a URI list wants the
    // blanks and other characters escaped, and the groove's name has blanks ("Loop 120 BPM.mid").
    return juce::URL (file).toString (false);
#else
    return file.getFullPathName();
#endif
}

void SlicerPanel::MidiDragArea::mouseDrag (const juce::MouseEvent& e)
{
    // `dragging` stays set until the mouse is released or the external drag reports its end, so
    // further moves of the same gesture stop here.
    if (dragging || e.getDistanceFromDragStart() < dragThreshold)
        return;

    // One file per gesture: a groove that cannot be written is not tried again on every move.
    dragging = true;
    const auto file = fileToDrag ? fileToDrag() : juce::File();
    // An unset callback and a failed write both arrive as an empty file. Returning leaves
    // `dragging` set, and mouseUp() clears it for the next attempt.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    juce::Component::SafePointer<MidiDragArea> safe (this);
    // The `false` says that the target may not move the file, only copy it. The end of the drag is
    // reported later, hence the safe pointer in the callback.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ dragItem (file) }, false, this, [safe]
    {
        if (safe != nullptr)
            safe->dragging = false;
    });
}

void SlicerPanel::MidiDragArea::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void SlicerPanel::MidiDragArea::paint (juce::Graphics& g)
{
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, std::max (0.0f, (float) getWidth() - 1.0f),
                                           std::max (0.0f, (float) getHeight() - 1.0f));
    // The fill is about 35 % opaque under the mouse (0x59 of 0xff) and 20 % otherwise (0x33).
    g.setColour (ostrel::sunOrange.withAlpha ((juce::uint8) (isMouseOver() ? 0x59 : 0x33)));
    g.fillRoundedRectangle (r, 6.0f);

    juce::Path outline;
    outline.addRoundedRectangle (r, 6.0f);
    juce::Path dashed;
    const float dashes[] = { 4.0f, 3.0f };
    // The dashes are 4 pixels long with gaps of 3. createDashedStroke() yields the shapes of the
    // dashes themselves, so the result is filled, not stroked.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (ostrel::sunOrange);
    g.fillPath (dashed);

    const auto t = text();
    g.setColour (juce::Colours::white);
    g.setFont (ostrel::font (12.5f, juce::Font::bold, t));
    g.drawText (t, getLocalBounds().toFloat(), juce::Justification::centred, true);
}

// =============================================================================================
// The panel

SlicerPanel::SlicerPanel (TrovalinProcessor& p) : processor (p)
{
    caption (titleLabel, ostrel::sky);
    infoLabel.setFont (ostrel::font (11.5f));
    infoLabel.setColour (juce::Label::textColourId, ostrel::cardHi);
    infoLabel.setMinimumHorizontalScale (1.0f); // a long file name ends in an ellipsis, unsqueezed
    ownTexts (infoLabel);
    for (auto* l : { &sensLabel, &modeLabel, &barsLabel })
        caption (*l, ostrel::cardText);
    caption (bpmLabel, juce::Colours::white);
    bpmLabel.setJustificationType (juce::Justification::centredRight);
    ownTexts (bpmLabel);

    sensSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    sensSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    sensSlider.setRange (0.0, 1.0, 0.01);
    sensSlider.setColour (juce::Slider::trackColourId, ostrel::sunOrange);
    sensSlider.setColour (juce::Slider::backgroundColourId, ostrel::cardLine);
    sensSlider.setColour (juce::Slider::thumbColourId, ostrel::sunYellow);
    // Runs on user moves only as long as the code that loads a cell sets the slider with
    // dontSendNotification; otherwise showing a cell would recut it.
    sensSlider.onValueChange = [this] { sensitivityMoved(); };

    for (const int b : barChoices)
        barsBox.addItem (juce::String (b), b);
    barsBox.onChange = [this] { barsChanged(); };
    ownTexts (barsBox);
    modeBox.onChange = [this] { modeChanged(); };
    ownTexts (modeBox);

    distributeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x802aa7ffu));
    distributeButton.onClick = [this] { distribute(); };
    ownTexts (distributeButton);
    saveMidiButton.onClick = [this] { saveMidi(); };
    wavButton.onClick = [this] { exportWav(); };
    largeButton.setClickingTogglesState (true);
    // The click has already flipped the toggle when this runs, so the state read here is the new
    // one.
    largeButton.onClick = [this] { setLarge (largeButton.getToggleState()); };

    midiDrag.fileToDrag = [this] { return writeDragFile(); };

    view.onSlicesEdited = [this] (const std::vector<float>& edited) { slicesEdited (edited); };
    view.onAudition = [this] (int, float start, float end)
    {
        // `start` and `end` are fractions of the loop, passed on as the view reports them. The
        // timer then ends the highlight in timerCallback().
        processor.audition (sample, start, end, false);
        startTimer (highlightMs);
    };

    // The view's two buttons become children of this panel, not of the view, because resized()
    // places them in the top row beside the title.
    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &infoLabel, &view, &sensLabel, &sensSlider,
                                                             &modeLabel, &modeBox, &barsLabel, &barsBox, &bpmLabel,
                                                             &distributeButton, &midiDrag, &saveMidiButton, &wavButton,
                                                             &largeButton, &view.autoZoomButton, &view.wholeButton })
        addAndMakeVisible (*c);

    // Comes last because it fills the mode box and writes every text. No cell is shown yet:
    // `sample` is null, so updateLabels() takes its branch without a loop and does not ask for
    // target cells.
    applyLanguage();
}

SlicerPanel::~SlicerPanel()
{
    stopTimer();
}

void SlicerPanel::applyLanguage()
{
    // Recorded so that refresh() can notice a later change of language by comparison.
    textsLanguage = trova::effectiveLanguage();

    trova::setTranslatedText (titleLabel, "Slicer");
    trova::setTranslatedText (sensLabel, "Empfindlichkeit");
    trova::setTranslatedText (modeLabel, "Schnitt");
    trova::setTranslatedText (barsLabel, "Takte (4/4)");
    trova::setTranslatedText (saveMidiButton, "MIDI speichern …");
    trova::setTranslatedText (wavButton, "Slices als WAV …");
    trova::setTranslatedText (largeButton, isLarge() ? smallText : largeText);

    trova::setTranslatedTip (sensSlider, sensSlider, "Weniger: nur die deutlichen Schläge. Mehr: auch leise Anschläge (Ghost Notes, Hats).");
    trova::setTranslatedTip (modeBox, modeBox, "Transienten: an den Anschlägen schneiden. Gleich lang: in gleich große Stücke zerteilen, z. B. einen Flächensound in Sechzehntel (T = Triolen)");
    trova::setTranslatedTip (barsBox, barsBox, "Länge des Loops in Takten – daraus folgt das Tempo der MIDI-Datei");
    trova::setTranslatedTip (distributeButton, distributeButton, "Jede Slice wird eine eigene Zelle (gleiches Sample, Start und Ende auf die Slice) – danach lassen sich alle gemeinsam bearbeiten");
    trova::setTranslatedTip (midiDrag, midiDrag, "Auf eine MIDI-Spur in der DAW ziehen: spielt den Loop über die Slice-Zellen. Anderes Tempo im Song? Die Slices folgen einfach mit.");
    trova::setTranslatedTip (wavButton, wavButton, "Jede Slice als eigene WAV-Datei in einen Ordner schreiben");
    trova::setTranslatedTip (largeButton, largeButton, "Slicer über Matrix und Wellenform vergrößern – zum Feinschneiden langer Loops");

    // Refilling drops the box's selection, so showMode() has to follow to restore it from `grid`.
    fillModeBox();
    showMode();
    view.applyLanguage();
    midiDrag.repaint();
    updateLabels();
}

void SlicerPanel::fillModeBox()
{
    modeBox.clear (juce::dontSendNotification);
    modeBox.addItem (trova::tr ("Transienten"), transientsId);
    modeBox.addSeparator();
    for (const auto& item : gridItems)
        modeBox.addItem (trova::tr ("Gleich lang %1", item.name), item.perBar);
}

void SlicerPanel::showMode()
{
    // A mode a kit file brought that the box does not list still reads as what it is.
    modeBox.setTextWhenNothingSelected (grid > 0 ? trova::tr ("Gleich lang %1", "1/" + juce::String (grid)) : juce::String());
    // Before the first refresh() no cell is shown and the box stays unselected. An id that is not
    // listed, such as 6, leaves it without a selection, and the text "1/6" set above appears
    // instead.
    if (shownCell >= 0)
        modeBox.setSelectedId (grid > 0 ? grid : transientsId, juce::dontSendNotification);
    // The look draws a disabled slider as an enabled one, so it is dimmed with its caption.
    sensSlider.setEnabled (grid <= 0);
    sensSlider.setAlpha (grid <= 0 ? 1.0f : 0.4f);
    sensLabel.setAlpha (grid <= 0 ? 1.0f : 0.4f);
}

void SlicerPanel::showBars()
{
    // A bar count outside the choices, such as 3, matches no item; the box then shows this text
    // instead of going blank.
    barsBox.setTextWhenNothingSelected (juce::String (bars));
    barsBox.setSelectedId (bars, juce::dontSendNotification);
}

// ---------------------------------------------------------------------------------------------
// Refresh and labels

void SlicerPanel::refresh()
{
    if (trova::effectiveLanguage() != textsLanguage)
        applyLanguage();

    // An unset callback means cell 0, and an index out of range is clamped before it is used on
    // the cell array.
    int g = juce::jlimit (0, trova::kNumCells - 1, currentCell ? currentCell() : 0);
    {
        // A slice cell shows the loop it was cut from.
        const auto k = processor.lockKit();
        const auto& cells = k->kit.cells;
        const auto& focused = cells[(size_t) g];
        // Synth cells and cells without a layer cannot be slices of a loop, so they are shown as
        // they are.
        if (! focused.layers.empty() && focused.source != trova::Source::synth)
        {
            const auto& md5 = focused.layers.front().ref.md5;
            for (int c = 0; c < trova::kNumCells; ++c)
            {
                const auto& loop = cells[(size_t) c];
                // A cell owns the focused one when its target range covers it and both play the
                // same sample by checksum. With sliceTarget 16 and sliceCount 8, cells 16 to 23
                // qualify. The checksum rules out a cell in that range that has since been given
                // another sample.
                if (c != g && loop.sliceTarget >= 0 && loop.sliceTarget <= g && g < loop.sliceTarget + loop.sliceCount
                    && ! loop.layers.empty() && loop.layers.front().ref.md5 == md5)
                {
                    g = c;
                    break;
                }
            }
        }
    }

    // The block above has ended, and with it the hold on the kit, before the cell is fetched and
    // the analysis runs.
    const trova::Cell cell = processor.getCell (g);
    auto shown = cell.layers.empty() ? nullptr : cell.layers.front().sample;
    // `sample` keeps its object alive, so an equal address is the same sample.
    if (g == shownCell && shown.get() == sample.get())
    {
        updateLabels();
        return;
    }

    shownCell = g;
    sample = std::move (shown);
    onsets.clear();
    if (sample != nullptr)
    {
        // The hits are kept in `onsets`, so moving the slider later only selects among them and
        // needs no new analysis.
        onsets = trova::slicer::findOnsets (*sample);
        ++analyses;
    }

    sensSlider.setValue (cell.sliceSens, juce::dontSendNotification);
    // A stored count of 0 or less means none was chosen: the count is then estimated from the
    // loop's length, or is 1 without a loop.
    bars = cell.sliceBars > 0 ? cell.sliceBars : (sample != nullptr ? trova::slicer::estimateBars (trova::slicer::loopSeconds (*sample)) : 1);
    grid = std::max (0, cell.sliceGrid);
    showBars();
    showMode();

    cuts = cell.slices;
    // An empty stored list counts as not yet cut. The fresh cuts are stored at once, so the cell
    // and the view start from the same list.
    if (cuts.empty() && sample != nullptr)
    {
        // A first look cuts as the stored mode says: at the hits, or equally.
        cuts = grid > 0 ? trova::slicer::equalDivision (grid, bars) : trova::slicer::slicesFor (onsets, cell.sliceSens, *sample);
        // The last argument is the mode. Only modeChanged() passes a real one; this call and the
        // others pass -1.
        processor.setCellSlices (g, cuts, cell.sliceSens, bars, -1);
    }

    // Zoom and selection belong to the sample. Another cell that plays the same sample object
    // keeps them, while a new sample starts with the whole loop and nothing selected.
    if (view.sample.get() != sample.get())
    {
        view.viewStart = 0.0f;
        view.viewEnd = 1.0f;
        view.selected = -1;
    }
    view.sample = sample;
    view.cuts = cuts;
    // n cuts make n + 1 slices, so n is the highest valid index: with 7 cuts a selection of 9
    // becomes 7. A selection of -1 passes unchanged.
    view.selected = std::min (view.selected, (int) cuts.size());
    // The index of a dragged marker refers to the old list, so a drag cannot continue on the new
    // one.
    view.dragIndex = -1;
    view.repaint();
    updateLabels();
}

void SlicerPanel::updateLabels()
{
    juce::String info, bpm, distribute;
    if (sample != nullptr)
    {
        const double seconds = trova::slicer::loopSeconds (*sample);
        const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
        // The path may be empty or relative, and File's ordinary constructor expects an absolute
        // one. Only the name is needed here.
        const auto name = juce::File::createFileWithoutCheckingPath (sample->path).getFileName();
        if (name.isNotEmpty())
            info << name << dot;
        info << trova::tr ("%1 Slices", juce::String ((int) cuts.size() + 1)) << dot << trova::decimalComma (seconds, 2) << " s";
        bpm = trova::decimalComma (trova::slicer::loopTempo (seconds, bars), 1) + " BPM";

        const auto targets = plannedTargets();
        // Cells count from 0 in the kit and from 1 on screen: targets 16 to 23 read "17–24".
        // Reading both ends relies on at least one target.
        const auto first = juce::String (targets.front() + 1), last = juce::String (targets.back() + 1);
        // A sliceTarget of 0 or more marks a loop that has been distributed, and the button then
        // says where its slices are.
        distribute = processor.getCell (shownCell).sliceTarget >= 0 ? trova::tr ("Verteilt auf Zellen %1–%2", first, last)
                                                                    : trova::tr ("Auf Zellen %1–%2 verteilen", first, last);
    }
    else
    {
        info = trova::tr ("Kein Sample in der gewählten Zelle");
        distribute = trova::tr ("Auf Zellen verteilen");
    }

    infoLabel.setText (info, juce::dontSendNotification);
    bpmLabel.setText (bpm, juce::dontSendNotification);
    if (distributeButton.getButtonText() != distribute)
        distributeButton.setButtonText (distribute);
}

// ---------------------------------------------------------------------------------------------
// Cut points and distribution

std::vector<int> SlicerPanel::plannedTargets() const
{
    const auto k = processor.lockKit();
    return trova::slicer::plannedTargets (k->kit, shownCell, (int) cuts.size());
}

void SlicerPanel::slicesEdited (std::vector<float> edited)
{
    // Fields of the view are assigned directly, which does not fire its onSlicesEdited, so an edit
    // coming from the view does not loop back here.
    cuts = std::move (edited);
    view.cuts = cuts;
    view.selected = std::min (view.selected, (int) cuts.size());
    view.repaint();

    if (shownCell >= 0)
    {
        // Must come before the distribution below: distributeSlices() is given only the cell and
        // the first target, so it depends on the cuts already being stored in the cell.
        processor.setCellSlices (shownCell, cuts, (float) sensSlider.getValue(), bars, -1);
        // Once distributed, the slice cells follow every edit.
        if (sample != nullptr && processor.getCell (shownCell).sliceTarget >= 0)
        {
            const auto filled = processor.distributeSlices (shownCell, plannedTargets().front());
            if (onDistributed)
                onDistributed (filled);
        }
    }
    updateLabels();
}

void SlicerPanel::distribute()
{
    if (sample == nullptr)
        return;

    const auto targets = plannedTargets();
    const auto filled = processor.distributeSlices (shownCell, targets.front());
    // Guards front() and back(), which need a non-empty list. The third number is filled in by a
    // separate replace().
    if (! filled.empty())
        notice (trova::tr ("%1 Slices auf Zellen %2–%3 verteilt", juce::String ((int) filled.size()), juce::String (filled.front() + 1))
                    .replace ("%3", juce::String (filled.back() + 1)),
                false);
    // Told even when nothing was filled, so a listener must cope with an empty list.
    if (onDistributed)
        onDistributed (filled);
    updateLabels();
}

void SlicerPanel::sensitivityMoved()
{
    // In equal mode the slider does not decide the cuts, and a recut here would overwrite the
    // grid.
    if (grid > 0 || sample == nullptr)
        return;
    slicesEdited (trova::slicer::slicesFor (onsets, (float) sensSlider.getValue(), *sample));
}

void SlicerPanel::modeChanged()
{
    const int id = modeBox.getSelectedId();
    // The box reports 0 when nothing is selected, which is no choice of mode.
    if (id <= 0)
        return;
    grid = id == transientsId ? 0 : id;
    // Runs before the check for a loop so that the slider is enabled or dimmed to match the box
    // even when the cell is empty.
    showMode();
    if (sample == nullptr)
        return;

    const float sens = (float) sensSlider.getValue();
    // Stores the new mode along with the old cuts, because slicesEdited() passes -1 in place of a
    // mode. Without this call the choice would not reach the cell, and the next full refresh would
    // load the previous mode.
    processor.setCellSlices (shownCell, cuts, sens, bars, grid);
    slicesEdited (grid > 0 ? trova::slicer::equalDivision (grid, bars) : trova::slicer::slicesFor (onsets, sens, *sample));
}

void SlicerPanel::barsChanged()
{
    const int id = barsBox.getSelectedId();
    if (id <= 0)
        return;
    bars = std::max (1, id);
    barsBox.setTextWhenNothingSelected (juce::String (bars));

    // Equal pieces are counted per bar, so a new bar count means a new cut list, which
    // slicesEdited() stores together with `bars`.
    if (grid > 0 && sample != nullptr)
    {
        slicesEdited (trova::slicer::equalDivision (grid, bars));
        return;
    }
    // Cuts at hits do not depend on the bars. They stay where they are, and only the stored count
    // and the tempo shown change.
    if (shownCell >= 0)
        processor.setCellSlices (shownCell, cuts, (float) sensSlider.getValue(), bars, -1);
    updateLabels();
}

// ---------------------------------------------------------------------------------------------
// Size and highlight

void SlicerPanel::setLarge (bool large)
{
    // The button's toggle is the one place where the size is kept: isLarge() reads it. It is set
    // first so that the callback and resized() see the new state, and without notification so that
    // onClick does not call back into this method.
    largeButton.setToggleState (large, juce::dontSendNotification);
    trova::setTranslatedText (largeButton, large ? smallText : largeText);
    if (onLargeChanged)
        onLargeChanged (large);
    // Called explicitly because the two layouts differ even when the callback leaves the panel's
    // size as it was.
    resized();
    repaint();
}

void SlicerPanel::timerCallback()
{
    // One-shot: the first tick clears the highlight and stops the timer, which also makes
    // highlightPending() false.
    view.playingSlice = -1;
    view.repaint();
    stopTimer();
}

// ---------------------------------------------------------------------------------------------
// Groove and slices

juce::MidiFile SlicerPanel::currentMidi() const
{
    // The keys are collected in a block of their own, so the kit is no longer held while the MIDI
    // file is built.
    std::vector<int> keys;
    {
        const auto k = processor.lockKit();
        const auto targets = trova::slicer::plannedTargets (k->kit, shownCell, (int) cuts.size());
        keys = trova::slicer::sliceKeys (k->kit, shownCell, targets);
    }
    // Without a loop the groove is one second at 120 BPM.
    const double seconds = sample != nullptr ? trova::slicer::loopSeconds (*sample) : 0.0;
    return trova::slicer::grooveMidi (cuts, seconds, bars, keys);
}

void SlicerPanel::notice (const juce::String& text, bool error) const
{
    if (onNotice)
        onNotice (text, error);
}

juce::File SlicerPanel::sampleFolder() const
{
    // A sample without an absolute path gives no usable folder, so the choosers start in the
    // user's home.
    if (sample != nullptr && juce::File::isAbsolutePath (sample->path))
        return juce::File (sample->path).getParentDirectory();
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File SlicerPanel::writeDragFile()
{
    if (sample == nullptr)
        return {};

    const double bpm = trova::slicer::loopTempo (trova::slicer::loopSeconds (*sample), bars);
    juce::String error;
    const auto file = trova::slicer::writeDragGroove (currentMidi(), trova::slicer::grooveFileName (trova::slicer::loopBaseName (*sample), bpm), error);
    // An empty file signals failure. It is reported here and still returned, and the drag zone
    // then starts no drag.
    if (file == juce::File())
        notice (error, true);
    return file;
}

void SlicerPanel::saveMidi()
{
    if (sample == nullptr)
        return;

    const auto start = sampleFolder().getChildFile (trova::slicer::loopBaseName (*sample) + ".mid");
    // The chooser must outlive this call because its answer comes later, so it is a member.
    // Opening another one replaces it.
    chooser = std::make_unique<juce::FileChooser> (trova::tr ("MIDI-Groove speichern"), start, "*.mid");
    juce::Component::SafePointer<SlicerPanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe] (const juce::FileChooser& fc)
                          {
                              const auto chosen = fc.getResult();
                              // An empty file means the user cancelled.
                              if (safe != nullptr && chosen != juce::File())
                                  safe->saveGrooveTo (chosen);
                          });
}

void SlicerPanel::saveGrooveTo (const juce::File& chosen)
{
    if (sample == nullptr)
        return;

    const auto target = trova::slicer::grooveSaveTarget (chosen);
    if (! target.askFirst)
    {
        writeGroove (target.file);
        return;
    }

    // The chooser asked about the name typed; the ".mid" added since names a file it never saw.
    const auto name = target.file.getFileName();
    if (! confirmInside)
    {
        notice (trova::tr ("Nicht gespeichert: „%1“ gibt es schon", name), true);
        return;
    }
    juce::Component::SafePointer<SlicerPanel> safe (this);
    // The answer may come after this method has returned, so the lambda holds its own copy of the
    // file.
    confirmInside (trova::tr ("MIDI-Groove speichern"), trova::tr ("„%1“ gibt es schon. Ersetzen?", name),
                   trova::tr ("Ersetzen"), [safe, file = target.file]
                   {
                       if (safe != nullptr)
                           safe->writeGroove (file);
                   });
}

void SlicerPanel::writeGroove (const juce::File& file)
{
    // Checked again because a confirmation may be answered later, when the panel no longer shows a
    // loop. The groove is built from the panel's state at the time of writing.
    if (sample == nullptr)
        return;

    if (const auto written = trova::slicer::writeMidi (currentMidi(), file); written.wasOk())
        notice (trova::tr ("Gespeichert: ") + file.getFileName(), false);
    else
        notice (written.getErrorMessage(), true);
}

void SlicerPanel::exportWav()
{
    if (sample == nullptr)
        return;

    chooser = std::make_unique<juce::FileChooser> (trova::tr ("Ordner für die Slices wählen"), sampleFolder());
    juce::Component::SafePointer<SlicerPanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe] (const juce::FileChooser& fc)
                          {
                              const auto folder = fc.getResult();
                              // A cancelled chooser returns an empty file, which is no directory,
                              // so this test covers that case too.
                              if (safe != nullptr && folder.isDirectory())
                                  safe->exportWavTo (folder);
                          });
}

void SlicerPanel::exportWavTo (const juce::File& folder)
{
    if (sample == nullptr)
        return;

    const auto result = trova::slicer::writeWavSlices (*sample, cuts, folder);
    // The count is composed before the error is looked at, so a run that fails part of the way
    // reports both the error and how many slices were written.
    const auto text = trova::tr ("%1 Slices geschrieben nach ", juce::String (result.written)) + result.folder.getFullPathName();
    if (result.error.isEmpty())
        notice (text, false);
    else
        notice (result.error + juce::String::fromUTF8 ("  \xc2\xb7  ") + text, true);
}

// ---------------------------------------------------------------------------------------------
// Painting and layout

void SlicerPanel::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    // The enlarged panel lies over other parts of the editor, so it gets a fill beneath the
    // translucent one, which is about 70 % opaque (0xb2 of 0xff).
    if (isLarge())
    {
        g.setColour (ostrel::navyMid);
        g.fillRoundedRectangle (r, 10.0f);
    }
    g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (ostrel::cardLine2);
    // The inset of half a pixel keeps the one-pixel line inside the bounds and on whole pixels.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, r.getWidth() - 1.0f), std::max (0.0f, r.getHeight() - 1.0f), 10.0f, 1.0f);
    g.setColour (ostrel::sunOrange);
    g.fillRoundedRectangle (10.0f, 1.0f, 26.0f, 2.5f, 1.25f);
}

void SlicerPanel::resized()
{
    // Margins are 10 at the sides and 6 above and below. At 928 x 248 the content is 908 x 236,
    // with its right edge at 918 and its bottom at 242.
    const int w0 = std::max (0, getWidth() - 20), h0 = std::max (0, getHeight() - 12);
    const int right = 10 + w0, bottom = 6 + h0;

    // What a component asks for, limited to what is left of the content area.
    const auto place = [right, bottom] (juce::Component& c, int x, int y, int w, int h)
    {
        // Cuts off what would pass the right or bottom edge and turns a negative size into 0. The
        // position is not moved, so in a small panel controls shrink or vanish.
        c.setBounds (x, y, std::max (0, std::min (w, right - x)), std::max (0, std::min (h, bottom - y)));
    };

    // Top row: title and information from the left, the view's buttons and the size from the right.
    const int largeX = right - 90, wholeX = largeX - 8 - 52, autoX = wholeX - 4 - 84;
    // At a width of 928 the three buttons start at x 828, 768 and 680, and the information gets
    // 680 - 8 - 90 = 582 pixels, ending 8 before the first of them.
    place (largeButton, largeX, 7, 90, 22);
    place (view.wholeButton, wholeX, 8, 52, 20);
    place (view.autoZoomButton, autoX, 8, 84, 20);
    place (titleLabel, 10, 6, 80, 24);
    place (infoLabel, 90, 6, std::max (0, autoX - 8 - 90), 24);

    const int r = std::max (0, h0 - 28);
    if (isLarge())
    {
        // The 70 pixels taken off the view hold two rows of controls. At a height of 664, r is
        // 624: the view ends at 588, the rows start at 596 and 630, and the second ends at 658,
        // the bottom of the content.
        place (view, 10, 34, w0, r - 70);
        const int y1 = 34 + r - 62, y2 = y1 + 26 + 8;
        place (sensLabel, 10, y1, 104, 26);
        place (sensSlider, 114, y1, 180, 26);
        place (modeLabel, 310, y1, 56, 26);
        place (modeBox, 366, y1, 170, 26);
        place (barsLabel, 552, y1, 86, 26);
        place (barsBox, 638, y1, 70, 26);
        place (bpmLabel, 708, y1, 90, 26);
        place (distributeButton, 10, y2, 240, 28);
        place (midiDrag, 260, y2, 260, 28);
        place (saveMidiButton, 530, y2, 140, 28);
        place (wavButton, 678, y2, 140, 28);
        return;
    }

    const int x = w0 + 10 - 290;
    // The controls take a column 290 wide at the right with a gap of 10: at a width of 928 the
    // view spans 10 to 618 and the column starts at 628.
    place (view, 10, 34, w0 - 300, r);
    int y = 34;
    place (sensLabel, x, y, 290, 16);
    y += 16;
    place (sensSlider, x, y, 290, 22);
    y += 22 + 4;
    place (modeLabel, x, y, 86, 24);
    place (modeBox, x + 86, y, 204, 24);
    y += 24 + 4;
    place (barsLabel, x, y, 86, 24);
    place (barsBox, x + 86, y, 70, 24);
    place (bpmLabel, x + 156, y, 134, 24);
    y += 24 + 6;
    place (distributeButton, x, y, 290, 26);
    y += 26 + 6;
    place (midiDrag, x, y, 290, 30);
    y += 30 + 6;
    place (saveMidiButton, x, y, 141, 26);
    // Two buttons of 141 and a gap of 8 fill the 290 of the column. This row ends at y 228, within
    // the bottom of 242 at the normal height.
    place (wavButton, x + 149, y, 141, 26);
}
