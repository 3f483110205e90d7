// Finding and decoding the samples of a kit that has just replaced cells, and relinking missing
// samples to files the user points at.
#include "processor/TrovalinProcessor.h"

#include "i18n/I18n.h"

#include <cstring>
#include <map>

namespace
{

// References equal as stored text: the same sample however many layers share it. The lengths keep
// a line feed inside a stored path or digest from making two different references one.
juce::String refKey (const trova::SampleRef& r)
{
    return juce::String (r.md5.length()) + ":" + r.md5 + juce::String (r.path.length()) + ":" + r.path + r.file;
}

struct RefKeyOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

} // namespace

void TrovalinProcessor::queueResolve (int g)
{
    runSearch ([this, g]
    {
        resolveAll (g);
        resolveIr (g);
    });
}

trova::Layer TrovalinProcessor::getIr() const
{
    auto k = lockKit();
    return k->kit.ir;
}

juce::File TrovalinProcessor::kitFolderLocked (const KitState& k)
{
    if (k.kitFile.isEmpty() || ! juce::File::isAbsolutePath (k.kitFile))
        return {};
    return juce::File (k.kitFile).getParentDirectory();
}

bool TrovalinProcessor::resolveShouldStop (int g) const
{
    // A replaced kit makes the rest of a walk worthless: its results would be dropped anyway, and
    // the new kit's own job waits behind this one on the same thread.
    return jobShouldStop() || currentGeneration() != g;
}

void TrovalinProcessor::searchMissingIn (const juce::File& folder)
{
    int g = 0;
    {
        auto k = lockKit();
        // A folder is the same folder as the file system says: here "Kicks" and "kicks" are two.
        if (folder.isDirectory())
            k->searchRoots.addIfNotAlreadyThere (folder);
        g = k->generation;
    }

    saveSettings();
    queueResolve (g);
}

void TrovalinProcessor::resolveAll (int g)
{
    struct Item
    {
        int cell = 0;
        int layer = 0;
        trova::SampleRef ref;
        size_t refIndex = 0;
    };

    std::vector<Item> items;
    std::vector<trova::SampleRef> refs;
    juce::File kitFolder;
    juce::Array<juce::File> roots;

    {
        auto k = lockKit();
        if (g != k->generation)
            return;

        std::map<juce::String, size_t, RefKeyOrder> indexOf;

        for (int c = 0; c < numCells; ++c)
        {
            auto& layers = k->kit.cells[(size_t) c].layers;
            for (int l = 0; l < (int) layers.size(); ++l)
            {
                auto& layer = layers[(size_t) l];
                if (layer.sample != nullptr || layer.ref.isEmpty())
                    continue;

                layer.missing = true;
                const auto [it, added] = indexOf.emplace (refKey (layer.ref), refs.size());
                if (added)
                    refs.push_back (layer.ref);
                items.push_back ({ c, l, layer.ref, it->second });
            }
        }

        kitFolder = kitFolderLocked (*k);
        roots = k->searchRoots;
        searching.store (! items.empty());
    }

    if (items.empty())
        return;

    broadcaster.sendChangeMessage();

    const auto found = trova::resolveMany (refs, kitFolder, roots, [this, g] { return resolveShouldStop (g); });

    std::vector<std::shared_ptr<const trova::SampleData>> samples (refs.size());
    std::vector<trova::SampleRef> renewed (refs.size());
    juce::StringArray errors, changedNames;

    for (size_t i = 0; i < refs.size(); ++i)
    {
        if (resolveShouldStop (g))
            break;
        if (found[i].path.isEmpty())
            continue;

        const juce::File file (found[i].path);
        juce::String error;
        samples[i] = cache.get (file, error, found[i].digest); // the search's digest, when the file is unchanged

        if (samples[i] == nullptr)
            errors.add (error);
        else if (found[i].changed)
        {
            changedNames.add (file.getFileName());
            renewed[i] = refFor (file, *samples[i]);
        }
    }

    {
        auto k = lockKit();
        searching.store (false);

        // Shutting down installs nothing: the processor is going away with its kit.
        if (g != k->generation || jobShouldStop())
            return;

        for (const auto& item : items)
        {
            auto& layers = k->kit.cells[(size_t) item.cell].layers;
            if (item.layer >= (int) layers.size())
                continue;

            auto& layer = layers[(size_t) item.layer];
            // Whatever the user put there while we searched wins.
            if (layer.sample != nullptr || layer.ref.md5 != item.ref.md5 || layer.ref.path != item.ref.path)
                continue;

            const auto& sample = samples[item.refIndex];
            if (sample == nullptr)
            {
                layer.missing = true;
                continue;
            }

            layer.sample = sample;
            layer.missing = false;
            if (found[item.refIndex].changed)
                layer.ref = renewed[item.refIndex];
            else
                layer.ref.path = found[item.refIndex].path;
        }
    }

    publish();

    if (! errors.isEmpty())
        setError (errors.joinIntoString ("\n"));
    else if (! changedNames.isEmpty())
        setError (trova::tr ("Geändert seit dem Speichern, trotzdem geladen: ") + changedNames.joinIntoString (", "));
}

void TrovalinProcessor::resolveIr (int g)
{
    trova::SampleRef ref;
    juce::File kitFolder;
    juce::Array<juce::File> roots;

    {
        auto k = lockKit();
        if (g != k->generation || k->kit.ir.sample != nullptr || k->kit.ir.ref.isEmpty())
            return;

        k->kit.ir.missing = true;
        ref = k->kit.ir.ref;
        kitFolder = kitFolderLocked (*k);
        roots = k->searchRoots;
    }

    if (resolveShouldStop (g))
        return;

    const auto found = trova::resolveMany ({ ref }, kitFolder, roots, [this, g] { return resolveShouldStop (g); });
    if (found.empty() || found[0].path.isEmpty() || resolveShouldStop (g))
        return;

    const juce::File file (found[0].path);
    juce::String error;
    const auto sample = cache.get (file, error, found[0].digest);
    trova::SampleRef renewed;
    if (sample != nullptr && found[0].changed)
        renewed = refFor (file, *sample);

    {
        auto k = lockKit();
        if (g != k->generation || jobShouldStop() || k->kit.ir.sample != nullptr || k->kit.ir.ref.md5 != ref.md5
            || k->kit.ir.ref.path != ref.path)
            return;

        if (sample != nullptr)
        {
            k->kit.ir.sample = sample;
            k->kit.ir.missing = false;
            if (found[0].changed)
                k->kit.ir.ref = renewed;
            else
                k->kit.ir.ref.path = found[0].path;
            // No publication: the timer's impulse rebuild picks the sample up.
            return;
        }

        // The cells' decode errors of the same job may still wait to be shown: keep them, but let
        // an error push the weaker "changed" notice aside.
        const auto& notice = k->notice;
        if (notice.isNotEmpty() && ! notice.startsWith (trova::tr ("Geändert seit dem Speichern, trotzdem geladen: ")))
            error = notice + "\n" + error;
    }

    setError (error);
}

void TrovalinProcessor::relinkLocked (KitState& k, trova::SampleRef ref, const juce::File& file,
                                      std::shared_ptr<const trova::SampleData> sample)
{
    relinkWith (k, std::move (ref), trova::makeRef (file), std::move (sample));
}

void TrovalinProcessor::relinkWith (KitState& k, trova::SampleRef ref, const trova::SampleRef& home,
                                    std::shared_ptr<const trova::SampleData> sample)
{
    for (auto& cell : k.kit.cells)
    {
        for (auto& layer : cell.layers)
        {
            if (layer.sample != nullptr || layer.ref.isEmpty())
                continue;

            const bool sameDigest = ref.md5.isNotEmpty() && layer.ref.md5 == ref.md5;
            const bool sameName = ref.file.isNotEmpty() && layer.ref.file.equalsIgnoreCase (ref.file);
            if (! sameDigest && ! sameName)
                continue;

            layer.ref = home;
            layer.sample = sample;
            layer.missing = false;
        }
    }
}
