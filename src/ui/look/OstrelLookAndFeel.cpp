/*
 * Picks fonts by script and draws the JUCE widgets of the interface with them. Font requests run
 * through one path: the language in effect, then the text to show, decide the script, a face for
 * that script is fetched with a fallback, and the letter spacing goes on last. The drawing methods
 * ask for a font afresh on each call, so they follow a change of language or spacing by
 * themselves; text editors keep their font and need refreshFonts after such a change. Several
 * methods work as pairs that must agree on sizes: measuring and drawing for menu items and
 * tooltips, slider layout and knob drawing for rotary sliders.
 */
#include "ui/look/OstrelLookAndFeel.h"

#include "i18n/I18n.h"
#include "ui/look/Typefaces.h"

#include <cmath>

namespace ostrel
{
namespace
{

// The language comes first, the text second: with Chinese in effect even purely Latin text gets
// the Chinese face, while in a Latin-script language only a text with CJK characters leaves the
// Latin face. A null text means that the language alone decides.
detail::Script scriptFor (const juce::String* text)
{
    const int lang = trova::effectiveLanguage();
    if (lang == trova::chinese)
        return detail::Script::chinese;
    if (lang == trova::japanese)
        return detail::Script::japanese;
    // Japanese glyph forms serve any CJK text shown in another language.
    if (text != nullptr && needsCjkFace (*text))
        return detail::Script::japanese;
    return detail::Script::latin;
}

juce::Font make (float size, int style, detail::Script script)
{
    // Sizes below the minimum are raised before the script's scale is applied, so the floor counts
    // in nominal size, not in the scaled height.
    const float height = juce::jmax (size, minFontHeight);
    const bool bold = (style & juce::Font::bold) != 0;

    auto face = detail::typefaceFor (script, bold);
    // A missing Chinese or Japanese face falls back to the Latin one. The script is changed along
    // with it, because the height scale below has to belong to the face really used.
    if (face == nullptr && script != detail::Script::latin)
    {
        script = detail::Script::latin;
        face = detail::typefaceFor (script, bold);
    }

    // Without any face the system's sans-serif serves, at the unscaled height. Here bold is a
    // style flag, since no separate bold face is at hand; the mask drops italic, as the path below
    // does too.
    if (face == nullptr)
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height,
                           style & (juce::Font::bold | juce::Font::underlined));

    // A font made from a face keeps it through height, kerning and underline changes; a change of
    // style would drop it (the memory faces have no name to be found by), so bold comes from the
    // bold face.
    juce::Font f (face);
    f.setHeight (height * detail::heightScale (script));
    if ((style & juce::Font::underlined) != 0)
        f.setUnderline (true);
    return f;
}

// The spacing is read when the font is made and stored in it as a proportion of the font height. A
// font kept by a component therefore holds the old spacing until it is made again.
juce::Font spaced (juce::Font f)
{
    f.setExtraKerningFactor (letterSpacing());
    return f;
}

} // namespace

// True as soon as one character lies in a listed range; an empty text gives false. The loop steps
// by whole code points, so the supplementary ideographs are met as one value each.
bool needsCjkFace (const juce::String& text) noexcept
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();
        // Quick way out for Latin, Greek, Cyrillic and the like. The first range test below has no
        // lower bound of its own and relies on this line: without it every Latin letter would
        // count as hangul.
        if (c < 0x1100)
            continue;
        // Example: U+3042 (a hiragana letter) lies in 0x2e80 to 0x9fff and gives true. The menu
        // mark U+25BE lies between 0x11ff and 0x2e80, matches nothing and so leaves a button's
        // caption in its own face.
        if ((c <= 0x11ff)                      // hangul jamo
            || (c >= 0x2e80 && c <= 0x9fff)    // radicals, CJK punctuation, kana, bopomofo, ideographs
            || (c >= 0xa960 && c <= 0xa97f)    // hangul jamo extended
            || (c >= 0xac00 && c <= 0xd7ff)    // hangul syllables
            || (c >= 0xf900 && c <= 0xfaff)    // compatibility ideographs
            || (c >= 0xfe30 && c <= 0xfe4f)    // compatibility forms
            || (c >= 0xff00 && c <= 0xffef)    // full-width and half-width forms
            || (c >= 0x20000 && c <= 0x3ffff)) // supplementary ideographs
            return true;
    }
    return false;
}

// The raw variants leave out the letter spacing, the font variants below add it. Without a text,
// the script follows the language alone.
juce::Font fontRaw (float size, int style)
{
    return make (size, style, scriptFor (nullptr));
}

juce::Font fontRaw (float size, int style, const juce::String& text)
{
    return make (size, style, scriptFor (&text));
}

juce::Font font (float size, int style)
{
    return spaced (fontRaw (size, style));
}

juce::Font font (float size, int style, const juce::String& text)
{
    return spaced (fontRaw (size, style, text));
}

namespace
{
// Keys under which setFont leaves an editor's size and style for refreshFonts. As function-local
// statics they are built on first use, not during static initialisation.
const juce::Identifier& fontSizeId() { static const juce::Identifier id ("ostrelFontSize"); return id; }
const juce::Identifier& fontStyleId() { static const juce::Identifier id ("ostrelFontStyle"); return id; }

void applyFont (juce::TextEditor& editor, float size, int style)
{
    // Content and placeholder are examined together, because the editor has one font for both: CJK
    // characters in either choose the CJK face.
    const auto f = font (size, style, editor.getText() + editor.getTextToShowWhenEmpty());
    editor.applyFontToAllText (f, true); // the text it holds and the text typed from now on
}
} // namespace

// The nominal size and style are remembered on the editor, since the finished font no longer tells
// them: its height may have been raised to the minimum and scaled for the script. Editors that
// should follow a language or spacing change have to get their font here.
void setFont (juce::TextEditor& editor, float size, int style)
{
    editor.getProperties().set (fontSizeId(), size);
    editor.getProperties().set (fontStyleId(), style);
    applyFont (editor, size, style);
}

// Walks the tree below root, root included, and makes the font of each marked editor anew from its
// stored size and style. Editors without the mark keep the font they have.
void refreshFonts (juce::Component& root)
{
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&root))
    {
        const auto& props = editor->getProperties();
        if (props.contains (fontSizeId()))
            applyFont (*editor, (float) props[fontSizeId()], (int) props[fontStyleId()]);
    }
    for (auto* child : root.getChildren())
        refreshFonts (*child);
}

// Options for a menu opened at target. With a parent the menu becomes a child of the top-level
// component instead of a desktop window of its own. The with... calls return changed copies, hence
// the assignments.
juce::PopupMenu::Options menuFor (juce::Component* target)
{
    juce::PopupMenu::Options options;
    if (target == nullptr)
        return options;

    options = options.withTargetComponent (target);
    if (target->getParentComponent() != nullptr)
        options = options.withParentComponent (target->getTopLevelComponent());
    return options;
}

// Returns at once; done runs later with the chosen id, or 0 when the menu is dismissed, so
// whatever it captures must still be valid then. The menu takes over the target's look, and with
// it the fonts and item drawing below.
void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> done)
{
    if (auto* target = options.getTargetComponent())
        menu.setLookAndFeel (&target->getLookAndFeel());
    menu.showMenuAsync (options, std::move (done));
}

} // namespace ostrel

namespace
{
using namespace ostrel;

const juce::Colour white { 0xffffffffu };
const juce::Colour knobTop { 0xff415f8bu };

// Widest line of a tooltip in pixels. Measuring and drawing share it through layoutTooltip, so the
// text breaks at the same places in both.
constexpr float tooltipWidth = 400.0f;

// The tooltip's text as the framework lays it out, in the interface font.
juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, ostrel::font (13.0f, juce::Font::bold, text), colour);

    juce::TextLayout layout;
    // Balancing evens out the line lengths, so a long tip does not end in a line with a single
    // short word.
    layout.createLayoutWithBalancedLineLengths (s, tooltipWidth);
    return layout;
}

bool isRotary (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
        || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}

} // namespace

OstrelLookAndFeel::OstrelLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, cardHi);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, softBlue.withAlpha ((juce::uint8) 0x66));
    setColour (juce::Label::textColourId, sky);
    setColour (juce::Label::textWhenEditingColourId, white);
    setColour (juce::TextEditor::focusedOutlineColourId, softBlue);
    setColour (juce::TextEditor::backgroundColourId, navyDeep);
    setColour (juce::CaretComponent::caretColourId, white);
    // Alpha 0x14 is 20 of 255, about 8 %: an unpressed button only lightens what lies behind it.
    setColour (juce::TextButton::buttonColourId, white.withAlpha ((juce::uint8) 0x14));
    setColour (juce::TextButton::buttonOnColourId, softBlue);
    setColour (juce::TextButton::textColourOffId, cardHi);
    setColour (juce::TextButton::textColourOnId, white);
    setColour (juce::ComboBox::outlineColourId, cardLine2);
    setColour (juce::ComboBox::backgroundColourId, navyMid);
    setColour (juce::ComboBox::textColourId, white);
    setColour (juce::ComboBox::arrowColourId, sky);
    setColour (juce::PopupMenu::backgroundColourId, navyDeep);
    setColour (juce::PopupMenu::textColourId, cardHi);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, softBlue);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::headerTextColourId, sky);
    setColour (juce::TooltipWindow::backgroundColourId, navyDeep);
    setColour (juce::TooltipWindow::textColourId, cardHi);
    setColour (juce::TooltipWindow::outlineColourId, cardLine2);
    setColour (juce::HyperlinkButton::textColourId, cardText);
}

// ---- buttons ----

juce::Font OstrelLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return ostrel::font (buttonHeight < 22 ? 11.5f : 13.0f, juce::Font::bold, button.getButtonText());
}

// Captions that end in the mark are drawn here, others by the base class. The mark is filled as a
// triangle, so it does not depend on a glyph in the chosen face.
void OstrelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    constexpr juce::juce_wchar menuMark = 0x25be; // ▾
    auto text = button.getButtonText();
    if (text.getLastCharacter() != menuMark)
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }
    text = text.dropLastCharacters (1).trimEnd();

    // The framework's indents and colours, then the text and the mark centred as one line.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Example: a free-standing button of 100 x 24 with a font height of 13 gets yIndent 4,
    // cornerSize 12 and indents of min (8, 2 + 6) = 8, which leaves 84 px. A connected side halves
    // its corner share, so the text may come closer to that edge.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const float available = (float) (button.getWidth() - leftIndent - rightIndent);

    // Mark and gap are reserved first and the text gets at most the rest; the inner jmax keeps the
    // upper limit from going negative on a narrow button. With 84 px free, a mark of 6.5, a gap of
    // 3.9 and a text of 40, x is 8 + 33.6 / 2 = 24.8 and the mark starts at 68.7. A caption of the
    // mark alone has no gap, so the mark is centred.
    const float markWidth = font.getHeight() * 0.5f, gap = text.isEmpty() ? 0.0f : font.getHeight() * 0.3f;
    const float textWidth = juce::jlimit (0.0f, juce::jmax (0.0f, available - markWidth - gap),
                                          font.getStringWidthFloat (text));
    const float x = (float) leftIndent + juce::jmax (0.0f, (available - textWidth - gap - markWidth) / 2.0f);

    if (textWidth > 0.0f)
        g.drawFittedText (text, juce::Rectangle<float> (x, (float) yIndent, textWidth + 1.0f,
                                                        (float) (button.getHeight() - 2 * yIndent)).toNearestInt(),
                          juce::Justification::centredLeft, 1);

    const float mx = x + textWidth + gap, cy = (float) button.getHeight() / 2.0f, mh = markWidth * 0.6f;
    juce::Path mark;
    mark.addTriangle (mx, cy - mh / 2.0f, mx + markWidth, cy - mh / 2.0f, mx + markWidth / 2.0f, cy + mh / 2.0f);
    g.fillPath (mark);
}

void OstrelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const int height = button.getHeight();
    // The box is three quarters of the height, at most 18 px: a button 20 px high gets a box of 15
    // at y 2.5, and its text starts at x 25.
    const float tick = juce::jmin (18.0f, 0.75f * (float) height);

    drawTickBox (g, button, 4.0f, ((float) height - tick) / 2.0f, tick, tick, button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    const auto text = button.getButtonText();
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (ostrel::font (13.0f, juce::Font::bold, text));
    // Must come after setColour, which would replace the opacity again.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const int x = juce::roundToInt (tick) + 10;
    int width = button.getWidth() - x - 2;
    if (width < 1)
        width = 0;
    g.drawFittedText (text, x, 0, width, height, juce::Justification::centredLeft, 2);
}

// ---- file dialog box ----

juce::AttributedString OstrelLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                      const juce::String& instructions)
{
    // Title and instructions each get the font for their own text, so a CJK title can stand above
    // Latin instructions.
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (title, ostrel::font (17.0f, juce::Font::bold, title), juce::Colours::white);
    if (instructions.isNotEmpty())
        s.append ("\n\n" + instructions, ostrel::font (14.0f, juce::Font::plain, instructions), cardHi);
    return s;
}

// ---- alert windows ----

juce::Font OstrelLookAndFeel::getAlertWindowTitleFont() { return ostrel::font (18.0f, juce::Font::bold); }
// No text is handed in for the alert fonts, so the language alone decides their script.
juce::Font OstrelLookAndFeel::getAlertWindowMessageFont() { return ostrel::font (16.0f); }
juce::Font OstrelLookAndFeel::getAlertWindowFont() { return ostrel::font (14.0f); }

// ---- popup menus ----

juce::Font OstrelLookAndFeel::getPopupMenuFont()
{
    return ostrel::font (14.0f);
}

// As the base draws an item, with the font chosen for the item's own text (a language's name
// in its own script, say).
void OstrelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Puts a line one pixel high in the middle: in a row of 9 px, round (4.5 - 0.5) = 4 rows
        // stay free above it and 4 below.
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Only an active item shows the highlight, and then the highlight's text colour wins over a
    // colour of the item's own. The colour set here also serves the tick and the submenu arrow.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto f = ostrel::font (14.0f, juce::Font::plain, text);
    // The factor 1.3 is the ratio of row to font height in getIdealPopupMenuItemSize; change both
    // together. Here it applies to the row less 1 px above and below: a row of 24 allows 22 / 1.3
    // = 16.9 and leaves a font of 14 alone, a row of 18 allows 12.3 and shrinks it.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (f.getHeight() > maxFontHeight)
        f.setHeight (maxFontHeight);
    g.setFont (f);

    // The column is taken off even when there is neither icon nor tick, so plain and ticked items
    // start their text at the same x. An icon takes precedence over a tick and moves the text half
    // a column further.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tickShape = getTickShape (1.0f);
        g.fillPath (tickShape, tickShape.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // The arrow's strip is cut from the row before the text is drawn, so a long text is fitted
        // into what remains.
        const float arrowH = 0.6f * f.getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = f;
        small.setHeight (small.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void OstrelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setFont (ostrel::font (14.0f, juce::Font::bold, sectionName));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

// Must choose the same font as drawPopupMenuItem, or the measured width would not suit the drawn
// text. A standard height of 0 means none is given: a font height of 14 then makes a row of round
// (18.2) = 18, and the width is the text plus 36.
void OstrelLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
        return;
    }

    auto f = ostrel::font (14.0f, juce::Font::plain, text);
    if (standardMenuItemHeight > 0 && f.getHeight() > (float) standardMenuItemHeight / 1.3f)
        f.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (f.getHeight() * 1.3f);
    idealWidth = f.getStringWidth (text) + idealHeight * 2;
}

// Also covers menus whose options name only a target: they open inside the window that holds it.
// An explicit parent wins; with neither, null leaves the menu a desktop window of its own.
juce::Component* OstrelLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* parent = options.getParentComponent())
        return parent;

    auto* target = options.getTargetComponent();
    if (target == nullptr)
        return nullptr;

    for (auto* c = target; c != nullptr; c = c->getParentComponent())
        if (c->isOnDesktop())
            return c;
    return target->getTopLevelComponent();
}

// ---- combo boxes ----

void OstrelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    // The half-pixel inset puts the centre of the 1 px outline on pixel centres, which keeps it
    // sharp. The jmax calls keep the rectangle from turning negative in a box without size.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                    juce::jmax (0.0f, (float) height - 1.0f));

    g.setGradientFill (juce::ColourGradient (navyTop, 0.0f, 0.0f, navyMid, 0.0f, (float) height, false));
    g.fillRoundedRectangle (r, 6.0f);

    // The argument true counts the children in; otherwise the highlight would go out over the text
    // label, which covers much of the box.
    g.setColour (box.isMouseOver (true) ? softBlue : cardLine2);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);

    const float m = (float) width - 18.0f;
    const float c = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (m - 5.0f, c - 2.5f, m + 5.0f, c - 2.5f, m, c + 3.5f);
    g.setColour (sky);
    g.fillPath (arrow);
}

juce::Font OstrelLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return ostrel::font (12.5f, juce::Font::bold, box.getText());
}

void OstrelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The box's own inset stands in for the label's border, which would take another 10 px from
    // the text (a narrow box, such as one holding a note name, would show only "...").
    label.setBorderSize (juce::BorderSize<int> (1, 1, 1, 1));
    // Example: a box 70 px wide gives the label 44 px, of which the border leaves 42 for the text.
    label.setBounds (6, 1, box.getWidth() - 26, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box)); // repaints only when the font really changed
}

// ---- labels ----

juce::Font OstrelLookAndFeel::getLabelFont (juce::Label& label)
{
    // The value box of a small knob is a little smaller.
    const auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());
    // The limit of 90 is the one in getSliderLayout, where a lower slider gets a text box of 16 px
    // instead of 20. A label whose parent is no slider gets 12.5.
    const float size = slider != nullptr && slider->getHeight() < 90 ? 12.0f : 12.5f;
    return ostrel::font (size, juce::Font::plain, label.getText());
}

// ---- sliders ----

OstrelLookAndFeel::KnobGeometry OstrelLookAndFeel::knobGeometry (int width, int height) noexcept
{
    // The 4 px taken off match the margin of 2 px on each side in drawRotarySlider. Example: 64 x
    // 48 gives radius 22, so the small set applies and body is 22 - 3.5 - 2.5 = 16; 80 x 80 gives
    // radius 38 and body 29. In a tiny area body can be zero or negative, which the caller has to
    // check.
    KnobGeometry k;
    const float w = (float) juce::jmax (0, width - 4);
    const float h = (float) juce::jmax (0, height - 4);
    k.radius = juce::jmin (w, h) / 2.0f;
    const bool small = k.radius < 24.0f;
    k.line = small ? 3.5f : 5.0f;
    k.body = k.radius - k.line - (small ? 2.5f : 4.0f);
    k.pointer = small ? 2.2f : 3.0f;
    return k;
}

void OstrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (2.0f);
    const auto k = knobGeometry (width, height);
    const float R = k.radius;
    if (R <= k.line)
        return; // no room for a knob (a text box taking the whole slider)

    const float cx = area.getCentreX();
    const float cy = area.getCentreY();
    // A stroke lies half on each side of its path, so moving the path inwards by half the line
    // keeps the outer edge at R.
    const float arcRadius = R - k.line / 2.0f;
    const juce::PathStrokeType stroke (k.line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (cardLine);
    g.strokePath (track, stroke);

    // A range symmetric around zero (pan, a signed amount) grows its arc from the top.
    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    const bool symmetric = lo < 0.0 && hi > 0.0 && std::abs (lo + hi) < 1e-6;
    // Example: with angles from 1.2 pi to 2.8 pi and a range of -1 to 1, the origin o is 2 pi,
    // straight up. Position 0.25 gives a = 1.6 pi, and the arc runs from there to the top;
    // position 0.5 gives no arc.
    const float a = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float o = symmetric ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;

    // The round caps would paint a dot even for an arc of almost no length, so a value at its
    // origin draws none. A disabled knob keeps its track, body and pointer but shows no value arc.
    if (slider.isEnabled() && std::abs (a - o) > 0.01f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, juce::jmin (a, o), juce::jmax (a, o), true);
        g.setGradientFill (juce::ColourGradient (sunYellow, cx - R, cy + R, sunOrange, cx + R, cy - R, false));
        g.strokePath (value, stroke);
    }

    const float body = k.body;
    if (body <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (knobTop, cx, cy - body, navyDeep, cx, cy + body, false));
    g.fillEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body);

    g.setColour (slider.isMouseOverOrDragging() ? softBlue : cardLine2);
    g.drawEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body, 1.0f);

    const float p = k.pointer;
    juce::Path pointer;
    // The pointer is built upright around the origin, where the knob's centre will be. With body
    // 16 it runs from y = -13.5 to -4.7, so it starts 2.5 px inside the rim.
    pointer.addRoundedRectangle (-p / 2.0f, 2.5f - body, p, 0.55f * body, p / 2.0f);
    // Rotation has to come before the translation: it turns about the origin, which is still the
    // knob's centre at this point.
    pointer.applyTransform (juce::AffineTransform::rotation (a).translated (cx, cy));
    g.setColour (white);
    g.fillPath (pointer);
}

juce::Slider::SliderLayout OstrelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    if (! isRotary (slider.getSliderStyle()))
        return LookAndFeel_V4::getSliderLayout (slider);

    const int width = slider.getWidth();
    const int height = slider.getHeight();
    // The text box gets its height first, the knob the rest. A slider of 64 x 80 gives a box of 16
    // and a knob area of 64 x 64; one no higher than the box leaves the knob no height, and
    // drawRotarySlider then draws nothing.
    const int text = juce::jmin (height < 90 ? 16 : 20, height);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, width, height - text };
    layout.textBoxBounds = { 0, height - text, width, text };
    return layout;
}

// ---- tooltips ----

juce::Rectangle<int> OstrelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // Only the size is used, so the colour does not matter. The extra 14 and 6 px become margins
    // of about 7 at the sides and 3 above and below, since drawTooltip centres the same layout in
    // these bounds.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // The tip opens towards the middle of the area. Example: in an area from 0 to 960, a tip 200
    // wide at x 700 starts at 700 - 212 = 488, while at x 100 it starts at 124. The last step
    // pushes it back inside if it still sticks out.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void OstrelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);
    const float corner = 5.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}
