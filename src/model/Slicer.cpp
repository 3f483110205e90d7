/*
 * Turns a loop's attacks, or an even grid, into cut points, and works out which kit cells and keys
 * the resulting slices take. Cutting needs the loop's length and rate, while choosing cells needs
 * only the kit, the source cell and the number of cuts. The cells planned here are then turned
 * into one key each for the groove. No function here keeps state or changes the kit.
 */
#include "model/Slicer.h"

#include <algorithm>
#include <cmath>

namespace trova::slicer
{

std::vector<float> slicesFor (const std::vector<Onset>& onsets, float sensitivity, const SampleData& loop)
{
    const double n = loop.buffer.getNumSamples();
    const double rate = loop.sampleRate;

    const float sens = std::min (sensitivity, 1.0f);
    // The threshold falls with the cube of 1 - sens: sensitivity 0 asks for a strength of 0.95,
    // 0.5 for about 0.119 (0.95 × 0.125) and 1 for 0.
    const float threshold = sensitivity < 0.0f ? 0.95f : 0.95f * (1.0f - sens) * (1.0f - sens) * (1.0f - sens);

    const double lo = 0.015 * rate;
    const double hi = n - 0.03 * rate;
    const double mergeGap = 0.04 * rate;

    std::vector<Onset> kept;
    for (const auto& o : onsets)
    {
        if (o.strength < threshold || o.position < lo || o.position > hi)
            continue;

        // Needs the onsets in ascending position. The gap is measured from the attack kept last,
        // which a stronger one replaces: attacks at 100, 130 and 160 ms with strengths 0.5, 0.8
        // and 0.6 leave only 130 ms. On equal strength the earlier one stays.
        if (! kept.empty() && o.position - kept.back().position < mergeGap)
        {
            if (o.strength > kept.back().strength)
                kept.back() = o;
        }
        else
        {
            kept.push_back (o);
        }
    }

    std::vector<float> cuts;
    cuts.reserve (kept.size());
    for (const auto& o : kept)
        cuts.push_back ((float) (o.position / n));
    return cuts;
}

std::vector<float> equalDivision (int grid, int bars)
{
    // In 64 bits: both come from a kit file, and their product must not wrap below the cap.
    const long long wanted = (long long) grid * std::max (bars, 1);
    const int count = (int) std::min<long long> (wanted, maxSlices);

    std::vector<float> cuts;
    // A single slice needs no cut; a grid of 0 or less ends here too.
    if (count < 2)
        return cuts;

    cuts.reserve ((size_t) count - 1);
    for (int k = 1; k < count; ++k)
        cuts.push_back ((float) k / (float) count);
    return cuts;
}

double loopSeconds (const SampleData& loop) noexcept
{
    return loop.sampleRate > 0.0 ? loop.buffer.getNumSamples() / loop.sampleRate : 0.0;
}

int estimateBars (double seconds) noexcept
{
    if (! (seconds > 0.0))
        return 1;

    int best = 1;
    double bestCost = 1e9;
    for (int bars : { 1, 2, 4, 8, 16 })
    {
        // For 4 seconds, 2 bars give exactly 120 BPM at cost 0. For 3 seconds, 1 bar gives 80 BPM
        // and 2 bars give 160, both at cost 40, so 1 wins.
        const double bpm = 240.0 * bars / seconds;
        const double outside = bpm < 70.0 ? 70.0 - bpm : bpm > 180.0 ? bpm - 180.0 : 0.0;
        const double cost = 100.0 * outside + std::abs (bpm - 120.0);
        if (cost < bestCost) // ties keep the smaller bar count
        {
            best = bars;
            bestCost = cost;
        }
    }
    return best;
}

double loopTempo (double seconds, int bars) noexcept
{
    if (! (seconds > 0.0))
        return 120.0;
    return std::max (bars, 1) * 240.0 / seconds;
}

std::vector<int> plannedTargets (const Kit& kit, int source, int cutCount)
{
    const int k = std::max (cutCount, 0);
    const int last = kNumCells - 1;
    // As wide as the sums below may need: cutCount can be anything a long loop gives.
    const long long lastStart = (long long) last - k;

    long long start = 0;
    const int stored = validCell (source) ? kit.cells[(size_t) source].sliceTarget : -1;

    if (stored >= 0)
    {
        // A stored target is taken without checking that its cells are free.
        start = std::min<long long> (stored, lastStart);
    }
    else
    {
        start = std::min<long long> ((long long) source + 1, lastStart);

        if ((long long) source + 1 + (k + 1) <= kNumCells)
        {
            // The first window of k + 1 free cells after the source; `run` counts the free
            // cells ending at c, so each cell is looked at once.
            int run = 0;
            for (int c = std::max (source + 1, 0); c <= last; ++c)
            {
                run = ! kit.cells[(size_t) c].hasSound() ? run + 1 : 0;
                if (run == k + 1)
                {
                    // With k = 2 and cells 5 to 7 free, run reaches 3 at c = 7 and start becomes
                    // 5.
                    start = c - k;
                    break;
                }
            }
        }
    }

    // More slices than cells would start the run below cell 0.
    start = std::clamp<long long> (start, 0, last);

    std::vector<int> targets;
    const long long end = std::min<long long> (start + k, last);
    targets.reserve ((size_t) (end - start + 1));
    for (long long t = start; t <= end; ++t)
        targets.push_back ((int) t);
    return targets;
}

std::vector<int> sliceKeys (const Kit& kit, int source, const std::vector<int>& targets)
{
    std::vector<int> keys;
    keys.reserve (targets.size());
    for (int t : targets)
    {
        int key = -1;
        if (validCell (t) && t != source)
        {
            const int low = kit.cells[(size_t) t].keyLow;
            if (low >= 0 && low <= 127)
                key = low;
        }
        // Pushed even when it is -1, so that keys[i] stays the key of slice i, as grooveMidi reads
        // it.
        keys.push_back (key);
    }
    return keys;
}

} // namespace trova::slicer
