#pragma once

// TrovalinEditor::GrMeter: a small vertical gain-reduction meter fed by `provider`, repainted by
// the editor's timer while visible. For now it keeps its fields and paints nothing; its face and
// ballistics come with the meters.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GrMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    GrMeter() = default;

    std::function<float()> provider; // the reduction in dB now (positive: reduction); may be empty
    float level = 0.0f;              // the reduction shown, smoothed by painting
};
