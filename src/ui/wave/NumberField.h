#pragma once

#include "model/CellParams.h"
#include "model/ParamSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A small value field for one cell parameter: its caption on the left, the value on the right.
    Dragging changes the value (right or up raises it; 200 pixels cover the parameter's skewed
    range, 2000 with Shift, along the knob travel every view shares), a double-click opens an
    inline editor for a typed value, read as the row reads typed text and clamped to its range
    (Return commits, Escape or leaving it cancels). It knows nothing of cells: it shows `value`
    and reports each new value through `onChange`. Message thread only. */
class NumberField : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** `caption` is shown as it stands (not translated). */
    NumberField (trova::P param, const juce::String& caption);
    ~NumberField() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Neither dragged nor being typed into: only then may the owner write `value` (and repaint). */
    bool isIdle() const noexcept { return ! dragging && editor == nullptr; }

    /** The value's display text, as the parameter's row formats it. */
    juce::String valueText() const;

    // Declared in this order, as the owner reads and writes them.
    std::function<void (float)> onChange; // after every drag step and every committed typed value
    trova::P param;
    juce::String label;
    float value = 0.0f;
    float dragStartValue = 0.0f; // the value and its knob travel at the mouse-down
    float dragStartNorm = 0.0f;
    bool dragging = false;
    std::unique_ptr<juce::TextEditor> editor; // the inline editor while the user types

private:
    const trova::ParamSpec& row() const noexcept { return trova::spec (param); }
    void editorBounds();
    void commit (const juce::String& text, const juce::TextEditor* from);
    void cancel (const juce::TextEditor* from);
    void post (bool commitText);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberField)
};
