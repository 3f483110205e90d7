/*
 * Checks how a Kit becomes XML and how XML becomes a Kit again: what the writer leaves out, and
 * how the reader clamps, defaults, sorts or drops what it meets. The tests build a Kit in memory
 * or start from literal XML, pass it through toXml() and fromXml(), and compare either the exact
 * text or the single fields. Exact text pins attribute names, their order and the number format,
 * which existing kit files depend on. The corpus test alone takes its input from files in the
 * source tree.
 */
#include "model/Kit.h"
#include "model/SafeXml.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trova;

namespace
{

// A single line without the XML header can be compared with a string literal and parsed again by
// read().
juce::String text (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Reports unparsable XML as a failure and carries on with a default kit, so that the caller never
// dereferences null. EXPECT is used because the ASSERT macros need a function that returns void.
Kit read (const juce::String& xml)
{
    auto e = juce::parseXML (xml);
    EXPECT_NE (e, nullptr) << xml;
    return e != nullptr ? Kit::fromXml (*e) : Kit();
}

Kit roundTrip (const Kit& k, const juce::File& base = {})
{
    auto e = k.toXml (base);
    return read (text (*e));
}

// Takes the file name from the path, so "/Music/Kits/ir.wav" gives "ir.wav" and an empty path
// gives an empty name. A path should be absolute, as juce::File expects.
SampleRef ref (const juce::String& path, juce::int64 size, const juce::String& md5, const juce::String& rel = {})
{
    SampleRef r;
    r.path = path;
    r.file = juce::File (path).getFileName();
    r.size = size;
    r.md5 = md5;
    r.relative = rel;
    return r;
}

} // namespace

TEST (KitXml, DefaultKitAndOneChangedCellAreWrittenExactly)
{
    Kit k;
    // No Cell appears although the first 92 cells have notes: a cell at its slot's default keys
    // counts as unchanged. The IR element is written even when it is empty.
    EXPECT_EQ (text (*k.toXml()), "<TrovaKit version=\"1\" name=\"Neues Kit\" rows=\"4\" columns=\"8\"><IR/></TrovaKit>");

    // Slot 0 starts at note 36, so these keys make it differ from its default. One difference is
    // enough to write all parameters of the cell, not just the changed ones.
    k.cells[0].keyLow = 40;
    k.cells[0].keyHigh = 42;
    // Floats are printed after widening to double, which is why 0.2f shows up as
    // 0.2000000029802322. Mute, solo, colour, source and the remaining slicer fields are at their
    // defaults and stay out of the text.
    EXPECT_EQ (text (*k.toXml()),
        "<TrovaKit version=\"1\" name=\"Neues Kit\" rows=\"4\" columns=\"8\"><Cell slot=\"0\" keyLow=\"40\" keyHigh=\"42\" "
        "volume=\"0.0\" pan=\"0.0\" tune=\"0.0\" fine=\"0.0\" start=\"0.0\" end=\"1.0\" reverse=\"0.0\" envMode=\"0.0\" "
        "attack=\"0.2000000029802322\" hold=\"0.0\" decay=\"300.0\" sustain=\"1.0\" release=\"80.0\" pitchAmount=\"0.0\" "
        "pitchDecay=\"60.0\" velVolume=\"0.75\" velPitch=\"0.0\" velFilter=\"0.0\" filterType=\"0.0\" cutoff=\"2000.0\" "
        "resonance=\"0.1500000059604645\" satDrive=\"0.0\" satMix=\"1.0\" compThreshold=\"0.0\" compRatio=\"1.0\" "
        "compAttack=\"5.0\" compRelease=\"120.0\" compGain=\"0.0\" sendA=\"0.0\" sendB=\"0.0\" output=\"0.0\" choke=\"0.0\" "
        "voices=\"4.0\" modAttack=\"0.0\" modDecay=\"300.0\" lfoRate=\"4.0\" lfoSync=\"0.0\" lfoShape=\"0.0\" keyTrack=\"0.0\" "
        "eqLow=\"0.0\" eqLowFreq=\"100.0\" eqMid=\"0.0\" eqMidFreq=\"1000.0\" eqMidQ=\"0.800000011920929\" eqHigh=\"0.0\" "
        "eqHighFreq=\"8000.0\" satMode=\"0.0\" satTone=\"20000.0\" compKnee=\"6.0\" compMix=\"1.0\" modHold=\"0.0\" "
        "modSustain=\"0.0\" modRelease=\"300.0\" sendC=\"0.0\" fEnvAmount=\"0.0\" fEnvAttack=\"0.0\" fEnvDecay=\"250.0\" "
        "fEnvSustain=\"0.0\" fEnvRelease=\"250.0\" fEnvVel=\"0.0\" modEnvVel=\"0.0\" filterOn=\"1.0\" eqOn=\"1.0\" "
        "satOn=\"1.0\" compOn=\"1.0\" satLevel=\"0.0\" eqLevel=\"0.0\" velRangeLow=\"1.0\" velRangeHigh=\"127.0\" "
        "velFade=\"0.0\" lfoPhaseMode=\"0.0\" humLevel=\"0.0\" humTime=\"0.0\" humPitch=\"0.0\" humFilter=\"0.0\" "
        "humOn=\"1.0\" sendD=\"0.0\" sliceSens=\"0.5\" sliceBars=\"0\"/><IR/></TrovaKit>");

    // A fresh Kit has irPresent false, so writing and reading the default kit does not give back
    // an identical object.
    const auto back = Kit::fromXml (*Kit().toXml());
    EXPECT_TRUE (back.irPresent); // an empty IR element is still an IR element
    EXPECT_TRUE (back.ir.ref.isEmpty());
    EXPECT_TRUE (back.masterParams.empty());
}

TEST (KitXml, WhichCellsAndSlotsAreWritten)
{
    Kit k;
    // Cells from 92 on have no note of their own, so -1 is no change here.
    k.cells[100].keyLow = k.cells[100].keyHigh = -1;          // its default: not written
    k.cells[3].slices = { 0.1f, 0.5f };                        // slicer fields alone: not written
    k.cells[3].sliceBars = 4;
    k.cells[4].synth.pitch = 99.0f;                            // synth values of a sample cell alone: not written
    k.cells[5].source = Source::synth;                         // written with the default drum sound
    // For a cell, either half of a modulation slot is enough to have it written, even with amount
    // 0. Master slots are stricter, as the last entry of this setup shows.
    k.cells[6].mods[2].source = 3;                             // source, no target
    k.cells[7].mods[0].target = (int) P::cutoff;               // target, no source
    k.cells[8].params[(size_t) P::pan] = std::nanf ("");       // a NaN differs from every default
    k.masterMods[0] = { 5, (int) MP::hallDecay, 1, 0.0f, false }; // amount 0: not active

    auto xml = k.toXml();
    juce::StringArray slots;
    // The iterator follows document order, so the comparison below also proves that cells are
    // written by ascending slot.
    for (auto* c : xml->getChildWithTagNameIterator ("Cell"))
        slots.add (c->getStringAttribute ("slot"));
    EXPECT_EQ (slots, juce::StringArray ({ "5", "6", "7", "8" }));
    // The inactive slot is the only master data that was set, so the whole Master element has to
    // be missing.
    EXPECT_EQ (xml->getChildByName ("Master"), nullptr);

    // Child 0 is the cell of slot 5, the first one written; children 1 and 2 are slots 6 and 7.
    const auto* synth = xml->getChildElement (0)->getChildByName ("Synth");
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->getStringAttribute ("pitch"), "48.0");
    EXPECT_EQ (synth->getStringAttribute ("wave1"), "0.0");
    // The count shows that a synth cell writes every drum value, default or not, and that the
    // element carries nothing else.
    EXPECT_EQ (synth->getNumAttributes(), drum::kNumPadParams);

    const auto* mod6 = xml->getChildElement (1)->getChildByName ("Mod");
    // A target of -1 is expressed by leaving the attribute out, and 74 is the controller number a
    // ModSlot starts with.
    EXPECT_EQ (text (*mod6), "<Mod index=\"2\" source=\"3\" cc=\"74\" amount=\"0.0\"/>");
    // Targets are stored by their id rather than their number, so renumbering the enum does not
    // change what a file means.
    EXPECT_EQ (xml->getChildElement (2)->getChildByName ("Mod")->getStringAttribute ("target"), "cutoff");

    const auto back = Kit::fromXml (*xml);
    // What did not justify writing a cell is lost on reading: the slices, the bar count and the
    // synth pitch of 99 are back at their defaults.
    EXPECT_TRUE (back.cells[3].slices.empty());
    EXPECT_EQ (back.cells[3].sliceBars, 0);
    EXPECT_EQ (back.cells[4].synth, defaultDrumSound());
    EXPECT_EQ (back.cells[5].synth, defaultDrumSound());
    EXPECT_EQ (back.cells[6].mods[2], (ModSlot { 3, -1, 74, 0.0f, false }));
    EXPECT_EQ (back.cells[8].params[(size_t) P::pan], 0.0f); // "nan" reads as absent

    // With source and target already set, a non-zero amount makes the slot active. That alone
    // brings the Master element into being, although there are no master parameters.
    k.masterMods[0].amount = 0.5f;
    xml = k.toXml();
    ASSERT_NE (xml->getChildByName ("Master"), nullptr);
    EXPECT_EQ (text (*xml->getChildByName ("Master")),
               "<Master><Mod index=\"0\" source=\"5\" target=\"hallDecay\" cc=\"1\" amount=\"0.5\"/></Master>");
}

TEST (KitXml, EveryFieldSurvivesARoundTrip)
{
    Kit k;
    // Contains the characters XML has to escape and some beyond ASCII.
    k.name = juce::String::fromUTF8 ("Grün & \"Bässe\" <1>");
    k.rows = 8;
    k.columns = 16;
    k.showSampleNames = true;
    k.fullColour = true;
    k.masterMods[7] = { 6, (int) MP::irLevel, 11, -0.25f, true };
    // The key the program does not know has to survive as well, and so does the order of the
    // entries.
    k.masterParams = { { "volume", -3.5f }, { "unknownKey", 1e-7f }, { "hallDecay", 2.0f } };
    // The fields are controller, channel, slot, parameter and host key. A mapping aims either at a
    // cell's parameter, with an empty host key, or at a host key, with slot and parameter at -1.
    k.mappings = { { 7, 0, 12, (int) P::cutoff, {} }, { 21, 16, -1, -1, "hallDecay" }, { 0, 3, -1, -1, "anything" } };
    // The size is well above 4294967295, so passing it through a 32-bit integer anywhere on the
    // way would show.
    k.ir.ref = ref ("/ir/Hall A.wav", 123456789012LL, "0123456789abcdef0123456789abcdef", "ir/Hall A.wav");

    auto& c = k.cells[127];
    c.name = "Snare";
    c.keyLow = 10;
    c.keyHigh = 20;
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& s = spec ((P) i);
        // A point 30 percent into the range is legal, so the reader's clamping must leave it
        // alone. The result is often not a round number, which puts the printed precision to the
        // test.
        c.params[(size_t) i] = s.min + (s.max - s.min) * 0.3f;
    }
    c.mute = c.solo = true;
    c.colour = 12;
    c.source = Source::synth;
    for (int p = 0; p < drum::kNumPadParams; ++p)
    {
        const auto& s = synthSpec ((drum::PadParam) p);
        // setValue() rounds whole-number fields before anything is written: 2.1 for the group
        // would be stored as 2. The comparison below therefore uses c.synth and not the raw
        // products.
        drum::setValue (c.synth, (drum::PadParam) p, s.min + (s.max - s.min) * 0.7f);
    }
    c.mods[0] = { 9, (int) P::sendD, 0, 1.0f, false };
    // Synth values are addressed above kSynthTargetBase, which keeps them apart from the cell
    // parameters in the same target field.
    c.mods[7] = { 1, kSynthTargetBase + (int) drum::PadParam::level, 127, -1.0f, true };
    // The slices have to be ascending and within 0 to 1, since the reader sorts and clamps them.
    // The last one would turn into 1 if too few digits were written.
    c.slices = { 0.0f, 0.25f, 0.5f, 0.999999f };
    c.sliceSens = 0.125f;
    c.sliceBars = 64;
    c.sliceGrid = 16;
    c.sliceTarget = 0;
    c.sliceCount = 128;
    Layer a;
    a.ref = ref ("/s/Kick 01.wav", 42, "ffffffffffffffffffffffffffffffff", "../s/Kick 01.wav");
    a.velLow = 0;
    a.velHigh = 63;
    a.rr = -2;
    Layer b;
    // Size 0, no checksum and no relative path: fields without content have to come back without
    // content.
    b.ref = ref ("/s/Kick 02.wav", 0, {});
    b.velLow = 64;
    c.layers = { a, b };

    const auto x1 = text (*k.toXml());
    const auto back = read (x1);
    // Equal text proves that everything written is read again. It cannot notice a field the writer
    // forgets, because that one is missing from both texts, so the fields are compared one by one
    // below.
    EXPECT_EQ (text (*back.toXml()), x1);

    EXPECT_EQ (back.name, k.name);
    EXPECT_EQ (back.rows, 8);
    EXPECT_EQ (back.columns, 16);
    EXPECT_TRUE (back.showSampleNames && back.fullColour);
    EXPECT_EQ (back.masterMods, k.masterMods);
    EXPECT_EQ (back.masterParams, k.masterParams);
    EXPECT_EQ (back.mappings, k.mappings);
    EXPECT_TRUE (back.irPresent);
    EXPECT_EQ (back.ir.ref.path, k.ir.ref.path);
    EXPECT_EQ (back.ir.ref.relative, k.ir.ref.relative);
    EXPECT_EQ (back.ir.ref.file, k.ir.ref.file);
    EXPECT_EQ (back.ir.ref.size, k.ir.ref.size);
    EXPECT_EQ (back.ir.ref.md5, k.ir.ref.md5);

    const auto& d = back.cells[127];
    EXPECT_EQ (d.name, "Snare");
    EXPECT_EQ (d.keyLow, 10);
    EXPECT_EQ (d.keyHigh, 20);
    EXPECT_EQ (d.params, c.params);
    EXPECT_TRUE (d.mute && d.solo);
    EXPECT_EQ (d.colour, 12);
    EXPECT_EQ (d.source, Source::synth);
    EXPECT_EQ (d.synth, c.synth);
    EXPECT_EQ (d.mods, c.mods);
    EXPECT_EQ (d.slices, c.slices);
    EXPECT_EQ (d.sliceSens, 0.125f);
    EXPECT_EQ (d.sliceBars, 64);
    EXPECT_EQ (d.sliceGrid, 16);
    EXPECT_EQ (d.sliceTarget, 0);
    EXPECT_EQ (d.sliceCount, 128);
    // Stops the test here if the count is wrong, since the loop indexes both layers.
    ASSERT_EQ (d.layers.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (d.layers[i].velLow, c.layers[i].velLow);
        EXPECT_EQ (d.layers[i].velHigh, c.layers[i].velHigh);
        EXPECT_EQ (d.layers[i].rr, c.layers[i].rr);
        EXPECT_EQ (d.layers[i].ref.path, c.layers[i].ref.path);
        EXPECT_EQ (d.layers[i].ref.relative, c.layers[i].ref.relative);
        EXPECT_EQ (d.layers[i].ref.file, c.layers[i].ref.file);
        EXPECT_EQ (d.layers[i].ref.size, c.layers[i].ref.size);
        EXPECT_EQ (d.layers[i].ref.md5, c.layers[i].ref.md5);
        // The XML carries only the reference to a sample. Reading neither decodes audio nor marks
        // a layer as missing, even though the file is not there.
        EXPECT_EQ (d.layers[i].sample, nullptr);
        EXPECT_FALSE (d.layers[i].missing);
    }
    // Cells without an element keep the default note of their slot, such as 36 for cell 0 and 127
    // for cell 91.
    for (int i = 0; i < 127; ++i)
        EXPECT_EQ (back.cells[(size_t) i].keyLow, Kit().cells[(size_t) i].keyLow);
}

TEST (KitXml, RelativePaths)
{
    Kit k;
    Layer inside, outside, stored, none;
    inside.ref = ref ("/Music/Kits/Samples/a.wav", 1, {});
    outside.ref = ref ("/Music/Other/b.wav", 1, {});
    // Has only a relative path, so there is nothing to work out a new one from and the stored one
    // must be kept.
    stored.ref = ref ({}, 1, "00", "kept/c.wav");
    none.ref = ref ("/x/d.wav", 1, {});
    k.cells[0].layers = { inside, outside, stored };
    k.ir.ref = ref ("/Music/Kits/ir.wav", 1, {});

    const auto relOf = [] (const juce::XmlElement& xml, int layer) {
        return xml.getChildByName ("Cell")->getChildElement (layer)->getStringAttribute ("relative", "<none>");
    };

    // Given a base folder, the relative path is worked out from the absolute one. A file outside
    // the folder is reached by going up, so "/Music/Other/b.wav" becomes "../Other/b.wav".
    auto xml = k.toXml (juce::File ("/Music/Kits"));
    EXPECT_EQ (relOf (*xml, 0), "Samples/a.wav");
    EXPECT_EQ (relOf (*xml, 1), "../Other/b.wav");
    EXPECT_EQ (relOf (*xml, 2), "kept/c.wav"); // no absolute path to relate
    EXPECT_EQ (xml->getChildByName ("IR")->getStringAttribute ("relative"), "ir.wav");

    k.cells[0].layers = { inside, none, stored };
    k.cells[0].layers[0].ref.relative = "old/a.wav";
    // Without a base folder nothing is worked out: a stored relative path is written as it is, and
    // a layer without one gets no attribute.
    xml = k.toXml();
    EXPECT_EQ (relOf (*xml, 0), "old/a.wav");
    EXPECT_EQ (relOf (*xml, 1), "<none>");
    EXPECT_EQ (relOf (*xml, 2), "kept/c.wav");
}

namespace
{
// A value read back and the one expected: whole-number and float fields alike, as doubles.
struct ValueCase
{
    // Widening a float to double is exact, but a decimal literal need not equal the float: an
    // expected 0.1 would fail against 0.1f. Expected numbers are therefore whole, like 0.5, or
    // taken from the parameter table.
    template <class Got, class Want>
    ValueCase (const char* w, Got g, Want x) : what (w), got ((double) g), want ((double) x)
    {
    }
    // Points at the literal in the table; the text is not copied.
    const char* what;
    double got, want;
};
} // namespace

TEST (KitXml, ReaderClampsAndDefaultsEveryValue)
{
    // Slot 2 has the default note 38, so a 38 in the results shows that the slot's own default was
    // used.
    const auto cell = [] (const juce::String& attrs, const juce::String& children = {}) {
        return read ("<TrovaKit><Cell slot=\"2\" " + attrs + ">" + children + "</Cell></TrovaKit>").cells[2];
    };
    const auto& def = [] (P p) { return spec (p).def; };

    // Three outcomes recur. A missing attribute gives the default, and so does a float that is not
    // finite: 1e300 fits a double but is infinite as a float. Present but unreadable text counts
    // as 0 and is then clamped, so columns "abc" becomes 1 while missing columns are 8. Anything
    // else is clamped: 4294967298 rows must end at 8, although it wraps to 2 in 32 bits. Upper
    // bounds may depend on lower ones: keyHigh 40 under keyLow 60 is raised to 60. Round-robin
    // numbers and master values are not limited.
    const ValueCase cases[] = {
        { "rows 12", read ("<TrovaKit rows=\"12\"/>").rows, 8 },
        { "rows 0", read ("<TrovaKit rows=\"0\"/>").rows, 1 },
        { "rows wraps in JUCE", read ("<TrovaKit rows=\"4294967298\"/>").rows, 8 },
        { "rows most negative", read ("<TrovaKit rows=\"-2147483648\"/>").rows, 1 },
        { "columns garbage", read ("<TrovaKit columns=\"abc\"/>").columns, 1 },
        { "columns missing", read ("<TrovaKit/>").columns, 8 },
        { "columns 12.7", read ("<TrovaKit columns=\" 12.7\"/>").columns, 12 },
        { "keyLow over", cell ("keyLow=\"300\"").keyLow, 127 },
        { "keyHigh below keyLow", cell ("keyLow=\"60\" keyHigh=\"40\"").keyHigh, 60 },
        { "keyHigh default", cell ("keyLow=\"-7\"").keyHigh, -1 },
        { "keyLow default", cell ("").keyLow, 38 },
        { "volume over", cell ("volume=\"99\"")[P::volume], 12 },
        { "volume nan", cell ("volume=\"nan\"")[P::volume], def (P::volume) },
        { "cutoff inf", cell ("cutoff=\"inf\"")[P::cutoff], def (P::cutoff) },
        { "cutoff -inf", cell ("cutoff=\"-inf\"")[P::cutoff], def (P::cutoff) },
        { "decay 1e999", cell ("decay=\"1e999\"")[P::decay], def (P::decay) },
        { "decay 1e300", cell ("decay=\"1e300\"")[P::decay], def (P::decay) }, // infinite as a float
        { "decay huge exponent", cell ("decay=\"1e99999999999\"")[P::decay], def (P::decay) }, // JUCE overflows an int here
        { "decay tiny exponent", cell ("decay=\"-1E-000099999999999\"")[P::decay], 1 },
        { "decay garbage", cell ("decay=\"x\"")[P::decay], 1 },                 // present: 0, then clamped
        { "attack exponent", cell ("attack=\"2.5e1\"")[P::attack], 25 },
        { "colour", cell ("colour=\"13\"").colour, 12 },
        { "source 2", (double) cell ("source=\"2\"").source, 1 },
        { "source -1", (double) cell ("source=\"-1\"").source, 0 },
        { "sliceSens nan", cell ("sliceSens=\"NaN\"").sliceSens, 0.5 },
        { "sliceSens over", cell ("sliceSens=\"3\"").sliceSens, 1 },
        { "sliceBars", cell ("sliceBars=\"65\"").sliceBars, 64 },
        { "sliceGrid", cell ("sliceGrid=\"-1\"").sliceGrid, 0 },
        { "sliceTarget", cell ("sliceTarget=\"128\"").sliceTarget, 127 },
        { "sliceCount", cell ("sliceCount=\"129\"").sliceCount, 128 },
        { "synth group 2.5", (double) cell ("", "<Synth group=\"2.5\"/>").synth.group, 3 },
        { "synth group -1", (double) cell ("", "<Synth group=\"-1\"/>").synth.group, 0 },
        { "synth filterType 2.6", (double) cell ("", "<Synth filterType=\"2.6\"/>").synth.filterType, 2 },
        { "synth pitch nan keeps the drum sound", cell ("", "<Synth pitch=\"nan\"/>").synth.pitch, 48 },
        { "synth pitch over", cell ("", "<Synth pitch=\"9999\"/>").synth.pitch, 5000 },
        { "mod source", (double) cell ("", "<Mod index=\"0\" source=\"12\"/>").mods[0].source, 9 },
        { "mod cc default", (double) cell ("", "<Mod index=\"0\"/>").mods[0].cc, 74 },
        { "mod cc over", (double) cell ("", "<Mod index=\"0\" cc=\"500\"/>").mods[0].cc, 127 },
        { "mod amount inf", cell ("", "<Mod index=\"0\" amount=\"inf\"/>").mods[0].amount, 0 },
        { "mod amount under", cell ("", "<Mod index=\"0\" amount=\"-7\"/>").mods[0].amount, -1 },
        { "mod off 2", (double) cell ("", "<Mod index=\"0\" off=\"2\"/>").mods[0].off, 1 },
        { "mod target output", (double) cell ("", "<Mod index=\"0\" target=\"output\"/>").mods[0].target, -1 },
        { "mod target synth.decay", (double) cell ("", "<Mod index=\"0\" target=\"synth.decay\"/>").mods[0].target, 1021 },
        { "mod index 8 dropped", (double) cell ("", "<Mod index=\"8\" source=\"1\"/>").mods[7].source, 0 },
        { "mod without index dropped", (double) cell ("", "<Mod source=\"1\"/>").mods[0].source, 0 },
        { "later mod wins", (double) cell ("", "<Mod index=\"1\" source=\"1\"/><Mod index=\"1\" source=\"2\"/>").mods[1].source, 2 },
        { "velLow over", (double) cell ("", "<Layer velLow=\"200\"/>").layers[0].velLow, 127 },
        { "velHigh below velLow", (double) cell ("", "<Layer velLow=\"100\" velHigh=\"50\"/>").layers[0].velHigh, 100 },
        { "rr unclamped", (double) cell ("", "<Layer rr=\"-5\"/>").layers[0].rr, -5 },
        { "size 64 bit", (double) cell ("", "<Layer size=\"8589934592\"/>").layers[0].ref.size, 8589934592.0 },
        { "master cc default", (double) read ("<TrovaKit><Master><Mod index=\"0\"/></Master></TrovaKit>").masterMods[0].cc, 1 },
        { "master source", (double) read ("<TrovaKit><Master><Mod index=\"0\" source=\"7\"/></Master></TrovaKit>").masterMods[0].source, 6 },
        { "master target", (double) read ("<TrovaKit><Master><Mod index=\"3\" target=\"d2Time\"/></Master></TrovaKit>").masterMods[3].target, 14 },
        { "master target unknown", (double) read ("<TrovaKit><Master><Mod index=\"3\" target=\"cutoff\"/></Master></TrovaKit>").masterMods[3].target, -1 },
        { "master value nan", read ("<TrovaKit><Master><Param id=\"volume\" value=\"nan\"/></Master></TrovaKit>").masterParams.at (0).second, 0 },
        { "master value unchecked", read ("<TrovaKit><Master><Param id=\"zz\" value=\"1e9\"/></Master></TrovaKit>").masterParams.at (0).second, 1e9 },
    };
    // The comparison is exact, as every case has a single right answer.
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.want) << c.what;

    // every parameter absent: defaults; every parameter absurd: inside its range and finite
    const auto plain = cell ("");
    juce::String absurd;
    // Both numbers are finite as floats, so they are clamped and not replaced by the default the
    // way an infinity is. Parameters with an even index must end at their minimum, those with an
    // odd index at their maximum.
    for (int i = 0; i < kNumParams; ++i)
        absurd << spec ((P) i).id << "=\"" << (i % 2 == 0 ? "-1e30" : "1e30") << "\" ";
    const auto clamped = cell (absurd);
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& s = spec ((P) i);
        EXPECT_EQ (plain.params[(size_t) i], s.def) << s.id;
        EXPECT_EQ (clamped.params[(size_t) i], i % 2 == 0 ? s.min : s.max) << s.id;
    }
}

TEST (KitXml, ReaderPlacesAndDropsElements)
{
    // Covers placement and dropping in one kit. The tag "cell" is accepted in lower case, but the
    // attribute "Name" is not taken for "name". Slot 128 is one past the last cell.
    auto k = read ("<TrovaKit name=\"\">"
                   "<cell slot=\"1\" Name=\"wrong case\" slices=\"0.5,,0.25,2,nan,-inf,x\"/>"
                   "<CELL slot=\"128\" name=\"dropped\"/><Cell name=\"no slot\"/>"
                   "<Midi cc=\"200\" host=\"volume\"/><Midi cc=\"5\" host=\"no such key\"/>"
                   "<Midi cc=\"6\" channel=\"20\" slot=\"3\" param=\"cutoff\"/>"
                   "<Midi cc=\"7\" slot=\"3\" param=\"nope\"/><Midi cc=\"8\" slot=\"128\" param=\"pan\"/><Midi slot=\"1\" param=\"pan\"/>"
                   "<Master><Param id=\"a\" value=\"1\"/><Param value=\"junk\"/></Master><Master><Param id=\"second\"/></Master>"
                   "</TrovaKit>");
    // An empty name that is present stays empty; the default name is only for a missing attribute.
    EXPECT_EQ (k.name, "");
    EXPECT_EQ (k.cells[1].name, "");
    // Slices come back in ascending order with 2 clamped to 1, and the empty, nan and -inf entries
    // add no values of their own.
    EXPECT_EQ (k.cells[1].slices, (std::vector<float> { 0.0f, 0.25f, 0.5f, 1.0f })); // "x" reads 0
    for (const auto& c : k.cells)
        EXPECT_NE (c.name, "dropped");
    // Dropped are controller 200, a missing controller, an unknown parameter and slot 128. Channel
    // 20 is clamped to 16 instead, and an unknown host key is kept as it stands.
    EXPECT_EQ (k.mappings, (std::vector<MidiMapping> { { 5, 0, -1, -1, "no such key" }, { 6, 16, 3, (int) P::cutoff, {} } }));
    // Only the first Master element counts, so "second" is absent. A parameter without an id is
    // kept under an empty one, and "junk" reads as 0.
    EXPECT_EQ (k.masterParams, (std::vector<std::pair<juce::String, float>> { { "a", 1.0f }, { "", 0.0f } }));
    EXPECT_FALSE (k.irPresent);

    // The name of the root element is not checked: any root without known content gives a default
    // kit.
    EXPECT_EQ (read ("<Whatever/>").name, "Neues Kit");
}

// Every input the kit fuzz target keeps in its corpus, as that target checks it: one
// write and read settles what a file may leave unsaid, from then on writing and reading
// changes nothing. regress-negative-zero.trova holds many slices of -0 and +0, which
// once sorted in a different order on every read.
TEST (KitXml, CorpusInputsWriteBackTheSameText)
{
    const auto corpus = trova::test::sourceDir().getChildFile ("fuzz/corpus/kitxml");
    // Looks at the files directly in the folder, not in subfolders.
    const auto files = corpus.findChildFiles (juce::File::findFiles, false, "*");
    // Without this check a missing corpus folder would give an empty list, and the test would pass
    // without having looked at anything.
    ASSERT_TRUE (corpus.getChildFile ("regress-negative-zero.trova").existsAsFile());

    for (const auto& f : files)
    {
        const auto xml = parseXmlFileSafely (f);
        // A fuzz corpus may hold input that is not XML at all; such a file has no kit to compare.
        if (xml == nullptr)
            continue;

        // Written, read and written again from the file's own kit. The empty base folder keeps
        // paths from being worked out anew, so the text does not depend on where the test runs.
        const auto settled = text (*read (text (*Kit::fromXml (*xml).toXml ({}))).toXml ({}));
        const auto again = text (*read (settled).toXml ({}));
        EXPECT_EQ (again, settled) << f.getFileName();
        EXPECT_FALSE (settled.contains ("-0.000000")) << f.getFileName();
    }
}

// No value read from a file is a negative zero, whatever notation wrote it.
TEST (KitXml, NegativeZeroIsReadAsZero)
{
    // The notations differ on purpose. -1e-50 is not zero as a double and turns into -0 only when
    // narrowed to float, so a check made before the conversion would miss it.
    const auto k = read ("<TrovaKit><Cell slot=\"4\" attack=\"-0.0\" pan=\"-1e-50\" tune=\"-.0\" sliceSens=\"-0.0\">"
                         "<Synth pitchEnv=\"-0.0\" pan=\"-1e-320\"/><Mod index=\"0\" source=\"1\" amount=\"-1e-50\"/></Cell>"
                         "<Master><Param id=\"volume\" value=\"-0.0\"/><Mod index=\"1\" amount=\"-.0\"/></Master></TrovaKit>");
    const auto& c = k.cells[4];
    const struct { const char* what; float v; } zeros[] = {
        { "attack", c[P::attack] },           { "pan", c[P::pan] },
        { "tune", c[P::tune] },               { "sliceSens", c.sliceSens },
        { "synth pitchEnv", c.synth.pitchEnv }, { "synth pan", c.synth.pan },
        { "mod amount", c.mods[0].amount },   { "master value", k.masterParams.at (0).second },
        { "master mod amount", k.masterMods[1].amount },
    };
    for (const auto& z : zeros)
    {
        EXPECT_EQ (z.v, 0.0f) << z.what;
        // -0.0f == 0.0f holds, so the comparison above cannot tell the two apart; only the sign
        // bit can.
        EXPECT_FALSE (std::signbit (z.v)) << z.what;
    }
    // The search would also hit a value such as -0.5, so this kit must not contain any negative
    // fraction.
    EXPECT_FALSE (text (*k.toXml ({})).contains ("\"-0")) << "no negative zero is written";
}
