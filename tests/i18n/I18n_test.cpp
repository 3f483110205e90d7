/*
 * Checks translation lookup, table parsing, system language detection and the stored language and
 * letter spacing settings. Lookups read a cached language, and the setters write both that cache
 * and a settings file on disk, so state outlives a test unless it is cleared. LanguageScope
 * therefore wipes file and caches on entry and exit, and LocaleScope does the same for the
 * process-wide locale variables. Parser tests hand their own table text to the detail functions,
 * while the others use the built-in table.
 */
#include "i18n/I18n.h"
#include "i18n/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace trova;

namespace
{
juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

/** Sets the cached language for one test and restores "follow the system" afterwards. */
struct LanguageScope
{
    // Values cached by an earlier test would outlive the deleted file, so both are cleared before
    // the setter runs. Passing -1 means "follow the system", which makes the result depend on the
    // locale variables.
    explicit LanguageScope (int lang)
    {
        detail::resetCachesForTesting();
        settingsFile().deleteFile();
        setLanguageSetting (lang);
    }
    // Deleting the file before dropping the caches means the next read finds neither and falls
    // back to the defaults.
    ~LanguageScope()
    {
        settingsFile().deleteFile();
        detail::resetCachesForTesting();
    }
};

/** Replaces the locale variables for one test. */
struct LocaleScope
{
    // All four variables are cleared first because a higher-ranking one would hide LANG. A null
    // argument leaves them all unset.
    explicit LocaleScope (const char* lang)
    {
        for (const char* n : names)
            unsetenv (n);
        if (lang != nullptr)
            setenv ("LANG", lang, 1);
    }
    ~LocaleScope()
    {
        for (const char* n : names)
            unsetenv (n);
    }
    // Listed from strongest to weakest, the precedence that the SystemLanguage test below builds
    // up step by step.
    static constexpr const char* names[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };
};

// Tests read the count right after calling a setter, with no message loop in between, so the
// counts hold only while the broadcaster delivers synchronously.
struct CountingListener : juce::ChangeListener
{
    int calls = 0;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (source == &languageBroadcaster())
            ++calls;
    }
};
} // namespace

TEST (Translation, ContextSuffixAndReverseLookup)
{
    {
        LanguageScope german (0);
        // German is the key itself, so no column is read and only the context after the bar is cut
        // off.
        EXPECT_EQ (tr ("Mitte|pan"), "Mitte");
        EXPECT_EQ (tr ("Center"), "Mitte"); // through the unique translation, cut at "|"
    }
    {
        LanguageScope english (1);
        // The suffix makes two separate keys out of one German word, each with its own English
        // text.
        EXPECT_EQ (tr ("Mitte|pan"), "Center");
        EXPECT_EQ (tr ("Mitte"), "Mid");
    }
    {
        LanguageScope spanish (2);
        // "Center" is no key: it leads back to "Mitte|pan", and that row's Spanish cell is
        // returned.
        EXPECT_EQ (tr ("Center"), "Centro");
        EXPECT_EQ (tr ("Attack"), "Ataque");
    }
}

TEST (Translation, UnknownTextsPassThroughCutAtBar)
{
    // Covers all seven languages, from 0 (German) to 6 (Russian), since the fallback must not
    // depend on the active one.
    for (int lang = 0; lang <= 6; ++lang)
    {
        LanguageScope scope (lang);
        EXPECT_EQ (tr ("Kein Eintrag hier"), "Kein Eintrag hier");
        EXPECT_EQ (tr ("Kein Eintrag|ctx"), "Kein Eintrag");
        EXPECT_EQ (tr (""), "");
        EXPECT_EQ (tr (nullptr), "");
    }
}

TEST (Translation, KeysAndGermanSources)
{
    EXPECT_TRUE (hasTranslation ("Mitte"));
    // Only keys count here. "Mid" is an English cell, so the answer is false even though the next
    // line finds its way back to the key.
    EXPECT_FALSE (hasTranslation ("Mid"));
    EXPECT_EQ (germanSource ("Mid"), "Mitte");
    EXPECT_EQ (germanSource ("Center"), "Mitte|pan");
    EXPECT_EQ (germanSource ("Ataque"), "Ataque"); // belongs to two rows
    EXPECT_EQ (germanSource ("Sinus"), "Sinus");   // a key, although also a French translation
    EXPECT_EQ (germanSource ("nirgends"), "nirgends");
}

TEST (Translation, PlaceholdersReplacedInOrder)
{
    LanguageScope english (1);
    // Two arguments fill %1 and %2, and %3 stays in the text because nothing was passed for it.
    EXPECT_EQ (tr ("%1 Slices auf Zellen %2–%3 verteilt", "4", "9"), u8 ("4 slices spread over cells 9–%3"));
    // Every %1 is replaced before any %2, so a %2 carried in by the first argument is filled too.
    EXPECT_EQ (tr ("%1 Slices auf Zellen %2–%3 verteilt", "%2", "7"), u8 ("7 slices spread over cells 7–%3"));
    // The literal holds a real line break while the table cell spells it as backslash and n, so
    // the lookup matches only once the cell has been unescaped.
    EXPECT_EQ (tr ("IR laden …\noder Datei hierher ziehen"), u8 ("Load IR …\nor drag a file here"));
}

TEST (Translation, ParserAndFallbacks)
{
    const auto tsv = u8 ("# Kommentar\r\n"
                         "\n"
                         "Eins\tOne\t\tUn\r\n"         // Spanish empty: English
                         "Zwei\r"                       // no tab: ignored
                         "\tLeer\tEmpty\n"              // empty key: ignored
                         "Drei\t\t\t\t\t\t\tExtra\n"    // only German: German everywhere
                         "Vier\r\tFour\n"               // lone CR ends the line: "Vier" has no tab
                         "Fünf\tFive\tCinco\tCinq\t五\t五\tПять\tzu viel\n"
                         "Sechs\r\r\tSix\n"
                         "Sieben\\tacht\tSeven\\neight\tsiete \\x\n");
    // The four rows are Eins, Drei, Fünf and Sieben. The lone CRs split "Vier" and "Sechs" from
    // their tabs, leaving lines without a tab and lines with an empty key.
    EXPECT_EQ (detail::rowCountOf (tsv), 4);
    EXPECT_EQ (detail::translateWith (tsv, "Eins", 2), "One");
    EXPECT_EQ (detail::translateWith (tsv, "Eins", 3), "Un");
    // "Extra" is the eighth field, index 7, so it lies past the Russian column at index 6. That
    // cell and the English one are both empty, which leaves the key.
    EXPECT_EQ (detail::translateWith (tsv, "Drei", 6), "Drei");
    EXPECT_EQ (detail::translateWith (tsv, u8 ("Fünf"), 6), u8 ("Пять"));
    // The key is looked up with a real tab, which the cell writes as backslash and t so that it
    // does not end the column.
    EXPECT_EQ (detail::translateWith (tsv, u8 ("Sieben\tacht"), 1), "Seven\neight");
    // An unknown escape keeps its backslash.
    EXPECT_EQ (detail::translateWith (tsv, u8 ("Sieben\tacht"), 2), "siete \\x");
    // "五" stands twice in one row: still unique to that row, so it leads back.
    EXPECT_EQ (detail::germanSourceWith (tsv, u8 ("五")), u8 ("Fünf"));
    EXPECT_EQ (detail::translateWith (tsv, "Zwei", 1), "Zwei");
}

TEST (Translation, DuplicateKeyKeepsFirstRow)
{
    const auto tsv = u8 ("A\tfirst\nA\tsecond\nB\tfirst\n");
    // Duplicates still count as rows. Only the key lookup prefers the first, so "second" can still
    // be traced back to "A".
    EXPECT_EQ (detail::rowCountOf (tsv), 3);
    EXPECT_EQ (detail::translateWith (tsv, "A", 1), "first");
    EXPECT_EQ (detail::germanSourceWith (tsv, "second"), "A");
    EXPECT_EQ (detail::germanSourceWith (tsv, "first"), "first"); // in two rows: no way back
}

TEST (SystemLanguage, CodesFromTheLocale)
{
    struct Case { const char* code; int lang; };
    // Only the leading language letters matter, in either case: "zh_TW.Big5" and "ZH-hans" both
    // give 4. Unsupported, empty or one-letter codes fall back to English, 1.
    const Case cases[] = { { "de_DE.UTF-8", 0 }, { "en_GB.UTF-8", 1 }, { "pt_BR", 1 }, { "es_ES", 2 },
                           { "fr", 3 },          { "zh_TW.Big5", 4 },  { "ZH-hans", 4 }, { "ja_JP", 5 },
                           { "ru_RU.KOI8-R", 6 }, { "C", 1 },          { "", 1 },       { "d", 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (detail::languageFromCode (c.code), c.lang) << c.code;

    {
        // Each step adds a stronger variable without removing the weaker ones, so every change of
        // result proves precedence.
        LocaleScope locale ("de_DE.UTF-8");
        EXPECT_EQ (systemLanguage(), 0);
        setenv ("LC_MESSAGES", "fr_FR", 1);
        EXPECT_EQ (systemLanguage(), 3);
        setenv ("LC_ALL", "ja_JP", 1);
        EXPECT_EQ (systemLanguage(), 5);
        // LANGUAGE may hold a colon-separated list, and its first entry decides here.
        setenv ("LANGUAGE", "ru:de", 1);
        EXPECT_EQ (systemLanguage(), 6);
    }
    {
        LocaleScope none (nullptr);
        EXPECT_EQ (systemLanguage(), 1);
    }
}

TEST (LanguageSettings, DefaultsAndClamping)
{
    detail::resetCachesForTesting();
    settingsFile().deleteFile();
    EXPECT_EQ (languageSetting(), -1);
    EXPECT_EQ (letterSpacingSetting(), 0);
    EXPECT_EQ (ostrel::letterSpacing(), 0.0f);

    struct Case { const char* key; const char* stored; int expected; };
    // The language is clamped to -1..6 and the spacing to 0..2. Text that is no number reads as 0,
    // so "abc" selects German, not the system language.
    const Case cases[] = { { "language", "9", 6 }, { "language", "-5", -1 }, { "language", "abc", 0 },
                           { "letterSpacing", "7", 2 }, { "letterSpacing", "-3", 0 }, { "letterSpacing", "1", 1 } };
    for (const auto& c : cases)
    {
        detail::resetCachesForTesting();
        {
            // The block closes this handle after saving, so the getter below reads what is on
            // disk.
            auto f = openSettings();
            f->setValue (c.key, c.stored);
            f->saveIfNeeded();
        }
        const int got = juce::String (c.key) == "language" ? languageSetting() : letterSpacingSetting();
        EXPECT_EQ (got, c.expected) << c.key << "=" << c.stored;
        settingsFile().deleteFile();
    }
    // The last case leaves a spacing of 1 in the cache, which would leak into later tests.
    detail::resetCachesForTesting();
}

TEST (LanguageSettings, SettingNotifiesOnlyWhenTheEffectiveLanguageChanges)
{
    // Must be set before the scope below, because with -1 the effective language comes from LANG.
    LocaleScope english ("en_US.UTF-8");
    LanguageScope follow (-1);
    CountingListener listener;
    languageBroadcaster().addChangeListener (&listener);

    setLanguageSetting (1); // the system's language anyway
    EXPECT_EQ (listener.calls, 0);
    // The choice is stored even though nobody is notified. The default -99 lies outside the valid
    // range, so a missing key could not pass for a stored value.
    EXPECT_EQ (openSettings()->getIntValue ("language", -99), 1);

    setLanguageSetting (0);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (tr ("Mitte|pan"), "Mitte");

    // Clamped to 6 before it is stored, so the file never holds 42. The effective language goes
    // from 0 to 6, hence a second message.
    setLanguageSetting (42);
    EXPECT_EQ (languageSetting(), 6);
    EXPECT_EQ (openSettings()->getIntValue ("language", -99), 6);
    EXPECT_EQ (listener.calls, 2);

    // Becomes -1, which resolves to English through LANG. That differs from Russian, so a third
    // message follows.
    setLanguageSetting (-7);
    EXPECT_EQ (languageSetting(), -1);
    EXPECT_EQ (listener.calls, 3);

    // The listener lives on the stack and the broadcaster outlives the test, so it has to be
    // detached first.
    languageBroadcaster().removeChangeListener (&listener);
}

TEST (LanguageSettings, LetterSpacingWritesAndNotifiesOnChangeOnly)
{
    LanguageScope scope (-1);
    CountingListener listener;
    languageBroadcaster().addChangeListener (&listener);

    setLetterSpacingSetting (0); // already 0: no file, no message
    EXPECT_EQ (listener.calls, 0);
    EXPECT_FALSE (openSettings()->containsKey ("letterSpacing"));

    // Spacing shares the language broadcaster. Each step adds 0.035, so 2 gives 0.07.
    setLetterSpacingSetting (2);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_FLOAT_EQ (ostrel::letterSpacing(), 0.07f);
    setLetterSpacingSetting (1);
    EXPECT_FLOAT_EQ (ostrel::letterSpacing(), 0.035f);
    EXPECT_EQ (openSettings()->getIntValue ("letterSpacing"), 1);
    EXPECT_EQ (listener.calls, 2);

    languageBroadcaster().removeChangeListener (&listener);
}

TEST (LanguageSettings, WritersKeepOtherKeys)
{
    LanguageScope scope (-1);
    {
        // Stores a key that neither setter knows, and closes the handle before they open the file
        // themselves. A setter writing only its own value would lose it.
        auto f = openSettings();
        f->setValue ("searchRoots", "/somewhere");
        f->saveIfNeeded();
    }
    setLanguageSetting (3);
    setLetterSpacingSetting (2);
    auto f = openSettings();
    EXPECT_EQ (f->getValue ("searchRoots"), "/somewhere");
    EXPECT_EQ (f->getIntValue ("language"), 3);
    EXPECT_EQ (f->getIntValue ("letterSpacing"), 2);
}

TEST (LanguageSettings, FileLivesUnderTheConfigFolder)
{
    // Built from the variable without a fallback, so the test run has to set XDG_CONFIG_HOME.
    const auto expected = juce::File (juce::String (std::getenv ("XDG_CONFIG_HOME")))
                              .getChildFile ("Ostrelwerk/Trovalin/Trovalin.settings");
    EXPECT_EQ (settingsFile(), expected);
}

TEST (LanguageNames, InTheirOwnLanguage)
{
    EXPECT_EQ (languageName (0), "Deutsch");
    EXPECT_EQ (languageName (1), "English");
    EXPECT_EQ (languageName (4), u8 ("中文"));
    EXPECT_EQ (languageName (6), u8 ("Русский"));
    // Numbers outside 0..6 give the German name on either side.
    EXPECT_EQ (languageName (7), "Deutsch");
    EXPECT_EQ (languageName (-1), "Deutsch");
}
