#pragma once

#include "model/SampleData.h"
#include "model/Slicer.h"
#include "ui/slicer/SliceView.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class TrovalinProcessor;

namespace trova::test
{
struct SlicerAccess; // defined by the tests only: the highlight timer's tick and interval
}

/** The slicer: the loop of the editor's current cell in a slice view, with the controls that cut
    it (sensitivity, mode, bars), its tempo, the distribution of its slices over cells, and the
    exports (the groove dragged out or saved as a MIDI file, the slices as WAV files).

    The editor constructs it with the processor, wires the callbacks below, and calls `refresh()`
    whenever it refreshes while the slicer shows, when the slicer tab is shown, and after every
    change of language. It lays the panel out at 928 x 248, or at 928 x 664 over the grid and the
    waveform while `onLargeChanged` says it is large (`setLarge (false)` returns it). The analysis
    runs only when the shown cell or its sample object changes. Message thread only. */
class SlicerPanel : public juce::Component,
                    private juce::Timer
{
public:
    /** The zone the groove is dragged out of into a host's MIDI track (the system's external
        file drag, XDND on Linux). */
    class MidiDragArea : public juce::Component,
                         public juce::SettableTooltipClient
    {
    public:
        MidiDragArea();

        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** The text drawn in the zone (translated). */
        static juce::String text();
        /** How the drag hands `file` to the system: on Linux an escaped file URI ("file:///…/Loop%20120%20BPM.mid"). */
        static juce::String dragItem (const juce::File& file);

        std::function<juce::File()> fileToDrag; // writes the groove and returns it; invalid: nothing to drag
        bool dragging = false;                  // from the start of a drag to the mouse's release

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragArea)
    };

    explicit SlicerPanel (TrovalinProcessor& processor);
    ~SlicerPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // --- own operations ---
    /** Shows the loop of the current cell (or the loop a slice cell was cut from): analyses it when
        the cell or its sample object changed, restores the cell's slicer settings, updates the
        labels (and, after a change of language, every text). */
    void refresh();
    /** Switches between the normal and the enlarged layout; tells `onLargeChanged`. */
    void setLarge (bool large);
    /** Makes `cuts` current: in the view, in the shown cell, and, once the loop has been
        distributed, in its slice cells (distributed again). */
    void slicesEdited (std::vector<float> cuts);
    void updateLabels();
    /** The cells a distribution of the shown loop would fill now, one per slice as far as cells go. */
    std::vector<int> plannedTargets() const;
    /** The groove of the shown loop: one note per slice on its target cell's key, at the loop's tempo. */
    juce::MidiFile currentMidi() const;

    // --- what the buttons and choosers start (also called directly) ---
    /** Spreads the slices over plannedTargets(), reports it and tells `onDistributed`. */
    void distribute();
    /** Opens the save chooser; its answer goes to saveGrooveTo. */
    void saveMidi();
    /** Writes the groove to `chosen` with the extension ".mid"; when that names another file that
        exists (the chooser warned about `chosen` only), asks through `confirmInside` first. */
    void saveGrooveTo (const juce::File& chosen);
    /** Opens the folder chooser; its answer goes to exportWavTo. */
    void exportWav();
    /** Writes every slice as a WAV file into "<loop> Slices" inside `folder` and reports it. */
    void exportWavTo (const juce::File& folder);
    /** Writes the groove for a drag into this user's private folder; invalid when there is no loop
        or it could not be written (reported). */
    juce::File writeDragFile();

    /** True while the highlight of an auditioned slice waits for its 300 ms to pass. */
    bool highlightPending() const noexcept { return isTimerRunning(); }
    /** How often the onset analysis ran (it runs once per loop shown). */
    int analysisRuns() const noexcept { return analyses; }
    bool isLarge() const noexcept { return largeButton.getToggleState(); }

    // --- set by the editor ---
    std::function<int()> currentCell;                              // the focused cell; 0 while unset
    std::function<void (const juce::String&, bool)> onNotice;      // text, and whether it is an error
    std::function<void (const std::vector<int>&)> onDistributed;   // the cells just filled (the editor selects them)
    std::function<void (bool)> onLargeChanged;                     // the enlarged layout on or off
    /** Asks the user first: title, message, the confirming button's text, and what to do on yes.
        The editor's in-window confirmation. Unset, nothing is replaced that was not asked for. */
    std::function<void (const juce::String&, const juce::String&, const juce::String&, std::function<void()>)> confirmInside;

    // --- state, in the order it is declared ---
    TrovalinProcessor& processor;
    int shownCell = -1;
    std::shared_ptr<const trova::SampleData> sample;
    std::vector<trova::slicer::Onset> onsets;
    std::vector<float> cuts;
    int bars = 1;
    int grid = 0;
    SliceView view;
    juce::Label titleLabel, infoLabel, sensLabel, barsLabel, bpmLabel, modeLabel;
    juce::Slider sensSlider;
    juce::ComboBox barsBox, modeBox;
    juce::TextButton distributeButton, saveMidiButton, wavButton, largeButton;
    MidiDragArea midiDrag;
    std::unique_ptr<juce::FileChooser> chooser;

    static constexpr int transientsId = 1000; // the mode box's "Transienten"

private:
    friend struct trova::test::SlicerAccess;

    void timerCallback() override;

    void applyLanguage();
    void fillModeBox();
    void showMode();
    void showBars();
    void sensitivityMoved();
    void modeChanged();
    void barsChanged();
    void writeGroove (const juce::File& file);
    void notice (const juce::String& text, bool error) const;
    juce::File sampleFolder() const;

    int analyses = 0;
    int textsLanguage = -1; // the language the texts were last set in
    float textsSpacing = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlicerPanel)
};
