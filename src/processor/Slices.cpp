// Cut points of a loop and their distribution over consecutive cells.
#include "processor/TrovalinProcessor.h"

#include "model/CellParams.h"

#include <algorithm>
#include <cmath>

using trova::P;

namespace
{
// The loop's name as slice names start with it: the file name without its extension.
juce::String sliceBase (const trova::Layer& layer)
{
    juce::String file = layer.ref.file;
    if (file.isEmpty() && layer.sample != nullptr)
        file = juce::File (layer.sample->path).getFileName();
    const int dot = file.lastIndexOfChar ('.');
    return dot >= 0 ? file.substring (0, dot) : file;
}

// A cell that still holds a slice of this loop (and may carry the user's adjustments of it).
bool holdsSliceOf (const trova::Cell& c, const trova::Layer& sourceLayer, const juce::String& base)
{
    return c.source == trova::Source::sample && ! c.layers.empty()
        && c.layers.front().ref.md5 == sourceLayer.ref.md5 && c.name.startsWith (base + " ");
}

trova::Cell defaultKeeping (const trova::Cell& c)
{
    trova::Cell fresh;
    fresh.keyLow = c.keyLow;
    fresh.keyHigh = c.keyHigh;
    return fresh;
}
} // namespace

void TrovalinProcessor::setCellSlices (int cell, std::vector<float> slices, float sens, int bars, int grid)
{
    if (cell < 0 || cell >= numCells)
        return;

    // A NaN would make the sort's ordering undefined; points outside the sample cut nothing.
    std::erase_if (slices, [] (float s) { return ! (s >= 0.0f && s <= 1.0f); });
    std::sort (slices.begin(), slices.end());

    {
        auto k = lockKit();
        auto& c = k->kit.cells[(size_t) cell];
        c.slices = std::move (slices);
        c.sliceSens = sens;
        c.sliceBars = bars;
        if (grid >= 0)
            c.sliceGrid = grid;
    }
    broadcaster.sendChangeMessage();
}

std::vector<int> TrovalinProcessor::distributeSlices (int source, int target)
{
    std::vector<int> result;
    if (source < 0 || source >= numCells)
        return result;

    {
        auto k = lockKit();
        const trova::Cell src = k->kit.cells[(size_t) source];
        if (src.layers.empty())
            return result;

        std::vector<float> bounds;
        bounds.reserve (src.slices.size() + 2);
        bounds.push_back (0.0f);
        bounds.insert (bounds.end(), src.slices.begin(), src.slices.end());
        bounds.push_back (1.0f);
        const int count = (int) bounds.size() - 1;

        const trova::Layer& layer = src.layers.front();
        const juce::String base = sliceBase (layer);

        for (int i = 0; i < count; ++i)
        {
            // Indices are computed in 64 bits: target comes from the caller unchecked.
            const long long wide = (long long) target + i;
            if (wide < 0 || wide >= numCells || wide == source)
                continue; // the slice number stays reserved

            const int index = (int) wide;
            auto& c = k->kit.cells[(size_t) index];

            if (! holdsSliceOf (c, layer, base))
            {
                c = defaultKeeping (c);
                c.params[(size_t) P::output] = src.params[(size_t) P::output];
                std::erase_if (k->kit.mappings, [index] (const trova::MidiMapping& m) { return m.slot == index; });
            }

            c.name = base + " " + juce::String (i + 1).paddedLeft ('0', 2);
            c.layers.assign (1, layer);
            c.params[(size_t) P::start] = bounds[(size_t) i];
            c.params[(size_t) P::end] = bounds[(size_t) i + 1];
            result.push_back (index);
        }

        // Cells of the previous distribution that this one no longer covers.
        const int oldTarget = src.sliceTarget, oldCount = src.sliceCount;
        if (oldTarget >= 0 && oldTarget < numCells && oldCount > 0)
        {
            for (long long j = oldTarget; j < (long long) oldTarget + oldCount && j < numCells; ++j)
            {
                if (j == source || (j >= target && j < (long long) target + count))
                    continue;
                auto& c = k->kit.cells[(size_t) j];
                if (holdsSliceOf (c, layer, base))
                    c = defaultKeeping (c);
            }
        }

        auto& s = k->kit.cells[(size_t) source];
        s.sliceTarget = target;
        s.sliceCount = count;

        if (! result.empty() && k->kit.rows < trova::kMaxRows)
        {
            const int last = result.back();
            while (k->kit.rows * k->kit.columns <= last && k->kit.rows < trova::kMaxRows)
                ++k->kit.rows;
        }

        refreshForwarding();
    }

    publish();
    broadcaster.sendChangeMessage();
    return result;
}
