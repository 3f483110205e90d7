#pragma once

#include "i18n/I18n.h"
#include "i18n/Settings.h"

namespace trova::test
{

/** Forgets the stored settings and what was cached of them, then sets `language`: for good, where
    the settings live in a home of their own (the benchmarks'). */
inline void useFreshLanguage (int language)
{
    detail::resetCachesForTesting();
    settingsFile().deleteFile();
    setLanguageSetting (language);
}

/** Sets the language (and letter spacing) for the scope; forgets both afterwards. */
struct LanguageScope
{
    explicit LanguageScope (int language, int spacing = 0)
    {
        useFreshLanguage (language);
        setLetterSpacingSetting (spacing);
    }
    ~LanguageScope()
    {
        settingsFile().deleteFile();
        detail::resetCachesForTesting();
    }
    LanguageScope (const LanguageScope&) = delete;
    LanguageScope& operator= (const LanguageScope&) = delete;
};

} // namespace trova::test
