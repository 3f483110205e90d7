/*
 * Painting drives the meter: each paint pulls a reading, limits it to the bar's range, moves
 * `level` towards it and draws both bar and text from `level`, so how fast a fall shows depends on
 * how often the component repaints.
 */
#include "ui/editor/GrMeter.h"

#include "i18n/I18n.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <cmath>

GrMeter::GrMeter()
{
    setTooltip (trova::tr ("Pegelreduktion des Kompressors"));
}

juce::String GrMeter::valueText (float shown)
{
    // Written as a negated test so that NaN, which fails the comparison, also gives "0".
    if (! (shown >= 0.1f))
        return "0";
    return "-" + (shown < 10.0f ? juce::String (shown, 1) : juce::String ((int) std::lround (shown)));
}

void GrMeter::visibilityChanged()
{
    if (isVisible() && provider)
        provider();
}

void GrMeter::paint (juce::Graphics& g)
{
    // A reading that is no number counts as none.
    float v = provider ? provider() : 0.0f;
    v = v >= 0.0f ? juce::jmin (v, rangeDb) : 0.0f;
    // With 12 dB shown and a reading of 0, successive paints show 9, then 6.75.
    level = v > level ? v : level + (v - level) * 0.25f;

    const int w = getWidth(), h = getHeight();
    const int aw = juce::jmax (w - 4, 0);
    const auto font = ostrel::font (11.5f, juce::Font::bold);
    g.setFont (font);
    g.setColour (ostrel::cardText);
    g.drawText (trova::tr ("GR"), juce::Rectangle<int> (2, 0, aw, 18), juce::Justification::centred, true);

    // The bar runs from y = 22 to h - 20, leaving two pixels above the reading; in a component 42
    // pixels high or less it is left out.
    const float bh = (float) (h - 42);
    if (bh > 0.0f)
    {
        const juce::Rectangle<float> bar (2.0f + (float) (aw - 14) / 2.0f, 22.0f, 14.0f, bh);
        g.setColour (ostrel::navyDeep);
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (ostrel::cardLine2);
        g.drawRoundedRectangle (bar, 3.0f, 1.0f);

        const float reduction = juce::jmax (bh * level / rangeDb, 0.0f);
        if (reduction > 0.0f)
        {
            g.setColour (ostrel::sunOrange);
            g.fillRoundedRectangle (bar.withHeight (reduction), 3.0f);
        }
    }

    g.setColour (ostrel::cardHi);
    g.drawText (valueText (level), juce::Rectangle<int> (2, h - 18, aw, 18), juce::Justification::centred, false);
}
