// Kit files with their sample copies, cell presets and their folders, loading a kit, the new kit
// and pasting cells.
#include "processor/TrovalinProcessor.h"

#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "model/MasterParams.h"
#include "model/RegularFile.h"
#include "processor/PasteCells.h"
#include "model/SafeXml.h"

#include <algorithm>
#include <optional>

namespace
{
const char* const presetFolderKey = "presetFolder";
const char* const lastPresetDirKey = "lastPresetDir";

bool isAbsoluteSetting (const juce::String& path)
{
    return path.startsWithChar ('/') || path.startsWithChar ('~');
}

bool hasReference (const trova::Layer& layer)
{
    return ! layer.ref.isEmpty();
}

// Anything at the path counts as taken, a dangling link too: a copy never replaces it.
bool pathIsTaken (const juce::File& f)
{
    return f.exists() || f.isSymbolicLink();
}

// Copies through a temporary file beside the target, so that a failed copy never leaves a
// partial file under the target's name (a later save would take it for a different sample).
bool copyInto (const juce::File& source, const juce::File& target)
{
    auto in = trova::openRegularFile (source);
    if (in == nullptr)
        return false;

    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        out.writeFromInputStream (*in, -1);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    if (pathIsTaken (target)) // appeared meanwhile: never replace it
        return false;
    return temp.overwriteTargetFileWithTemporary();
}

// Where one decoded sample goes in the sample folder: a copy already there with the same
// content, else the first free name of "name", "name 2", "name 3", ... A folder or anything
// else with a candidate's name is passed over, and nothing in the folder is ever replaced.
// The content is compared with the decoded sample's own digest, so that a reference stored
// without a digest still finds its earlier copy.
struct Placement
{
    juce::File file;
    bool reuse = false;
};

std::optional<Placement> placeInFolder (const juce::File& folder, const juce::File& source, const juce::String& digest)
{
    constexpr int maxNumber = 9999;
    const auto stem = source.getFileNameWithoutExtension();
    const auto extension = source.getFileExtension();
    juce::File candidate = folder.getChildFile (source.getFileName());

    for (int n = 2; n <= maxNumber + 1; ++n)
    {
        if (! pathIsTaken (candidate))
            return Placement { candidate, false };

        if (digest.isNotEmpty() && trova::regularFileInfo (candidate).regular
            && trova::md5OfFile (candidate) == digest)
            return Placement { candidate, true };

        candidate = folder.getChildFile (stem + " " + juce::String (n) + extension);
    }
    return std::nullopt;
}

// The sample file a decoded layer was really loaded from, with the digest to recognise it by.
struct Source
{
    juce::File file;
    juce::String digest;
};

Source sourceOf (const trova::Layer& layer)
{
    const auto& s = *layer.sample;
    const juce::String path = s.path.isNotEmpty() ? s.path : layer.ref.path;
    return { juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File(),
             s.md5.isNotEmpty() ? s.md5 : layer.ref.md5 };
}

// A layer that an earlier save pointed at its copy: the reference names a file in the sample
// folder and carries the sample's own digest, and that file is still there at the recorded size.
// Its decoded sample still names the original file, so without this every later save would hash
// each copy again to find it. Costs one status call, no read.
bool alreadyCopied (const trova::Layer& layer, const juce::File& sampleFolder, const juce::String& digest)
{
    const auto& ref = layer.ref;
    if (digest.isEmpty() || ref.md5 != digest || ! juce::File::isAbsolutePath (ref.path))
        return false;

    const juce::File copy (ref.path);
    if (copy.getParentDirectory() != sampleFolder)
        return false;

    const auto info = trova::regularFileInfo (copy);
    return info.regular && (ref.size <= 0 || info.size == ref.size);
}

} // namespace

//==============================================================================
bool TrovalinProcessor::writeKitFile (trova::Kit& kit, const juce::File& file, bool copySamples, juce::String& error)
{
    error.clear();

    const auto folder = file.getParentDirectory();
    if (! folder.createDirectory())
    {
        error = trova::tr ("Ordner lässt sich nicht anlegen: ") + folder.getFullPathName();
        return false;
    }

    // The framework would replace an empty folder of that name with the file; refuse before
    // anything is copied.
    if (file.isDirectory())
    {
        error = trova::tr ("Datei lässt sich nicht schreiben: ") + file.getFullPathName();
        return false;
    }

    std::vector<trova::Layer*> layers;
    for (auto& cell : kit.cells)
        for (auto& layer : cell.layers)
            layers.push_back (&layer);
    layers.push_back (&kit.ir);

    int missing = 0;
    bool anyDecoded = false;
    for (const auto* layer : layers)
    {
        if (layer->sample != nullptr)
            anyDecoded = true;
        else if (hasReference (*layer))
            ++missing;
    }

    if (copySamples && anyDecoded)
    {
        const auto sampleFolder = folder.getChildFile (file.getFileNameWithoutExtension() + " Samples");
        if (! sampleFolder.createDirectory())
        {
            error = trova::tr ("Ordner lässt sich nicht anlegen: ") + sampleFolder.getFullPathName();
            return false;
        }

        for (auto* layer : layers)
        {
            if (layer->sample == nullptr)
                continue; // a missing sample keeps the path it had

            const auto source = sourceOf (*layer);
            // File identity as the file system sees it: names differing in case are two files here.
            if (source.file != juce::File() && source.file.getParentDirectory() == sampleFolder)
                continue;
            if (alreadyCopied (*layer, sampleFolder, source.digest))
                continue;

            const auto place = source.file != juce::File() ? placeInFolder (sampleFolder, source.file, source.digest)
                                                           : std::nullopt;
            if (! place.has_value() || (! place->reuse && ! copyInto (source.file, place->file)))
            {
                error = trova::tr ("Kopieren fehlgeschlagen: ") + source.file.getFullPathName();
                return false;
            }

            layer->ref.path = place->file.getFullPathName();
            layer->ref.file = place->file.getFileName();
        }
    }

    const auto xml = kit.toXml (folder);
    if (xml == nullptr || ! xml->writeTo (file))
    {
        error = trova::tr ("Datei lässt sich nicht schreiben: ") + file.getFullPathName();
        return false;
    }

    // Saved all the same; the caller shows this after the confirmation.
    if (copySamples && missing > 0)
        error = trova::tr ("%1 fehlende Samples wurden nicht mitkopiert.", juce::String (missing));

    return true;
}

bool TrovalinProcessor::saveKit (const juce::File& file, bool copySamples, juce::String& error)
{
    trova::Kit copy;
    {
        const auto k = lockKit();
        copy = k->kit;
    }
    copy.name = file.getFileNameWithoutExtension();

    // The master section as the host has it now, in table order and in each parameter's units.
    copy.masterParams.clear();
    copy.masterParams.reserve ((size_t) numHostParams);
    for (int i = 0; i < numHostParams; ++i)
        copy.masterParams.emplace_back (trova::masterKey ((trova::MP) i), hostValues[(size_t) i]->load());

    // Unlocked: copying the samples may take a while, and the audio and worker threads go on.
    if (! writeKitFile (copy, file, copySamples, error))
        return false;

    adoptWrittenKit (copy, file);
    return true;
}

void TrovalinProcessor::adoptWrittenKit (const trova::Kit& written, const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    // A layer takes the written reference only while it still plays the very sample that was
    // written; one that a job or an edit changed meanwhile keeps its own.
    const auto takeOver = [&folder] (trova::Layer& live, const trova::Layer& saved)
    {
        if (live.sample == nullptr || live.sample != saved.sample)
            return;
        const auto relative = saved.ref.relative;
        live.ref = saved.ref;
        live.ref.relative = juce::File::isAbsolutePath (saved.ref.path)
                                ? juce::File (saved.ref.path).getRelativePathFrom (folder).replaceCharacter ('\\', '/')
                                : relative;
    };

    {
        auto k = lockKit();
        for (size_t c = 0; c < written.cells.size() && c < k->kit.cells.size(); ++c)
        {
            auto& liveLayers = k->kit.cells[c].layers;
            const auto& savedLayers = written.cells[c].layers;
            for (size_t i = 0; i < liveLayers.size() && i < savedLayers.size(); ++i)
                takeOver (liveLayers[i], savedLayers[i]);
        }
        takeOver (k->kit.ir, written.ir);

        k->kit.name = written.name;
        k->kitFile = file.getFullPathName();
    }

    // Nothing audible changed: no publish.
    broadcaster.sendChangeMessage();
}

//==============================================================================
juce::File TrovalinProcessor::cellPresetFolder()
{
    const auto stored = trova::openSettings()->getValue (presetFolderKey);
    if (isAbsoluteSetting (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Trovalin")
        .getChildFile (juce::String::fromUTF8 ("Zellen-Presets"));
}

juce::File TrovalinProcessor::lastPresetDir()
{
    const auto stored = trova::openSettings()->getValue (lastPresetDirKey);
    // A relative text would make juce::File assert and mean nothing; only absolute paths count.
    if (isAbsoluteSetting (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);

    return cellPresetFolder();
}

void TrovalinProcessor::rememberPresetDir (const juce::File& folder)
{
    const auto settings = trova::openSettings();
    settings->setValue (lastPresetDirKey, folder.getFullPathName());
    settings->saveIfNeeded();
}

//==============================================================================
std::optional<trova::Cell> TrovalinProcessor::readCellPreset (const juce::File& file, juce::String& error)
{
    const auto xml = trova::parseXmlFileSafely (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TrovaKit"))
    {
        error = trova::tr ("Kein Zellen-Preset: ") + file.getFileName();
        return std::nullopt;
    }

    trova::Cell cell = trova::Kit::fromXml (*xml).cells[0];
    const auto folder = file.getParentDirectory();

    for (auto& layer : cell.layers)
    {
        if (layer.ref.relative.isEmpty())
            continue;

        const auto beside = folder.getChildFile (layer.ref.relative.replaceCharacter ('/', juce::File::getSeparatorChar()));
        if (trova::regularFileInfo (beside).regular)
            layer.ref.path = beside.getFullPathName();

        // Relative to the preset, not to whatever kit the cell lands in.
        layer.ref.relative.clear();
    }

    return cell;
}

void TrovalinProcessor::endPreviewLocked (KitState& k)
{
    k.previewCell = -1;
    k.previewSample.reset();
    k.previewContent.reset();
}

void TrovalinProcessor::endPreviewForReplacementLocked (KitState& k)
{
    endPreviewLocked (k);
    // A preview job still decoding was asked for a cell of the kit that has just gone: its
    // number runs out here, so it neither installs the browser's sample in the new kit nor
    // presses that cell's key.
    ++k.previewRequest;
}

void TrovalinProcessor::removeCellMappingsLocked (KitState& k, int cell)
{
    auto& m = k.kit.mappings;
    m.erase (std::remove_if (m.begin(), m.end(), [cell] (const trova::MidiMapping& x) { return x.slot == cell; }),
             m.end());
}

bool TrovalinProcessor::loadCellPreset (int cell, const juce::File& file, juce::String& error)
{
    return loadCellPreset (std::vector<int> { cell }, file, error);
}

bool TrovalinProcessor::loadCellPreset (const std::vector<int>& cells, const juce::File& file, juce::String& error)
{
    auto preset = readCellPreset (file, error);
    if (! preset.has_value() || std::none_of (cells.begin(), cells.end(), trova::validCell))
        return false;

    int g = 0;
    {
        auto k = lockKit();
        for (const int cell : cells)
        {
            if (! trova::validCell (cell))
                continue;
            auto& target = k->kit.cells[(size_t) cell];
            const int keyLow = target.keyLow, keyHigh = target.keyHigh;
            target = *preset;
            target.keyLow = keyLow;
            target.keyHigh = keyHigh;

            removeCellMappingsLocked (*k, cell);
            if (k->previewCell == cell)
                endPreviewLocked (*k);
        }
        refreshForwarding();
        g = k->generation;
    }

    publish();
    broadcaster.sendChangeMessage();
    queueResolve (g);
    return true;
}

//==============================================================================
void TrovalinProcessor::loadKit (const juce::File& file)
{
    const auto xml = trova::parseXmlFileSafely (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TrovaKit"))
    {
        setError (trova::tr ("Keine Trovalin-Kit-Datei: ") + file.getFileName());
        return;
    }

    trova::Kit loaded = trova::Kit::fromXml (*xml);
    const auto hostList = std::move (loaded.masterParams);
    loaded.masterParams.clear();
    const bool hasMaster = trova::childIgnoringCase (*xml, "Master") != nullptr;

    int g = 0;
    {
        auto k = lockKit();

        // A file without a master section leaves the master modulation as it is.
        if (hostList.empty() && ! hasMaster)
            loaded.masterMods = k->kit.masterMods;

        // Nor does a file without an impulse response take the current one away.
        if (! loaded.irPresent)
        {
            loaded.ir.ref = k->kit.ir.ref;
            loaded.ir.sample = k->kit.ir.sample;
            loaded.ir.missing = k->kit.ir.missing;
        }

        k->kit = std::move (loaded);
        k->kit.name = file.getFileNameWithoutExtension();
        k->kitFile = file.getFullPathName();
        g = ++k->generation;
        k->learnMode = LearnMode::none;
        endPreviewForReplacementLocked (*k);
        refreshForwarding();
    }

    // After the kit lock: the host hears about each change and may call back into us.
    for (const auto& [id, value] : hostList)
        if (auto* p = parameters.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));

    publish();
    broadcaster.sendChangeMessage();
    queueResolve (g);
}

void TrovalinProcessor::replaceWithNewKit()
{
    auto k = lockKit();
    const auto mods = k->kit.masterMods;
    trova::Layer ir;
    ir.ref = k->kit.ir.ref;
    ir.sample = k->kit.ir.sample;
    ir.missing = k->kit.ir.missing;

    k->kit = trova::Kit();
    k->kit.masterMods = mods;
    k->kit.ir = std::move (ir);
    k->kitFile.clear();
    ++k->generation;
    k->learnMode = LearnMode::none;
    endPreviewForReplacementLocked (*k);
    refreshForwarding();
}

void TrovalinProcessor::newKit()
{
    replaceWithNewKit();
    publish();
    broadcaster.sendChangeMessage();
}

//==============================================================================
std::vector<int> TrovalinProcessor::pasteCellsFromText (const juce::String& text, int target)
{
    std::vector<int> result;
    auto clip = trova::parseCellClipboard (text);
    if (! clip.has_value())
        return result;

    const auto& slots = clip->slots;
    const int d = target - slots.front();
    const auto destinationOk = [] (int t) { return t >= 0 && t < numCells; };

    int g = 0;
    {
        auto k = lockKit();

        // One key shift for the whole block, decided before anything is written.
        bool shiftOn = false;
        int shift = 0;
        for (const int s : slots)
        {
            const auto& c = clip->kit.cells[(size_t) s];
            if (c.keyLow < 0)
                continue;
            const int t = s + d;
            if (destinationOk (t) && k->kit.cells[(size_t) t].keyLow >= 0)
            {
                shiftOn = true;
                shift = k->kit.cells[(size_t) t].keyLow - c.keyLow;
            }
            break;
        }

        for (const int s : slots)
        {
            const int t = s + d;
            if (! destinationOk (t))
                continue;

            trova::Cell c = clip->kit.cells[(size_t) s];

            if (! shiftOn)
            {
                c.keyLow = k->kit.cells[(size_t) t].keyLow;
                c.keyHigh = k->kit.cells[(size_t) t].keyHigh;
            }
            else if (c.keyLow >= 0)
            {
                const int low = c.keyLow + shift;
                if (low >= 0 && std::max (c.keyLow, c.keyHigh) + shift <= 127)
                {
                    c.keyHigh = std::max (c.keyHigh + shift, low);
                    c.keyLow = low;
                }
            }

            if (c.sliceTarget >= 0)
            {
                const int moved = c.sliceTarget + d;
                c.sliceTarget = (moved < 0 || moved + c.sliceCount > numCells) ? -1 : moved;
            }

            // Relative paths belong to the kit the cells were copied from, not to this one.
            for (auto& layer : c.layers)
                layer.ref.relative.clear();

            k->kit.cells[(size_t) t] = std::move (c);
            removeCellMappingsLocked (*k, t);
            if (k->previewCell == t)
                endPreviewLocked (*k);
            result.push_back (t);
        }

        // Samples this kit has decoded already are lent by digest, so a paste within one
        // instance sounds at once.
        for (const int t : result)
        {
            for (auto& layer : k->kit.cells[(size_t) t].layers)
            {
                if (layer.sample != nullptr || layer.ref.md5.isEmpty())
                    continue;
                for (const auto& cell : k->kit.cells)
                {
                    const auto found = std::find_if (cell.layers.begin(), cell.layers.end(), [&] (const trova::Layer& l)
                                                     { return l.sample != nullptr && l.ref.md5 == layer.ref.md5; });
                    if (found != cell.layers.end())
                    {
                        layer.sample = found->sample;
                        break;
                    }
                }
            }
        }

        refreshForwarding();
        g = k->generation;
    }

    if (result.empty())
        return result;

    publish();
    broadcaster.sendChangeMessage();
    queueResolve (g);
    return result;
}
