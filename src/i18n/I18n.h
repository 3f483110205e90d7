#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace trova
{

/** Interface language; the value is also the column of the translation table. */
enum Lang : int
{
    german = 0,
    english = 1,
    spanish = 2,
    french = 3,
    chinese = 4,
    japanese = 5,
    russian = 6
};

/** Translates a German source literal (UTF-8) into the effective language. */
juce::String tr (const char* source);
/** As tr, for a German source that was kept as a String (a view's stored source text). */
juce::String tr (const juce::String& source);
/** As tr, with every "%1" replaced by a. */
juce::String tr (const char* source, const juce::String& a);
/** As tr, with every "%1" replaced by a, then every "%2" by b. "%3" is left to the caller. */
juce::String tr (const char* source, const juce::String& a, const juce::String& b);

/** True exactly when text is a German key of the table. */
bool hasTranslation (const juce::String& text);
/** The German key behind text (itself when it is a key, the row's key when it is a unique
    translation), else text unchanged. */
juce::String germanSource (const juce::String& text);

/** The stored language setting: -1 follows the system, 0..6 a Lang. Read once, then cached. */
int languageSetting();
/** Stores the language setting (clamped to -1..6) and notifies when the effective language changes. */
void setLanguageSetting (int value);
/** The language that following the system means, asked afresh on every call. */
int systemLanguage();
/** The setting when it names a language, else the system language. */
int effectiveLanguage();
/** The language's name in itself; anything outside 1..6 gives "Deutsch". */
juce::String languageName (int lang);

/** The stored letter-spacing step 0..2. Read once, then cached. */
int letterSpacingSetting();
/** Stores the letter-spacing step and notifies when it changed. */
void setLetterSpacingSetting (int step);

/** Process-wide broadcaster for changes of language or letter spacing (synchronous, message thread). */
juce::ChangeBroadcaster& languageBroadcaster();

namespace detail
{
/** Language code from the POSIX locale variables, as the system-language query uses it. */
juce::String localeLanguageCode();
/** Maps a language code ("de_DE.UTF-8", "zh", "pt") to a Lang, as the system language does. */
int languageFromCode (const juce::String& code);
/** Lookups against a table parsed from tsv, for checking the parser and the fallbacks. */
juce::String translateWith (const juce::String& tsv, const juce::String& text, int lang);
juce::String germanSourceWith (const juce::String& tsv, const juce::String& text);
int rowCountOf (const juce::String& tsv);
/** Forgets the cached settings so that the next read goes to the settings file again (tests only). */
void resetCachesForTesting();
}

} // namespace trova

namespace ostrel
{
/** The extra kerning factor every interface font applies. */
float& letterSpacing();
}
