// The host state block ("TrovalinState": host parameters, kit, editor layout) and the editor's
// stored layout.
#include "processor/TrovalinProcessor.h"

#include "model/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr std::uint32_t stateMagic = 0x21324356; // "VC2!", the framework's XML block
// Two 32-bit little-endian words, the magic and the text length.
constexpr int headerBytes = 8;

// The default is limited like a stored value. Limiting happens in 64 bits before the cast, so a
// parsed number beyond the int range ends at lo or hi instead of wrapping.
int readInt (const juce::XmlElement& e, const char* name, int def, int lo, int hi)
{
    if (! e.hasAttribute (name))
        return std::clamp (def, lo, hi);
    return (int) std::clamp (trova::parseXmlInteger (e.getStringAttribute (name)), (juce::int64) lo, (juce::int64) hi);
}

// Reads what writeUi() writes. A missing attribute takes its default and numbers are limited to
// their range, so a partial or older element still gives a complete layout.
TrovalinProcessor::UiState readUi (const juce::XmlElement& e)
{
    TrovalinProcessor::UiState u;
    constexpr int lastCell = trova::kNumCells - 1;
    u.focus = readInt (e, "focus", 0, 0, lastCell);

    u.selection.clear();
    juce::StringArray pieces;
    pieces.addTokens (e.getStringAttribute ("selection"), ",", "");
    for (const auto& piece : pieces)
    {
        if (piece.isEmpty())
            continue;
        // Indices out of range are limited, not dropped: "3,,999" selects cell 3 and the last
        // cell.
        const auto cell = std::clamp (trova::parseXmlInteger (piece), (juce::int64) 0, (juce::int64) lastCell);
        u.selection.push_back ((int) cell);
    }
    // The selection is never left empty; the focus cell, already limited, stands in.
    if (u.selection.empty())
        u.selection.push_back (u.focus);

    u.panel = readInt (e, "panel", 0, 0, 14);
    u.relative = e.getBoolAttribute ("relative", false);
    u.browserFolder = e.getStringAttribute ("browserFolder");
    u.browserLarge = e.getBoolAttribute ("browserLarge", false);
    u.scale = readInt (e, "scale", 100, 60, 200);
    u.keyboard = e.getBoolAttribute ("keyboard", false);
    // Panel 1 was the browser before it became a sidebar.
    u.browserOpen = e.getBoolAttribute ("browserOpen", u.panel == 1);
    // Must follow the browserOpen line, whose default looks at the stored panel. A layout with
    // panel 1 and no browserOpen thus becomes panel 0 with the sidebar open.
    if (u.panel == 1)
        u.panel = 0;
    u.browserWidth = readInt (e, "browserWidth", 340, 260, 520);
    u.browserOverlay = e.getBoolAttribute ("browserOverlay", false);
    u.midiSelect = e.getBoolAttribute ("midiSelect", false);
    return u;
}

// The attribute names have to match those in readUi(); a name changed on one side alone would make
// that setting fall back to its default on loading.
void writeUi (juce::XmlElement& e, const TrovalinProcessor::UiState& u)
{
    juce::StringArray selection;
    for (const int c : u.selection)
        selection.add (juce::String (c));

    e.setAttribute ("focus", u.focus);
    e.setAttribute ("selection", selection.joinIntoString (","));
    e.setAttribute ("panel", u.panel);
    e.setAttribute ("relative", u.relative ? 1 : 0);
    e.setAttribute ("browserFolder", u.browserFolder);
    e.setAttribute ("browserLarge", u.browserLarge ? 1 : 0);
    e.setAttribute ("scale", u.scale);
    e.setAttribute ("keyboard", u.keyboard ? 1 : 0);
    e.setAttribute ("browserOpen", u.browserOpen ? 1 : 0);
    e.setAttribute ("browserWidth", u.browserWidth);
    e.setAttribute ("browserOverlay", u.browserOverlay ? 1 : 0);
    e.setAttribute ("midiSelect", u.midiSelect ? 1 : 0);
}

// The framework's block (magic, length, UTF-8 XML, zero), read without trusting any of it: the
// stated length is cut to the block, and the text is checked before the parser sees it.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int size)
{
    if (data == nullptr || size <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    // Read as signed, so a stated length of 2^31 or more turns negative and is rejected with zero.
    const auto stated = (std::int32_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (stated <= 0)
        return {};

    // A block of 108 bytes that states 5000 is read as 100 bytes. The size check above keeps the
    // subtraction positive.
    const auto length = std::min ((std::size_t) stated, (std::size_t) (size - headerBytes));
    return trova::parseXmlBytes (bytes + headerBytes, length);
}

} // namespace

//==============================================================================
TrovalinProcessor::UiState TrovalinProcessor::getUiState() const
{
    auto k = lockKit();
    return k->ui;
}

void TrovalinProcessor::setUiState (const UiState& state)
{
    auto k = lockKit();
    k->ui = state;
    // Called with the kit lock still held, as in setStateInformation().
    refreshForwarding();
}

//==============================================================================
void TrovalinProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    juce::XmlElement root ("TrovalinState");
    root.setAttribute ("version", "1");

    // The parameter tree's own lock, released before the kit lock is taken.
    const auto tree = parameters.copyState();

    std::unique_ptr<juce::XmlElement> kitXml;
    auto uiXml = std::make_unique<juce::XmlElement> ("Ui");
    {
        // Kit file, kit and layout are written under one lock, so the saved state shows all three
        // at the same moment.
        auto k = lockKit();
        root.setAttribute ("kitFile", k->kitFile);
        const auto& file = k->kitFile;
        const auto base = juce::File::isAbsolutePath (file) ? juce::File (file).getParentDirectory() : juce::File();
        kitXml = k->kit.toXml (base);
        writeUi (*uiXml, k->ui);
    }

    if (tree.isValid())
        if (auto treeXml = tree.createXml())
            root.addChildElement (treeXml.release());
    // release() hands the elements to root, which owns and deletes its children.
    root.addChildElement (kitXml.release());
    root.addChildElement (uiXml.release());

    copyXmlToBinary (root, dest);
}

// A block that cannot be read changes nothing. Otherwise the parameters, the layout and the kit
// are restored in that order. A missing Ui element keeps the present layout, whereas a missing
// TrovaKit element resets the kit to a default one.
void TrovalinProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TrovalinState"))
        return;

    // Host parameters. Only numbers reach the parameters: for a PARAM whose value is not finite
    // the parameter's current value is put in its place. (A parameter the tree does not list
    // takes its default, as the framework restores it.)
    const auto treeType = parameters.state.getType();
    if (const auto* stored = trova::childIgnoringCase (*xml, treeType.toString()))
    {
        // The tree is rebuilt with just id and value for each PARAM, so other tags and attributes
        // never reach the parameters.
        juce::ValueTree tree (treeType);
        for (const auto* param : stored->getChildIterator())
        {
            if (! param->getTagName().equalsIgnoreCase ("PARAM") || ! param->hasAttribute ("id"))
                continue;

            juce::ValueTree entry ("PARAM");
            entry.setProperty ("id", param->getStringAttribute ("id"), nullptr);
            if (param->hasAttribute ("value"))
            {
                double v = param->getDoubleAttribute ("value");
                if (! std::isfinite (v))
                {
                    auto* current = parameters.getParameter (param->getStringAttribute ("id"));
                    if (current == nullptr)
                        continue;
                    // getValue() is normalised to 0..1 while the tree holds real units, hence the
                    // conversion. An unknown id has no current value to use, so its entry is left
                    // out.
                    v = (double) current->convertFrom0to1 (current->getValue());
                }
                entry.setProperty ("value", v, nullptr);
            }
            tree.appendChild (entry, nullptr);
        }
        parameters.replaceState (tree);
    }

    if (const auto* uiXml = trova::childIgnoringCase (*xml, "Ui"))
        setUiState (readUi (*uiXml));

    int g = 0;
    {
        auto k = lockKit();

        if (const auto* kitXml = trova::childIgnoringCase (*xml, "TrovaKit"))
            k->kit = trova::Kit::fromXml (*kitXml);
        else
            k->kit = trova::Kit();

        const auto stored = xml->getStringAttribute ("kitFile");
        // Only a path starting with "/" or "~" is kept; a relative one such as "kits/a" becomes an
        // empty string instead of being joined to the working directory.
        const bool absolute = stored.startsWithChar ('/') || stored.startsWithChar ('~');
        k->kitFile = absolute ? juce::File (stored).getFullPathName() : juce::String();
        // Raised under the same lock that swaps the kit, and copied to g, so queueResolve() below
        // receives the number belonging to this very kit even if another load follows.
        g = ++k->generation;
        k->learnMode = LearnMode::none;
        endPreviewForReplacementLocked (*k);
        refreshForwarding();
    }

    publish();
    broadcaster.sendChangeMessage();
    queueResolve (g);
}
