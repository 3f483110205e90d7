#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostrel
{

// The palette. Views use these by name, as they are or with an alpha of their own.
inline const juce::Colour navyTop { 0xff12386eu };
inline const juce::Colour navyMid { 0xff0a2147u };
inline const juce::Colour navyDeep { 0xff061430u };
inline const juce::Colour cardLine { 0xff1d3b66u };
inline const juce::Colour cardLine2 { 0xff2f5f9eu };
inline const juce::Colour softBlue { 0xff2aa7ffu };
inline const juce::Colour sky { 0xff8fd0ffu };
inline const juce::Colour cardText { 0xffa9bbd6u };
inline const juce::Colour cardHi { 0xffcfe3ffu };
inline const juce::Colour sunYellow { 0xffffcf3fu };
inline const juce::Colour sunOrange { 0xffff7a2au };

// The smallest height any interface text gets.
inline constexpr float minFontHeight = 11.5f;

/** The interface font without letter spacing: height max(size, 11.5), style plain or bold (the
    framework's flags; underlined is kept, italic ignored). The face follows the effective language:
    Chinese and Japanese get their CJK face, the others the Latin face. Message thread only.

    Only the product title uses it as it is; everything else goes through `font`. */
juce::Font fontRaw (float size, int style = juce::Font::plain);

/** As fontRaw, but the face also fits `text`: text holding CJK characters gets a CJK face in any
    language (a language's own name in the view menu, a kit or sample name). The framework draws
    a character its face lacks as a box, so text that may not be in the language's script says so. */
juce::Font fontRaw (float size, int style, const juce::String& text);

/** fontRaw with the letter-spacing factor of the moment as extra kerning. Made afresh on every
    call, so a changed spacing takes effect at the next layout or paint. */
juce::Font font (float size, int style = juce::Font::plain);
juce::Font font (float size, int style, const juce::String& text);

/** Gives a text editor the interface font for its text (with the letter spacing) and remembers
    size and style in its properties, so that `refreshFonts` can give it again. A text editor keeps
    the font it was given, face and all, so without that it would show boxes after a switch to
    Chinese or Japanese. */
void setFont (juce::TextEditor& editor, float size, int style = juce::Font::plain);

/** Every text editor below `root` (itself included) that got its font from `setFont` gets it
    again, for the language and letter spacing of now. For the editor's pass after a change of
    language or spacing. */
void refreshFonts (juce::Component& root);

/** True when `text` holds a character of the CJK scripts (ideographs, kana, hangul, CJK
    punctuation and full-width forms), which only the CJK faces can draw. */
bool needsCjkFace (const juce::String& text) noexcept;

/** The name of the command key in hint texts. On Linux that is the Ctrl key (and the Latin face
    has no command-key glyph). */
inline const juce::String cmdKey { "Ctrl" };

/** Options of every popup menu the program opens itself: `target` as the target component and,
    when it has a parent, its outermost ancestor as the parent, so the menu opens inside the
    window. Null gives default options. Callers may add a target screen area. */
juce::PopupMenu::Options menuFor (juce::Component* target);

/** Shows `menu` with `options` (from menuFor) and calls `done` with the chosen id, asynchronously.
    The menu is drawn in its target's look and feel: a menu window is made before it has a parent to
    inherit a look from, so a menu not told its look is drawn in the framework's default one. */
void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> done = {});

} // namespace ostrel

/** The one look of the interface: palette colours, the font functions above for every text the
    framework draws, rotary knobs as a track and value arc around a shaded body, gradient combo
    boxes, and popup menus opened inside the plug-in window.

    The editor owns one, sets it on itself before its children exist, and unsets it before the
    look and feel is destroyed. Message thread only. */
class OstrelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OstrelLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** As the framework draws it, except that a text ending in the menu mark "▾" gets the mark
        drawn as a small triangle: the interface's faces have no such glyph. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    /** The title of the framework's own file dialog box, in the interface's font (its default
        face has no CJK glyphs). */
    juce::AttributedString createFileChooserHeaderText (const juce::String& title,
                                                        const juce::String& instructions) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The geometry drawRotarySlider uses for a knob area of `width` x `height` (after the 2 px
        margin): radius, line width, body radius and pointer width. */
    struct KnobGeometry
    {
        float radius = 0.0f, line = 0.0f, body = 0.0f, pointer = 0.0f;
    };
    static KnobGeometry knobGeometry (int width, int height) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelLookAndFeel)
};
