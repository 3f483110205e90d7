#pragma once

// The header along the top of the design surface (y 0 to 44): colour stripe, badge, title, credit
// line, version and the closing rule, and the texts of the help link over badge and title. Kept
// apart from the content so that its pieces can be drawn and measured on their own.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace trova::header
{

/** The help page the link over badge and title opens. */
inline constexpr const char* helpUrl = "https://ostrelwerk.invalid/trovalin/hilfe";

/** "v" and the build's version, as the host reads it too. */
juce::String versionText();
/** The link's tooltip: the maker's web address without scheme, "  ·  Trovalin " and the version. */
juce::String linkTooltip();
/** The credit line (not translated). */
juce::String creditText();

/** The credit line's face, a script, and the version's, a monospaced one; both made by family
    name and left alone by the letter spacing. */
juce::Font creditFont();
juce::Font versionFont();

/** The badge drawable from SVG text; empty when there is no text or it is no SVG image that
    draws anything. */
std::unique_ptr<juce::Drawable> parseBadge (const void* data, size_t size);

/** Paints the header for a surface `width` wide, without the badge when `badge` is null.
    Returns the rectangle the version text went into: it starts 10 pixels after the credit line,
    whose width counts at most 240, so it never starts right of x 307. */
juce::Rectangle<float> paint (juce::Graphics&, float width, const juce::Drawable* badge,
                              const juce::String& credit, const juce::String& version);

} // namespace trova::header
