#pragma once

#include "model/SampleData.h"
#include "ui/wave/ColumnReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The slicer's loop as a waveform with its slices and cut markers, where the cut points are
    edited by hand: a click auditions the slice under the mouse, a marker drags, Ctrl or the right
    button adds a marker, Ctrl, Alt or the right button on a marker removes it; the wheel scrolls,
    Shift or Ctrl with the wheel zooms; the arrow keys (and Tab) step through the slices.

    It knows nothing of cells or of the processor. Its owner (the slicer panel) writes `sample`,
    `cuts`, `selected` and the view range, lays out the two buttons (they are the owner's
    children), and hears of every finished edit through `onSlicesEdited` and of every slice to
    play through `onAudition`. Message thread only. */
class SliceView : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    SliceView();

    // --- juce::Component ---
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** No gesture delivers it on Linux (X11 has no pinch); kept for the platforms that do. */
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override {}

    // --- own operations ---
    /** Scales the visible width by `factor`, keeping the fraction `anchor` where it is on screen. */
    void zoomAround (float anchor, float factor);
    /** Auto-zoom on: the selected slice fills the view (with 12 % margins); off: the whole loop. */
    void setAutoZoom (bool on);
    /** Selects slice `index` (clamped), brings it into view and auditions it. Nothing without a
        sample. */
    void selectSlice (int index);
    /** Sets the tooltips and button texts in the language of now (after a change of language). */
    void applyLanguage();

    // --- geometry and view, as the drawing and the mouse use them ---
    /** The visible part: `start` and `width` as fractions, the width no less than minSpan()
        and at most 1, the start kept inside the loop. Repaints. */
    void setView (double start, double width);
    /** The narrowest view: 2 ms of the loop, but at least 1/2000 of it. */
    double minSpan() const noexcept;
    /** x of a fraction of the loop, and the fraction (clamped to 0..1) at an x. */
    float xOf (double fraction) const noexcept;
    double fractionAt (float x) const noexcept;
    /** The cut point whose marker lies nearest to `x`, closer than 6 pixels; -1 when none. */
    int markerAt (float x) const noexcept;
    /** Slice i runs from sliceStart(i) to sliceEnd(i). */
    float sliceStart (int i) const noexcept;
    float sliceEnd (int i) const noexcept;
    int numSlices() const noexcept { return (int) cuts.size() + 1; }

    // --- state, in the order it is declared ---
    std::function<void (const std::vector<float>&)> onSlicesEdited; // the whole list, after every edit
    std::function<void (int, float, float)> onAudition;             // slice, start, end (fractions)
    std::shared_ptr<const trova::SampleData> sample;                // the loop; null: the hint is shown
    std::vector<float> cuts;                                        // ascending, inside 0..1
    int dragIndex = -1;                                             // the marker being dragged
    int playingSlice = -1;                                          // highlighted after an audition
    int selected = -1;
    float viewStart = 0.0f, viewEnd = 1.0f;
    bool autoZoom = false;
    juce::TextButton autoZoomButton;
    juce::TextButton wholeButton;

    static constexpr float edgeGap = 0.002f; // no marker nearer to an end or a neighbour

private:
    float waveW() const noexcept { return (float) std::max (0, getWidth() - 12); }
    float waveH() const noexcept { return (float) std::max (0, getHeight() - 22); }
    void zoomToSelection();
    void addCut (float at);

    void paintSlices (juce::Graphics&, float top, float h) const;
    void paintWaveform (juce::Graphics&);
    void paintMarkers (juce::Graphics&) const;

    std::vector<trova::wave::Range> columns; // paint's scratch

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceView)
};
