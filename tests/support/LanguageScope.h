#pragma once

#include "i18n/I18n.h"
#include "i18n/Settings.h"

namespace trova::test
{

/** Sets the language (and letter spacing) for the scope; forgets both afterwards. */
struct LanguageScope
{
    explicit LanguageScope (int language, int spacing = 0)
    {
        detail::resetCachesForTesting();
        settingsFile().deleteFile();
        setLanguageSetting (language);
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
