/*
 * Turns German source texts into the effective interface language and keeps the language and
 * letter-spacing settings. The embedded tab-separated text is parsed once into rows with two
 * indexes, one by German key and one by unambiguous translation, so a lookup also accepts text
 * that is already translated. Each lookup first resolves the language from the cached setting or,
 * at -1, from the locale variables, then picks that column or falls back. The setters update the
 * cache before writing the settings file and notify listeners last, so a listener that asks again
 * gets the new value.
 */
#include "i18n/I18n.h"
#include "i18n/Settings.h"

#include "BinaryData.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace trova
{
namespace
{
constexpr int numColumns = 7;

struct Table
{
    // The column index is the Lang value, with the German key in column 0. Both maps store indices
    // into this vector, so rows must not be reordered or removed once indexed.
    std::vector<std::array<juce::String, numColumns>> rows;
    std::unordered_map<std::string, int> byGerman;
    std::unordered_map<std::string, int> byTranslation;
};

juce::String unescapeCell (juce::String cell)
{
    while (cell.endsWithChar ('\r'))
        cell = cell.dropLastCharacters (1);
    return cell.replace ("\\n", "\n").replace ("\\t", "\t");
}

// Works in three passes: split into lines, store rows under their German key, then index the
// translations. The last pass needs the complete set of rows and keys to judge which translations
// are unambiguous.
Table buildTable (const juce::String& text)
{
    Table t;
    if (text.isEmpty())
        return t;

    // Split by hand: the file may end its lines with LF, CRLF or a lone CR.
    std::vector<juce::String> lines;
    auto p = text.getCharPointer();
    auto lineStart = p;
    for (;;)
    {
        const auto c = *p;
        if (c == 0 || c == '\n' || c == '\r')
        {
            // The text after the last line end is added too, even when empty; the row loop skips
            // it.
            lines.emplace_back (lineStart, p);
            if (c == 0)
                break;
            ++p;
            // CRLF counts as one line end, so the LF is consumed here together with its CR.
            if (c == '\r' && *p == '\n')
                ++p;
            lineStart = p;
        }
        else
        {
            ++p;
        }
    }

    for (const auto& line : lines)
    {
        if (line.isEmpty() || line[0] == '#')
            continue;
        juce::StringArray fields;
        fields.addTokens (line, "\t", "");
        // addTokens drops nothing between consecutive tabs, but a line without a tab is one field.
        if (fields.size() < 2 || fields[0].isEmpty())
            continue;

        std::array<juce::String, numColumns> row;
        // Short lines are padded with empty cells, which lookups treat as untranslated; fields
        // past the seventh are ignored.
        for (int i = 0; i < numColumns; ++i)
            row[(size_t) i] = unescapeCell (i < fields.size() ? fields[i] : juce::String());

        const auto key = row[0].toStdString();
        // For a repeated German key the first row wins. The later row is still stored, so it
        // counts in rowCountOf and as an owner of its translations below.
        if (t.byGerman.find (key) == t.byGerman.end())
            t.byGerman.emplace (key, (int) t.rows.size());
        t.rows.push_back (std::move (row));
    }

    // A translation can lead back to its row only when exactly one row holds it and it is not a key.
    std::unordered_map<std::string, std::unordered_set<int>> owners;
    // Owners are sets of row indices, so a word that stands in several columns of one row counts
    // once. If row 4 has "Name" in both English and French, the set is {4} and "Name" still leads
    // back; if row 9 has it too, the size is 2 and it does not.
    for (int r = 0; r < (int) t.rows.size(); ++r)
        for (int c = 1; c < numColumns; ++c)
            if (t.rows[(size_t) r][(size_t) c].isNotEmpty())
                owners[t.rows[(size_t) r][(size_t) c].toStdString()].insert (r);

    for (int r = 0; r < (int) t.rows.size(); ++r)
        for (int c = 1; c < numColumns; ++c)
        {
            const auto& cell = t.rows[(size_t) r][(size_t) c];
            if (cell.isEmpty())
                continue;
            const auto s = cell.toStdString();
            if (owners[s].size() == 1 && t.byGerman.find (s) == t.byGerman.end())
                t.byTranslation.emplace (s, r); // emplace never overwrites
        }
    return t;
}

const Table& table()
{
    // Built on first use under the language's thread-safe static initialisation and const
    // afterwards, so later reads need no lock.
    static const Table t = buildTable (juce::String::fromUTF8 (BinaryData::translations_tsv,
                                                              BinaryData::translations_tsvSize));
    return t;
}

// A German key may carry a context after a bar to keep equal words apart: "Aus|Filter" is
// displayed as "Aus". The full text remains the key.
juce::String cutAtContext (const juce::String& s)
{
    const int bar = s.indexOfChar ('|');
    return bar < 0 ? s : s.substring (0, bar);
}


// German keys take precedence over translations; -1 means that neither index knows the text.
int findRow (const Table& t, const juce::String& text)
{
    const auto key = text.toStdString();
    if (auto it = t.byGerman.find (key); it != t.byGerman.end())
        return it->second;
    if (auto it = t.byTranslation.find (key); it != t.byTranslation.end())
        return it->second;
    return -1;
}

// Falls back from the wanted column to English and then to the German key. With lang 4 and an
// empty Chinese cell the result is column 1. Only German or unknown text is cut at the bar;
// translations are returned as stored.
juce::String lookupIn (const Table& t, const juce::String& text, int lang)
{
    const int r = findRow (t, text);
    if (r < 0)
        return cutAtContext (text);

    const auto& row = t.rows[(size_t) r];
    if (lang <= 0 || lang >= numColumns)
        return cutAtContext (row[0]);
    if (row[(size_t) lang].isNotEmpty())
        return row[(size_t) lang];
    if (row[1].isNotEmpty())
        return row[1];
    return cutAtContext (row[0]);
}

juce::String germanSourceIn (const Table& t, const juce::String& text)
{
    const auto key = text.toStdString();
    if (t.byGerman.find (key) != t.byGerman.end())
        return text;
    if (auto it = t.byTranslation.find (key); it != t.byTranslation.end())
        return t.rows[(size_t) it->second][0];
    return text;
}

juce::String lookup (const juce::String& text)
{
    const int lang = effectiveLanguage(); // asked on every call: the system language is not cached
    if (text.isEmpty())
        return text; // an empty text never builds the table
    return lookupIn (table(), text, lang);
}

// Settings caches: -2 and -1 mean "not read yet".
std::atomic<int> setting { -2 };
std::atomic<int> spacingSetting { -1 };

float spacingFactor (int step)
{
    return step == 1 ? 0.035f : step == 2 ? 0.07f : 0.0f;
}

} // namespace

juce::String tr (const char* source)
{
    return lookup (source == nullptr ? juce::String() : juce::String::fromUTF8 (source));
}

juce::String tr (const juce::String& source)
{
    return lookup (source);
}

juce::String tr (const char* source, const juce::String& a)
{
    // Placeholders are filled after the lookup, so the key contains the literal "%1" and each
    // translation may put it where its grammar needs it.
    return tr (source).replace ("%1", a);
}

juce::String tr (const char* source, const juce::String& a, const juce::String& b)
{
    return tr (source).replace ("%1", a).replace ("%2", b);
}

bool hasTranslation (const juce::String& text)
{
    const auto& t = table();
    return t.byGerman.find (text.toStdString()) != t.byGerman.end();
}

juce::String germanSource (const juce::String& text)
{
    return germanSourceIn (table(), text);
}

int languageSetting()
{
    // -2 marks the unread state because -1 is itself a valid setting, "follow the system".
    const int cached = setting.load();
    if (cached != -2)
        return cached;

    int v = -1;
    if (auto file = openSettings())
        v = file->getIntValue ("language", -1);
    // Any negative value becomes -1 and anything above 6 becomes 6, which keeps the result a valid
    // table column or the system marker.
    v = v < 0 ? -1 : juce::jmin (v, 6);
    setting.exchange (v);
    return v;
}

namespace detail
{
juce::String localeLanguageCode()
{
    for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const char* value = std::getenv (name);
        if (value == nullptr || *value == 0)
            continue;
        // LANGUAGE may hold a priority list ("de:en"); its first entry wins.
        auto code = juce::String::fromUTF8 (value).upToFirstOccurrenceOf (":", false, false).trim();
        // An empty first entry, as in ":en", does not end the search; the next variable is tried.
        if (code.isNotEmpty())
            return code;
    }
    return {};
}

int languageFromCode (const juce::String& code)
{
    // Two letters suffice, so "de_DE.UTF-8" gives German and "zh_TW" Chinese. "C", "POSIX" and an
    // empty code end up as English.
    const auto c = code.toLowerCase().substring (0, 2);
    if (c == "de") return german;
    if (c == "es") return spanish;
    if (c == "fr") return french;
    if (c == "zh") return chinese;
    if (c == "ja") return japanese;
    if (c == "ru") return russian;
    return english;
}

juce::String translateWith (const juce::String& tsv, const juce::String& text, int lang)
{
    return text.isEmpty() ? text : lookupIn (buildTable (tsv), text, lang);
}

juce::String germanSourceWith (const juce::String& tsv, const juce::String& text)
{
    return germanSourceIn (buildTable (tsv), text);
}

int rowCountOf (const juce::String& tsv)
{
    return (int) buildTable (tsv).rows.size();
}

void resetCachesForTesting()
{
    setting.store (-2);
    spacingSetting.store (-1);
    ostrel::letterSpacing() = 0.0f;
}
} // namespace detail

int systemLanguage()
{
    return detail::languageFromCode (detail::localeLanguageCode());
}

int effectiveLanguage()
{
    const int s = languageSetting();
    return s >= 0 ? s : systemLanguage();
}

void setLanguageSetting (int value)
{
    // Must be read before the cache changes. Comparing effective languages means that going from
    // "system" to German on a German system stores the value without notifying anyone.
    const int before = effectiveLanguage();
    value = value < 0 ? -1 : juce::jmin (value, 6);
    setting.exchange (value);

    if (auto file = openSettings())
    {
        file->setValue ("language", value);
        file->saveIfNeeded();
    }

    if (effectiveLanguage() != before)
        languageBroadcaster().sendSynchronousChangeMessage();
}

juce::String languageName (int lang)
{
    switch (lang)
    {
        case english:  return "English";
        case spanish:  return juce::String::fromUTF8 ("Español");
        case french:   return juce::String::fromUTF8 ("Français");
        case chinese:  return juce::String::fromUTF8 ("中文");
        case japanese: return juce::String::fromUTF8 ("日本語");
        case russian:  return juce::String::fromUTF8 ("Русский");
        default:       return "Deutsch";
    }
}

int letterSpacingSetting()
{
    const int cached = spacingSetting.load();
    if (cached >= 0)
        return cached;

    int v = 0;
    if (auto file = openSettings())
        v = file->getIntValue ("letterSpacing", 0);
    v = juce::jlimit (0, 2, v);
    spacingSetting.exchange (v);
    // Reading the setting also publishes the kerning factor, which stays 0 until this first read
    // or a change of step.
    ostrel::letterSpacing() = spacingFactor (v);
    return v;
}

void setLetterSpacingSetting (int step)
{
    step = juce::jlimit (0, 2, step);
    // This comparison also loads the stored step if it has not been read yet, so an unchanged step
    // causes neither a write nor a notification.
    if (step == letterSpacingSetting())
        return;

    spacingSetting.exchange (step);
    ostrel::letterSpacing() = spacingFactor (step);
    if (auto file = openSettings())
    {
        file->setValue ("letterSpacing", step);
        file->saveIfNeeded();
    }
    languageBroadcaster().sendSynchronousChangeMessage();
}

juce::ChangeBroadcaster& languageBroadcaster()
{
    static juce::ChangeBroadcaster broadcaster;
    return broadcaster;
}

} // namespace trova

namespace ostrel
{
float& letterSpacing()
{
    static float factor = 0.0f;
    return factor;
}
} // namespace ostrel
