#include "ui/editor/EditorContent.h"

#include "ui/look/OstrelLookAndFeel.h"

EditorContent::EditorContent()
{
    setOpaque (true); // the background covers every pixel
}

EditorContent::~EditorContent() = default;

void EditorContent::paint (juce::Graphics& g)
{
    paintBackground (g);
    // The grid's flashes and the meters repaint 30 times a second far below the header.
    if (g.clipRegionIntersects ({ 0, 0, getWidth(), 45 })) // down to the rule that closes it
        paintHeader (g);
    paintCards (g);
}

void EditorContent::paintBackground (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // Device pixels per design pixel: the root's scale times the display's (or a snapshot's).
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pw = juce::roundToInt (w * scale), ph = juce::roundToInt (h * scale);
    if (pw <= 0 || ph <= 0)
        return;

    if (background.getWidth() != pw || background.getHeight() != ph || backgroundScale != scale)
    {
        background = juce::Image (juce::Image::RGB, pw, ph, false);
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale ((float) pw / w, (float) ph / h));
        juce::ColourGradient gradient (ostrel::navyTop, w / 2.0f, 0.0f, ostrel::navyDeep, w / 2.0f, 0.8f * h, true);
        gradient.addColour (0.55, ostrel::navyMid);
        bg.setGradientFill (gradient);
        bg.fillAll();
        backgroundScale = scale;
    }

    // Drawn 1:1 onto the device pixels: the renderer blits an image whose transform is a mere
    // translation, where a scaled one would be resampled.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (background, juce::AffineTransform::scale (w / (float) pw, h / (float) ph));
}
