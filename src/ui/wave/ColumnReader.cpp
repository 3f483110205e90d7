#include "ui/wave/ColumnReader.h"

#include <cmath>
#include <mutex>

namespace trova::wave
{
namespace
{
// Below this many frames per column the frames are read directly: the table would save little.
constexpr int tableFromFrames = 4 * BlockTable::blockFrames;

// The tables of the samples shown last. Few views show waveforms, and each shows one sample.
constexpr size_t keptTables = 6;

struct Kept
{
    std::weak_ptr<const SampleData> sample;
    std::shared_ptr<const BlockTable> table;
};

std::mutex keptMutex;
std::vector<Kept> kept; // most recent last
} // namespace

void widenRaw (const juce::AudioBuffer<float>& buffer, int from, int to, Range& r) noexcept
{
    from = std::max (0, from);
    to = std::min (buffer.getNumSamples(), to);
    if (to <= from)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, from), to - from);
        r.widen (range.getStart(), range.getEnd());
    }
}

BlockTable::BlockTable (const juce::AudioBuffer<float>& buffer) : frames (buffer.getNumSamples())
{
    const int n = (frames + blockFrames - 1) / blockFrames;
    blocks.resize ((size_t) n);

    for (int b = 0; b < n; ++b)
    {
        const int from = b * blockFrames;
        const int count = std::min (blockFrames, frames - from);
        // The first channel sets the block's range, so a block keeps its own values rather than
        // zero: the zero only enters where a whole column starts.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, from), count);
            auto& block = blocks[(size_t) b];
            if (ch == 0)
                block = { range.getStart(), range.getEnd() };
            else
                block = { std::min (block.min, range.getStart()), std::max (block.max, range.getEnd()) };
        }
    }
}

std::shared_ptr<const BlockTable> BlockTable::of (const std::shared_ptr<const SampleData>& sample)
{
    if (sample == nullptr || sample->buffer.getNumSamples() <= 0 || sample->buffer.getNumChannels() <= 0)
        return nullptr;

    {
        const std::lock_guard<std::mutex> lock (keptMutex);
        for (auto it = kept.begin(); it != kept.end();)
        {
            const auto alive = it->sample.lock();
            if (alive == nullptr)
            {
                it = kept.erase (it);
                continue;
            }
            if (alive == sample)
            {
                auto table = it->table;
                // Most recent last, so the one evicted is the one used longest ago.
                std::rotate (it, it + 1, kept.end());
                return table;
            }
            ++it;
        }
    }

    // Built outside the lock: a long sample takes a while, and nobody else waits for it.
    auto table = std::make_shared<const BlockTable> (sample->buffer);

    const std::lock_guard<std::mutex> lock (keptMutex);
    for (const auto& k : kept)
        if (k.sample.lock() == sample)
            return k.table; // built by another caller meanwhile
    if (kept.size() >= keptTables)
        kept.erase (kept.begin());
    kept.push_back ({ sample, table });
    return table;
}

void BlockTable::widen (const juce::AudioBuffer<float>& buffer, int from, int to, Range& r) const noexcept
{
    from = std::max (0, from);
    to = std::min ({ to, frames, buffer.getNumSamples() });
    if (to <= from)
        return;

    // Whole blocks in [from, to): from the table; the partial blocks at both ends: raw.
    const int firstWhole = (from + blockFrames - 1) / blockFrames;
    const int endWhole = to / blockFrames;
    if (firstWhole >= endWhole)
    {
        widenRaw (buffer, from, to, r);
        return;
    }

    widenRaw (buffer, from, firstWhole * blockFrames, r);
    for (int b = firstWhole; b < endWhole; ++b)
        r.widen (blocks[(size_t) b].min, blocks[(size_t) b].max);
    widenRaw (buffer, endWhole * blockFrames, to, r);
}

bool readsPeaks (const SampleData& sample, double span, int width) noexcept
{
    const auto p = sample.peaks.size();
    if (p == 0)
        return false;
    const double n = (double) sample.buffer.getNumSamples();
    return ! (2.0 * n / (double) p > span * n / (double) std::max (1, width));
}

void readColumns (const std::shared_ptr<const SampleData>& sample, double viewStart, double viewEnd, int width,
                  std::vector<Range>& out)
{
    width = std::max (0, width);
    out.assign ((size_t) width, Range {});
    if (sample == nullptr || width == 0)
        return;

    const auto& buffer = sample->buffer;
    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;

    const double span = viewEnd - viewStart;

    if (readsPeaks (*sample, span, width))
    {
        const auto& peaks = sample->peaks;
        const int p = (int) peaks.size();
        for (int c = 0; c < width; ++c)
        {
            const double f0 = columnStart (viewStart, viewEnd, c, width);
            const double f1 = columnStart (viewStart, viewEnd, c + 1, width);
            const int b0 = juce::jlimit (0, p - 1, (int) std::floor (f0 * p));
            const int b1 = std::min (p, std::max (b0 + 1, (int) std::floor (f1 * p)));
            auto& r = out[(size_t) c];
            for (int b = b0; b < b1; ++b)
                r.widen (peaks[(size_t) b].first, peaks[(size_t) b].second);
        }
        return;
    }

    // Wide columns of a long sample go through its block table; narrow ones read the frames.
    const bool wide = span * (double) n / (double) width > (double) tableFromFrames;
    const auto table = wide ? BlockTable::of (sample) : nullptr;

    for (int c = 0; c < width; ++c)
    {
        const double f0 = columnStart (viewStart, viewEnd, c, width);
        const double f1 = columnStart (viewStart, viewEnd, c + 1, width);
        const int i0 = (int) juce::jlimit (0.0, (double) (n - 1), std::floor (f0 * n));
        const double i1 = std::ceil (f1 * n);
        const int end = (int) std::min ((double) n, std::max ((double) i0 + 1.0, i1));
        auto& r = out[(size_t) c];
        if (table != nullptr)
            table->widen (buffer, i0, end, r);
        else
            widenRaw (buffer, i0, end, r);
    }
}

} // namespace trova::wave
