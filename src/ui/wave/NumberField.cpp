#include "ui/wave/NumberField.h"

#include "ui/look/OstrelLookAndFeel.h"

#include <cmath>

namespace
{
// Travel per pixel of drag, and with Shift.
constexpr float step = 0.005f;
constexpr float fineStep = 0.0005f;
} // namespace

NumberField::NumberField (trova::P p, const juce::String& caption) : param (p), label (caption)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setRepaintsOnMouseActivity (true); // the outline lights up under the pointer
}

NumberField::~NumberField()
{
    if (editor != nullptr)
    {
        editor->onReturnKey = nullptr;
        editor->onEscapeKey = nullptr;
        editor->onFocusLost = nullptr;
    }
}

juce::String NumberField::valueText() const
{
    return row().format (value);
}

void NumberField::mouseDown (const juce::MouseEvent&)
{
    dragStartValue = value;
    dragStartNorm = trova::toTravel (row(), value);
    dragging = true;
    repaint();
}

void NumberField::mouseDrag (const juce::MouseEvent& e)
{
    // Each difference is rounded on its own, and every event starts again from the mouse-down
    // point; back at it, the value is the starting one exactly (the travel there and back is
    // single precision, so it need not return the very same float).
    const auto moved = e.position - e.mouseDownPosition;
    const float d = std::round (moved.x) - std::round (moved.y);
    const auto& s = row();
    const float v = d == 0.0f ? dragStartValue
                              : trova::fromTravel (s, dragStartNorm + d * (e.mods.isShiftDown() ? fineStep : step));
    value = juce::jlimit (s.min, s.max, v);
    repaint();
    if (onChange)
        onChange (value);
}

void NumberField::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void NumberField::mouseDoubleClick (const juce::MouseEvent&)
{
    editor.reset(); // a double-click while typing starts afresh
    editor = std::make_unique<juce::TextEditor>();
    auto& ed = *editor;
    ostrel::setFont (ed, 12.0f, juce::Font::bold);
    ed.setColour (juce::TextEditor::backgroundColourId, ostrel::navyDeep);
    ed.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    ed.setColour (juce::TextEditor::outlineColourId, ostrel::sunYellow);
    ed.setColour (juce::TextEditor::focusedOutlineColourId, ostrel::sunYellow);
    ed.setJustification (juce::Justification::centredRight);
    ed.setText (valueText(), false);
    ed.selectAll();
    ed.onReturnKey = [this] { post (true); };
    ed.onEscapeKey = [this] { post (false); };
    ed.onFocusLost = [this] { post (false); };
    addAndMakeVisible (ed);
    editorBounds();
    ed.grabKeyboardFocus();
    repaint();
}

void NumberField::post (bool commitText)
{
    // The field, or its editor, may be gone by the time the call runs: a cancel posted by the
    // focus loss of an editor that a commit has already removed must not touch a newer one.
    juce::Component::SafePointer<NumberField> field (this);
    juce::Component::SafePointer<juce::TextEditor> from (editor.get());
    const auto text = editor != nullptr ? editor->getText() : juce::String();
    juce::MessageManager::callAsync ([field, from, text, commitText]
    {
        if (field == nullptr)
            return;
        if (commitText)
            field->commit (text, from.getComponent());
        else
            field->cancel (from.getComponent());
    });
}

void NumberField::commit (const juce::String& text, const juce::TextEditor* from)
{
    if (from == nullptr || from != editor.get())
        return;

    editor->onFocusLost = nullptr; // its removal is no cancel
    editor.reset();
    const auto& s = row();
    value = juce::jlimit (s.min, s.max, s.parse (text));
    repaint();
    if (onChange)
        onChange (value);
}

void NumberField::cancel (const juce::TextEditor* from)
{
    if (from != nullptr && from == editor.get())
    {
        editor->onFocusLost = nullptr;
        editor.reset();
    }
    repaint();
}

void NumberField::editorBounds()
{
    if (editor != nullptr)
        editor->setBounds (2, 2, std::max (0, getWidth() - 4), std::max (0, getHeight() - 4));
}

void NumberField::resized()
{
    editorBounds();
}

void NumberField::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0xd1));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (dragging || isMouseOver() ? ostrel::sunYellow : ostrel::cardLine2);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 4.0f, 1.0f);

    if (editor != nullptr)
        return;

    const auto text = valueText();
    g.setFont (ostrel::font (12.5f, juce::Font::bold));
    const auto area = juce::Rectangle<float> (6.0f, 0.0f, std::max (0.0f, w - 12.0f), h);

    // The value keeps its room; the caption gets what is left, so the two never overlap.
    const float valueWidth = std::min (area.getWidth(), g.getCurrentFont().getStringWidthFloat (text) + 1.0f);
    const auto captionArea = area.withTrimmedRight (valueWidth + 4.0f);
    g.setColour (ostrel::cardHi);
    g.drawText (label, captionArea, juce::Justification::centredLeft, true);
    g.setColour (dragging ? ostrel::sunYellow : juce::Colours::white);
    g.drawText (text, area, juce::Justification::centredRight, true);
}
