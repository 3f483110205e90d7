/*
 * Turns grid cells into clipboard text and back. Writing filters and sorts the requested indices,
 * copies those cells into an otherwise default kit and stores the index list beside it; reading
 * runs the cheap text test, then the XML parse, then takes the list and the kit. A cell keeps its
 * index in both directions, so only the list tells a copied cell from a default one.
 */
#include "processor/PasteCells.h"

#include "model/SafeXml.h"

#include <algorithm>
#include <limits>

namespace trova
{
namespace
{
// White space, an optional sign ('+' too, unlike the framework's integer rule), then the digits up
// to the first other character; no digits read as 0.
juce::int64 slotNumber (const juce::String& token)
{
    auto rest = token.trimStart();
    const bool negative = rest.startsWithChar ('-');
    if (negative || rest.startsWithChar ('+'))
        rest = rest.substring (1);
    // An empty rest yields the terminating null here, so a lone "-" reads as 0. With digits, "-3"
    // gives -3, which the caller's range test drops.
    if (! (rest[0] >= '0' && rest[0] <= '9'))
        return 0;
    const auto v = parseXmlInteger (rest);
    return negative ? -v : v;
}
} // namespace

bool looksLikeCellClipboard (const juce::String& text)
{
    return text.trimStart().startsWith ("<?xml") && text.contains ("<TrovalinZellen");
}

std::optional<CellClipboard> parseCellClipboard (const juce::String& text)
{
    if (! looksLikeCellClipboard (text))
        return std::nullopt;

    const auto* utf8 = text.toRawUTF8();
    const auto xml = parseXmlBytes (utf8, std::strlen (utf8));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TrovalinZellen"))
        return std::nullopt;

    const auto* kitElement = childIgnoringCase (*xml, "TrovaKit");
    if (kitElement == nullptr)
        return std::nullopt;

    CellClipboard result;
    juce::StringArray tokens;
    tokens.addTokens (xml->getStringAttribute ("slots"), ",", "");
    for (const auto& token : tokens)
    {
        // Without this, the gap in "3,,5" would read as 0 and select cell 0 as well.
        if (token.isEmpty())
            continue;
        const auto v = slotNumber (token);
        if (v >= 0 && v < kNumCells)
            result.slots.push_back ((int) v);
    }
    if (result.slots.empty())
        return std::nullopt;

    std::sort (result.slots.begin(), result.slots.end());
    result.kit = Kit::fromXml (*kitElement);
    return result;
}

juce::String cellClipboardText (const Kit& kit, std::vector<int> cells)
{
    cells.erase (std::remove_if (cells.begin(), cells.end(), [] (int c) { return c < 0 || c >= kNumCells; }),
                 cells.end());
    std::sort (cells.begin(), cells.end());
    // unique only drops neighbours, so the sort has to come first: {5, 200, 3, 5} ends as 3, 5.
    cells.erase (std::unique (cells.begin(), cells.end()), cells.end());

    Kit copy;
    juce::StringArray slots;
    for (const int c : cells)
    {
        copy.cells[(size_t) c] = kit.cells[(size_t) c];
        slots.add (juce::String (c));
    }

    juce::XmlElement root ("TrovalinZellen");
    root.setAttribute ("version", "1");
    root.setAttribute ("slots", slots.joinIntoString (","));
    // The root takes ownership of the released element.
    root.addChildElement (copy.toXml().release());
    return root.toString();
}

} // namespace trova
