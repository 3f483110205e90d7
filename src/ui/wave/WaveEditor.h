#pragma once

#include "model/Kit.h"
#include "model/SampleData.h"
#include "model/SynthParams.h"
#include "ui/wave/ColumnReader.h"
#include "ui/wave/NumberField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TrovalinProcessor;

/** The waveform and envelope editor of the focused cell: the shown sound as a waveform with the
    start and end markers and the amplitude envelope over it, six number fields (attack, hold,
    decay, sustain, release, velocity), zoom and pan, "Auto-Zoom" and "Ganz", an audition by a
    click on the waveform, the play position, and drops of files, DAW text and browser items.

    The editor window constructs it with the processor, sets `cellIndex` and calls `refresh()`
    after every change message and every focus move, and wires `onParamChange` (which then takes
    every parameter change made here, for the selected cells) and `browserSelection`. Without
    `onParamChange`, `set` writes the focused cell itself. Message thread only. */
class WaveEditor : public juce::Component,
                   public juce::FileDragAndDropTarget,
                   public juce::TextDragAndDropTarget,
                   public juce::DragAndDropTarget,
                   private juce::Timer
{
public:
    /** The points the mouse can grab. */
    enum class Handle : int
    {
        none = 0,
        start = 1,
        end = 2,
        attack = 3,
        hold = 4,
        decaySustain = 5,
        release = 6 // Gate mode only
    };

    explicit WaveEditor (TrovalinProcessor& processor);
    ~WaveEditor() override;

    // --- juce::Component ---
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** No gesture delivers it on Linux (X11 has no pinch); kept for the platforms that do. */
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // --- juce::FileDragAndDropTarget ---
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // --- juce::TextDragAndDropTarget ---
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    // --- juce::DragAndDropTarget (the sample browser's items) ---
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // --- own operations ---
    /** Copies the focused cell, picks the sound to show (its first layer's sample, the drum-synth
        picture, or a browser sample previewed in the cell), fills the fields and resets or fits
        the view. */
    void refresh();
    /** The one way a parameter changes here: clamped to its range, shown at once, then handed to
        `onParamChange`, or else written into the focused cell (published, change message). A
        value that is no number is ignored, and so is a direct write while `cellIndex` names no
        cell. */
    void set (trova::P p, float v);
    /** Several parameters changed by one gesture, each as `set` takes one, handed on together
        (`onParamsChange`) or one by one (`onParamChange`); a direct write is one edit of the cell
        (one publication, one change message). */
    void set (std::initializer_list<std::pair<trova::P, float>> values);
    /** Fields shown while the cell has a sound of its own; idle ones take the cell's values. */
    void updateFields();
    /** Where a handle is drawn and grabbed; `none` gives (0, 0). */
    juce::Point<float> handlePosition (Handle h) const;
    /** The handle to grab at a point: an envelope handle within 10 pixels (ties to release, then
        decay/sustain, then hold), else a marker within 6 pixels inside the marker area. */
    Handle handleAt (juce::Point<float> p) const;
    /** Loads dropped paths into the focused cell: one audio file into it, several into the cells
        from it on, a lone cell preset into it; folders are opened. */
    void dropFiles (const juce::StringArray& paths);

    // --- what the drawing computes (read by the tests) ---
    /** Sample length L in milliseconds (1000 while nothing is shown). */
    double lengthMs() const noexcept;
    /** x of a sample fraction in the current view, and the fraction at an x. */
    float xOf (double fraction) const noexcept;
    double fractionAt (float x) const noexcept;
    /** The narrowest view: 2 ms of the sample, but at least 1/5000 of it. */
    float minSpan() const noexcept;
    /** The envelope's gain at t milliseconds after the play origin (the curve and the shading). */
    float envelopeGain (double t) const noexcept;
    /** The title (drawn in orange while `showingPreview`). */
    juce::String titleText() const;
    /** The information line ("1,50 s  ·  44,1 kHz  ·  Stereo  ·  Layer 1/3"); empty without a sound. */
    juce::String infoText() const;
    /** The message drawn instead of a waveform; empty while a sound is shown. */
    juce::String emptyText() const;
    /** The grid step in milliseconds and the grid times of the view. */
    double gridStep() const noexcept;
    std::vector<double> gridTimes() const;
    struct GridLabel
    {
        float x = 0.0f;
        juce::String text;
    };
    /** The labels drawn below the waveform (they stop short of the buttons). */
    std::vector<GridLabel> gridLabels() const;
    struct Bubble
    {
        juce::Rectangle<float> area;
        juce::String text;
    };
    /** The value bubble of the grabbed handle, or of the hovered one while none is grabbed. */
    std::optional<Bubble> valueBubble() const;
    /** Renderings of the drum-synth picture made so far. */
    int synthRenderCount() const noexcept { return synthRenders; }

    // --- state, in the order it is declared ---
    std::function<juce::StringArray()> browserSelection;   // the browser's selected paths
    std::function<void (trova::P, float)> onParamChange;    // takes over every change when set
    // Takes over every change when set, before onParamChange: the pairs of one gesture together.
    std::function<void (const std::vector<std::pair<trova::P, float>>&)> onParamsChange;
    std::vector<std::unique_ptr<NumberField>> fields;       // A, H, D, S, R, Vel
    int cellIndex = 0;                                      // the focused cell; the window sets it
    trova::Cell cell;                                       // copy taken by refresh, kept by set
    std::shared_ptr<const trova::SampleData> sample;        // what is shown; null: nothing
    Handle hoverHandle = Handle::none;
    Handle dragHandle = Handle::none;                       // none while auditioning
    float playhead = -1.0f;                                 // the engine's play position last drawn
    bool dragOver = false;                                  // something acceptable is over us
    bool showingPreview = false;                            // `sample` is the browser's preview
    std::shared_ptr<const trova::SampleData> synthPreview;  // drum-synth picture (cached)
    drum::PadParams synthPreviewParams;                     // the values it was rendered from
    bool synthPreviewValid = false;
    float viewStart = 0.0f, viewEnd = 1.0f;                 // the shown part, fractions 0..1
    bool autoZoom = false;
    int lastCell = -1;                                      // the view was last reset for these;
    const trova::SampleData* lastSample = nullptr;          // identity only (never dereferenced)
    juce::TextButton autoZoomButton;
    juce::TextButton wholeButton;

    /** The parameters of the six fields, in field order. */
    static constexpr trova::P fieldParams[] = { trova::P::attack, trova::P::hold, trova::P::decay,
                                                trova::P::sustain, trova::P::release, trova::P::velVolume };

private:
    void timerCallback() override;

    // Geometry (local pixels).
    float waveW() const noexcept { return (float) std::max (0, getWidth() - 16); }
    float waveH() const noexcept { return (float) std::max (0, getHeight() - 75); }
    float envH() const noexcept { return (float) std::max (0, getHeight() - 87); }
    bool inMarkerArea (juce::Point<float> p) const noexcept;

    // Time axis.
    bool reversed() const noexcept { return cell[trova::P::reverse] >= 0.5f; }
    bool gate() const noexcept { return cell[trova::P::envMode] >= 0.5f; }
    double direction() const noexcept { return reversed() ? -1.0 : 1.0; }
    double origin() const noexcept;
    double playEnd() const noexcept;
    double noteOffGap() const noexcept;
    float xAtTime (double t) const noexcept { return xOf (origin() + direction() * t / lengthMs()); }

    // View.
    void setView (double start, double span);
    void zoomAbout (float x, double factor);
    void fitToMarkers();
    void showWhole();
    void untickAutoZoom();

    bool firstLayerMissing() const;
    void releaseAudition();
    void repaintPlayhead (float position);

    void paintHint (juce::Graphics&, juce::Rectangle<float> area);
    void paintWaveform (juce::Graphics&);
    void paintEnvelope (juce::Graphics&);
    void paintHandles (juce::Graphics&);

    TrovalinProcessor& processor;
    bool ownSound = false;        // the cell has a sample or plays the synth: fields are shown
    int auditionNote = -1;        // the key a click pressed, released at mouse up whatever happens meanwhile
    int synthRenders = 0;
    std::vector<trova::wave::Range> columns; // paint's scratch

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveEditor)
};
