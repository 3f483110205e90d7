// The look and feel's layout and font thresholds, what the knob draws, and where menus open.
#include "ui/look/OstrelLookAndFeel.h"

#include "ui/UiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using trova::test::LanguageScope;

namespace
{

struct SliderCase
{
    int height;
    int textHeight;
    int knobHeight;
};

} // namespace

TEST (LookAndFeel, LayoutAndFontThresholds)
{
    LanguageScope german (trova::german);
    OstrelLookAndFeel lf;

    // Fonts: never below 11.5; the sizes the overrides pick.
    EXPECT_FLOAT_EQ (ostrel::fontRaw (10.0f, 0).getHeight(), 11.5f);
    EXPECT_FLOAT_EQ (ostrel::fontRaw (14.0f, 0).getHeight(), 14.0f);
    EXPECT_TRUE (ostrel::fontRaw (14.0f, juce::Font::bold).isBold());
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);

    // The text box of a rotary slider sits below the knob across the whole width.
    for (const auto& c : { SliderCase { 80, 16, 64 }, SliderCase { 89, 16, 73 }, SliderCase { 90, 20, 70 },
                           SliderCase { 100, 20, 80 }, SliderCase { 12, 12, 0 } })
    {
        juce::Slider s (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        s.setSize (70, c.height);
        const auto layout = lf.getSliderLayout (s);
        EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, c.height - c.textHeight, 70, c.textHeight)) << c.height;
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 70, c.knobHeight)) << c.height;
    }

    // A linear slider keeps the base layout.
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    linear.setSize (200, 30);
    EXPECT_NE (lf.getSliderLayout (linear).textBoxBounds.getY(), 30 - 16);

    // The value box of a small knob uses 12, of a large one 12.5; other labels 12.5.
    for (const auto& [height, size] : { std::pair { 89, 12.0f }, std::pair { 90, 12.5f } })
    {
        juce::Slider s (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        juce::Label inside;
        s.addAndMakeVisible (inside);
        s.setSize (70, height);
        EXPECT_FLOAT_EQ (lf.getLabelFont (inside).getHeight(), size) << height;
    }
    juce::Label plainLabel;
    plainLabel.setFont (juce::Font (30.0f, juce::Font::bold)); // ignored
    EXPECT_FLOAT_EQ (lf.getLabelFont (plainLabel).getHeight(), 12.5f);
    EXPECT_FALSE (lf.getLabelFont (plainLabel).isBold());

    for (const auto& [height, size] : { std::pair { 21, 11.5f }, std::pair { 22, 13.0f } })
    {
        juce::TextButton b ("OK");
        const auto f = lf.getTextButtonFont (b, height);
        EXPECT_FLOAT_EQ (f.getHeight(), size) << height;
        EXPECT_TRUE (f.isBold());
    }

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 12.5f);
    EXPECT_TRUE (lf.getComboBoxFont (box).isBold());

    // Knob geometry at 40 and 60 px.
    const auto small = OstrelLookAndFeel::knobGeometry (40, 40);
    EXPECT_FLOAT_EQ (small.radius, 18.0f);
    EXPECT_FLOAT_EQ (small.line, 3.5f);
    EXPECT_FLOAT_EQ (small.body, 12.0f);
    EXPECT_FLOAT_EQ (small.pointer, 2.2f);
    const auto large = OstrelLookAndFeel::knobGeometry (60, 60);
    EXPECT_FLOAT_EQ (large.radius, 28.0f);
    EXPECT_FLOAT_EQ (large.line, 5.0f);
    EXPECT_FLOAT_EQ (large.body, 19.0f);
    EXPECT_FLOAT_EQ (large.pointer, 3.0f);
}

TEST (LookAndFeel, FontsCarryTheLetterSpacing)
{
    {
        LanguageScope german (trova::german, 2);
        EXPECT_FLOAT_EQ (ostrel::font (12.0f).getExtraKerningFactor(), 0.07f);
        EXPECT_FLOAT_EQ (ostrel::fontRaw (12.0f).getExtraKerningFactor(), 0.0f);
        OstrelLookAndFeel lf;
        juce::Label label;
        EXPECT_FLOAT_EQ (lf.getLabelFont (label).getExtraKerningFactor(), 0.07f);
    }
    LanguageScope german (trova::german, 0);
    EXPECT_FLOAT_EQ (ostrel::font (12.0f).getExtraKerningFactor(), 0.0f);
}

TEST (LookAndFeel, ConstructorColours)
{
    OstrelLookAndFeel lf;
    EXPECT_EQ (lf.findColour (juce::Slider::textBoxHighlightColourId), juce::Colour (0x662aa7ffu));
    EXPECT_EQ (lf.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000u));
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), juce::Colour (0x14ffffffu));
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), ostrel::sky);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), ostrel::navyDeep);
    EXPECT_EQ (lf.findColour (juce::HyperlinkButton::textColourId), ostrel::cardText);
}

namespace
{

// A knob slider 60 px wide with a 60 px knob area above its 16 px text box, drawn by `lf`.
struct KnobPicture
{
    KnobPicture (OstrelLookAndFeel& lf, double min, double max, double value, bool enabled)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
        slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        slider.setRange (min, max);
        slider.setValue (value, juce::dontSendNotification);
        slider.setEnabled (enabled);
        slider.setSize (60, 76);
        slider.setLookAndFeel (&lf);
        image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
        slider.setLookAndFeel (nullptr);
    }

    // The colour on the arc at `angle` (0 at the top, clockwise).
    juce::Colour arcAt (float angle) const
    {
        const float cx = 30.0f, cy = 30.0f, arcRadius = 28.0f - 2.5f;
        return image.getPixelAt (juce::roundToInt (cx + arcRadius * std::sin (angle)),
                                 juce::roundToInt (cy - arcRadius * std::cos (angle)));
    }

    bool warmAt (float angle) const
    {
        const auto c = arcAt (angle);
        return c.getRed() > 0xc0 && c.getBlue() < 0x80; // the yellow-to-orange value arc
    }

    juce::Slider slider;
    juce::Image image;
};

constexpr float top = juce::MathConstants<float>::twoPi;
constexpr float start = juce::MathConstants<float>::pi * 1.25f;

} // namespace

TEST (LookAndFeel, ValueArcStartsAtTheOriginOfItsRange)
{
    OstrelLookAndFeel lf;

    const KnobPicture centred (lf, -1.0, 1.0, 0.0, true);
    EXPECT_FALSE (centred.warmAt (top - 0.4f));
    EXPECT_FALSE (centred.warmAt (top + 0.4f));
    EXPECT_EQ (centred.arcAt (top + 0.4f), ostrel::cardLine); // only the track

    const KnobPicture right (lf, -1.0, 1.0, 1.0, true);
    EXPECT_TRUE (right.warmAt (top + 0.4f));
    EXPECT_TRUE (right.warmAt (top + 2.0f));
    EXPECT_FALSE (right.warmAt (top - 0.4f)); // grows from the top, not from the start

    const KnobPicture disabled (lf, -1.0, 1.0, 1.0, false);
    EXPECT_FALSE (disabled.warmAt (top + 0.4f));
    EXPECT_EQ (disabled.arcAt (top + 0.4f), ostrel::cardLine);

    const KnobPicture unipolar (lf, 0.0, 1.0, 0.5, true);
    EXPECT_TRUE (unipolar.warmAt (start + 0.4f));
    EXPECT_FALSE (unipolar.warmAt (top + 0.4f));
}

TEST (LookAndFeel, MenusOpenInsideTheOutermostAncestor)
{
    OstrelLookAndFeel lf;

    EXPECT_EQ (ostrel::menuFor (nullptr).getTargetComponent(), nullptr);
    EXPECT_EQ (ostrel::menuFor (nullptr).getParentComponent(), nullptr);

    juce::Component window, card, row;
    juce::ComboBox box;
    EXPECT_EQ (ostrel::menuFor (&box).getTargetComponent(), &box);
    EXPECT_EQ (ostrel::menuFor (&box).getParentComponent(), nullptr); // no parent: none

    window.setSize (600, 400);
    window.addAndMakeVisible (card);
    card.setBounds (50, 50, 400, 300);
    card.addAndMakeVisible (row);
    row.setBounds (10, 10, 300, 100);
    row.addAndMakeVisible (box);
    box.setBounds (10, 10, 150, 24);
    for (int i = 1; i <= 3; ++i)
        box.addItem ("Item " + juce::String (i), i);
    window.setLookAndFeel (&lf);

    EXPECT_EQ (ostrel::menuFor (&box).getParentComponent(), &window);

    // The framework's own menus (a combo box's list) have only a target: the look and feel
    // parents them on the target's outermost ancestor.
    juce::Label dummy;
    const auto options = lf.getOptionsForComboBoxPopupMenu (box, dummy);
    EXPECT_EQ (options.getParentComponent(), nullptr);
    EXPECT_EQ (lf.getParentComponentForMenuOptions (options), &window);
    EXPECT_EQ (lf.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);

    // And the list really opens there.
    ASSERT_EQ (window.getNumChildComponents(), 1);
    box.showPopup();
    ASSERT_EQ (window.getNumChildComponents(), 2);
    EXPECT_NE (window.getChildComponent (1), &card);
    EXPECT_TRUE (window.getChildComponent (1)->isVisible());
    juce::PopupMenu::dismissAllActiveMenus();
    window.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, TheMenuMarkOfAButtonIsDrawnAsATriangle)
{
    // No face of the interface has "▾": drawn as a glyph it would be a box. The look draws it:
    // lit rows that narrow from the top down, to the right of the text.
    LanguageScope german (trova::german);
    OstrelLookAndFeel lf;
    juce::TextButton button;
    button.setLookAndFeel (&lf);
    button.setSize (120, 28);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    const auto litColumns = [&] (const juce::String& text, int row)
    {
        button.setButtonText (text);
        juce::Image image (juce::Image::ARGB, 120, 28, true);
        juce::Graphics g (image);
        lf.drawButtonText (g, button, false, false);
        int lit = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt (x, row).getAlpha() > 128 ? 1 : 0;
        return lit;
    };

    const auto mark = juce::String::fromUTF8 ("▾");
    std::vector<int> widths;
    for (int y = 0; y < 28; ++y)
        if (const int w = litColumns (mark, y); w > 0)
            widths.push_back (w);
    ASSERT_GE (widths.size(), 2u);
    EXPECT_GT (widths.front(), widths.back());
    EXPECT_TRUE (std::is_sorted (widths.rbegin(), widths.rend())) << "no box: every row narrower than the one above";

    // With a text, the text and the mark share the line.
    EXPECT_GT (litColumns (juce::String::fromUTF8 ("Ansicht ▾"), 14), litColumns ("Ansicht", 14));
    button.setLookAndFeel (nullptr);
}
