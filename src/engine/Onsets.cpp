#include "engine/Onsets.h"

#include "engine/FastMath.h"
#include "engine/RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace trova::slicer
{

namespace
{
constexpr int numBins = detail::frameSize / 2; // bins 1..512 are used, bin 0 never
constexpr float ln2 = 0.69314718055994531f;

// ln(1 + y) for finite y ≥ 0, written without branches so that the loop over a frame's bins
// vectorises: the library's log1p on every bin of a long loop costs more than the transforms.
// Within a few float roundings of the exact value; exactly 0 for y = 0, so silence has no flux.
inline float lnOnePlus (float y) noexcept
{
    const float x = 1.0f + y;
    // Offset so that the exponent field splits x into 2^e × m with m in sqrt(0.5)..sqrt(2),
    // which keeps the series argument below 0.18; integer steps only, no branch.
    constexpr std::uint32_t sqrtHalf = 0x3F3504F3u;
    const std::uint32_t u = fastmath::floatToBits (x) + (0x3F800000u - sqrtHalf);
    const float e = (float) ((int) (u >> 23) - 127);
    const float m = fastmath::bitsToFloat ((u & 0x007FFFFFu) + sqrtHalf);
    const float s = (m - 1.0f) / (m + 1.0f);
    return e * ln2 + 2.0f * s * fastmath::atanhSeries (s * s); // ln m = 2 atanh(s)
}

// log1p(100 |X[b]|) of bins 1..512, into out[1..512].
void logMagnitudes (const float* __restrict re, const float* __restrict im, float* __restrict out) noexcept
{
    for (int b = 1; b <= numBins; ++b)
        out[b] = lnOnePlus (100.0f * std::sqrt (re[b] * re[b] + im[b] * im[b]));
}

// Sum of the rises over the previous frame; then the previous frame becomes this one.
float fluxAndShift (const float* __restrict current, float* __restrict previous) noexcept
{
    // Four partial sums: one running sum would chain every addition of the frame.
    float acc[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int b = 1; b <= numBins; b += 4)
    {
        for (int j = 0; j < 4; ++j)
        {
            const float d = current[b + j] - previous[b + j];
            acc[j] += d > 0.0f ? d : 0.0f;
            previous[b + j] = current[b + j];
        }
    }
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

// Rounds half to even, as the rounding of the detector's durations in blocks and samples must.
int roundHalfEven (double x) noexcept
{
    return (int) std::nearbyint (x);
}

// The rate the durations are measured in; a broken header must not make them undefined.
double usableRate (double rate) noexcept
{
    return std::isfinite (rate) ? std::clamp (rate, 1.0, 1.0e7) : 44100.0;
}
} // namespace

namespace detail
{

std::vector<Peak> pickPeaks (const std::vector<float>& flux)
{
    std::vector<Peak> peaks;
    const int M = (int) flux.size() - 1;

    for (int N = 1; N <= M; ++N)
    {
        const float f = flux[(size_t) N];
        if (f < 0.03f)
            continue;

        bool isMax = true;
        for (int S = std::max (N - 3, 0); S <= std::min (N + 3, M) && isMax; ++S)
            if (S != N)
                isMax = f > flux[(size_t) S] || (f == flux[(size_t) S] && S > N); // of equals, the earliest

        if (! isMax)
            continue;

        const int lo = std::max (N - 10, 0), hi = std::min (N + 10, M);
        float sum = 0.0f;
        for (int S = lo; S <= hi; ++S)
            sum += flux[(size_t) S];
        const float mean = sum / (float) (hi - lo + 1);

        if (f - mean >= 0.02f)
            peaks.push_back ({ N, f - mean });
    }
    return peaks;
}

float levelScore (const std::vector<float>& level, int N)
{
    const int M = (int) level.size() - 1;
    float before = level[(size_t) std::max (N - 4, 0)];
    for (int S = std::max (N - 4, 0); S <= N - 1; ++S)
        before = std::min (before, level[(size_t) S]);
    float after = -100.0f;
    for (int S = N; S <= std::min (N + 3, M); ++S)
        after = std::max (after, level[(size_t) S]);

    const float rise = std::clamp ((after - before) / 30.0f, 0.0f, 1.0f);
    const float loud = std::clamp ((after + 50.0f) / 50.0f, 0.0f, 1.0f);
    return rise * loud;
}

double refine (const float* mono, int n, double rate, int frame)
{
    rate = usableRate (rate);
    const long long p0 = (long long) hop * frame;
    const long long start = std::max<long long> (p0 - 1280, 0);
    const long long end = std::min<long long> (p0 + 768, n);
    if (end - start < 128)
        return (double) p0;

    // Envelope of the complete 16-sample blocks of the window.
    float env[2048 / 16];
    const int count = (int) ((end - start) / 16);
    for (int b = 0; b < count; ++b)
    {
        const float* x = mono + start + 16 * b;
        float m = 0.0f;
        for (int i = 0; i < 16; ++i)
            m = std::max (m, std::abs (x[i]));
        env[b] = m;
    }

    // The peak from 512 samples before the frame centre on: the frame's flux rises as the
    // attack enters its window, so the attack lies at or after that point.
    const int c = std::min ((int) std::max<long long> (0, (p0 - start - 512) / 16), count - 1);
    int peakIdx = c;
    float peak = env[c];
    for (int b = c + 1; b < count; ++b)
        if (env[b] > peak)
        {
            peak = env[b];
            peakIdx = b;
        }

    const int w = std::max (2, roundHalfEven (rate * 0.003 / 16.0));
    float env2[2048 / 16];
    for (int i = 0; i < count; ++i)
    {
        float m = env[i];
        for (int j = i + 1; j < std::min (i + w, count); ++j)
            m = std::max (m, env[j]);
        env2[i] = m;
    }

    const int hi = std::max (peakIdx - w, 0), lo = std::max (hi - 50, 0);
    float floor = peak;
    for (int i = lo; i <= hi; ++i)
        floor = std::min (floor, env2[i]);

    if (floor * 1.05f >= peak)
        return (double) p0; // no clear rise

    const float thr = floor + 0.12f * (peak - floor);
    int b = peakIdx;
    while (b > 0 && env2[b - 1] > thr)
        --b;
    const long long q0 = start + 16LL * b;
    const long long limit = std::min<long long> (start + 16LL * (peakIdx + 1), n);
    long long p = q0;
    for (long long i = q0; i < limit; ++i)
        if (std::abs (mono[i]) > thr)
        {
            p = i;
            break;
        }

    if (floor > 0.001f)
    {
        // A noisy or sustained background: start a little earlier, on a zero crossing.
        const long long q = p < 24 ? 0 : std::min<long long> (p - 24, n - 1);
        if (q <= 0)
            return 0.0;
        const long long steps = std::min<long long> (q, 48);
        for (long long s = 0; s < steps; ++s)
        {
            const long long i = q - s;
            if ((mono[i - 1] < 0.0f) != (mono[i] < 0.0f))
                return (double) i;
        }
        return (double) (q - steps);
    }

    // A quiet background: walk back over the attack's first, still small samples.
    const float quiet = std::max (2.0f * floor, 0.0001f);
    const int k = roundHalfEven (rate * 0.0015);
    if (k <= 0 || p <= 0)
        return (double) p;
    long long i = p;
    for (long long steps = std::min<long long> (p, k); steps > 0 && std::abs (mono[i - 1]) > quiet; --steps)
        --i;
    return (double) i;
}

std::vector<Onset> mergeAndScore (std::vector<Onset> found, double rate)
{
    const double minGap = usableRate (rate) * 0.03;

    std::vector<Onset> kept;
    for (const auto& o : found)
    {
        if (! kept.empty() && o.position - kept.back().position < minGap)
        {
            if (o.excess + o.levelScore > kept.back().excess + kept.back().levelScore)
                kept.back() = o;
        }
        else
        {
            kept.push_back (o);
        }
    }

    float maxExcess = 1e-6f, maxLevel = 1e-6f;
    for (const auto& o : kept)
    {
        maxExcess = std::max (maxExcess, o.excess);
        maxLevel = std::max (maxLevel, o.levelScore);
    }
    float maxStrength = 1e-6f;
    for (auto& o : kept)
    {
        o.strength = 0.35f * o.excess / maxExcess + 0.65f * o.levelScore / maxLevel;
        maxStrength = std::max (maxStrength, o.strength);
    }
    for (auto& o : kept)
        o.strength /= maxStrength;
    return kept;
}

} // namespace detail

std::vector<Onset> findOnsets (const SampleData& loop)
{
    using namespace detail;

    const int n = loop.buffer.getNumSamples();
    const int channels = loop.buffer.getNumChannels();
    if (n < frameSize || channels <= 0)
        return {};

    // The mono mix. A float file may hold NaN or infinities; they count as silence, and absurd
    // values are limited so that no square below overflows.
    std::vector<float> mono ((size_t) n, 0.0f);
    if (! loop.buffer.hasBeenCleared())
    {
        const float scale = 1.0f / (float) channels;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = loop.buffer.getReadPointer (c);
            for (int i = 0; i < n; ++i)
                mono[(size_t) i] += x[i] * scale;
        }
        for (auto& v : mono)
            v = std::isfinite (v) ? std::clamp (v, -1.0e15f, 1.0e15f) : 0.0f;
    }

    const int M = n / hop;

    // Spectral flux per frame, frame L centred on sample 256 L.
    float window[frameSize];
    for (int k = 0; k < frameSize; ++k)
        window[k] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / (frameSize - 1)));

    RealFft fft (frameSize);
    std::vector<float> frame (frameSize), re (numBins + 1), im (numBins + 1);
    std::vector<float> current (numBins + 1, 0.0f), previous (numBins + 1, 0.0f);
    std::vector<float> flux ((size_t) M + 1);

    for (int L = 0; L <= M; ++L)
    {
        const long long first = (long long) hop * L - frameSize / 2;
        if (first >= 0 && first + frameSize <= n)
        {
            const float* x = mono.data() + first;
            for (int k = 0; k < frameSize; ++k)
                frame[(size_t) k] = x[k] * window[k];
        }
        else
        {
            for (int k = 0; k < frameSize; ++k)
            {
                const long long i = first + k;
                frame[(size_t) k] = i >= 0 && i < n ? mono[(size_t) i] * window[k] : 0.0f;
            }
        }

        fft.forward (frame.data(), re.data(), im.data());
        logMagnitudes (re.data(), im.data(), current.data());
        flux[(size_t) L] = fluxAndShift (current.data(), previous.data());
    }

    const float maxFlux = *std::max_element (flux.begin(), flux.end());
    if (! (maxFlux > 0.0f))
        return {};
    for (auto& f : flux)
        f /= maxFlux;

    // Level per frame over ±256 samples, from the energy of the 256-sample blocks.
    std::vector<double> blockEnergy ((size_t) M + 1, 0.0);
    for (int j = 0; j <= M; ++j)
    {
        const int s0 = hop * j, s1 = std::min (s0 + hop, n);
        double sum = 0.0;
        for (int i = s0; i < s1; ++i)
            sum += (double) mono[(size_t) i] * mono[(size_t) i];
        blockEnergy[(size_t) j] = sum;
    }
    std::vector<float> level ((size_t) M + 1);
    for (int L = 0; L <= M; ++L)
    {
        const int s0 = std::max (hop * L - hop, 0), s1 = std::min (hop * L + hop, n);
        const double energy = (L > 0 ? blockEnergy[(size_t) L - 1] : 0.0) + blockEnergy[(size_t) L];
        const double rms = s1 > s0 ? std::sqrt (energy / (s1 - s0)) : 0.0;
        level[(size_t) L] = rms > 0.0 ? (float) std::max (20.0 * std::log10 (rms), -100.0) : -100.0f;
    }

    std::vector<Onset> found;
    for (const auto& peak : pickPeaks (flux))
    {
        Onset o;
        o.position = refine (mono.data(), n, loop.sampleRate, peak.frame);
        o.excess = peak.excess;
        o.levelScore = levelScore (level, peak.frame);
        found.push_back (o);
    }
    return mergeAndScore (std::move (found), loop.sampleRate);
}

} // namespace trova::slicer
