#include "ui/wave/NumberField.h"

#include "ui/look/OstrelLookAndFeel.h"

#include <cmath>

namespace
{
// Travel per pixel of drag, and with Shift.
constexpr double step = 0.005;
constexpr double fineStep = 0.0005;

double skewOf (const trova::ParamSpec& s) noexcept
{
    if (! (s.centre > 0.0f) || ! (s.max > s.min))
        return 1.0;
    return std::log (0.5) / std::log (((double) s.centre - s.min) / ((double) s.max - s.min));
}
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

double NumberField::toPosition (const trova::ParamSpec& s, double v) noexcept
{
    if (! (s.max > s.min))
        return 0.0;
    const double p = juce::jlimit (0.0, 1.0, (v - s.min) / ((double) s.max - s.min));
    const double k = skewOf (s);
    return k == 1.0 ? p : std::pow (p, k);
}

double NumberField::fromPosition (const trova::ParamSpec& s, double n) noexcept
{
    const double k = skewOf (s);
    const double range = (double) s.max - s.min;
    if (n > 0.0 && k != 1.0)
        return s.min + range * std::pow (n, 1.0 / k);
    return s.min + range * n;
}

float NumberField::parseTyped (const trova::ParamSpec& s, const juce::String& text)
{
    const auto t = text.trim().toLowerCase().replace (",", ".");
    const auto digits = t.retainCharacters ("0123456789.-+");
    double number = digits.isEmpty() ? 0.0 : digits.getDoubleValue();

    if (t.contains ("khz"))
        number *= 1000.0;
    else if (t.endsWith ("s") && ! t.endsWith ("ms"))
        number *= 1000.0;

    if (s.display == trova::DisplayFormat::percent)
        number *= 0.01;

    // A number too large for a float reads as infinity, which the range takes in too.
    if (std::isnan (number))
        number = 0.0;
    return juce::jlimit (s.min, s.max, (float) number);
}

juce::String NumberField::valueText() const
{
    return row().format (value);
}

void NumberField::mouseDown (const juce::MouseEvent&)
{
    dragStartNorm = toPosition (row(), value);
    dragging = true;
    repaint();
}

void NumberField::mouseDrag (const juce::MouseEvent& e)
{
    // Each difference is rounded on its own, and every event starts again from the mouse-down
    // point, so coming back to it gives back the starting value exactly.
    const auto moved = e.position - e.mouseDownPosition;
    const double d = std::round ((double) moved.x) - std::round ((double) moved.y);
    const double n = juce::jlimit (0.0, 1.0, dragStartNorm + d * (e.mods.isShiftDown() ? fineStep : step));
    const auto& s = row();
    value = juce::jlimit (s.min, s.max, (float) fromPosition (s, n));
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
    value = parseTyped (row(), text);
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
