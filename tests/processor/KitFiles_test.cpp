// Kit files with sample copies, cell presets, loading a kit, the new kit and pasting cells.
#include "FilesFixture.h"

#include "model/MasterParams.h"
#include "model/RegularFile.h"
#include "processor/PasteCells.h"
#include "support/RenderHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using trova::test::ChangeCounter;
using trova::test::drain;
using trova::test::loadedLayer;
using trova::test::pendingSnapshot;
using trova::test::ProcessorAccess;
using trova::test::TempDir;
using trova::test::writeTone;

namespace
{
// Checks how kits, cell presets and copied cells travel between files, the clipboard and the
// running processor. Saving works on a copy of the kit: writeKitFile copies the samples and points
// that copy's references at them, and adoptWrittenKit then carries the references over to the live
// kit. Loading replaces the live kit at once but leaves its samples to a job on the search pool,
// so the tests drain that pool before they look at them. The live kit is shared with those jobs
// and is read and changed under lockKit. The paste tests do the same with clipboard text, adding
// how slots and keys are shifted.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Returns a reference into the kit, so a test can change the layer in place. The cell must have at
// least one layer.
trova::Layer& layerOf (trova::Kit& kit, int cell)
{
    return kit.cells[(size_t) cell].layers.front();
}

// Replaces whatever layers the cell had with this one.
void setLayer (trova::Kit& kit, int cell, trova::Layer layer)
{
    kit.cells[(size_t) cell].layers = { std::move (layer) };
}

juce::String fileText (const juce::File& f)
{
    return f.loadFileAsString();
}

bool writeKit (const trova::Kit& kit, const juce::File& file, const juce::File& base)
{
    return kit.toXml (base)->writeTo (file);
}
} // namespace

// The first sample takes the plain name kick.wav, the next two get 2 and 3, and cell 3 shares the
// copy of cell 0 because the content is the same. Saving the same originals a second time must
// find those copies again instead of going on with kick 4.
TEST (KitFiles, CopiesAreNumberedByNameAndReusedByContent)
{
    TempDir tmp;
    TrovalinProcessor p;

    // Three different samples that are all called kick.wav, one of them used twice.
    trova::Kit kit;
    setLayer (kit, 0, loadedLayer (p, writeTone (tmp.file ("a/kick.wav"), 0.1f)));
    setLayer (kit, 1, loadedLayer (p, writeTone (tmp.file ("b/kick.wav"), 0.2f)));
    setLayer (kit, 2, loadedLayer (p, writeTone (tmp.file ("c/kick.wav"), 0.3f)));
    setLayer (kit, 3, loadedLayer (p, tmp.file ("a/kick.wav")));
    // A reference read from a file that had no digest: the copy must still be recognised.
    layerOf (kit, 2).ref.md5.clear();

    const auto file = tmp.file ("out/Drums.trova");
    const auto samples = tmp.file ("out/Drums Samples");

    // writeKitFile rewrites the references of the kit it is given. The kit itself keeps pointing
    // at the originals, so it can be saved again below.
    trova::Kit first = kit;
    juce::String error;
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (first, file, true, error)) << error;
    EXPECT_TRUE (error.isEmpty()) << error;
    // Sorted by character, where a space comes before a full stop; that puts the plain kick.wav
    // last.
    EXPECT_EQ (namesIn (samples), juce::StringArray ({ "kick 2.wav", "kick 3.wav", "kick.wav" }));
    EXPECT_EQ (layerOf (first, 0).ref.path, samples.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (layerOf (first, 1).ref.file, "kick 2.wav");
    EXPECT_EQ (layerOf (first, 2).ref.file, "kick 3.wav");
    EXPECT_EQ (layerOf (first, 3).ref.file, "kick.wav") << "the same sample is copied once";
    EXPECT_EQ (layerOf (first, 1).ref.md5, layerOf (kit, 1).ref.md5) << "size and digest stay";
    // Compares the bytes on disk, not just the reference: the digest of the copy equals that of
    // its original.
    EXPECT_EQ (trova::md5OfFile (samples.getChildFile ("kick 2.wav")), layerOf (kit, 1).ref.md5);

    // The written file relates the copies to the kit file's folder.
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // Relative paths are written with a forward slash and start from the kit file's folder.
    EXPECT_TRUE (fileText (file).contains ("relative=\"Drums Samples/kick 3.wav\""));
    EXPECT_TRUE (fileText (file).startsWith ("<?xml"));
    EXPECT_TRUE (fileText (file).contains ("\r\n"));

    // Saving the same kit again finds every copy by its content and adds nothing.
    const auto stamp = samples.getChildFile ("kick.wav").getLastModificationTime();
    trova::Kit second = kit;
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (second, file, true, error)) << error;
    EXPECT_EQ (namesIn (samples), juce::StringArray ({ "kick 2.wav", "kick 3.wav", "kick.wav" }));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (layerOf (second, c).ref.path, layerOf (first, c).ref.path) << c;
    // An unchanged time shows that the copy was recognised and not written once more.
    EXPECT_EQ (samples.getChildFile ("kick.wav").getLastModificationTime(), stamp);

    // A kit whose samples already live in the folder leaves them where they are.
    trova::Kit inside;
    // This sample was decoded from the sample folder itself, so it needs no copy and the folder
    // still has three entries.
    setLayer (inside, 0, loadedLayer (p, samples.getChildFile ("kick 2.wav")));
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (inside, file, true, error)) << error;
    EXPECT_EQ (layerOf (inside, 0).ref.path, samples.getChildFile ("kick 2.wav").getFullPathName());
    EXPECT_EQ (namesIn (samples).size(), 3);
}

// Traces the search for a free name: snare.wav is taken by a folder, snare 2.wav by other content,
// and the sample ends up as snare 3.wav. What was there before must be found unchanged.
TEST (KitFiles, NothingInTheSampleFolderIsReplaced)
{
    TempDir tmp;
    TrovalinProcessor p;
    const auto samples = tmp.file ("Set Samples");

    // A folder that has the sample's name and a different file under the next name.
    ASSERT_TRUE (samples.getChildFile ("snare.wav").createDirectory());
    writeTone (samples.getChildFile ("snare 2.wav"), 0.9f);
    // Taken before the save, to show afterwards that the file still has its old content.
    const auto otherDigest = trova::md5OfFile (samples.getChildFile ("snare 2.wav"));
    // On Linux "Snare.wav" is another file: the sample's own name stays free of it.
    writeTone (samples.getChildFile ("Snare 3.wav"), 0.8f);

    trova::Kit kit;
    setLayer (kit, 0, loadedLayer (p, writeTone (tmp.file ("src/snare.wav"), 0.4f)));
    juce::String error;
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (kit, tmp.file ("Set.trova"), true, error)) << error;

    EXPECT_EQ (layerOf (kit, 0).ref.file, "snare 3.wav");
    EXPECT_TRUE (samples.getChildFile ("snare.wav").isDirectory());
    EXPECT_EQ (trova::md5OfFile (samples.getChildFile ("snare 2.wav")), otherDigest);
    EXPECT_EQ (trova::md5OfFile (samples.getChildFile ("snare 3.wav")), layerOf (kit, 0).ref.md5);
}

// A missing sample is no reason to refuse the save. writeKitFile returns true and uses the error
// text as a warning with the number of missing samples, 2 here: the tom in cell 4 and the impulse,
// of which only the path is known.
TEST (KitFiles, MissingSamplesKeepTheirPathsAndAreReported)
{
    TempDir tmp;
    TrovalinProcessor p;

    trova::Kit kit;
    trova::Layer missing;
    missing.ref.path = "/nowhere/tom.wav";
    missing.ref.file = "tom.wav";
    missing.ref.md5 = "0123456789abcdef0123456789abcdef";
    missing.missing = true;
    setLayer (kit, 4, missing);
    kit.ir.ref.path = "/nowhere/hall.wav";

    // Nothing decoded: no sample folder at all, and the file still written.
    trova::Kit copy = kit;
    juce::String error;
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (copy, tmp.file ("K.trova"), true, error));
    // With nothing to copy, not even an empty folder may be left behind.
    EXPECT_FALSE (tmp.file ("K Samples").exists());
    EXPECT_TRUE (error.contains ("2")) << error;
    EXPECT_EQ (layerOf (copy, 4).ref.path, "/nowhere/tom.wav");
    // Reads the file back to see that the path on disk is the old one, too.
    const auto back = trova::Kit::fromXml (*juce::parseXML (tmp.file ("K.trova")));
    EXPECT_EQ (back.cells[4].layers.front().ref.path, "/nowhere/tom.wav");

    // Beside a decoded one, the missing one is still left alone and counted.
    setLayer (kit, 0, loadedLayer (p, writeTone (tmp.file ("src/hat.wav"), 0.5f)));
    // Starts again from the untouched kit, since the previous save may have changed the copy.
    copy = kit;
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (copy, tmp.file ("K.trova"), true, error));
    EXPECT_EQ (namesIn (tmp.file ("K Samples")), juce::StringArray ({ "hat.wav" }));
    EXPECT_EQ (layerOf (copy, 4).ref.path, "/nowhere/tom.wav");
    EXPECT_TRUE (error.contains ("2")) << error;

    // Without copies there is nothing to warn about.
    copy = kit;
    // The error string still holds the last warning when this call begins, so the call has to
    // clear it.
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (copy, tmp.file ("L.trova"), false, error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (layerOf (copy, 0).ref.path, tmp.file ("src/hat.wav").getFullPathName());
}

// Three places where a save can fail: creating the folder, writing the XML and copying a sample.
// Each returns false with a text that names the path, so the user can tell which it was.
TEST (KitFiles, WriteFailuresNameThePlace)
{
    TempDir tmp;
    TrovalinProcessor p;
    writeTone (tmp.file ("blocker"), 0.1f); // a file where a folder would have to be

    trova::Kit kit;
    juce::String error;
    EXPECT_FALSE (TrovalinProcessor::writeKitFile (kit, tmp.file ("blocker/K.trova"), false, error));
    EXPECT_TRUE (error.contains (tmp.file ("blocker").getFullPathName())) << error;

    // The kit file's place is a folder: the XML cannot be written.
    ASSERT_TRUE (tmp.file ("dir.trova").createDirectory());
    EXPECT_FALSE (TrovalinProcessor::writeKitFile (kit, tmp.file ("dir.trova"), false, error));
    EXPECT_TRUE (error.contains ("dir.trova")) << error;

    // A decoded sample whose file has gone cannot be copied; no kit file is written.
    const auto gone = writeTone (tmp.file ("src/gone.wav"), 0.2f);
    setLayer (kit, 0, loadedLayer (p, gone));
    // Deleted after decoding: the layer still has its sample in memory, but there is no file left
    // to copy. Samples are copied before the kit file is written, so the failure leaves no kit
    // with dangling references.
    ASSERT_TRUE (gone.deleteFile());
    EXPECT_FALSE (TrovalinProcessor::writeKitFile (kit, tmp.file ("G.trova"), true, error));
    EXPECT_TRUE (error.contains (gone.getFullPathName())) << error;
    EXPECT_FALSE (tmp.file ("G.trova").exists());
}

// After the move both kinds of absolute path are dead: the originals in src are deleted, and the
// copies are no longer in A. Only the path relative to the kit file still leads to them, now
// inside B.
TEST (KitFiles, AKitMovedWithItsSamplesIsFoundByRelativePaths)
{
    TempDir tmp;
    trova::Kit kit;
    {
        TrovalinProcessor p;
        setLayer (kit, 0, loadedLayer (p, writeTone (tmp.file ("src/kick.wav"), 0.1f)));
        setLayer (kit, 9, loadedLayer (p, writeTone (tmp.file ("src/clap.wav"), 0.2f)));
        kit.ir = loadedLayer (p, writeTone (tmp.file ("src/room.wav"), 0.3f));
        juce::String error;
        ASSERT_TRUE (TrovalinProcessor::writeKitFile (kit, tmp.file ("A/Live.trova"), true, error)) << error;
    }
    ASSERT_TRUE (tmp.file ("src").deleteRecursively()); // the originals are gone
    ASSERT_TRUE (tmp.file ("A").moveFileTo (tmp.file ("B")));

    TrovalinProcessor p;
    // Reads the kit at once but finds and decodes its samples in a job on the search pool; without
    // the drain the layers could still be empty.
    p.loadKit (tmp.file ("B/Live.trova"));
    drain (ProcessorAccess::searchPool (p));

    auto k = p.lockKit();
    const auto folder = tmp.file ("B/Live Samples");
    for (const int c : { 0, 9 })
    {
        const auto& layer = k->kit.cells[(size_t) c].layers.front();
        ASSERT_NE (layer.sample, nullptr) << c;
        EXPECT_FALSE (layer.missing);
        // The resolved reference holds the new absolute place, not the one from the file.
        EXPECT_EQ (juce::File (layer.ref.path).getParentDirectory(), folder) << layer.ref.path;
    }
    ASSERT_NE (k->kit.ir.sample, nullptr);
    EXPECT_EQ (juce::File (k->kit.ir.ref.path), folder.getChildFile ("room.wav"));
    // The name comes from the kit file.
    EXPECT_EQ (k->kit.name, "Live");
    EXPECT_EQ (k->kitFile, tmp.file ("B/Live.trova").getFullPathName());
}

// The first layer could be found in two places: its absolute path to lib still works, and a file
// of the relative name lies beside the preset. The one beside it wins, so a preset passed on with
// its samples uses those. The second layer is found in neither and keeps its path.
TEST (KitFiles, PresetSampleBesideThePresetWins)
{
    TempDir tmp;
    TrovalinProcessor p;
    const auto elsewhere = writeTone (tmp.file ("lib/snare.wav"), 0.7f);
    const auto beside = writeTone (tmp.file ("presets/snare.wav"), 0.2f);

    trova::Kit kit (trova::Kit{});
    kit.rows = kit.columns = 1;
    auto& cell = kit.cells[0];
    cell.name = "Snare";
    trova::Layer layer;
    layer.ref = trova::makeRef (elsewhere);
    cell.layers = { layer, layer };
    cell.layers[1].ref.path = "/nowhere/else.wav"; // and nothing beside the preset for this one
    cell.layers[1].ref.relative = "gone/else.wav";
    auto xml = kit.toXml();
    // The relative paths are set in the XML by hand, so the test decides exactly what the preset
    // claims about its own folder.
    xml->getChildByName ("Cell")->getChildElement (0)->setAttribute ("relative", "snare.wav");
    xml->getChildByName ("Cell")->getChildElement (1)->setAttribute ("relative", "gone/else.wav");
    const auto presetFile = tmp.file ("presets/Snare.trovazelle");
    ASSERT_TRUE (xml->writeTo (presetFile));

    juce::String error;
    const auto preset = TrovalinProcessor::readCellPreset (presetFile, error);
    ASSERT_TRUE (preset.has_value()) << error;
    EXPECT_EQ (preset->name, "Snare");
    ASSERT_EQ (preset->layers.size(), 2u);
    EXPECT_EQ (preset->layers[0].ref.path, beside.getFullPathName());
    // Cleared after reading, because it relates to the preset's folder and would mean something
    // else in a kit saved elsewhere.
    EXPECT_TRUE (preset->layers[0].ref.relative.isEmpty());
    EXPECT_EQ (preset->layers[1].ref.path, "/nowhere/else.wav") << "kept when nothing lies beside";
    EXPECT_TRUE (preset->layers[1].ref.relative.isEmpty());

    // Not a kit: the message names the file.
    const auto text = tmp.file ("presets/notes.trovazelle");
    ASSERT_TRUE (text.replaceWithText ("<Something/>"));
    EXPECT_FALSE (TrovalinProcessor::readCellPreset (text, error).has_value());
    EXPECT_TRUE (error.contains ("notes.trovazelle")) << error;
    // A file that does not exist is refused just like one with the wrong content.
    EXPECT_FALSE (TrovalinProcessor::readCellPreset (tmp.file ("presets/none.trovazelle"), error).has_value());
}

// Name, colour and the rest come from the preset, while the key range belongs to the place in the
// kit: cell 5 stays at 41 although the preset says 60 to 64. Mappings to the overwritten cell go,
// since they were made for the sound that was there.
TEST (KitFiles, LoadingAPresetKeepsTheKeyRangeAndDropsTheCellsMappings)
{
    TempDir tmp;
    TrovalinProcessor p;

    trova::Kit presetKit;
    presetKit.cells[0].name = "Tom";
    presetKit.cells[0].keyLow = 60;
    presetKit.cells[0].keyHigh = 64;
    presetKit.cells[0].colour = 3;
    const auto file = tmp.file ("Tom.trovazelle");
    juce::String error;
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (presetKit, file, true, error));

    int generation = 0;
    {
        auto k = p.lockKit();
        k->kit.cells[5].keyLow = k->kit.cells[5].keyHigh = 41;
        // One mapping to cell 5, one to cell 6 and one to a host parameter without a cell. Loading
        // into cell 5 may remove only the first.
        k->kit.mappings = { { 20, 0, 5, 1, {} }, { 21, 0, 6, 1, {} }, { 22, 0, -1, -1, "volume" } };
        k->previewCell = 5;
        generation = k->generation;
    }

    ChangeCounter changes (p.broadcaster);
    ASSERT_TRUE (p.loadCellPreset (5, file, error)) << error;
    drain (ProcessorAccess::searchPool (p));
    {
        auto k = p.lockKit();
        const auto& cell = k->kit.cells[5];
        EXPECT_EQ (cell.name, "Tom");
        EXPECT_EQ (cell.colour, 3);
        EXPECT_EQ (cell.keyLow, 41);
        EXPECT_EQ (cell.keyHigh, 41);
        ASSERT_EQ (k->kit.mappings.size(), 2u);
        EXPECT_EQ (k->kit.mappings[0].slot, 6);
        EXPECT_EQ (k->kit.mappings[1].host, "volume");
        EXPECT_EQ (k->previewCell, -1);
        // The generation stays: a preset changes one cell and does not replace the kit, so waiting
        // jobs for other cells remain valid.
        EXPECT_EQ (k->generation, generation);
    }
    EXPECT_GE (changes.take(), 1);

    // Into several cells at once: each keeps its keys and loses its mappings, invalid cells are
    // passed over, and the kit is published.
    {
        auto k = p.lockKit();
        k->kit.cells[7].keyLow = k->kit.cells[7].keyHigh = 50;
    }
    const auto before = pendingSnapshot (p);
    // Cells -1 and 200 lie outside 0 to 127 and are passed over; 6 and 7 are filled. That also
    // removes the mapping to cell 6, which leaves just the one to the host parameter.
    ASSERT_TRUE (p.loadCellPreset (std::vector<int> { 6, 7, -1, 200 }, file, error)) << error;
    EXPECT_NE (pendingSnapshot (p), before);
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->kit.cells[6].name, "Tom");
        EXPECT_EQ (k->kit.cells[7].name, "Tom");
        EXPECT_EQ (k->kit.cells[7].keyLow, 50);
        ASSERT_EQ (k->kit.mappings.size(), 1u);
        EXPECT_EQ (k->kit.mappings[0].host, "volume");
    }
    // With no usable cell in the list the call fails even though the file is fine.
    EXPECT_FALSE (p.loadCellPreset (std::vector<int> { -1, 128 }, file, error));

    const auto bad = tmp.file ("bad.trovazelle");
    ASSERT_TRUE (bad.replaceWithText ("not xml at all"));
    EXPECT_FALSE (p.loadCellPreset (6, bad, error));
    EXPECT_TRUE (error.contains ("bad.trovazelle"));
    EXPECT_FALSE (p.loadCellPreset (std::vector<int> { 6, 7 }, bad, error));
}

// What a kit file leaves out stays as it is in the processor. A master element, even an empty one,
// replaces the master modulation; an IR element replaces the impulse. The last case shows that the
// lower-case spelling is read as well, and that an unknown parameter id does no harm.
TEST (KitFiles, LoadKitMasterAndImpulseRules)
{
    TempDir tmp;

    // A slot filled with recognisable values, so that a kept modulation differs from a fresh one.
    trova::ModSlot current;
    current.source = 2;
    current.target = 5;
    current.amount = 0.5f;

    struct Case
    {
        const char* name;
        juce::String body; // children of TrovaKit
        bool keepsMods, keepsIr;
    };
    const Case cases[] = {
        { "neither", "", true, true },
        { "emptyMaster", "<Master/>", false, true },
        { "irOnly", "<IR file=\"x.wav\" path=\"/nowhere/x.wav\"/>", true, false },
        { "values", "<master><Param id=\"volume\" value=\"-6\"/><Param id=\"noSuchThing\" value=\"3\"/></master>",
          false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrovalinProcessor p;
        const auto irSample = trova::test::constantSample (0.1f, 100);
        int before = 0;
        {
            auto k = p.lockKit();
            k->kit.masterMods[3] = current;
            k->kit.ir.ref.path = "/old/ir.wav";
            k->kit.ir.sample = irSample;
            // A learn mode and a preview refer to the kit being replaced, so both must end with
            // the load.
            k->learnMode = TrovalinProcessor::LearnMode::hostParam;
            k->previewCell = 7;
            before = k->generation;
        }
        auto* volume = p.parameters.getParameter ("volume");
        const float volumeBefore = volume->getValue();

        const auto file = tmp.file (juce::String (c.name) + ".trova");
        // The name in the file says "ignored"; the kit must take the name of the file instead.
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><TrovaKit name=\"ignored\">" + c.body + "</TrovaKit>"));
        p.loadKit (file);

        auto k = p.lockKit();
        EXPECT_EQ (k->kit.masterMods[3] == current, c.keepsMods);
        // Compared by pointer: keeping the impulse means the same decoded sample, not another one
        // loaded from its path.
        EXPECT_EQ (k->kit.ir.sample == irSample, c.keepsIr);
        EXPECT_EQ (k->kit.ir.ref.path == "/old/ir.wav", c.keepsIr);
        EXPECT_EQ (k->kit.irPresent, ! c.keepsIr);
        // Parameter values from the file are handed to the host parameters and then dropped from
        // the kit, so they do not exist in two places.
        EXPECT_TRUE (k->kit.masterParams.empty());
        EXPECT_EQ (k->kit.name, c.name);
        // Exactly one step, which is what makes cell jobs queued for the old kit discard their
        // results.
        EXPECT_EQ (k->generation, before + 1);
        EXPECT_EQ (k->learnMode, TrovalinProcessor::LearnMode::none);
        EXPECT_EQ (k->previewCell, -1);
        const auto* ranged = p.parameters.getParameter ("volume");
        if (juce::String (c.name) == "values")
            EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getValue()), -6.0f);
        else
            EXPECT_EQ (volume->getValue(), volumeBefore);
    }

    // Not a kit file: only the notice changes.
    TrovalinProcessor p;
    const auto other = tmp.file ("other.trova");
    ASSERT_TRUE (other.replaceWithText ("<?xml version=\"1.0\"?><TrovalinState/>"));
    {
        auto k = p.lockKit();
        k->kit.cells[0].name = "kept";
    }
    // The first file is valid XML with the wrong root, the second does not exist. Both must leave
    // cells and generation alone; the notice names the later one.
    p.loadKit (other);
    p.loadKit (tmp.file ("missing.trova"));
    auto k = p.lockKit();
    EXPECT_EQ (k->kit.cells[0].name, "kept");
    EXPECT_EQ (k->generation, 0);
    EXPECT_TRUE (k->notice.contains ("missing.trova")) << k->notice;
}

// Master modulation and impulse outlive a new kit, while cells, mappings, learn mode and the path
// of the kit file are reset. irPresent turns false because the kept impulse was not brought along
// by this kit.
TEST (KitFiles, NewKitKeepsMasterModulationAndImpulse)
{
    TrovalinProcessor p;
    const auto irSample = trova::test::constantSample (0.1f, 100);
    {
        auto k = p.lockKit();
        k->kit.masterMods[0].source = 1;
        k->kit.masterMods[0].target = 2;
        k->kit.ir.sample = irSample;
        k->kit.ir.ref.path = "/x/ir.wav";
        k->kit.irPresent = true;
        k->kit.cells[3].name = "gone";
        k->kitFile = "/x/k.trova";
        k->kit.mappings.push_back ({ 1, 0, 3, 0, {} });
        k->learnMode = TrovalinProcessor::LearnMode::keys;
        // The mappings and learn mode were changed directly, so the forwarding flags must be
        // worked out again. The check after the block makes sure they were on before newKit has to
        // turn them off.
        p.refreshForwarding();
    }
    ASSERT_TRUE (ProcessorAccess::forwardControllers (p).load());

    ChangeCounter changes (p.broadcaster);
    p.newKit();
    auto k = p.lockKit();
    EXPECT_EQ (k->kit.masterMods[0].source, 1);
    EXPECT_EQ (k->kit.ir.sample, irSample);
    EXPECT_EQ (k->kit.ir.ref.path, "/x/ir.wav");
    EXPECT_FALSE (k->kit.irPresent);
    EXPECT_TRUE (k->kit.cells[3].name.isEmpty());
    EXPECT_EQ (k->kit.name, "Neues Kit");
    EXPECT_TRUE (k->kitFile.isEmpty());
    EXPECT_EQ (k->generation, 1);
    EXPECT_FALSE (ProcessorAccess::forwardControllers (p).load());
    EXPECT_FALSE (ProcessorAccess::forwardNotes (p).load());
    // The whole replacement is announced once, not once for each part.
    EXPECT_EQ (changes.take(), 1);
}

// Saves a live kit from start to end: missing folder, host values, shared samples and the
// take-over of the new references. Cells 0 and 5 both use the snare, so they must end up at one
// and the same copy.
TEST (KitFiles, SavingWritesTheHostValuesAndTheLiveKitTakesOverTheCopies)
{
    TempDir tmp;
    TrovalinProcessor p;
    const auto kick = writeTone (tmp.file ("src/kick.wav"), 0.1f);
    const auto snare = writeTone (tmp.file ("src/snare.wav"), 0.2f);
    const auto room = writeTone (tmp.file ("src/room.wav"), 0.3f);
    {
        auto k = p.lockKit();
        k->kit.cells[0].layers = { loadedLayer (p, kick), loadedLayer (p, snare) };
        k->kit.cells[5].layers = { loadedLayer (p, snare) };
        k->kit.ir = loadedLayer (p, room);
        k->kit.name = "Vorher";
    }
    auto* volume = p.parameters.getParameter ("volume");
    // The parameter takes a value from 0 to 1, so -6 is converted first. The file must have it in
    // its own units again.
    volume->setValueNotifyingHost (volume->convertTo0to1 (-6.0f));
    const auto before = pendingSnapshot (p);

    ChangeCounter changes (p.broadcaster);
    const auto file = tmp.file ("Kits/Loop.trova"); // the folder does not exist yet
    juce::String error;
    ASSERT_TRUE (p.saveKit (file, true, error)) << error;
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (pendingSnapshot (p), before) << "nothing audible changed: no publish";

    // The file: named after itself, every host value in table order and in its own units.
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Loop");
    const auto written = trova::Kit::fromXml (*xml);
    // Fatal, because the loop below indexes the list up to this count.
    ASSERT_EQ ((int) written.masterParams.size(), trova::kNumMasterParams);
    for (int i = 0; i < trova::kNumMasterParams; ++i)
        EXPECT_EQ (written.masterParams[(size_t) i].first, trova::masterKey ((trova::MP) i)) << i;
    EXPECT_FLOAT_EQ (written.masterParams[(size_t) trova::MP::volume].second, -6.0f);

    // The live kit: references at the copies, relative to the kit with "/", name and kit file.
    const auto samples = tmp.file ("Kits/Loop Samples");
    auto k = p.lockKit();
    EXPECT_EQ (k->kit.name, "Loop");
    EXPECT_EQ (k->kitFile, file.getFullPathName());
    const auto& cell0 = k->kit.cells[0].layers;
    // The layers still play the same decoded samples; only the references now point at the copies.
    EXPECT_EQ (cell0[0].ref.path, samples.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (cell0[0].ref.relative, "Loop Samples/kick.wav");
    EXPECT_EQ (cell0[1].ref.relative, "Loop Samples/snare.wav");
    EXPECT_EQ (cell0[1].ref.md5, trova::md5OfFile (snare));
    EXPECT_EQ (k->kit.cells[5].layers[0].ref.path, cell0[1].ref.path) << "one copy for one sample";
    EXPECT_EQ (k->kit.ir.ref.relative, "Loop Samples/room.wav");
    EXPECT_TRUE (k->kit.masterParams.empty()) << "the host values stay the host's";
}

// A save runs in three steps: copy the kit under the lock, write without it, then take over the
// new references. The kit can change in between, so a reference is taken over only where the live
// layer is still the one that was written. Each of the three changes below breaks that in another
// way.
TEST (KitFiles, TheTakeOverSparesLayersThatChangedMeanwhile)
{
    TempDir tmp;
    TrovalinProcessor p;
    const auto kick = loadedLayer (p, writeTone (tmp.file ("src/kick.wav"), 0.1f));
    const auto hat = loadedLayer (p, writeTone (tmp.file ("src/hat.wav"), 0.2f));
    const auto other = loadedLayer (p, writeTone (tmp.file ("src/other.wav"), 0.3f));
    trova::Layer missing;
    missing.ref.path = "/nowhere/tom.wav";
    missing.ref.file = "tom.wav";
    missing.missing = true;
    {
        auto k = p.lockKit();
        k->kit.cells[0].layers = { kick };
        k->kit.cells[1].layers = { hat };
        k->kit.cells[2].layers = { missing };
    }

    // The inner block releases the lock before the files are written.
    trova::Kit copy;
    {
        const auto k = p.lockKit();
        copy = k->kit;
    }
    copy.name = "Set";
    const auto file = tmp.file ("out/Set.trova");
    juce::String error;
    ASSERT_TRUE (TrovalinProcessor::writeKitFile (copy, file, true, error));
    EXPECT_TRUE (error.isNotEmpty()) << "the missing sample is reported";

    // Between the write and the take-over: cell 1 got another sample, cell 0 a second layer,
    // and the missing layer was pointed somewhere else.
    {
        auto k = p.lockKit();
        // The same position with another sample: taking over by position alone would make this
        // layer point at the copy of the hat.
        k->kit.cells[1].layers[0] = other;
        k->kit.cells[0].layers.push_back (hat);
        k->kit.cells[2].layers[0].ref.path = "/elsewhere/tom.wav";
    }
    p.adoptWrittenKit (copy, file);

    auto k = p.lockKit();
    // The first layer of cell 0 did not change and gets its copy, although a second layer was
    // added to the cell.
    EXPECT_EQ (k->kit.cells[0].layers[0].ref.relative, "Set Samples/kick.wav");
    EXPECT_EQ (k->kit.cells[0].layers[1].ref.path, hat.ref.path) << "a layer the copy did not have";
    EXPECT_EQ (k->kit.cells[1].layers[0].ref.path, other.ref.path);
    EXPECT_TRUE (k->kit.cells[1].layers[0].ref.relative.isEmpty());
    // Neither side has a decoded sample here, so only the path can tell that the layer was pointed
    // elsewhere.
    EXPECT_EQ (k->kit.cells[2].layers[0].ref.path, "/elsewhere/tom.wav");
    // Name and kit file belong to the kit as a whole and are taken over regardless of single
    // layers.
    EXPECT_EQ (k->kit.name, "Set");
}

// After the first save the live references point into the sample folder. The second save must
// therefore recognise its own copies, and the third must cope with copies that were deleted or
// overwritten in the meantime.
TEST (KitFiles, ARepeatedSaveKnowsItsCopies)
{
    TempDir tmp;
    TrovalinProcessor p;
    const auto kick = writeTone (tmp.file ("src/kick.wav"), 0.1f);
    const auto snare = writeTone (tmp.file ("src/snare.wav"), 0.2f);
    {
        auto k = p.lockKit();
        k->kit.cells[0].layers = { loadedLayer (p, kick) };
        k->kit.cells[1].layers = { loadedLayer (p, snare) };
    }
    const auto file = tmp.file ("Drums.trova");
    const auto samples = tmp.file ("Drums Samples");
    juce::String error;
    ASSERT_TRUE (p.saveKit (file, true, error)) << error;
    const auto copiedKick = samples.getChildFile ("kick.wav");
    const auto stamp = copiedKick.getLastModificationTime();

    // Again: the references already point at the copies; nothing is added or touched.
    ASSERT_TRUE (p.saveKit (file, true, error)) << error;
    EXPECT_EQ (namesIn (samples), juce::StringArray ({ "kick.wav", "snare.wav" }));
    EXPECT_EQ (copiedKick.getLastModificationTime(), stamp);
    EXPECT_EQ (p.getCell (0).layers[0].ref.path, copiedKick.getFullPathName());

    // A copy deleted since is made again from the original; one replaced by a file of another
    // size is not taken for the sample, and the sample gets a copy of its own beside it.
    ASSERT_TRUE (copiedKick.deleteFile());
    // The reference to snare.wav still looks right, but the file has another size. It is left as
    // it is, and the sample goes to the next free name, snare 2.wav.
    ASSERT_TRUE (samples.getChildFile ("snare.wav").replaceWithText ("not the snare"));
    ASSERT_TRUE (p.saveKit (file, true, error)) << error;
    // By now the layer refers to the deleted copy, so its reference alone could not have led back
    // to the file in src.
    EXPECT_EQ (trova::md5OfFile (copiedKick), trova::md5OfFile (kick));
    EXPECT_EQ (p.getCell (1).layers[0].ref.path, samples.getChildFile ("snare 2.wav").getFullPathName());
    EXPECT_EQ (trova::md5OfFile (samples.getChildFile ("snare 2.wav")), trova::md5OfFile (snare));
    EXPECT_EQ (p.getCell (1).layers[0].ref.relative, "Drums Samples/snare 2.wav");
}

// A preview is decoded in a job. If the kit is replaced while the job waits, the late result must
// neither fill a cell of the new kit nor start a note. Each way of replacing a kit is tried: a
// file, a new kit and a state from the host.
TEST (KitFiles, APreviewUnderWayStaysOutOfAReplacingKit)
{
    TempDir tmp;
    const auto browserFile = writeTone (tmp.file ("browser/loop.wav"), 0.4f);
    const auto kitFile = tmp.file ("Other.trova");
    ASSERT_TRUE (kitFile.replaceWithText ("<?xml version=\"1.0\"?><TrovaKit/>"));
    // Taken from a second, untouched processor, which is gone again before the cases start.
    juce::MemoryBlock state;
    {
        TrovalinProcessor other;
        other.getStateInformation (state);
    }

    struct Case
    {
        const char* name;
        std::function<void (TrovalinProcessor&)> replace;
    };
    const Case cases[] = {
        { "load", [&] (TrovalinProcessor& p) { p.loadKit (kitFile); } },
        { "new", [] (TrovalinProcessor& p) { p.newKit(); } },
        { "host state", [&] (TrovalinProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrovalinProcessor p;
        {
            auto k = p.lockKit();
            // With both switches on, a finished preview would enter the cell and be played, so a
            // job that got through would leave traces in the fields checked below.
            k->previewInContext = true;
            k->playOnSelect = true;
        }
        {
            trova::test::Gate gate (ProcessorAccess::samplePool (p)); // the job waits behind it
            p.setPreview (0, browserFile);
            c.replace (p);
        }
        drain (ProcessorAccess::samplePool (p));
        drain (ProcessorAccess::searchPool (p));

        auto k = p.lockKit();
        EXPECT_EQ (k->previewCell, -1);
        EXPECT_EQ (k->previewSample, nullptr);
        EXPECT_EQ (ProcessorAccess::previewNote (p).load(), -1);
        // Key 36 on channel 1 is the default key of cell 0, the cell the preview was meant for.
        EXPECT_FALSE (p.keyboardState.isNoteOn (1, 36));
    }
}

//==============================================================================
namespace
{
// Wraps a kit with any slot text, including lists that cellClipboardText would not write. The root
// takes ownership of the released kit element.
juce::String clipboardFor (const trova::Kit& kit, const juce::String& slots)
{
    juce::XmlElement root ("TrovalinZellen");
    root.setAttribute ("version", "1");
    root.setAttribute ("slots", slots);
    root.addChildElement (kit.toXml().release());
    return root.toString();
}
} // namespace

// Writing cleans the list: 9, 2, 2, 300, 9 becomes 2,9, sorted, without repeats and without the
// slot beyond 127. Reading has to be more tolerant, as the text may come from anywhere; blank
// lines before the declaration are accepted.
TEST (PasteCells, ClipboardTextParsing)
{
    trova::Kit kit;
    kit.cells[2].name = "two";
    kit.cells[9].name = "nine";
    const auto text = trova::cellClipboardText (kit, { 9, 2, 2, 300, 9 });
    EXPECT_TRUE (text.contains ("slots=\"2,9\""));
    EXPECT_TRUE (trova::looksLikeCellClipboard ("\r\n  " + text));

    const auto parsed = trova::parseCellClipboard ("\n\n" + text);
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->slots, (std::vector<int> { 2, 9 }));
    EXPECT_EQ (parsed->kit.cells[9].name, "nine");

    // Slot tokens: empty ones and values outside 0..127 go, a token without digits reads 0, a
    // sign of either kind may lead the digits.
    const auto odd = trova::parseCellClipboard (clipboardFor (kit, "5,,x,200,-1, 7,99999999999999999999999, +3,-+9"));
    ASSERT_TRUE (odd.has_value());
    // The two zeros come from "x" and from "-+9", where one sign is read and no digit follows it.
    // Reading sorts the slots but keeps repeats; 200, -1 and the overlong number are out of range.
    EXPECT_EQ (odd->slots, (std::vector<int> { 0, 0, 3, 5, 7 }));

    // Each text fails for one reason of its own. In the last one an entity refers to itself, which
    // must end in a refusal and not in endless expansion.
    const juce::String refused[] = {
        "",
        "<TrovalinZellen slots=\"1\"><TrovaKit/></TrovalinZellen>",                             // no declaration
        "<?xml version=\"1.0\"?><Other><TrovalinZellen slots=\"1\"><TrovaKit/></TrovalinZellen></Other>", // not the root
        "<?xml version=\"1.0\"?><TrovalinZellen slots=\"1\"/>",                                 // no kit
        "<?xml version=\"1.0\"?><TrovalinZellen slots=\"300,-4\"><TrovaKit/></TrovalinZellen>",   // no usable slot
        "<?xml version=\"1.0\"?><TrovalinZellen slots=\"1\"><TrovaKit>",                        // broken
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"&e;\">]><TrovalinZellen slots=\"1\">&e;<TrovaKit/></TrovalinZellen>",
    };
    for (const auto& t : refused)
        EXPECT_FALSE (trova::parseCellClipboard (t).has_value()) << t;
}

// The lowest copied slot lands on the chosen cell and the others keep their distance: 2, 3, 5
// pasted at 10 become 10, 11, 13, and cell 12 in the gap stays as it was. Pasted at 126, slot 5
// would become 129 and is left out.
TEST (PasteCells, OffsetsAndTheEdgeOfTheKit)
{
    trova::Kit source;
    for (const int s : { 2, 3, 5 })
        source.cells[(size_t) s].name = "cell " + juce::String (s);
    const auto text = trova::cellClipboardText (source, { 2, 3, 5 });

    TrovalinProcessor p;
    EXPECT_EQ (p.pasteCellsFromText (text, 10), (std::vector<int> { 10, 11, 13 }));
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->kit.cells[10].name, "cell 2");
        EXPECT_EQ (k->kit.cells[13].name, "cell 5");
        EXPECT_TRUE (k->kit.cells[12].name.isEmpty());
    }
    EXPECT_EQ (p.pasteCellsFromText (text, 126), (std::vector<int> { 126, 127 }));

    // Without this wait a late change from an earlier paste would be counted below.
    drain (ProcessorAccess::searchPool (p)); // the resolve jobs of those pastes announce their end, too
    ChangeCounter changes (p.broadcaster);
    const auto before = pendingSnapshot (p);
    EXPECT_TRUE (p.pasteCellsFromText ("just text", 4).empty());
    EXPECT_TRUE (p.pasteCellsFromText (text, 200).empty());
    EXPECT_EQ (pendingSnapshot (p), before) << "nothing pasted, nothing published";
    EXPECT_EQ (changes.take(), 0);
}

// The first copied cell that has a key sets the shift for the whole block. In the first case 36
// goes to 48, so all move by 12: 40 becomes 52, while 100 to 120 would end at 132 and stays. The
// cell without a key stays without one. In the second case there is no key to aim at, so no shift
// can be formed.
TEST (PasteCells, OneKeyShiftForTheBlock)
{
    trova::Kit source;
    source.cells[0].keyLow = -1; // no key: the first keyed cell decides
    source.cells[0].keyHigh = -1;
    source.cells[1].keyLow = 36;
    source.cells[1].keyHigh = 38;
    source.cells[2].keyLow = 40;
    source.cells[2].keyHigh = 40;
    source.cells[3].keyLow = 100; // would end above 127 when shifted: keeps its keys
    source.cells[3].keyHigh = 120;
    for (int s = 0; s < 4; ++s)
        source.cells[(size_t) s].name = "s" + juce::String (s);
    const auto text = trova::cellClipboardText (source, { 0, 1, 2, 3 });

    struct Case
    {
        const char* name;
        int destKeyOfSlot1; // key of the destination of slot 1 before the paste; -1 none
        int low[4], high[4];
    };
    const Case cases[] = {
        // Shift +12 from 36 to 48.
        { "shift", 48, { -1, 48, 52, 100 }, { -1, 50, 52, 120 } },
        // Destination without key: every cell takes its destination's range (default keys 56.., 58, 59).
        { "off", -1, { 56, -1, 58, 59 }, { 56, -1, 58, 59 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrovalinProcessor p;
        {
            auto k = p.lockKit();
            // Cell 21 is where slot 1 lands; its key before the paste decides between the two
            // cases.
            k->kit.cells[21].keyLow = k->kit.cells[21].keyHigh = c.destKeyOfSlot1;
        }
        ASSERT_EQ (p.pasteCellsFromText (text, 20), (std::vector<int> { 20, 21, 22, 23 }));
        auto k = p.lockKit();
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ (k->kit.cells[(size_t) (20 + s)].keyLow, c.low[s]) << s;
            EXPECT_EQ (k->kit.cells[(size_t) (20 + s)].keyHigh, c.high[s]) << s;
        }
    }
}

// The block moves by 6, from slot 4 to cell 10, and slice targets move along: 6 becomes 12, whose
// 8 slices end at cell 19. Target 120 would become 126 and run past cell 127, so it is switched
// off.
TEST (PasteCells, SamplesSlicesMappingsAndPaths)
{
    TrovalinProcessor p;
    const auto sample = trova::test::constantSample (0.3f, 64);

    trova::Kit source;
    trova::Layer layer;
    layer.ref.path = "/elsewhere/kit/Samples/kick.wav";
    layer.ref.relative = "Samples/kick.wav";
    layer.ref.file = "kick.wav";
    layer.ref.md5 = "00112233445566778899aabbccddeeff";
    source.cells[4].layers = { layer };
    source.cells[4].sliceTarget = 6;
    source.cells[4].sliceCount = 8;
    source.cells[5].name = "x";
    source.cells[5].sliceTarget = 120;
    source.cells[5].sliceCount = 8;
    const auto text = trova::cellClipboardText (source, { 4, 5 });

    {
        auto k = p.lockKit();
        k->kit.cells[90].layers = { layer };
        // The clipboard carries references, not audio. Cell 90 has the same digest and a decoded
        // sample, so the pasted layer can use that at once, although its path leads nowhere.
        k->kit.cells[90].layers[0].sample = sample; // this kit has decoded it already
        // Cell 11 is overwritten by the paste and loses its mapping; cell 12 lies just behind the
        // block and keeps it.
        k->kit.mappings = { { 20, 0, 11, 1, {} }, { 21, 0, 12, 1, {} } };
        p.refreshForwarding();
        k->previewCell = 10;
    }

    ASSERT_EQ (p.pasteCellsFromText (text, 10), (std::vector<int> { 10, 11 }));
    auto k = p.lockKit();
    const auto& pasted = k->kit.cells[10].layers.front();
    EXPECT_EQ (pasted.sample, sample) << "lent by digest";
    EXPECT_TRUE (pasted.ref.relative.isEmpty()) << "relative to another kit's folder";
    EXPECT_EQ (pasted.ref.path, layer.ref.path);
    EXPECT_EQ (k->kit.cells[10].sliceTarget, 12);
    EXPECT_EQ (k->kit.cells[11].sliceTarget, -1) << "126 + 8 slices would pass the last cell";
    ASSERT_EQ (k->kit.mappings.size(), 1u);
    EXPECT_EQ (k->kit.mappings[0].slot, 12);
    EXPECT_EQ (k->previewCell, -1);
    // One mapping is left, so controllers must still be forwarded.
    EXPECT_TRUE (ProcessorAccess::forwardControllers (p).load());
}
