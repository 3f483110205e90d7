#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trova
{

/** Re-translates a live component tree in place into the effective language: every tooltip,
    label text, button text and combo-box item below `root` (itself included). Each component
    remembers in its properties which German source it showed as which text, so a translation
    shared by several German texts still goes back to the right one, and a text its owner has
    put in since is taken as the new source. A component whose properties hold "noTranslate"
    is skipped with everything below it; a label being edited keeps its text. Message thread only. */
void retranslate (juce::Component& root);

/** Show the translation of `source` and remember the German text behind it, so that a language
    change goes back to the right source even where two sources share one translation. */
void setTranslatedTip (juce::Component& c, juce::SettableTooltipClient& client, const char* source);
void setTranslatedText (juce::Button& b, const char* source);
void setTranslatedText (juce::Label& l, const char* source);

/** The property names the walk uses (created once). Owners set `noTranslate` to any value on a
    component whose texts they manage themselves. */
namespace retranslateIds
{
const juce::Identifier& textSource();  // "trTextSrc"
const juce::Identifier& textShown();   // "trTextOut"
const juce::Identifier& tipSource();   // "trTipSrc"
const juce::Identifier& tipShown();    // "trTipOut"
const juce::Identifier& itemSources(); // "trItemsSrc": source and shown text of item 0, item 1, ...
const juce::Identifier& noTranslate(); // "noTranslate"
} // namespace retranslateIds

} // namespace trova
