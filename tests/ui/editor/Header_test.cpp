// The header: badge, title, credit line, version and the help link, and that neither the
// language nor the letter spacing changes a pixel of it.
#include "EditorFixture.h"

#include "BinaryData.h"
#include "ui/editor/EditorHeader.h"

namespace
{
using trova::test::EditorTest;
namespace header = trova::header;

// Draws the header into a plain 960 by 48 image, so the tests that use it need no editor. The
// navyMid fill gives every pixel a known colour before header::paint runs, which is what lets a
// test tell an untouched pixel from a drawn one.
juce::Image paintHeader (const juce::Drawable* badge, const juce::String& credit)
{
    juce::Image image (juce::Image::RGB, 960, 48, true);
    juce::Graphics g (image);
    g.fillAll (ostrel::navyMid);
    header::paint (g, 960.0f, badge, credit, header::versionText());
    return image;
}

// Counts the pixels of the area whose colours are not exactly equal in both images. The right and
// bottom edges are exclusive, so { 0, 0, 960, 7 } covers rows 0 to 6. The area must lie inside
// both images: outside, getPixelAt gives the same transparent colour for both, and the pixels
// would count as equal.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

TEST (Header, TheBadgeResourceAndBrokenOnes)
{
    EXPECT_NE (header::parseBadge (BinaryData::ostrelbadge_svg, (size_t) BinaryData::ostrelbadge_svgSize), nullptr);
    // The tolerance is absolute: 1400 to 2600 bytes pass.
    EXPECT_NEAR ((double) BinaryData::ostrelbadge_svgSize, 2000.0, 600.0);
    const auto badge = header::parseBadge (BinaryData::ostrelbadge_svg, (size_t) BinaryData::ostrelbadge_svgSize);
    const auto bounds = badge->getDrawableBounds();
    EXPECT_FLOAT_EQ (bounds.getWidth(), bounds.getHeight()) << "round";
    // Together with the next check this means the badge nearly fills its 120 by 120 canvas without
    // crossing the edge.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 120.0f).contains (bounds));
    EXPECT_GT (bounds.getWidth(), 110.0f);

    // Empty text, a tag cut off in the middle, text that is no XML, and sound XML whose root is
    // not an svg element. The last one parses, so a successful parse alone is not enough for
    // parseBadge to return a drawable.
    for (const char* broken : { "", "<svg width=\"120\"", "not xml at all", "<html><body/></html>" })
        EXPECT_EQ (header::parseBadge (broken, std::strlen (broken)), nullptr) << broken;
    // The length claims 10 bytes, so the pointer itself has to be checked before anything is read.
    EXPECT_EQ (header::parseBadge (nullptr, 10), nullptr);
}

TEST (Header, WithoutABadgeEverythingElseIsDrawn)
{
    const auto badge = header::parseBadge (BinaryData::ostrelbadge_svg, (size_t) BinaryData::ostrelbadge_svgSize);
    const auto with = paintHeader (badge.get(), header::creditText());
    const auto without = paintHeader (nullptr, header::creditText());

    const juce::Rectangle<int> badgeArea (14, 7, 32, 32);
    // The area holds 32 x 32 = 1024 pixels, of which more than 300 must change.
    EXPECT_GT (differingPixels (with, without, badgeArea), 300);
    EXPECT_EQ (differingPixels (with, without, { 0, 0, 960, 7 }), 0);
    // Starts where the badge ends, 14 + 32 = 46, and runs to the right edge, 46 + 914 = 960. A
    // title that moved left when the badge is missing would show up here.
    EXPECT_EQ (differingPixels (with, without, { 46, 0, 914, 48 }), 0);
    // This point lies inside the badge's area: without a badge the background stays, with no
    // placeholder.
    EXPECT_EQ (without.getPixelAt (20, 20), ostrel::navyMid);

    // Stripe, title and rule.
    EXPECT_EQ (without.getPixelAt (0, 1), ostrel::sunYellow);
    // Only red is compared, so green and blue may differ from sunOrange at this point of the
    // stripe.
    EXPECT_EQ (without.getPixelAt (480, 1).getRed(), ostrel::sunOrange.getRed());
    EXPECT_EQ (without.getPixelAt (500, 44), ostrel::cardLine);
    // The rule is one pixel high: row 44 has its colour, row 45 is background again.
    EXPECT_EQ (without.getPixelAt (500, 45), ostrel::navyMid);
    // With an empty credit the version moves left as well, so the count covers both texts.
    EXPECT_GT (differingPixels (without, paintHeader (nullptr, {}), { 57, 27, 240, 16 }), 100) << "the credit line";
}

TEST (Header, TheVersionFollowsTheCreditAtMostAtX307)
{
    juce::Image image (juce::Image::RGB, 960, 48, true);
    juce::Graphics g (image);
    const auto version = header::versionText();
    EXPECT_EQ (version, "v" JucePlugin_VersionString);

    const auto shortArea = header::paint (g, 960.0f, nullptr, header::creditText(), version);
    // The credit starts at 57, and the version follows its measured width after a gap of 10.
    EXPECT_FLOAT_EQ (shortArea.getX(), 57.0f + header::creditFont().getStringWidthFloat (header::creditText()) + 10.0f);
    EXPECT_LT (shortArea.getRight(), 286.0f) << "clear of the kit line";
    EXPECT_FLOAT_EQ (shortArea.getY(), 28.5f);
    EXPECT_FLOAT_EQ (shortArea.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (shortArea.getWidth(), header::versionFont().getStringWidthFloat (version) + 2.0f);

    const juce::String longCredit = juce::String::repeatedString ("Klang und Code aus der Werkstatt, ", 4);
    // Makes sure that the limit is reached: 57 + 240 + 10 = 307. A credit narrower than 240 would
    // put the version further left, and the next check would fail for the wrong reason.
    ASSERT_GT (header::creditFont().getStringWidthFloat (longCredit), 240.0f);
    EXPECT_FLOAT_EQ (header::paint (g, 960.0f, nullptr, longCredit, version).getX(), 307.0f);
    // Without a credit the gap remains: 57 + 0 + 10 = 67.
    EXPECT_FLOAT_EQ (header::paint (g, 960.0f, nullptr, {}, version).getX(), 67.0f);

    // The fonts it names are installed (the build's packages bring them).
    EXPECT_EQ (header::creditFont().getTypefacePtr()->getName(), "Dancing Script");
    // The names are checked because JUCE puts another typeface in place of a missing one, which
    // would change the measured widths without an error.
    EXPECT_EQ (header::versionFont().getTypefacePtr()->getName(), "Liberation Mono");
}

TEST_F (EditorTest, TheHelpLinkOverBadgeAndTitle)
{
    auto& link = editor->helpLink;
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (14, 4, 200, 36));
    EXPECT_EQ (link.getParentComponent(), &editor->content);
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.getButtonText(), juce::String());
    EXPECT_TRUE (link.onClick != nullptr); // opens the help page (no test clicks it)
    EXPECT_TRUE (juce::URL (header::helpUrl).isWellFormed());
    EXPECT_EQ (juce::String (header::helpUrl), "https://ostrelwerk.invalid/trovalin/hilfe");
    EXPECT_EQ (link.getTooltip(), juce::String::fromUTF8 ("ostrelwerk.invalid  ·  Trovalin v") + JucePlugin_VersionString);
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_NE (editor->content.badge, nullptr);
    EXPECT_EQ (editor->content.versionArea, juce::Rectangle<float>()) << "not painted yet";
    // The snapshot paints the component at once, without a window, and that fills versionArea. The
    // check for the empty area therefore has to come first.
    editor->content.createComponentSnapshot ({ 0, 0, 300, 48 });
    EXPECT_GT (editor->content.versionArea.getX(), 57.0f);
}

TEST_F (EditorTest, LanguageAndSpacingLeaveTheHeaderAsItIs)
{
    const juce::Rectangle<int> area (0, 0, 286, 44); // left of the kit line and the buttons
    auto snapshot = [this, area] { return editor->content.createComponentSnapshot (area, false, 1.0f); };
    // The reference picture, taken before any setting changes; every later snapshot is compared
    // with it.
    const auto german = snapshot();
    for (int lang = trova::english; lang <= trova::russian; ++lang)
    {
        trova::setLanguageSetting (lang);
        EXPECT_EQ (differingPixels (german, snapshot(), german.getBounds()), 0) << trova::languageName (lang);
        // The link is the one created with the editor, so its tooltip has to follow the switch
        // without the editor being opened again.
        EXPECT_EQ (editor->helpLink.getTooltip(), header::linkTooltip());
    }
    trova::setLetterSpacingSetting (2);
    EXPECT_EQ (differingPixels (german, snapshot(), german.getBounds()), 0) << "letter spacing";
    trova::setLetterSpacingSetting (0);
}

} // namespace
