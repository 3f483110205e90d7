// Keeps the built-in table honest: every German literal handed to tr() in the sources has a full
// row, and no key stands twice.
#include "i18n/I18n.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace
{
struct TableFile
{
    std::map<std::string, int> keyLine;
    std::vector<std::string> problems;
};

TableFile readTableFile()
{
    TableFile t;
    const auto file = trova::test::sourceDir().getChildFile ("resources/translations.tsv");
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    int lineNo = 0;
    for (const auto& line : lines)
    {
        ++lineNo;
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        juce::StringArray fields;
        fields.addTokens (line, "\t", "");
        // The key as the table reads it: "\n" and "\t" in a cell stand for a line break and a tab.
        const auto key = fields[0].replace ("\\n", "\n").replace ("\\t", "\t").toStdString();
        if (fields.size() < 7)
            t.problems.push_back ("line " + std::to_string (lineNo) + " has " + std::to_string (fields.size())
                                  + " fields: " + key);
        for (int i = 0; i < juce::jmin (7, fields.size()); ++i)
            if (fields[i].trim().isEmpty())
                t.problems.push_back ("line " + std::to_string (lineNo) + " has an empty column " + std::to_string (i)
                                      + ": " + key);
        if (! t.keyLine.emplace (key, lineNo).second)
            t.problems.push_back ("key twice (lines " + std::to_string (t.keyLine[key]) + " and "
                                  + std::to_string (lineNo) + "): " + key);
    }
    return t;
}

// The C++ escapes a tr() literal may use, turned into the characters the table key holds.
std::string unescapeLiteral (const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\\' && i + 1 < s.size())
        {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        else
            out += s[i];
    }
    return out;
}

bool containsLetter (const juce::String& s)
{
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isLetter (*p))
            return true;
    return false;
}
} // namespace

TEST (TranslationTable, EveryRowIsCompleteAndUnique)
{
    const auto t = readTableFile();
    EXPECT_GT (t.keyLine.size(), 0u);
    for (const auto& p : t.problems)
        ADD_FAILURE() << p;
}

TEST (TranslationTable, FileStartsWithItsTwoCommentLines)
{
    juce::StringArray lines;
    lines.addLines (trova::test::sourceDir().getChildFile ("resources/translations.tsv").loadFileAsString());
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], juce::String::fromUTF8 ("# Trovalin Übersetzungen: Deutsch (Original) | English | Español | Français | 中文 | 日本語 | Русский"));
    EXPECT_EQ (lines[1], juce::String::fromUTF8 ("# Fehlt eine Spalte, gilt Englisch, sonst Deutsch. Platzhalter %1 %2 %3 bleiben stehen."));
}

TEST (TranslationTable, EveryTranslatedLiteralInTheSourcesHasARow)
{
    const auto table = readTableFile();
    // tr ("...") itself, and the helpers that translate a literal and remember its source.
    const std::regex call (R"re((?:(?:^|[^A-Za-z0-9_])tr\s*\(\s*|setTranslated(?:Text|Tip)\s*\([^;"]*)"((?:[^"\\]|\\.)*)\")re");

    const auto src = trova::test::sourceDir().getChildFile ("src");
    for (const auto& entry : juce::RangedDirectoryIterator (src, true, "*.cpp;*.h", juce::File::findFiles))
    {
        const auto text = entry.getFile().loadFileAsString().toStdString();
        for (auto it = std::sregex_iterator (text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
        {
            const auto key = unescapeLiteral ((*it)[1].str());
            if (! containsLetter (juce::String::fromUTF8 (key.c_str())))
                continue; // symbols and separators pass through untranslated
            if (table.keyLine.find (key) == table.keyLine.end())
                ADD_FAILURE() << entry.getFile().getFileName() << ": no row for \"" << key << "\"";
            EXPECT_TRUE (trova::hasTranslation (juce::String::fromUTF8 (key.c_str()))) << key;
        }
    }
}
