// The column reader: every column equals the plain reading of the drawing rule (the peak overview
// while a column covers two entries, else every frame of every channel), however it is computed.
#include "ui/wave/ColumnReader.h"

#include "ui/wave/WaveFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using trova::wave::Range;

namespace
{
// The rule as written, one frame or entry at a time.
std::vector<Range> plainColumns (const trova::SampleData& s, double viewStart, double viewEnd, int width)
{
    std::vector<Range> out ((size_t) width);
    const int n = s.buffer.getNumSamples();
    const int p = (int) s.peaks.size();
    const double span = viewEnd - viewStart;
    const bool raw = p == 0 || 2.0 * n / p > span * n / std::max (1, width);
    for (int c = 0; c < width; ++c)
    {
        const double f0 = viewStart + (double) c / width * span;
        const double f1 = viewStart + (double) (c + 1) / width * span;
        auto& r = out[(size_t) c];
        if (raw)
        {
            const int i0 = (int) std::min ((double) n - 1, std::max (0.0, std::floor (f0 * n)));
            const int end = (int) std::min ((double) n, std::max ((double) i0 + 1, std::ceil (f1 * n)));
            for (int ch = 0; ch < s.buffer.getNumChannels(); ++ch)
                for (int i = i0; i < end; ++i)
                    r.widen (s.buffer.getSample (ch, i), s.buffer.getSample (ch, i));
        }
        else
        {
            const int b0 = (int) std::floor (f0 * p);
            const int b1 = std::min (p, std::max (b0 + 1, (int) std::floor (f1 * p)));
            for (int b = b0; b < b1; ++b)
                r.widen (s.peaks[(size_t) b].first, s.peaks[(size_t) b].second);
        }
    }
    return out;
}
} // namespace

TEST (ColumnReader, EveryColumnEqualsThePlainReadingOverAllZooms)
{
    // Long enough that wide raw columns go through the block table; odd lengths leave partial
    // blocks at the end.
    const auto stereo = trova::test::noiseSample (3'000'017, 2, 7);
    const auto mono = trova::test::noiseSample (1'000'003, 1, 8);
    auto noOverview = std::make_shared<trova::SampleData> (*trova::test::noiseSample (200'001, 2, 9));
    noOverview->peaks.clear();
    const std::shared_ptr<const trova::SampleData> bare = noOverview;

    // (start, span): full view, the overview just above and below its threshold (2 * 576 / 2048
    // = 0.5625 for 576 columns), table-sized and frame-sized raw columns, the minimum span.
    const std::pair<double, double> views[] = {
        { 0.0, 1.0 },     { 0.1, 0.6 },        { 0.0, 0.5625 }, { 0.2, 0.5624 }, { 0.4375, 0.5624 },
        { 0.123457, 0.3 }, { 0.7, 0.05 },      { 0.31, 0.01 },  { 0.9998, 0.0002 }, { 0.5, 0.0002 },
    };
    for (const auto& sample : { stereo, mono, bare })
    {
        for (const int width : { 576, 333, 1 })
        {
            for (const auto& [start, span] : views)
            {
                std::vector<Range> fast;
                trova::wave::readColumns (sample, start, start + span, width, fast);
                const auto plain = plainColumns (*sample, start, start + span, width);
                ASSERT_EQ (fast.size(), plain.size());
                int wrong = 0;
                for (size_t c = 0; c < fast.size(); ++c)
                    wrong += fast[c] == plain[c] ? 0 : 1;
                EXPECT_EQ (wrong, 0) << "frames " << sample->buffer.getNumSamples() << ", width " << width
                                     << ", view " << start << " + " << span;
            }
        }
    }
}

TEST (ColumnReader, ReadsThePeakOverviewFromTwoEntriesPerColumn)
{
    const auto s = trova::test::noiseSample (10'000, 1, 1);
    EXPECT_TRUE (trova::wave::readsPeaks (*s, 1.0, 576));
    EXPECT_TRUE (trova::wave::readsPeaks (*s, 0.5625, 576));
    EXPECT_FALSE (trova::wave::readsPeaks (*s, 0.56, 576));
    EXPECT_TRUE (trova::wave::readsPeaks (*s, 0.001, 1)) << "one column of 10 frames still spans 2 entries";

    std::vector<Range> out { Range { -1.0f, 1.0f } };
    trova::wave::readColumns (nullptr, 0.0, 1.0, 3, out);
    EXPECT_EQ (out, std::vector<Range> (3)) << "no sample: empty columns";
}

TEST (ColumnReader, TablesAreKeptBySampleIdentity)
{
    const auto a = trova::test::noiseSample (5'000, 2, 3);
    const auto twin = std::make_shared<const trova::SampleData> (*a);

    const auto ta = trova::wave::BlockTable::of (a);
    ASSERT_NE (ta, nullptr);
    EXPECT_EQ (trova::wave::BlockTable::of (a), ta);
    EXPECT_NE (trova::wave::BlockTable::of (twin), ta) << "equal content, another object";
    EXPECT_EQ (ta->numBlocks(), (5'000 + trova::wave::BlockTable::blockFrames - 1) / trova::wave::BlockTable::blockFrames);
    EXPECT_EQ (trova::wave::BlockTable::of (nullptr), nullptr);

    // The kept tables hold no reference to their samples: a sample let go is freed.
    auto local = trova::test::noiseSample (5'000, 1, 4);
    const std::weak_ptr<const trova::SampleData> watch = local;
    EXPECT_NE (trova::wave::BlockTable::of (local), nullptr);
    local.reset();
    EXPECT_TRUE (watch.expired());
}
