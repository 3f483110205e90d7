// The kit model: defaults, naming, value semantics with shared samples, the
// drum-synth record and the cell palette.
#include "model/CellColours.h"
#include "model/Kit.h"

#include "i18n/I18n.h"
#include "i18n/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

using namespace trova;

TEST (Kit, DefaultKit)
{
    const Kit kit;
    EXPECT_EQ (kit.name, "Neues Kit");
    EXPECT_EQ (kit.rows, 4);
    EXPECT_EQ (kit.columns, 8);
    EXPECT_FALSE (kit.showSampleNames);
    EXPECT_FALSE (kit.fullColour);
    EXPECT_TRUE (kit.masterParams.empty());
    EXPECT_TRUE (kit.mappings.empty());
    EXPECT_FALSE (kit.irPresent);
    EXPECT_TRUE (kit.ir.ref.isEmpty());
    EXPECT_EQ (kit.ir.sample, nullptr);

    // A fresh master slot holds controller 74 like a cell's slot, whereas the XML reader fills in
    // 1 when a master slot leaves its controller out.
    for (const auto& slot : kit.masterMods)
        EXPECT_EQ (slot, (ModSlot { 0, -1, 74, 0.0f, false }));

    for (int k = 0; k < kNumCells; ++k)
    {
        const auto& cell = kit.cells[(size_t) k];
        // Notes count up from 36 and end at 127, the highest MIDI note, which cell 91 reaches. The
        // cells after it have none, marked by -1.
        const int note = k < 92 ? 36 + k : -1;
        EXPECT_EQ (cell.keyLow, note) << k;
        EXPECT_EQ (cell.keyHigh, note) << k;
        // ASSERT ends the test at the first wrong parameter instead of reporting it again for
        // every cell.
        for (int p = 0; p < kNumParams; ++p)
            ASSERT_EQ (cell.params[(size_t) p], spec ((P) p).def) << k << " " << spec ((P) p).id;
    }
    EXPECT_EQ (kit.cells[91].keyLow, 127);
    EXPECT_EQ (kit.cells[92].keyLow, -1);
}

TEST (Kit, DefaultCell)
{
    const Cell cell;
    EXPECT_TRUE (cell.name.isEmpty());
    // A cell on its own knows no slot, so it has no note; the notes in the default kit come from
    // the kit.
    EXPECT_EQ (cell.keyLow, -1);
    EXPECT_EQ (cell.keyHigh, -1);
    EXPECT_TRUE (cell.layers.empty());
    EXPECT_TRUE (cell.slices.empty());
    EXPECT_EQ (cell.sliceSens, 0.5f);
    EXPECT_EQ (cell.sliceBars, 0);
    EXPECT_EQ (cell.sliceGrid, 0);
    EXPECT_EQ (cell.sliceTarget, -1);
    EXPECT_EQ (cell.sliceCount, 0);
    EXPECT_FALSE (cell.mute);
    EXPECT_FALSE (cell.solo);
    // 0 means no colour of its own, since the palette starts at 1.
    EXPECT_EQ (cell.colour, 0);
    EXPECT_EQ (cell.source, Source::sample);
    EXPECT_EQ (cell[P::cutoff], 2000.0f);
    for (const auto& slot : cell.mods)
        EXPECT_EQ (slot, ModSlot {});

    const Layer layer;
    EXPECT_EQ (layer.velLow, 0);
    EXPECT_EQ (layer.velHigh, 127);
    EXPECT_EQ (layer.rr, 0);
    EXPECT_FALSE (layer.missing);

    const MidiMapping m;
    // No controller, slot or parameter is set and the host key is empty, so a new mapping points
    // at nothing.
    EXPECT_EQ (m, (MidiMapping { -1, 0, -1, -1, {} }));
}

// A new cell starts from a short kick, not from the knobs' double-click values.
TEST (Kit, NewCellDrumSoundDiffersFromTheTableInSevenValues)
{
    const Cell cell;
    EXPECT_EQ (cell.synth, defaultDrumSound());

    struct Diff { drum::PadParam p; float value; };
    const Diff diffs[] = {
        { drum::PadParam::pitch, 48.0f },    { drum::PadParam::pitchEnv, 30.0f },
        { drum::PadParam::pitchDecay, 0.022f }, { drum::PadParam::click, 0.25f },
        { drum::PadParam::cutoff, 3500.0f }, { drum::PadParam::decay, 0.75f },
        { drum::PadParam::drive, 0.15f },
    };

    // Counts the differences separately from the list, so an entry in diffs that merely repeats
    // the table's default is noticed.
    int differing = 0;
    for (int i = 0; i < drum::kNumPadParams; ++i)
    {
        const auto p = (drum::PadParam) i;
        const float value = drum::getValue (cell.synth, p);
        const float def = synthSpec (p).def;
        if (value != def)
            ++differing;

        // A value without an entry in diffs has to equal the table's default, which also catches a
        // difference nobody listed.
        const auto* d = std::find_if (std::begin (diffs), std::end (diffs), [p] (const Diff& x) { return x.p == p; });
        EXPECT_EQ (value, d != std::end (diffs) ? d->value : def) << drum::kPadParamIds[i];
    }
    EXPECT_EQ (differing, 7);

    // The record's own defaults are the table's.
    const drum::PadParams plain;
    for (int i = 0; i < drum::kNumPadParams; ++i)
        EXPECT_EQ (drum::getValue (plain, (drum::PadParam) i), synthSpec ((drum::PadParam) i).def) << drum::kPadParamIds[i];
}

TEST (Kit, DisplayNamePriority)
{
    // The synth name below is translated, so caches and the settings file are cleared first to
    // keep a saved language from deciding the result. The last two lines of the test clear them
    // again for the tests that follow.
    detail::resetCachesForTesting();
    settingsFile().deleteFile();
    setLanguageSetting (0);

    auto layerOf = [] (const char* file)
    {
        Layer l;
        l.ref.file = juce::String::fromUTF8 (file);
        return l;
    };

    Cell cell;
    EXPECT_EQ (cell.displayName(), "");

    // With several layers the first one gives the name, without its extension.
    cell.layers = { layerOf ("Kick 01.wav"), layerOf ("Snare.wav") };
    EXPECT_EQ (cell.displayName(), "Kick 01");

    // Only the part after the last dot is cut off, so "v2" stays in the name.
    cell.layers = { layerOf ("Zählzeit.v2.flac") };
    EXPECT_EQ (cell.displayName(), juce::String::fromUTF8 ("Zählzeit.v2"));
    cell.layers = { layerOf ("noextension") };
    EXPECT_EQ (cell.displayName(), "noextension");

    // The layers are still there, but a synth cell does not take its name from them.
    cell.layers = { layerOf ("Kick 01.wav"), layerOf ("Snare.wav") };
    cell.source = Source::synth;
    EXPECT_EQ (cell.displayName(), tr ("Synth"));
    EXPECT_EQ (cell.displayName(), "Synth");

    // A name given to the cell wins over both the source and the layers.
    cell.name = juce::String::fromUTF8 ("Größe");
    EXPECT_EQ (cell.displayName(), juce::String::fromUTF8 ("Größe"));

    // The same cell answers in the new language at once, so the translated name must be looked up
    // on each call and not kept in the cell.
    setLanguageSetting (4);
    cell.name.clear();
    EXPECT_EQ (cell.displayName(), juce::String::fromUTF8 ("合成器"));

    settingsFile().deleteFile();
    detail::resetCachesForTesting();
}

TEST (Kit, CopiesShareDecodedSamplesAndKeepTheirOwnValues)
{
    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (1, 16);
    // Observes the sample without owning it, so expired() tells when the last kit has let go.
    std::weak_ptr<const SampleData> watch = sample;

    auto kit = std::make_unique<Kit>();
    Layer layer;
    layer.ref.file = "a.wav";
    layer.sample = sample;
    kit->cells[5].layers.push_back (layer);
    kit->ir.sample = sample;
    // Drops the test's own two references; from here on only the kit keeps the sample alive.
    layer.sample.reset();
    sample.reset();

    // Copying a kit copies the pointers, not the audio, so both kits show the same address.
    Kit copy = *kit;
    EXPECT_EQ (copy.cells[5].layers[0].sample.get(), kit->cells[5].layers[0].sample.get());

    copy.cells[5].name = "changed";
    copy.cells[5].params[(size_t) P::volume] = -6.0f;
    EXPECT_TRUE (kit->cells[5].name.isEmpty());
    EXPECT_EQ (kit->cells[5][P::volume], 0.0f);

    kit.reset();
    EXPECT_FALSE (watch.expired()); // the copy still holds it
    // If the move left the pointers behind in copy, which is still in scope, the sample would
    // outlive both releases below and the last check would fail.
    Kit moved = std::move (copy);
    EXPECT_FALSE (watch.expired());
    moved.cells[5].layers.clear();
    EXPECT_FALSE (watch.expired()); // the impulse-response layer too
    // The last reference; the layer's one went with the cleared layers.
    moved.ir.sample.reset();
    EXPECT_TRUE (watch.expired());
}

TEST (Kit, SampleCellKeepsItsSynthSound)
{
    Cell cell;
    drum::setValue (cell.synth, drum::PadParam::noise, 0.7f);
    cell.source = Source::synth;
    const auto sound = cell.synth;
    // Switching the source only changes which sound is used, so the edited synth values have to be
    // there after switching back.
    cell.source = Source::sample;
    cell.source = Source::synth;
    EXPECT_EQ (cell.synth, sound);
}

TEST (PadParams, SetValueRoundsWholeNumbersHalfAwayFromZero)
{
    using drum::PadParam;
    struct Case { PadParam p; float in; float out; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Whole-number fields are rounded and then held in range: group 3.7 rounds to 4 and is stored
    // as 3, filterType 2.5 ends at its maximum 2. NaN becomes 0, and 1e30 has to be limited before
    // it is converted, as casting such a float to an integer is undefined.
    const Case cases[] = {
        { PadParam::group, 2.6f, 3.0f },      { PadParam::group, -1.0f, 0.0f },
        { PadParam::group, 2.5f, 3.0f },      { PadParam::group, 0.5f, 1.0f },  // halves up, not to even
        { PadParam::group, 1.5f, 2.0f },      { PadParam::group, 3.7f, 3.0f },
        { PadParam::group, nan, 0.0f },       { PadParam::group, 1.0e30f, 3.0f },
        { PadParam::wave1, 2.5f, 3.0f },      { PadParam::wave2, 0.49f, 0.0f },
        { PadParam::noiseType, 9.0f, 3.0f },  { PadParam::filterType, 2.5f, 2.0f },
        { PadParam::filterType, 1.5f, 2.0f }, { PadParam::filterType, -0.4f, 0.0f },
        { PadParam::cutoff, 123.4f, 123.4f }, { PadParam::level, -99.0f, -99.0f }, // callers clamp these
    };

    for (const auto& c : cases)
    {
        drum::PadParams s;
        drum::setValue (s, c.p, c.in);
        EXPECT_EQ (drum::getValue (s, c.p), c.out) << drum::kPadParamIds[(int) c.p] << " <- " << c.in;
    }
}

TEST (PadParams, EqualityLooksAtEveryValue)
{
    const drum::PadParams a;
    EXPECT_TRUE (a == drum::PadParams {});

    for (int i = 0; i < drum::kNumPadParams; ++i)
    {
        auto b = a;
        const auto p = (drum::PadParam) i;
        // Picks a whole number other than the current value, so that rounding in setValue() cannot
        // undo the change. Both 1 and 2 fit the smallest whole-number range, 0 to 2.
        drum::setValue (b, p, drum::getValue (a, p) == 2.0f ? 1.0f : 2.0f);
        EXPECT_FALSE (a == b) << drum::kPadParamIds[i];
        EXPECT_TRUE (a != b);
    }

    auto n = a;
    n.pitch = std::numeric_limits<float>::quiet_NaN();
    // Equality compares float values and not bytes, so a record holding a NaN is not even equal to
    // itself.
    EXPECT_FALSE (n == n);
}

TEST (CellColours, PaletteIndexAndNames)
{
    // Indices start at 1 and colours are ARGB with full alpha. The 0 returned for "no colour"
    // therefore cannot be confused with any of the listed colours.
    const std::tuple<int, juce::uint32, const char*> cases[] = {
        { 1, 0xffe8453c, "Rot" },   { 4, 0xff9be36b, "Grün" }, { 5, 0xff3fd0c0, "Türkis" },
        { 10, 0xffff8fb1, "Rosa" }, { 12, 0xff8a6a4a, "Braun" },
        { 13, 0xff8a6a4a, "Braun" }, { 1000, 0xff8a6a4a, "Braun" }, // beyond the palette counts as the last
        { 0, 0u, "" }, { -3, 0u, "" },                              // no colour of its own
    };
    for (const auto& [index, argb, name] : cases)
    {
        EXPECT_EQ (cellColour (index), argb) << index;
        // Compares the characters, as EXPECT_EQ on two const char* would compare addresses.
        // Without a colour the name is an empty string and not null.
        EXPECT_STREQ (cellColourName (index), name) << index;
    }
}
