// The faces behind the interface font: one per language, and every character the program shows
// in a language drawn from a real glyph of its face (the framework draws missing ones as boxes).
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/look/Typefaces.h"

#include "support/TempDir.h"
#include "ui/UiFixture.h"

#include <gtest/gtest.h>

#include <set>

using trova::test::LanguageScope;

namespace
{

struct FaceCase
{
    int language;
    const char* family;
};

constexpr FaceCase faces[] = {
    { trova::german, "Lato" },   { trova::english, "Lato" }, { trova::spanish, "Lato" },
    { trova::french, "Lato" },   { trova::russian, "Lato" }, { trova::chinese, "Noto Sans CJK SC" },
    { trova::japanese, "Noto Sans CJK JP" },
};

// Column `language` of every row of the built-in table, as shown (a German key without its
// context suffix).
juce::StringArray column (int language)
{
    juce::StringArray lines, texts;
    lines.addLines (trova::test::sourceDir().getChildFile ("resources/translations.tsv").loadFileAsString());
    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        juce::StringArray fields;
        fields.addTokens (line, "\t", "");
        auto text = fields[language];
        if (language == trova::german)
            text = text.upToFirstOccurrenceOf ("|", false, false);
        text = text.replace ("\\n", "\n");
        // The look draws the menu mark at the end of a button text itself (no face has it).
        if (text.getLastCharacter() == 0x25be)
            text = text.dropLastCharacters (1);
        texts.add (text);
    }
    return texts;
}

bool isBlank (juce::juce_wchar c)
{
    return c <= 0x20 || c == 0xa0 || (c >= 0x2000 && c <= 0x200f) || c == 0x202f || c == 0x3000;
}

// The characters of `texts` that `font`'s face has no glyph of: their outline is empty or the
// face's missing-glyph box (what it draws for a character no face has).
juce::String missingGlyphs (const juce::Font& font, const juce::StringArray& texts)
{
    auto face = font.getTypefacePtr();
    juce::Path box;
    face->getOutlineForGlyph (0x10fffd, box);
    const auto boxText = box.toString();

    std::set<juce::juce_wchar> seen;
    juce::String missing;
    for (const auto& text : texts)
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (isBlank (c) || ! seen.insert (c).second)
                continue;
            juce::Path outline;
            face->getOutlineForGlyph ((int) c, outline);
            if (outline.isEmpty() || outline.toString() == boxText)
                missing += c;
        }
    return missing;
}

} // namespace

TEST (Fonts, OneFacePerLanguage)
{
    for (const auto& c : faces)
    {
        LanguageScope scope (c.language);
        for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold })
        {
            const auto f = ostrel::fontRaw (12.5f, style);
            EXPECT_EQ (f.getTypefacePtr()->getName(), c.family) << c.language << " style " << style;
            EXPECT_EQ (f.getTypefacePtr()->getStyle(), style == juce::Font::bold ? "Bold" : "Regular")
                << c.language;
            EXPECT_EQ (f.isBold(), style == juce::Font::bold);
            // Letter spacing and underline keep the face; the kerned font is the same face.
            EXPECT_EQ (ostrel::font (12.5f, style | juce::Font::underlined).getTypefacePtr(), f.getTypefacePtr());
        }
    }
}

TEST (Fonts, CjkTextTakesACjkFaceInAnyLanguage)
{
    LanguageScope german (trova::german);
    EXPECT_EQ (ostrel::fontRaw (14.0f, 0, juce::String::fromUTF8 ("中文")).getTypefacePtr()->getName(), "Noto Sans CJK JP");
    EXPECT_EQ (ostrel::fontRaw (14.0f, 0, juce::String::fromUTF8 ("日本語")).getTypefacePtr()->getName(), "Noto Sans CJK JP");
    EXPECT_EQ (ostrel::fontRaw (14.0f, 0, juce::String::fromUTF8 ("Русский")).getTypefacePtr()->getName(), "Lato");
    EXPECT_EQ (ostrel::fontRaw (14.0f, 0, "Deutsch").getTypefacePtr()->getName(), "Lato");

    EXPECT_TRUE (ostrel::needsCjkFace (juce::String::fromUTF8 ("Kit „力度“")));
    EXPECT_TRUE (ostrel::needsCjkFace (juce::String::fromUTF8 ("カットオフ")));
    EXPECT_TRUE (ostrel::needsCjkFace (juce::String::fromUTF8 ("한국어")));
    EXPECT_FALSE (ostrel::needsCjkFace (juce::String::fromUTF8 ("Größe → Hall – 1/4 T …")));
    EXPECT_FALSE (ostrel::needsCjkFace (juce::String::fromUTF8 ("Сила нажатия")));
}

TEST (Fonts, EveryCharacterOfEachLanguageHasAGlyph)
{
    for (const auto& c : faces)
    {
        LanguageScope scope (c.language);
        auto texts = column (c.language);
        texts.add (trova::languageName (c.language));
        texts.add ("0123456789 .,:;+-%/()[]&'\"?!*_#<>=");
        for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold })
            EXPECT_EQ (missingGlyphs (ostrel::fontRaw (12.0f, style), texts), juce::String())
                << c.family << " style " << style;

        // The view menu lists every language in its own name, in whatever language is on.
        for (int lang = 0; lang < 7; ++lang)
        {
            const auto name = trova::languageName (lang);
            EXPECT_EQ (missingGlyphs (ostrel::fontRaw (14.0f, 0, name), { name }), juce::String())
                << name << " in " << c.family;
        }
    }
}

TEST (Fonts, CjkLettersStandAsTallAsLatinOnes)
{
    // At one height the CJK faces are made taller, so their capitals match the Latin face's.
    auto capHeight = [] (const juce::Font& f)
    {
        juce::GlyphArrangement g;
        g.addLineOfText (f, "H", 0.0f, 0.0f);
        juce::Path outline;
        g.createPath (outline);
        return outline.getBounds().getHeight();
    };

    float latin = 0.0f;
    {
        LanguageScope german (trova::german);
        latin = capHeight (ostrel::fontRaw (20.0f));
    }
    LanguageScope chinese (trova::chinese);
    EXPECT_NEAR (capHeight (ostrel::fontRaw (20.0f)), latin, 0.3f);
    EXPECT_GT (ostrel::fontRaw (20.0f).getHeight(), 20.0f);
}

TEST (Fonts, CollectionFacesLoadByIndex)
{
    const juce::File collection ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    if (! collection.existsAsFile())
        GTEST_SKIP() << "no Noto collection here";

    juce::MemoryBlock data;
    ASSERT_TRUE (collection.loadFileAsData (data));
    EXPECT_EQ (ostrel::detail::typefaceFromCollection (data, 0)->getName(), "Noto Sans CJK JP");
    EXPECT_EQ (ostrel::detail::typefaceFromCollection (data, 2)->getName(), "Noto Sans CJK SC");
    EXPECT_EQ (ostrel::detail::typefaceFromCollection (data, 99), nullptr);

    // Not a collection, or one cut short: no face, no crash.
    juce::MemoryBlock shortData (data.getData(), 40);
    EXPECT_EQ (ostrel::detail::typefaceFromCollection (shortData, 9), nullptr);
    juce::MemoryBlock junk (1000, true);
    EXPECT_EQ (ostrel::detail::typefaceFromCollection (junk, 0), nullptr);
}

TEST (Fonts, TextEditorsGetTheirFontAgainAfterALanguageChange)
{
    juce::Component root;
    juce::TextEditor field, untouched;
    root.addAndMakeVisible (field);
    root.addAndMakeVisible (untouched);
    field.setText ("Kick");
    untouched.setFont (juce::Font (17.0f));
    {
        LanguageScope german (trova::german);
        ostrel::setFont (field, 13.0f, juce::Font::bold);
        EXPECT_EQ (field.getFont().getTypefacePtr()->getName(), "Lato");
    }
    LanguageScope chinese (trova::chinese, 1);
    ostrel::refreshFonts (root);
    const auto f = field.getFont();
    EXPECT_EQ (f.getTypefacePtr()->getName(), "Noto Sans CJK SC");
    EXPECT_TRUE (f.isBold());
    EXPECT_FLOAT_EQ (f.getHeight(), ostrel::font (13.0f, juce::Font::bold).getHeight());
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.035f);
    EXPECT_FLOAT_EQ (untouched.getFont().getHeight(), 17.0f); // not given by setFont: left alone
}
