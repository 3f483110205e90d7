#pragma once

// Stand-ins for the editor's views that are not built yet. Each has the real view's name, is
// constructed the way the real one is, and has the members the editor calls or wires (callbacks,
// `refresh`, the fields it sets), doing nothing; it paints nothing. When a view lands, its member
// in TrovalinEditor.h changes from `placeholder::X` to `X` (plus the include of its header) and its
// class here goes: the editor's code compiles against the real view unchanged, as long as the
// real view keeps these names.
#include "model/CellParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class TrovalinProcessor;

namespace placeholder
{

/** The slicer panel (src/ui/slicer). */
class SlicerPanel : public juce::Component
{
public:
    explicit SlicerPanel (TrovalinProcessor&) {}

    std::function<int()> currentCell;
    std::function<void (const juce::String&, bool error)> onNotice;
    std::function<void (const std::vector<int>&)> onDistributed;
    std::function<void (bool)> onLargeChanged;

    void refresh() {}
    void setLarge (bool shouldBeLarge) { large = shouldBeLarge; }
    /** True while the panel is enlarged over the grid and the waveform (the layout asks). */
    bool isLarge() const { return large; }

private:
    bool large = false;
};

} // namespace placeholder
