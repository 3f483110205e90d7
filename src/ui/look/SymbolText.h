#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrel
{

/** True for a symbol the interface faces have no glyph for (arrows beyond the four plain ones,
    technical signs, geometric shapes, music and other signs, dingbats: "↺", "■", "♪", "⏏", "▾"),
    which they would draw as a box. */
bool isFacelessSymbol (juce::juce_wchar c) noexcept;

/** The face for those symbols (DejaVu Sans, package fonts-dejavu-core) at `height`. */
juce::Font symbolFont (float height);

/** Draws one line of `text` in `font`, a leading symbol (one character and the text after it)
    in the symbol face, the rest shortened with an ellipsis when it does not fit. `justification`
    places the line as a whole (left, centred or right; vertically centred). */
void drawSymbolLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     const juce::Font& font, juce::Justification justification);

/** A text button whose text may start with such a symbol ("■ Stopp", "↺ Zurück"); it draws as
    the look and feel draws any text button otherwise. */
class SymbolTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace ostrel
