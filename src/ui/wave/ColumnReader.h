#pragma once

#include "model/SampleData.h"

#include <algorithm>
#include <memory>
#include <vector>

// What a waveform draws in each pixel column: the lowest and highest value of the frames the
// column covers. The waveform editor and the slicer's slice view read their columns here, by one
// rule: from the sample's peak overview while a column covers at least two of its entries, else
// from the frames of every channel. Message thread; the tables are shared by sample identity.
namespace trova::wave
{

/** The lowest and highest value of a stretch of frames. Both start at 0, so every range spans
    the zero line, as the drawing wants. */
struct Range
{
    float min = 0.0f;
    float max = 0.0f;

    void widen (float lo, float hi) noexcept
    {
        min = std::min (min, lo);
        max = std::max (max, hi);
    }

    bool operator== (const Range&) const = default;
};

/** Minimum and maximum over all channels of every block of `blockFrames` frames of one buffer.
    Reading a long stretch of frames then costs one table entry per block plus the raw frames at
    its two ends, with the very result of reading every frame. Immutable once built. */
class BlockTable
{
public:
    static constexpr int blockFrames = 256;

    /** One pass over the buffer. */
    explicit BlockTable (const juce::AudioBuffer<float>& buffer);

    /** The table of `sample`'s buffer: built on the first call for that sample object and kept,
        by identity, while the object lives and stays among the last few asked for (the waveform
        editor and the slice view show the same loop and share its table). Null for a null or
        empty sample. Any thread. */
    static std::shared_ptr<const BlockTable> of (const std::shared_ptr<const SampleData>& sample);

    /** Widens `r` by the frames [from, to) of every channel of `buffer`, which must be the buffer
        the table was built from. The range is clamped to the buffer. */
    void widen (const juce::AudioBuffer<float>& buffer, int from, int to, Range& r) const noexcept;

    int numBlocks() const noexcept { return (int) blocks.size(); }

private:
    std::vector<Range> blocks;
    int frames = 0;
};

/** Widens `r` by the frames [from, to) of every channel of `buffer`, frame by frame (clamped to
    the buffer): for short stretches, and the reference the table is held to. */
void widenRaw (const juce::AudioBuffer<float>& buffer, int from, int to, Range& r) noexcept;

/** True when columns of a view `span` wide (a fraction of the sample) over `width` pixel columns
    read the sample's peak overview: the overview exists and one column covers at least two of
    its entries (2 n / P <= span n / max(1, width)). */
bool readsPeaks (const SampleData& sample, double span, int width) noexcept;

/** The ranges of the `width` pixel columns that show the fractions viewStart..viewEnd of
    `sample`; `out` gets `width` entries (all zero without a sample or frames). Column c covers
    f0 = viewStart + c / width * span up to f1 = viewStart + (c + 1) / width * span.
    - peaks (see readsPeaks): overview entries floor(f0 P) up to min(P, max(b0 + 1, floor(f1 P)));
    - else frames i0 = clamp(floor(f0 n), 0, n - 1) up to min(n, max(i0 + 1, ceil(f1 n))) of every
      channel, through the sample's BlockTable when the columns are wide.
    Allocates only when `out` grows or a table is first built. */
void readColumns (const std::shared_ptr<const SampleData>& sample, double viewStart, double viewEnd, int width,
                  std::vector<Range>& out);

/** The fractions column c of `width` covers in a view from viewStart to viewEnd, as readColumns
    reads them (for callers that colour a column by where it lies). */
inline double columnStart (double viewStart, double viewEnd, int c, int width) noexcept
{
    return viewStart + (double) c / (double) width * (viewEnd - viewStart);
}

} // namespace trova::wave
