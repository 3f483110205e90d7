// Arbitrary text as a kit file: the reader must never crash, must leave every
// value in its range and finite, and a kit once written must read back and write
// again to the same text.
#include "model/Kit.h"
#include "model/SafeXml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

void require (bool ok, const char* what)
{
    if (! ok)
    {
        fprintf (stderr, "kit invariant broken: %s\n", what);
        std::abort();
    }
}

// A negative zero would be written with its sign and sorts equal to +0: the reader stores none.
bool within (float v, float lo, float hi)
{
    return std::isfinite (v) && v >= lo && v <= hi && ! (v == 0.0f && std::signbit (v));
}

void checkSlot (const trova::ModSlot& m, int maxSource, bool master)
{
    require (m.source >= 0 && m.source <= maxSource, "slot source");
    require (m.cc >= 0 && m.cc <= 127, "slot cc");
    require (within (m.amount, -1.0f, 1.0f), "slot amount");

    if (master)
        require (m.target >= -1 && m.target < trova::kNumMasterParams, "master target");
    else
        require (m.target == -1 || (m.target >= 0 && m.target < trova::kNumParams)
                     || (m.target >= trova::kSynthTargetBase && m.target < trova::kSynthTargetBase + drum::kNumPadParams),
                 "cell target");
}

void checkKit (const trova::Kit& k)
{
    require (k.rows >= 1 && k.rows <= 8 && k.columns >= 1 && k.columns <= 16, "grid");

    for (const auto& c : k.cells)
    {
        require (c.keyLow >= -1 && c.keyLow <= 127 && c.keyHigh >= c.keyLow && c.keyHigh <= 127, "keys");

        for (int i = 0; i < trova::kNumParams; ++i)
        {
            const auto& s = trova::spec ((trova::P) i);
            require (within (c.params[(size_t) i], s.min, s.max), "cell parameter");
        }

        for (int p = 0; p < drum::kNumPadParams; ++p)
        {
            const auto& s = trova::synthSpec ((drum::PadParam) p);
            require (within (drum::getValue (c.synth, (drum::PadParam) p), s.min, s.max), "synth parameter");
        }

        for (const auto& m : c.mods)
            checkSlot (m, 9, false);

        for (const auto& l : c.layers)
            require (l.velLow >= 0 && l.velLow <= 127 && l.velHigh >= l.velLow && l.velHigh <= 127, "layer velocity");

        for (size_t i = 0; i < c.slices.size(); ++i)
        {
            require (within (c.slices[i], 0.0f, 1.0f), "slice");
            require (i == 0 || c.slices[i - 1] <= c.slices[i], "slice order");
        }

        require (c.colour >= 0 && c.colour <= 12, "colour");
        require (within (c.sliceSens, 0.0f, 1.0f), "slice sensitivity");
        require (c.sliceBars >= 0 && c.sliceBars <= 64 && c.sliceGrid >= 0 && c.sliceGrid <= 64, "slice bars/grid");
        require (c.sliceTarget >= -1 && c.sliceTarget <= 127 && c.sliceCount >= 0 && c.sliceCount <= 128, "slice target");
    }

    for (const auto& m : k.masterMods)
        checkSlot (m, 6, true);

    for (const auto& p : k.masterParams)
        require (std::isfinite (p.second) && ! (p.second == 0.0f && std::signbit (p.second)), "master value");

    for (const auto& m : k.mappings)
    {
        require (m.cc >= 0 && m.cc <= 127 && m.channel >= 0 && m.channel <= 16, "mapping cc/channel");
        require (m.slot == -1 || (m.slot >= 0 && m.slot < trova::kNumCells && m.param >= 0 && m.param < trova::kNumParams),
                 "mapping target");
    }
}

juce::String written (const trova::Kit& k)
{
    return k.toXml (juce::File ("/fuzz/kits"))->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The way a kit file reaches the reader: bytes to text (BOMs, UTF-16), then XML.
    const auto text = juce::String::createStringFromData (data, (int) size);
    auto xml = trova::parseXmlSafely (text);

    if (xml == nullptr)
        return 0;

    const auto kit = trova::Kit::fromXml (*xml);
    checkKit (kit);

    // One write and read settles what a file may leave unsaid (a cell whose only
    // difference is a slot without source and target is written, that slot is not);
    // from then on writing and reading must not change anything.
    auto once = trova::parseXmlSafely (written (kit));
    require (once != nullptr, "written kit parses");
    const auto settled = trova::Kit::fromXml (*once);
    checkKit (settled);

    const auto first = written (settled);
    auto again = trova::parseXmlSafely (first);
    require (again != nullptr, "written kit parses");

    const auto kit2 = trova::Kit::fromXml (*again);
    checkKit (kit2);

    const auto second = written (kit2);
    if (second != first)
    {
        int k = 0;
        while (k < first.length() && k < second.length() && first[k] == second[k])
            ++k;
        const int at = juce::jmax (0, k - 40);
        fprintf (stderr, "first:  %s\nsecond: %s\n", first.substring (at, at + 160).toRawUTF8(),
                 second.substring (at, at + 160).toRawUTF8());
    }
    require (second == first, "write/read/write is stable");
    return 0;
}
