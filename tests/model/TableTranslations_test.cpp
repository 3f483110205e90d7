// The parameter tables hold German texts as data, which no scan of tr() literals
// sees: every one of them that contains a letter must have its row.
#include "model/CellColours.h"
#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "model/ModTargets.h"
#include "model/SynthParams.h"

#include "i18n/I18n.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace trova;

namespace
{

// Decides which texts need a row: one letter anywhere is enough, while an empty text or one of
// digits and signs alone is skipped. Steps through whole characters, not bytes.
bool hasLetter (const juce::String& s)
{
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isLetter (*p))
            return true;
    return false;
}

void collect (std::set<std::string>& texts, const ParamSpec& s)
{
    texts.insert (s.label);
    for (const char* c : s.choices)
        texts.insert (c);
}

} // namespace

TEST (TableTranslations, EveryTableTextHasARow)
{
    std::set<std::string> texts;

    for (int i = 0; i < kNumParams; ++i)
        collect (texts, spec ((P) i));
    for (int i = 0; i < drum::kNumPadParams; ++i)
        collect (texts, synthSpec ((drum::PadParam) i));
    for (int i = 0; i < kNumMasterParams; ++i)
    {
        collect (texts, masterSpec ((MP) i));
        texts.insert (masterGroup ((MP) i));
    }
    for (const char* s : syncNames())
        texts.insert (s);
    for (const auto& [p, label] : modTargets())
        texts.insert (label);
    // Colours are asked for from 1 to kNumCellColours inclusive; 0 is left out.
    for (int c = 1; c <= kNumCellColours; ++c)
        texts.insert (cellColourName (c));

    int checked = 0;
    for (const auto& t : texts)
    {
        // The set holds raw UTF-8 bytes, which must be decoded as such or umlauts would not match
        // the lookup text.
        const auto text = juce::String::fromUTF8 (t.c_str());
        if (! hasLetter (text))
            continue;
        ++checked;
        EXPECT_TRUE (hasTranslation (text)) << "no translation row for \"" << t << "\"";
    }
    // Keeps the test from passing on empty tables, where the loop would check nothing. Equal texts
    // count once, since they come from a set.
    EXPECT_GT (checked, 150);
}
