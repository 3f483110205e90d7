#pragma once

// TrovalinEditor::GrMeter: a small vertical gain-reduction meter.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Shows how many dB a compressor or the limiter takes away, on a 0 to 24 dB bar that fills from
    the top, with "GR" above and the reading below. Each paint reads `provider` once: a rise shows
    at once, a fall closes a quarter of the distance per paint (the editor's timer repaints it 30
    times a second while it is visible). When it is shown it takes one reading and drops it, so a
    read-out that collects its peak until read (the limiter's) starts from now, not from a peak
    collected while the meter was hidden. Message thread only. */
class GrMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float rangeDb = 24.0f;

    GrMeter();

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    /** The reading under the bar for a shown reduction: "0" below 0.1 dB, else "-" and the dB with
        one decimal below 10, whole from 10 on. */
    static juce::String valueText (float level);

    std::function<float()> provider; // the reduction in dB now (positive: reduction); may be empty
    float level = 0.0f;              // the reduction shown, smoothed by painting
};
