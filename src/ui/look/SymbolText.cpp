/*
 * Draws text that starts with a symbol in two pieces, the symbol in DejaVu Sans and the rest in
 * the caller's font, placed together as one line. A range test on the first character picks the
 * path, both in the line drawing and in the button. The button paints its background through the
 * look and feel, then either leaves the text to it as well or works out the text area itself and
 * passes it to the line drawing.
 */
#include "ui/look/SymbolText.h"

namespace ostrel
{

bool isFacelessSymbol (juce::juce_wchar c) noexcept
{
    // Both ends are included. The range starts just above the plain arrows U+2190 to U+2193, so
    // "→" stays in the interface face while "■" (U+25A0) does not.
    return c >= 0x2194 && c <= 0x2bff;
}

juce::Font symbolFont (float height)
{
    return juce::Font ("DejaVu Sans", height, juce::Font::plain);
}

// Sets the font but no colour, so the caller sets the colour first. Symbols after the first
// character stay in `font`.
void drawSymbolLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                     juce::Justification justification)
{
    if (text.isEmpty() || ! isFacelessSymbol (text[0]))
    {
        g.setFont (font);
        g.drawText (text, area, justification, true);
        return;
    }

    // The symbol face's signs are drawn small for their height; a little larger they stand as
    // tall as the interface face's capitals.
    const auto sym = symbolFont (font.getHeight() * 1.15f);
    const auto symbol = text.substring (0, 1);
    const auto rest = text.substring (1);
    const float symbolWidth = sym.getStringWidthFloat (symbol);
    // The rest counts only with the width it can get: in an area 100 wide, a symbol of 14 and a
    // rest of 120 give 86 and a total of 100.
    const float restWidth = juce::jmin (font.getStringWidthFloat (rest), juce::jmax (0.0f, area.getWidth() - symbolWidth));
    const float total = symbolWidth + restWidth;

    float x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - total / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - total;
    // Matters when the symbol alone is wider than the area: centring or right alignment would then
    // start left of it.
    x = juce::jmax (x, area.getX());

    const auto vertical = juce::Justification::centredLeft;
    // Centred on the capitals' middle rather than on the larger face's own ascent and descent.
    const float lift = (sym.getDescent() - font.getDescent()) * 0.5f;
    g.setFont (sym);
    g.drawText (symbol, juce::Rectangle<float> (x, area.getY() - lift, symbolWidth + 1.0f, area.getHeight()), vertical,
                false);
    g.setFont (font);
    g.drawText (rest, juce::Rectangle<float> (x + symbolWidth, area.getY(), area.getRight() - x - symbolWidth, area.getHeight()),
                vertical, true);
}

void SymbolTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground (g, *this, findColour (getToggleState() ? buttonOnColourId : buttonColourId), highlighted, down);

    const auto text = getButtonText();
    if (text.isEmpty() || ! isFacelessSymbol (text[0]))
    {
        lf.drawButtonText (g, *this, highlighted, down);
        return;
    }

    // The framework's placement of a text button's text (LookAndFeel_V2::drawButtonText).
    const auto font = lf.getTextButtonFont (*this, getHeight());
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId)
                     .withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));

    const int yIndent = juce::jmin (4, proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (getHeight(), getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // With a 15 px font, an 80 x 24 button gets min(9, 2 + 12 / 2) = 8 on a free side and 5 on a
    // connected one.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (isConnectedOnRight() ? 4 : 2));
    const int textWidth = getWidth() - leftIndent - rightIndent;
    if (textWidth > 0)
        drawSymbolLine (g, text,
                        juce::Rectangle<int> (leftIndent, yIndent, textWidth, getHeight() - yIndent * 2).toFloat(),
                        font, juce::Justification::centred);
}

} // namespace ostrel
