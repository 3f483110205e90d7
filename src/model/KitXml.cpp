// The "TrovaKit" element: what kit files, cell presets, the host state and the
// cell clipboard carry. The writer's element and attribute order is part of the
// format; the reader never fails, clamps every value and treats a number that is
// not finite (JUCE reads "nan" and "inf") as absent.
#include "model/Kit.h"

#include "model/SafeXml.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace trova
{
namespace
{

// Must give the same keys as the Kit constructor. The writer leaves out cells that match it and
// the reader uses it for a missing "keyLow", so a mismatch would shift notes on a round trip. Cell
// 0 gives 36, cell 91 gives 127, cell 92 gives -1.
int defaultKeyOf (int cell) noexcept
{
    const int note = kFirstDefaultKey + cell;
    return note <= 127 ? note : -1;
}

bool isDefaultSlot (const ModSlot& m) noexcept
{
    return m.source == 0 && m.target == kNoTarget && m.cc == 74 && m.amount == 0.0f && ! m.off;
}

// "off" is not tested, so a slot that is switched off but otherwise set is still written. The
// range check on target is what allows toXml to cast it to MP.
bool isMasterSlotActive (const ModSlot& m) noexcept
{
    return m.source > 0 && m.target >= 0 && m.target < kNumMasterParams && m.amount != 0.0f;
}

// Decides whether toXml writes the cell at all. A cell left out comes back from the Kit
// constructor, so the tests here compare against what that constructor sets.
bool differsFromDefault (const Cell& c, int k)
{
    if (! c.layers.empty() || ! c.name.isEmpty())
        return true;

    // By default both keys are equal, so cell 0 on 36..36 passes while 36..37 counts as changed.
    if (c.keyLow != defaultKeyOf (k) || c.keyHigh != c.keyLow)
        return true;

    for (int i = 0; i < kNumParams; ++i)
        if (! (c.params[(size_t) i] == spec ((P) i).def)) // NaN counts as different
            return true;

    for (const auto& m : c.mods)
        if (! isDefaultSlot (m))
            return true;

    return c.source == Source::synth || c.mute || c.solo || c.colour != 0;
}

juce::String relativeFor (const SampleRef& ref, const juce::File& base)
{
    // A stored path that is not absolute cannot be related to anything; keep what was stored.
    if (base == juce::File() || ref.path.isEmpty() || ! juce::File::isAbsolutePath (ref.path))
        return ref.relative;

    // Forward slashes keep the stored text the same on every platform. With base /a/kits, the path
    // /a/lib/kick.wav becomes "../lib/kick.wav".
    return juce::File (ref.path).getRelativePathFrom (base).replaceCharacter ('\\', '/');
}

void writeRef (juce::XmlElement& e, const SampleRef& ref, const juce::File& base)
{
    e.setAttribute ("file", ref.file);
    e.setAttribute ("path", ref.path);

    const auto rel = relativeFor (ref, base);
    if (rel.isNotEmpty())
        e.setAttribute ("relative", rel);

    // Goes out as text because setAttribute takes numbers only as int or double; readRef gets it
    // back through the 64-bit readLarge.
    e.setAttribute ("size", juce::String (ref.size));
    e.setAttribute ("md5", ref.md5);
}

juce::String slicesText (const std::vector<float>& slices)
{
    juce::StringArray parts;
    for (auto s : slices)
        parts.add (juce::String ((double) s, 6));
    return parts.joinIntoString (",");
}

void writeCell (juce::XmlElement& root, const Cell& c, int k, const juce::File& base)
{
    auto* e = root.createNewChildElement ("Cell");
    e->setAttribute ("slot", k);

    if (c.name.isNotEmpty())
        e->setAttribute ("name", c.name);

    e->setAttribute ("keyLow", c.keyLow);
    e->setAttribute ("keyHigh", c.keyHigh);

    for (int i = 0; i < kNumParams; ++i)
        e->setAttribute (spec ((P) i).id, (double) c.params[(size_t) i]);

    // From here to "source", an attribute is written only when it differs from what the reader
    // assumes in its absence: off, colour 0, sample.
    if (c.mute)
        e->setAttribute ("mute", 1);
    if (c.solo)
        e->setAttribute ("solo", 1);
    if (c.colour > 0)
        e->setAttribute ("colour", c.colour);
    if (c.source == Source::synth)
        e->setAttribute ("source", 1);
    if (! c.slices.empty())
        e->setAttribute ("slices", slicesText (c.slices));

    e->setAttribute ("sliceSens", (double) c.sliceSens);
    e->setAttribute ("sliceBars", c.sliceBars);

    if (c.sliceGrid > 0)
        e->setAttribute ("sliceGrid", c.sliceGrid);

    // The count is stored only together with a target; without them the reader falls back to -1
    // and 0.
    if (c.sliceTarget >= 0)
    {
        e->setAttribute ("sliceTarget", c.sliceTarget);
        e->setAttribute ("sliceCount", c.sliceCount);
    }

    // Only a cell that plays the synth carries this element. For other cells the reader leaves the
    // sound as the Cell constructor set it.
    if (c.source == Source::synth)
    {
        auto* s = e->createNewChildElement ("Synth");
        for (int p = 0; p < drum::kNumPadParams; ++p)
            s->setAttribute (drum::kPadParamIds[p], (double) drum::getValue (c.synth, (drum::PadParam) p));
    }

    for (int i = 0; i < kNumModSlots; ++i)
    {
        const auto& m = c.mods[(size_t) i];
        // A slot is skipped only when both source and target are unset, so a half-finished
        // assignment survives. Because of the gaps each element carries its index: with slots 0
        // and 3 in use, the two elements say 0 and 3.
        if (m.source == 0 && m.target < 0)
            continue;

        auto* me = e->createNewChildElement ("Mod");
        me->setAttribute ("index", i);
        me->setAttribute ("source", m.source);

        const auto target = targetToText (m.target);
        if (target.isNotEmpty())
            me->setAttribute ("target", target);

        me->setAttribute ("cc", m.cc);
        me->setAttribute ("amount", (double) m.amount);
        if (m.off)
            me->setAttribute ("off", 1);
    }

    for (const auto& layer : c.layers)
    {
        auto* le = e->createNewChildElement ("Layer");
        le->setAttribute ("velLow", layer.velLow);
        le->setAttribute ("velHigh", layer.velHigh);
        le->setAttribute ("rr", layer.rr);
        writeRef (*le, layer.ref, base);
    }
}

//==============================================================================
// Reading. Attribute names match exactly, tag names without regard to case.

bool tagIs (const juce::XmlElement& e, const char* tag)
{
    return e.getTagName().equalsIgnoreCase (tag);
}

// The first match in document order wins and later ones are ignored. The result still belongs to
// the parent; null means there is none.
const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* tag)
{
    for (auto* c : parent.getChildIterator())
        if (tagIs (*c, tag))
            return c;
    return nullptr;
}

juce::int64 readLarge (const juce::XmlElement& e, const char* name, juce::int64 def)
{
    // Testing for the attribute first separates an absent one, which gives def, from one that is
    // present but empty, which goes to the parser. The pointer refers to the text inside the
    // element, so nothing is copied.
    const auto* value = e.hasAttribute (name) ? &e.getStringAttribute (name) : nullptr;
    return value != nullptr ? parseXmlInteger (*value) : def;
}

int readInt (const juce::XmlElement& e, const char* name, int def)
{
    const auto v = readLarge (e, name, def);
    // Clamped while still 64 bits wide: 3000000000 becomes 2147483647, where a plain cast would
    // wrap to a negative number.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), v);
}

int readInt (const juce::XmlElement& e, const char* name, int def, int lo, int hi)
{
    return juce::jlimit (lo, hi, readInt (e, name, def));
}

// Negative zero ("-0", "-.0", or a value too small for a float such as -1e-50) passes
// every clamp unchanged, sorts equal to +0 and is written with its sign, so a kit would
// not write back the same text it was read from. Adding +0 turns -0 into +0 and leaves
// every other value as it is.
float withoutNegativeZero (float v) noexcept
{
    return v + 0.0f;
}

// A number as a float. Present but not a number reads 0 (as JUCE reads it); a
// value that is not finite, or not finite as a float, counts as absent.
float readFloat (const juce::XmlElement& e, const char* name, float def)
{
    if (! e.hasAttribute (name))
        return def;

    const double v = parseXmlNumber (e.getStringAttribute (name));
    // This has to come before the cast. 1e39 is finite as a double but lies beyond FLT_MAX, and
    // converting it to float would be undefined.
    if (! std::isfinite (v) || std::abs (v) > (double) FLT_MAX)
        return def;

    return withoutNegativeZero ((float) v);
}

float readFloat (const juce::XmlElement& e, const char* name, float def, float lo, float hi)
{
    // The inner call never returns a parsed NaN or infinity, so the limits see either a finite
    // number or the caller's default.
    return juce::jlimit (lo, hi, readFloat (e, name, def));
}

void readRef (const juce::XmlElement& e, SampleRef& ref)
{
    ref.file = e.getStringAttribute ("file");
    ref.path = e.getStringAttribute ("path");
    ref.relative = e.getStringAttribute ("relative");
    ref.md5 = e.getStringAttribute ("md5");
    ref.size = readLarge (e, "size", 0);
}

// Returns the values in the order of the text; readCell sorts them afterwards.
std::vector<float> readSlices (const juce::String& text)
{
    std::vector<float> slices;
    juce::StringArray pieces;
    pieces.addTokens (text, ",", "");

    for (const auto& piece : pieces)
    {
        // An empty piece, as in "0.1,,0.5", must not turn into an extra slice.
        if (piece.isEmpty())
            continue;

        const double v = parseXmlNumber (piece);
        if (! std::isfinite (v)) // a NaN would also break the sort below
            continue;

        // Clamped as a double and only then narrowed, so 1e300 becomes 1 without overflowing a
        // float. Infinity was dropped above rather than clamped.
        slices.push_back (withoutNegativeZero ((float) juce::jlimit (0.0, 1.0, v)));
    }

    return slices;
}

// Cell and master slots share their element form; they differ in the source range, the
// controller default and how a target is named.
template <typename TargetFromText>
void readModSlots (const juce::XmlElement& e, std::array<ModSlot, kNumModSlots>& slots, int maxSource, int ccDefault,
                   TargetFromText&& targetOf)
{
    for (const auto* m : e.getChildIterator())
    {
        if (! tagIs (*m, "Mod") || ! m->hasAttribute ("index"))
            continue;

        const int index = readInt (*m, "index", -1);
        // A bad index drops the element. Clamping would turn index 9 into 7 and overwrite a valid
        // slot.
        if (index < 0 || index >= kNumModSlots)
            continue;

        // Starts from a fresh slot, so when an index occurs twice the later element replaces the
        // earlier one as a whole and inherits nothing from it.
        ModSlot slot;
        slot.source = readInt (*m, "source", 0, 0, maxSource);
        slot.target = targetOf (m->getStringAttribute ("target"));
        slot.cc = readInt (*m, "cc", ccDefault, 0, 127);
        slot.amount = readFloat (*m, "amount", 0.0f, -1.0f, 1.0f);
        slot.off = readInt (*m, "off", 0) != 0;
        slots[(size_t) index] = slot;
    }
}

void readCell (const juce::XmlElement& e, Cell& c, int k)
{
    c.name = e.getStringAttribute ("name");

    c.keyLow = readInt (e, "keyLow", defaultKeyOf (k), -1, 127);
    // keyLow must be read first, as it is both the default and the lower limit here. keyLow 40
    // with keyHigh 30 gives 40..40, and a missing keyHigh gives a single note.
    c.keyHigh = juce::jlimit (c.keyLow, 127, readInt (e, "keyHigh", c.keyLow));

    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& s = spec ((P) i);
        c.params[(size_t) i] = readFloat (e, s.id, s.def, s.min, s.max);
    }

    // Any positive number selects the synth; zero, negative or missing means sample.
    c.source = readInt (e, "source", 0) > 0 ? Source::synth : Source::sample;
    c.mute = e.getBoolAttribute ("mute");
    c.solo = e.getBoolAttribute ("solo");
    c.colour = readInt (e, "colour", 0, 0, 12);

    if (const auto* s = firstChild (e, "Synth"))
    {
        for (int p = 0; p < drum::kNumPadParams; ++p)
        {
            const auto pp = (drum::PadParam) p;
            const auto& row = synthSpec (pp);
            // The value already in the cell serves as the default. In a newly built cell that is
            // the default drum sound, so a missing pitch reads 48 rather than the knob default of
            // the table.
            drum::setValue (c.synth, pp, readFloat (*s, drum::kPadParamIds[p], drum::getValue (c.synth, pp), row.min, row.max));
        }
    }

    // Cell slots allow sources 0..9 and fall back to controller 74.
    readModSlots (e, c.mods, 9, 74, [] (const juce::String& t) { return targetFromText (t); });

    if (e.hasAttribute ("slices"))
    {
        for (auto s : readSlices (e.getStringAttribute ("slices")))
            c.slices.push_back (s);
        // The file may list slices in any order, but Cell::slices is kept ascending.
        std::sort (c.slices.begin(), c.slices.end());
    }

    c.sliceSens = readFloat (e, "sliceSens", 0.5f, 0.0f, 1.0f);
    c.sliceBars = readInt (e, "sliceBars", 0, 0, 64);
    c.sliceGrid = readInt (e, "sliceGrid", 0, 0, 64);
    c.sliceTarget = readInt (e, "sliceTarget", -1, -1, 127);
    c.sliceCount = readInt (e, "sliceCount", 0, 0, 128);

    for (const auto* l : e.getChildIterator())
    {
        if (! tagIs (*l, "Layer"))
            continue;

        Layer layer;
        layer.velLow = readInt (*l, "velLow", 0, 0, 127);
        // velLow is the lower limit, so the range cannot turn round: 100 with 60 gives 100..100.
        layer.velHigh = juce::jlimit (layer.velLow, 127, readInt (*l, "velHigh", 127));
        layer.rr = readInt (*l, "rr", 0);
        // Only the reference is filled in; the layer's sample pointer stays null.
        readRef (*l, layer.ref);
        c.layers.push_back (std::move (layer));
    }
}

// Appends one mapping or nothing. A controller number that is missing or outside 0..127 drops the
// mapping, since clamping it would bind a different controller.
void readMidi (const juce::XmlElement& e, std::vector<MidiMapping>& mappings)
{
    MidiMapping m;
    m.cc = readInt (e, "cc", -1);
    if (m.cc < 0 || m.cc > 127)
        return;

    m.channel = readInt (e, "channel", 0, 0, 16);

    // The mere presence of "host" decides the kind. Slot and param then stay -1, and toXml
    // recognises a host mapping by that negative slot.
    if (e.hasAttribute ("host"))
    {
        m.host = e.getStringAttribute ("host");
    }
    else
    {
        m.slot = readInt (e, "slot", -1);
        m.param = paramFromId (e.getStringAttribute ("param"));
        // toXml passes param to spec and the slot names a cell, so a mapping with either out of
        // range is not kept.
        if (m.slot < 0 || m.slot >= kNumCells || m.param < 0)
            return;
    }

    mappings.push_back (std::move (m));
}

void readMaster (const juce::XmlElement& e, Kit& kit)
{
    // The pairs stay in document order with their keys as text; a Param without a value carries 0.
    for (const auto* p : e.getChildIterator())
        if (tagIs (*p, "Param"))
            kit.masterParams.emplace_back (p->getStringAttribute ("id"), readFloat (*p, "value", 0.0f));

    // Master slots allow sources 0..6, and a missing "cc" reads as 1, not as the 74 of cell slots.
    readModSlots (e, kit.masterMods, 6, 1, [] (const juce::String& t) { return masterFromKey (t); });
}

} // namespace

// The caller owns the returned tree. The child pointers used while building belong to their parent
// elements and must not be deleted.
std::unique_ptr<juce::XmlElement> Kit::toXml (const juce::File& base) const
{
    auto root = std::make_unique<juce::XmlElement> ("TrovaKit");
    root->setAttribute ("version", 1);
    root->setAttribute ("name", name);
    root->setAttribute ("rows", rows);
    root->setAttribute ("columns", columns);
    if (showSampleNames)
        root->setAttribute ("showSampleNames", 1);
    if (fullColour)
        root->setAttribute ("fullColour", 1);

    for (int k = 0; k < kNumCells; ++k)
        if (differsFromDefault (cells[(size_t) k], k))
            writeCell (*root, cells[(size_t) k], k, base);

    // Created even when there is no impulse response, so a kit written here reads back with
    // irPresent set. The attributes follow only if a path, relative path or checksum exists.
    auto* irElement = root->createNewChildElement ("IR");
    if (ir.ref.path.isNotEmpty() || ir.ref.relative.isNotEmpty() || ir.ref.md5.isNotEmpty())
        writeRef (*irElement, ir.ref, base);

    const bool anyMasterSlot = std::any_of (masterMods.begin(), masterMods.end(), isMasterSlotActive);

    // Written only if there is something to hold: at least one carried parameter or one active
    // slot.
    if (! masterParams.empty() || anyMasterSlot)
    {
        auto* master = root->createNewChildElement ("Master");

        for (const auto& [key, value] : masterParams)
        {
            auto* p = master->createNewChildElement ("Param");
            p->setAttribute ("id", key);
            p->setAttribute ("value", (double) value);
        }

        for (int i = 0; i < kNumModSlots; ++i)
        {
            const auto& m = masterMods[(size_t) i];
            if (! isMasterSlotActive (m))
                continue;

            auto* me = master->createNewChildElement ("Mod");
            // Inactive slots are passed over, so the index is what puts the others back in their
            // places.
            me->setAttribute ("index", i);
            me->setAttribute ("source", m.source);
            me->setAttribute ("target", masterKey ((MP) m.target));
            me->setAttribute ("cc", m.cc);
            me->setAttribute ("amount", (double) m.amount);
            if (m.off)
                me->setAttribute ("off", 1);
        }
    }

    for (const auto& m : mappings)
    {
        auto* e = root->createNewChildElement ("Midi");
        e->setAttribute ("cc", m.cc);
        e->setAttribute ("channel", m.channel);
        // A negative slot marks a host mapping, which has no valid param to look up in spec.
        if (m.slot < 0)
        {
            e->setAttribute ("host", m.host);
        }
        else
        {
            e->setAttribute ("slot", m.slot);
            e->setAttribute ("param", spec ((P) m.param).id);
        }
    }

    return root;
}

Kit Kit::fromXml (const juce::XmlElement& root)
{
    // Starts as the default kit, so cells without an element keep their default note, parameters
    // and sound.
    Kit kit;

    // Only a missing attribute keeps the default name; an empty one gives an empty name.
    kit.name = root.getStringAttribute ("name", kit.name);
    kit.rows = readInt (root, "rows", 4, 1, kMaxRows);
    kit.columns = readInt (root, "columns", 8, 1, kMaxColumns);
    kit.showSampleNames = root.getBoolAttribute ("showSampleNames");
    kit.fullColour = root.getBoolAttribute ("fullColour");

    for (const auto* e : root.getChildIterator())
    {
        if (! tagIs (*e, "Cell") || ! e->hasAttribute ("slot"))
            continue;

        // The default -1 and the test below drop a slot outside 0..127 instead of moving its
        // contents onto another cell.
        const int k = readInt (*e, "slot", -1);
        if (k < 0 || k >= kNumCells)
            continue;

        readCell (*e, kit.cells[(size_t) k], k);
    }

    for (const auto* e : root.getChildIterator())
        if (tagIs (*e, "Midi"))
            readMidi (*e, kit.mappings);

    if (const auto* e = firstChild (root, "IR"))
    {
        // Set by the element alone, even when it has no attributes and the reference stays empty.
        kit.irPresent = true;
        readRef (*e, kit.ir.ref);
    }

    if (const auto* e = firstChild (root, "Master"))
        readMaster (*e, kit);

    return kit;
}

} // namespace trova
