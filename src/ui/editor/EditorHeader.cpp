// The header along the top of the design surface: the help link over the badge and the title,
// and what the content paints there. Its texts are the same in every language and at every
// letter spacing, so the painted header never changes with them.
#include "ui/editor/EditorHeader.h"

#include "BinaryData.h"
#include "ui/editor/TrovalinEditor.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/look/Typefaces.h"

namespace trova::header
{
namespace
{
// The title's letters in the interface's Latin face in every language: the interface font would
// take the CJK face in Chinese and Japanese, and the name would change its look with the language.
juce::Font titleFont (float size)
{
    const float height = juce::jmax (size, ostrel::minFontHeight);
    if (auto face = ostrel::detail::typefaceFor (ostrel::detail::Script::latin, true))
    {
        juce::Font f (face);
        f.setHeight (height);
        return f;
    }
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);
}
} // namespace

juce::String versionText()
{
    return "v" JucePlugin_VersionString;
}

juce::String linkTooltip()
{
    return juce::String::fromUTF8 ("ostrelwerk.invalid  ·  Trovalin ") + versionText();
}

juce::String creditText()
{
    return "gebaut in der Ostrelwerk-Werkstatt";
}

juce::Font creditFont()
{
    return juce::Font ("Dancing Script", 13.5f, juce::Font::plain);
}

juce::Font versionFont()
{
    return juce::Font ("Liberation Mono", 11.0f, juce::Font::bold);
}

std::unique_ptr<juce::Drawable> parseBadge (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
    if (xml == nullptr || ! xml->hasTagNameIgnoringNamespace ("svg"))
        return {};
    auto drawable = juce::Drawable::createFromSVG (*xml);
    // A cut-off file may still read as an empty image; it draws nothing either way.
    if (drawable == nullptr || drawable->getDrawableBounds().isEmpty())
        return {};
    return drawable;
}

juce::Rectangle<float> paint (juce::Graphics& g, float width, const juce::Drawable* badge,
                              const juce::String& credit, const juce::String& version)
{
    // Colour stripe along the top edge.
    juce::ColourGradient stripe (ostrel::sunYellow, 0.0f, 0.0f, ostrel::softBlue, width, 0.0f, false);
    stripe.addColour (0.5, ostrel::sunOrange);
    g.setGradientFill (stripe);
    g.fillRect (0.0f, 0.0f, width, 3.0f);

    if (badge != nullptr)
        badge->drawWithin (g, { 14.0f, 7.0f, 32.0f, 32.0f }, juce::RectanglePlacement::centred, 1.0f);

    // Title: the maker's name in two colours, then the product's, on one baseline, the line
    // centred in its box. (The framework's text layout on Linux sets runs of different sizes by
    // their tops, which would lift the smaller product name off the line.)
    {
        const juce::Rectangle<float> box (56.0f, 2.0f, 260.0f, 26.0f);
        const auto big = titleFont (20.0f), small = titleFont (14.0f);
        const float baseline = box.getY() + (box.getHeight() - big.getHeight()) / 2.0f + big.getAscent();
        float x = box.getX();
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (box.getSmallestIntegerContainer());
        auto run = [&] (const juce::String& text, const juce::Font& f, juce::Colour colour)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (f, text, x, baseline);
            g.setColour (colour);
            glyphs.draw (g);
            x += f.getStringWidthFloat (text);
        };
        run ("Ostrel", big, juce::Colours::white);
        run ("werk", big, ostrel::softBlue);
        run ("   Trovalin", small, ostrel::sky);
    }

    // Credit line, cut at its box's end.
    const auto cf = creditFont();
    g.setFont (cf);
    g.setColour (ostrel::sunYellow.withAlpha ((juce::uint8) 0xb2));
    g.drawText (credit, juce::Rectangle<float> (57.0f, 27.0f, 240.0f, 16.0f), juce::Justification::centredLeft, false);

    // Version, right after the credit as far as its box goes.
    const auto vf = versionFont();
    const float x = 57.0f + juce::jmin (cf.getStringWidthFloat (credit), 240.0f) + 10.0f;
    const juce::Rectangle<float> versionArea (x, 28.5f, vf.getStringWidthFloat (version) + 2.0f, 14.0f);
    g.setFont (vf);
    g.setColour (juce::Colour (0xffb4bcc8u));
    g.drawText (version, versionArea, juce::Justification::centredLeft, false);

    // The rule that closes the header.
    g.setColour (ostrel::cardLine);
    g.fillRect (0.0f, 44.0f, width, 1.0f);
    return versionArea;
}

} // namespace trova::header

void TrovalinEditor::setUpHeader()
{
    content.badge = trova::header::parseBadge (BinaryData::ostrelbadge_svg, (size_t) BinaryData::ostrelbadge_svgSize);

    // Text-less: the link draws nothing, so the header looks the same with it over badge and title.
    // The page opens from the click itself: the framework's setURL copies the address by an
    // assignment that hands a null pointer to memcpy (undefined, if harmless at size 0), which the
    // sanitizer builds stop on.
    helpLink.onClick = [] { juce::URL (trova::header::helpUrl).launchInDefaultBrowser(); };
    helpLink.setTooltip (trova::header::linkTooltip());
    content.addAndMakeVisible (helpLink);
}

void EditorContent::paintHeader (juce::Graphics& g)
{
    versionArea = trova::header::paint (g, (float) getWidth(), badge.get(), trova::header::creditText(),
                                        trova::header::versionText());
}
