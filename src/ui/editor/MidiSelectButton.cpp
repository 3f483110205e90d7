/*
 * Draws the switch from its toggle state and the mouse flags alone, in sizes taken from the
 * bounds, so the socket scales with the button while stroke widths and pins keep fixed pixel
 * sizes.
 */
#include "ui/editor/MidiSelectButton.h"

#include "ui/look/OstrelLookAndFeel.h"

#include <cmath>

MidiSelectButton::MidiSelectButton() : juce::Button ("MIDI")
{
    // Lets a click flip the toggle state that `paintButton` reads for its colours.
    setClickingTogglesState (true);
}

void MidiSelectButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    const auto area = getLocalBounds().toFloat().reduced (1.0f); // never below zero size

    g.setColour (on ? ostrel::sunYellow.withAlpha ((juce::uint8) 0x29) : ostrel::navyDeep.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (on ? ostrel::sunYellow : highlighted ? ostrel::cardHi : ostrel::cardLine2);
    g.drawRoundedRectangle (area, 5.0f, down ? 1.6f : 1.0f);

    // The socket: a ring with a notch at the bottom and five pins over its upper half.
    g.setColour (on ? ostrel::sunYellow : highlighted ? ostrel::cardHi : ostrel::cardText);
    const auto c = area.getCentre();
    const float r = 0.34f * juce::jmin (area.getWidth(), area.getHeight());
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.3f);
    // Starts 2 pixels inside the ring's radius and ends half a pixel beyond it, so the notch joins
    // the stroke.
    g.fillRect (c.x - 1.5f, c.y + r - 2.0f, 3.0f, 2.5f);
    constexpr float pin = 2.7f;
    for (int i = 0; i < 5; ++i)
    {
        // Angles run from 0 to 180 degrees; the sine is subtracted because y grows downwards, so i
        // = 2 (90 degrees) is the top pin.
        const float t = juce::degreesToRadians (45.0f * (float) i);
        const float px = c.x + 0.58f * r * std::cos (t), py = c.y + 1.0f - 0.58f * r * std::sin (t);
        g.fillEllipse (px - pin / 2.0f, py - pin / 2.0f, pin, pin);
    }
}
