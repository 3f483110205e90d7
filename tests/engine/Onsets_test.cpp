// The slicer's onset detector against a slow reference of the same steps in double precision
// (a plain radix-2 FFT, the library's hypot and log1p), on hand-made signals and a real loop.
#include "engine/Onsets.h"
#include "support/SlicerLoops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using trova::slicer::Onset;
using trova::slicer::findOnsets;

namespace
{
constexpr double pi = 3.14159265358979323846;

//==============================================================================
// The reference: every step spelled out, nothing shared with the code under test.
void fft (std::vector<std::complex<double>>& a)
{
    // Reorders the values by bit-reversed index, which the in-place stages below need. The length
    // must be a power of two. j counts in reversed binary: with n = 8, i = 1, 2, 3 give j = 4, 2,
    // 6. Swapping only when i < j keeps a pair from being swapped back.
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * pi / (double) len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                // Each twiddle factor is computed directly from its angle, not by repeated
                // multiplication, so rounding errors do not build up along k.
                const std::complex<double> w (std::cos (angle * (double) k), std::sin (angle * (double) k));
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

// Turns audio into per-frame spectral flux and level, picks flux peaks, moves each peak from its
// frame to a sample, then merges close ones and scales the strengths. Frames are 256 samples
// apart, and frame N belongs to sample 256 x N in all these steps.
std::vector<Onset> referenceOnsets (const trova::SampleData& s)
{
    const int n = s.buffer.getNumSamples(), C = s.buffer.getNumChannels();
    const double rate = s.sampleRate;
    std::vector<float> mono ((size_t) n, 0.0f);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < C; ++c)
            mono[(size_t) i] += s.buffer.getSample (c, i) / (float) C;
    // A signal shorter than one 1024-sample FFT window gives no onsets; 1024 samples is the
    // shortest that is analysed.
    if (n <= 1023)
        return {};

    // Frames run from 0 to M inclusive, hence the M + 1 entries: 44100 samples give M = 172 and
    // 173 frames. prev starts at zero, so frame 0 counts its whole spectrum as a rise.
    const int M = n / 256;
    std::vector<double> flux ((size_t) M + 1), prev (513, 0.0);
    for (int L = 0; L <= M; ++L)
    {
        std::vector<std::complex<double>> x (1024);
        for (int k = 0; k < 1024; ++k)
        {
            // The window is centred on sample 256 x L, from 512 before to 511 after. Positions
            // outside the signal read as zero, so half of frame 0 is padding.
            const long long i = 256LL * L - 512 + k;
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * k / 1023.0);
            x[(size_t) k] = i >= 0 && i < n ? w * mono[(size_t) i] : 0.0;
        }
        fft (x);
        double f = 0.0;
        for (int b = 1; b <= 512; ++b)
        {
            // Only bins that grew since the last frame add to the flux, so a decaying sound adds
            // little. The log keeps loud bins from drowning the quiet ones, and bin 0 is left out
            // so that a constant offset does not count directly.
            const double v = std::log1p (100.0 * std::hypot (x[(size_t) b].real(), x[(size_t) b].imag()));
            f += std::max (0.0, v - prev[(size_t) b]);
            prev[(size_t) b] = v;
        }
        flux[(size_t) L] = f;
    }
    const double maxFlux = *std::max_element (flux.begin(), flux.end());
    // Silence has no flux at all; leaving here avoids dividing by zero below. After the division
    // the peak thresholds are relative to the largest flux in the signal.
    if (maxFlux <= 0.0)
        return {};
    for (auto& f : flux)
        f /= maxFlux;

    std::vector<double> level ((size_t) M + 1);
    for (int L = 0; L <= M; ++L)
    {
        // The level is the RMS of up to 512 samples around the frame, clipped at both ends of the
        // signal, in dB with a floor of -100.
        const int a = std::max (256 * L - 256, 0), b = std::min (256 * L + 256, n);
        double sum = 0.0;
        for (int i = a; i < b; ++i)
            sum += (double) mono[(size_t) i] * mono[(size_t) i];
        const double rms = b > a ? std::sqrt (sum / (b - a)) : 0.0;
        level[(size_t) L] = rms > 0.0 ? std::max (20.0 * std::log10 (rms), -100.0) : -100.0;
    }

    std::vector<Onset> found;
    // Starts at 1: the flux of frame 0 is measured against an empty spectrum, so it says nothing
    // about an attack. It still takes part as a neighbour and in the mean.
    for (int N = 1; N <= M; ++N)
    {
        bool peak = true;
        // A peak must beat its neighbours within 3 frames. An equal neighbour is tolerated only
        // when it comes later, so a plateau yields one peak, at its first frame.
        for (int S = std::max (N - 3, 0); S <= std::min (N + 3, M); ++S)
            if (S != N && ! (flux[(size_t) N] > flux[(size_t) S] || (flux[(size_t) N] == flux[(size_t) S] && S > N)))
                peak = false;
        double mean = 0.0;
        // The mean covers up to 21 frames, N included, and is divided by the real count, since the
        // window shrinks at the ends.
        const int lo = std::max (N - 10, 0), hi = std::min (N + 10, M);
        for (int S = lo; S <= hi; ++S)
            mean += flux[(size_t) S];
        mean /= hi - lo + 1;
        const double excess = flux[(size_t) N] - mean;
        if (! peak || flux[(size_t) N] < 0.03 || excess < 0.02)
            continue;

        double before = 1e9, after = -100.0;
        for (int S = std::max (N - 4, 0); S <= N - 1; ++S)
            before = std::min (before, level[(size_t) S]);
        for (int S = N; S <= std::min (N + 3, M); ++S)
            after = std::max (after, level[(size_t) S]);
        // The first factor is the rise over the quietest of the preceding frames, full at 30 dB;
        // the second fades out quiet attacks, reaching 0 at -50 dB. From -40 to -10 dB gives 1 x
        // 0.8 = 0.8.
        const double levelScore = std::clamp ((after - before) / 30.0, 0.0, 1.0) * std::clamp ((after + 50.0) / 50.0, 0.0, 1.0);

        // Refinement.
        const long long p0 = 256LL * N;
        // The search window reaches further back than forward, because the attack may lie well
        // before the flux peak. If clipping leaves fewer than 128 samples, the frame position p0
        // stands.
        const long long start = std::max (p0 - 1280, 0LL), end = std::min (p0 + 768, (long long) n);
        double position = (double) p0;
        if (end - start >= 128)
        {
            std::vector<double> env;
            for (long long b = start; b + 16 <= end; b += 16)
            {
                double m = 0.0;
                for (long long i = b; i < b + 16; ++i)
                    m = std::max (m, (double) std::abs (mono[(size_t) i]));
                env.push_back (m);
            }
            const int count = (int) env.size();
            // The peak search begins 512 samples before p0, where this frame's FFT window begins:
            // block 48 when start is not clipped. Blocks before that serve only to measure the
            // background. With p0 = 256 the difference is negative and is held at 0.
            const int c = std::min ((int) std::max (0LL, (p0 - start - 512) / 16), count - 1);
            int peakIdx = c;
            for (int b = c; b < count; ++b)
                if (env[(size_t) b] > env[(size_t) peakIdx])
                    peakIdx = b;
            const double pk = env[(size_t) peakIdx];
            // About 3 ms in 16-sample blocks, at least 2: at 44100 Hz, 8.27 rounds to 8.
            const int w = std::max (2, (int) std::nearbyint (rate * 0.003 / 16));
            std::vector<double> env2 ((size_t) count);
            // Each entry holds the maximum of the next w blocks, itself included, which bridges
            // short dips between the swings of a low tone.
            for (int i = 0; i < count; ++i)
                env2[(size_t) i] = *std::max_element (env.begin() + i, env.begin() + std::min (i + w, count));
            // Starting w blocks before the peak keeps the peak itself out of the look-ahead
            // maximum: env2 at h ends at block peakIdx - 1. Near the start of the window h is held
            // at 0, where that no longer holds.
            const int h = std::max (peakIdx - w, 0), l = std::max (h - 50, 0);
            double floor = pk;
            for (int i = l; i <= h; ++i)
                floor = std::min (floor, env2[(size_t) i]);

            // Without a peak more than 5 % above the background there is no edge to find, and the
            // onset stays at p0.
            if (floor * 1.05 < pk)
            {
                // The threshold lies 12 % of the way from background to peak: 0.01 and 0.51 give
                // 0.07.
                const double thr = floor + 0.12 * (pk - floor);
                int b = peakIdx;
                // Since env2 looks ahead, this walk stops up to w - 1 blocks before the block that
                // really crosses the threshold. The sample scan below closes that gap, and reaches
                // through the peak block so that it finds a crossing.
                while (b > 0 && env2[(size_t) b - 1] > thr)
                    --b;
                const long long q0 = start + 16LL * b;
                long long p = q0;
                for (long long i = q0; i < std::min (start + 16LL * (peakIdx + 1), (long long) n); ++i)
                    if (std::abs (mono[(size_t) i]) > thr)
                    {
                        p = i;
                        break;
                    }
                // Over an audible background the cut goes to a zero crossing. The search starts 24
                // samples before the crossing of the threshold and goes back at most 48. For p =
                // 1000 it tries 976 down to 929 and falls back to 928; for p below 24 the result
                // is 0.
                if (floor > 0.001)
                {
                    const long long q = p < 24 ? 0 : std::min (p - 24, (long long) n - 1);
                    position = q > 0 ? (double) (q - std::min (q, 48LL)) : 0.0;
                    for (long long i = q, steps = 0; q > 0 && steps < std::min (q, 48LL); --i, ++steps)
                        if ((mono[(size_t) i - 1] < 0.0f) != (mono[(size_t) i] < 0.0f))
                        {
                            position = (double) i;
                            break;
                        }
                }
                else
                {
                    // Over a near-silent background the position moves back while the previous
                    // sample is still above the quiet limit, by at most 1.5 ms (66 samples at
                    // 44100 Hz), to catch the soft beginning of the attack.
                    const double quiet = std::max (2.0 * floor, 0.0001);
                    const long long k = (long long) std::nearbyint (rate * 0.0015);
                    long long i = p;
                    if (k > 0 && p > 0)
                        for (long long steps = 0; steps < std::min (p, k) && std::abs (mono[(size_t) i - 1]) > quiet; ++steps)
                            --i;
                    position = (double) i;
                }
            }
        }
        // The strength stays 0 here, because it depends on the maxima over all the onsets that
        // survive merging.
        found.push_back ({ position, 0.0f, (float) excess, (float) levelScore });
    }

    std::vector<Onset> kept;
    for (const auto& o : found)
    {
        // Compares with the last kept onset only; at 44100 Hz the limit is 1323 samples.
        // Refinement can put a later frame's onset earlier, and the negative distance then counts
        // as close too. On an equal sum the earlier entry stays.
        if (! kept.empty() && o.position - kept.back().position < rate * 0.03)
        {
            if ((double) o.excess + o.levelScore > (double) kept.back().excess + kept.back().levelScore)
                kept.back() = o;
        }
        else
            kept.push_back (o);
    }
    // The small starting values prevent division by zero when no onset has any excess or level
    // score.
    double maxE = 1e-6, maxL = 1e-6, maxS = 1e-6;
    for (const auto& o : kept)
    {
        maxE = std::max (maxE, (double) o.excess);
        maxL = std::max (maxL, (double) o.levelScore);
    }
    std::vector<double> strength;
    for (const auto& o : kept)
    {
        strength.push_back (0.35 * o.excess / maxE + 0.65 * o.levelScore / maxL);
        maxS = std::max (maxS, strength.back());
    }
    // The second scaling is needed because the largest excess and the largest level score may
    // belong to different onsets, leaving no weighted sum at 1.
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i].strength = (float) (strength[i] / maxS);
    return kept;
}

//==============================================================================
// Signals.
constexpr double rate = 44100.0;

std::shared_ptr<const trova::SampleData> mono (const std::vector<float>& x)
{
    juce::AudioBuffer<float> b (1, (int) x.size());
    std::copy (x.begin(), x.end(), b.getWritePointer (0));
    return trova::test::sampleFrom (std::move (b), rate);
}

// A hit at `at`: noise or a tone decaying over `decay` samples.
void addHit (std::vector<float>& x, int at, float level, int decay, int seed, double toneHz = 0.0)
{
    // The hit is added to what is already there and rings to the end of the signal. A fixed seed
    // repeats the same noise on each run. A tone starts at sine phase 0, so its sample at `at`
    // adds nothing.
    juce::Random rng (seed);
    for (int i = at; i < (int) x.size(); ++i)
    {
        const float env = level * std::exp (-(float) (i - at) / (float) decay);
        const float v = toneHz > 0.0 ? (float) std::sin (2.0 * pi * toneHz * (i - at) / rate) : 2.0f * rng.nextFloat() - 1.0f;
        x[(size_t) i] += env * v;
    }
}

void addNoise (std::vector<float>& x, float level, int seed)
{
    juce::Random rng (seed);
    for (auto& v : x)
        v += level * (2.0f * rng.nextFloat() - 1.0f);
}

struct Case
{
    // The edge-case test looks signals up by this text, so renaming one means changing it there
    // too.
    const char* name;
    std::vector<float> signal;
};

std::vector<Case> cases()
{
    std::vector<Case> c;
    {
        std::vector<float> x (1023);
        addHit (x, 300, 0.8f, 200, 1);
        c.push_back ({ "1023 samples", x });
    }
    {
        std::vector<float> x (1024);
        addHit (x, 600, 0.8f, 200, 1);
        c.push_back ({ "1024 samples", x });
    }
    c.push_back ({ "silence", std::vector<float> (44100, 0.0f) });
    {
        std::vector<float> x (44100);
        x[20000] = 0.7f;
        c.push_back ({ "lone impulse", x });
    }
    {
        std::vector<float> x (22050);
        addHit (x, 700, 0.9f, 2000, 2);
        addHit (x, 11025, 0.5f, 2000, 3);
        c.push_back ({ "attack in the first frames", x });
    }
    {
        std::vector<float> x (44100);
        addHit (x, 10000, 0.4f, 3000, 4);
        // 882 samples are about 3.4 frames, so the two attacks nearly share one neighbourhood in
        // the peak picking; the 1147 of the next case are about 4.5 frames, but still below the
        // 1323-sample merge limit.
        addHit (x, 10000 + 882, 0.9f, 3000, 5); // 20 ms later
        c.push_back ({ "two attacks 20 ms apart", x });
    }
    {
        // Far enough apart for two frame peaks, close enough to merge after refinement.
        std::vector<float> x (44100);
        addHit (x, 10000, 0.4f, 3000, 4);
        addHit (x, 10000 + 1147, 0.9f, 3000, 5); // 26 ms later
        c.push_back ({ "two attacks 26 ms apart", x });
    }
    {
        // A little loop over a noise floor above 0.001: the zero-crossing search.
        std::vector<float> x (88200);
        addNoise (x, 0.01f, 6);
        const int at[] = { 2000, 13000, 24050, 35000, 46100, 57000, 66150, 77000 };
        // Hits 0, 3 and 6 are 180 Hz tones, the others noise; loud and soft alternate, and the
        // decay grows from 1500 to 5000 samples.
        for (int i = 0; i < 8; ++i)
            addHit (x, at[i], i % 2 == 0 ? 0.9f : 0.3f, 1500 + 500 * i, 10 + i, i % 3 == 0 ? 180.0 : 0.0);
        c.push_back ({ "loop over noise", x });
    }
    {
        // Quiet background: tones that start at a zero crossing.
        std::vector<float> x (66150);
        for (int i = 0; i < 6; ++i)
            addHit (x, 5000 + 10000 * i, 0.2f + 0.1f * i, 4000, 20 + i, 110.0 * (i + 1));
        c.push_back ({ "tones in silence", x });
    }
    return c;
}

void expectSameOnsets (const std::vector<Onset>& fast, const std::vector<Onset>& slow, const std::string& what)
{
    // Stops this helper before the loop could index past the shorter list; the calling test
    // carries on.
    ASSERT_EQ (fast.size(), slow.size()) << what;
    for (size_t i = 0; i < fast.size(); ++i)
    {
        // Positions are whole samples, so they must agree exactly. The scores may differ by the
        // rounding between the detector and the double-precision reference.
        EXPECT_EQ (fast[i].position, slow[i].position) << what << ", onset " << i;
        EXPECT_NEAR (fast[i].strength, slow[i].strength, 1e-4) << what << ", onset " << i;
        EXPECT_NEAR (fast[i].excess, slow[i].excess, 1e-4) << what << ", onset " << i;
        EXPECT_NEAR (fast[i].levelScore, slow[i].levelScore, 1e-4) << what << ", onset " << i;
    }
}

void expectNormalised (const std::vector<Onset>& onsets)
{
    if (onsets.empty())
        return;
    float strongest = 0.0f;
    for (const auto& o : onsets)
    {
        EXPECT_GE (o.strength, 0.0f);
        EXPECT_LE (o.strength, 1.0f);
        EXPECT_EQ (o.position, std::floor (o.position));
        strongest = std::max (strongest, o.strength);
    }
    EXPECT_EQ (strongest, 1.0f);
}
} // namespace

TEST (Onsets, MatchTheReferenceOnHandMadeSignals)
{
    for (const auto& c : cases())
    {
        const auto s = mono (c.signal);
        const auto fast = findOnsets (*s);
        expectSameOnsets (fast, referenceOnsets (*s), c.name);
        expectNormalised (fast);
    }
}

TEST (Onsets, EdgeCasesOfLengthSilenceImpulseAndMerging)
{
    const auto all = cases();
    const auto of = [&] (const char* name) {
        for (const auto& c : all)
            if (std::string (c.name) == name)
                return findOnsets (*mono (c.signal));
        // A misspelt name fails here; otherwise the empty result would pass the checks that expect
        // no onsets.
        ADD_FAILURE() << name;
        return std::vector<Onset> {};
    };

    EXPECT_TRUE (of ("1023 samples").empty());
    for (const auto& o : of ("1024 samples"))
        EXPECT_LT (o.position, 1024.0);
    EXPECT_TRUE (of ("silence").empty());

    const auto impulse = of ("lone impulse");
    ASSERT_EQ (impulse.size(), 1u);
    // By the reference's steps: background 0 and peak 0.7 give a threshold of 0.084, first crossed
    // at 20000. The sample before it is 0, so the position does not move back.
    EXPECT_EQ (impulse[0].position, 20000.0);
    EXPECT_EQ (impulse[0].strength, 1.0f);

    const auto early = of ("attack in the first frames");
    ASSERT_FALSE (early.empty());
    EXPECT_NEAR (early[0].position, 700.0, 16.0); // refined inside the window clipped at 0

    // Two attacks 20 or 26 ms apart: one onset.
    for (const char* name : { "two attacks 20 ms apart", "two attacks 26 ms apart" })
    {
        const auto pair = of (name);
        const auto near = std::count_if (pair.begin(), pair.end(), [] (const Onset& o) {
            return o.position > 9000 && o.position < 12000;
        });
        EXPECT_EQ (near, 1) << name;
    }

    // An empty buffer and a digitally silent one marked clear.
    EXPECT_TRUE (findOnsets (*trova::test::sampleFrom (juce::AudioBuffer<float> (2, 0), rate)).empty());
    juce::AudioBuffer<float> cleared (2, 50000);
    cleared.clear();
    EXPECT_TRUE (findOnsets (*trova::test::sampleFrom (std::move (cleared), rate)).empty());
}

TEST (Onsets, StereoIsTheAverageOfItsChannels)
{
    std::vector<float> x (44100);
    addHit (x, 12000, 0.8f, 2000, 7);
    juce::AudioBuffer<float> stereo (2, (int) x.size());
    for (int i = 0; i < (int) x.size(); ++i)
    {
        stereo.setSample (0, i, x[(size_t) i]);
        stereo.setSample (1, i, x[(size_t) i]);
    }
    // Two equal channels average to the signal itself, so the result is that of the mono file.
    const auto fromStereo = findOnsets (*trova::test::sampleFrom (std::move (stereo), rate));
    expectSameOnsets (fromStereo, findOnsets (*mono (x)), "stereo");
}

TEST (Onsets, NonFiniteSamplesCountAsSilence)
{
    std::vector<float> x (44100);
    addHit (x, 20000, 0.8f, 2000, 8);
    // Both bad samples replace zeros ahead of the hit, so treating them as silence restores the
    // clean signal exactly. The clean run is the yardstick because referenceOnsets has no step for
    // non-finite values.
    auto broken = x;
    broken[5000] = std::numeric_limits<float>::quiet_NaN();
    broken[6000] = std::numeric_limits<float>::infinity();
    const auto clean = findOnsets (*mono (x));
    // Two empty lists would also compare equal, so the clean run must find something first.
    ASSERT_FALSE (clean.empty());
    expectSameOnsets (findOnsets (*mono (broken)), clean, "NaN and infinity");
}

// Peak picking on its own: of equal neighbours the earlier frame wins, and both thresholds hold.
TEST (Onsets, PeakPicking)
{
    using trova::slicer::detail::pickPeaks;
    struct Row
    {
        const char* what;
        std::vector<float> flux;
        std::vector<int> frames;
    };
    std::vector<float> plateau (30, 0.0f);
    plateau[10] = plateau[11] = 1.0f;
    std::vector<float> low (30, 0.0f);
    low[10] = 0.029f;
    std::vector<float> flat (30, 0.5f);
    flat[10] = 0.51f; // above 0.03 but only 0.0095 over its mean
    std::vector<float> frame0 (30, 0.0f);
    frame0[0] = 1.0f;
    // The mean over frames 10 to 29 is 0.025, so this peak clears both thresholds while the larger
    // frame 0 is passed over.
    frame0[20] = 0.5f;
    std::vector<float> close (30, 0.0f);
    close[10] = 1.0f;
    close[13] = 0.8f; // within ±3 of a larger one
    close[14] = 0.6f; // 4 frames on: a peak of its own? no, 13 is larger and within 3
    const Row rows[] = {
        { "equal neighbours", plateau, { 10 } },
        { "below 0.03", low, {} },
        { "too little above the local mean", flat, {} },
        { "frame 0 is never a candidate", frame0, { 20 } },
        { "local maximum over ±3 frames", close, { 10 } },
    };
    for (const auto& r : rows)
    {
        std::vector<int> frames;
        for (const auto& p : pickPeaks (r.flux))
            frames.push_back (p.frame);
        EXPECT_EQ (frames, r.frames) << r.what;
    }
}

// Attacks closer than 30 ms: the one with the larger excess + level score stays, with its own
// position; the strengths are weighed 0.35 / 0.65 and the strongest becomes 1.
TEST (Onsets, MergingAndStrength)
{
    using trova::slicer::detail::mergeAndScore;
    const std::vector<Onset> found {
        { 44100.0, 0.0f, 0.5f, 0.5f },
        { 44100.0 + 1000, 0.0f, 0.6f, 0.5f }, // 22.7 ms on, larger: replaces the first
        { 44100.0 + 2000, 0.0f, 0.1f, 0.1f }, // 22.7 ms after that one, smaller: dropped
        { 44100.0 + 900, 0.0f, 0.1f, 0.1f },  // before the kept one: closer than 30 ms as well
        { 88200.0, 0.0f, 0.3f, 0.25f },
    };
    // The sums are 1.0, 1.1, 0.2 and 0.2 for the first four, so the second survives. The last lies
    // 43100 samples after it and is kept as well.
    const auto kept = mergeAndScore (found, 44100.0);
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_EQ (kept[0].position, 45100.0);
    EXPECT_EQ (kept[0].excess, 0.6f);
    EXPECT_EQ (kept[1].position, 88200.0);
    EXPECT_EQ (kept[0].strength, 1.0f);
    // The maxima among the kept onsets are 0.6 and 0.5, so both ratios are 0.5; the first onset
    // already scores 1, and the final scaling changes nothing.
    EXPECT_NEAR (kept[1].strength, 0.35 * 0.5 + 0.65 * 0.5, 1e-6);

    EXPECT_TRUE (mergeAndScore ({}, 44100.0).empty());
    // Nothing above zero: the guards keep the strengths at 0 rather than NaN.
    const auto flat = mergeAndScore ({ { 1000.0, 0.0f, 0.0f, 0.0f } }, 44100.0);
    ASSERT_EQ (flat.size(), 1u);
    EXPECT_EQ (flat[0].strength, 0.0f);
}

TEST (Onsets, RealLoopMatchesTheReference)
{
    const auto amen = trova::test::sonicPiLoop ("loop_amen");
    // A missing sample set marks the test as skipped, not failed, and leaves before the pointer is
    // used.
    if (amen == nullptr)
        GTEST_SKIP() << "sonic-pi-samples is not installed";

    const auto fast = findOnsets (*amen);
    expectSameOnsets (fast, referenceOnsets (*amen), "loop_amen");
    expectNormalised (fast);
    EXPECT_GE (fast.size(), 8u); // a busy two-bar break
}
