// The convolution hall's impulse: watched by the timer, rebuilt on the sample pool.
#include "processor/TrovalinProcessor.h"

#include "model/MasterParams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using trova::MP;

namespace
{
constexpr double maxImpulseSeconds = 6.0;
constexpr double targetGain = 0.125;      // the full impulse ends with an energy of 1/64
constexpr double silentEnergy = 1e-8;
constexpr double fadeShare = 0.4;         // of the used length
constexpr double minFadeSeconds = 0.01;
constexpr double reverseTrimLevel = 0.0001; // -80 dB of the peak

// Linear interpolation of the stretched channel at output index j.
inline float stretchedAt (const float* x, int n, double stretch, long long j) noexcept
{
    const double p = (double) j / stretch;
    const int i = (int) p;
    if (i + 1 < n)
        return (float) ((double) x[i] + ((double) x[i + 1] - (double) x[i]) * (p - (double) i));
    return x[n - 1];
}

double energyOf (const float* x, int n) noexcept
{
    double e = 0.0;
    for (int i = 0; i < n; ++i)
        e += (double) x[i] * (double) x[i];
    return e;
}

// A host value that a broken state turned into NaN must not reach the length arithmetic.
float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}
} // namespace

juce::AudioBuffer<float> TrovalinProcessor::makeImpulse (const trova::SampleData& sample, float irLen,
                                                         float irSize, bool reverse)
{
    const double rate = sample.sampleRate;
    const int n = sample.buffer.getNumSamples();
    const int channels = sample.buffer.getNumChannels();

    if (! (rate > 0.0) || ! std::isfinite (rate) || channels <= 0 || n <= 0)
        return {};

    const float* src[2] = { sample.buffer.getReadPointer (0),
                            sample.buffer.getReadPointer (channels > 1 ? 1 : 0) };

    const double e0 = std::max (energyOf (src[0], n), energyOf (src[1], n));

    const double stretch = juce::jlimit (0.5, 2.0, (double) finiteOr (irSize, 1.0f));
    // A stretch this close to 1 counts as none for the gain only; the samples still follow it.
    const bool stretched = std::abs (stretch - 1.0) > 1e-6;
    const bool resampled = stretch != 1.0;
    const long long m = resampled ? (long long) std::floor ((double) (n - 1) * stretch) + 1 : n;

    // In double: a crafted file header can claim a rate whose 6 seconds overflow an int.
    const int limit = (int) std::min ({ maxImpulseSeconds * rate, (double) m, (double) INT_MAX });
    const double share = juce::jlimit (0.01, 1.0, (double) finiteOr (irLen, 1.0f));
    const int length = juce::jlimit (1, std::max (1, limit), (int) std::ceil ((double) limit * share));

    double gain = 1.0;
    if (e0 > silentEnergy)
    {
        gain = targetGain / std::sqrt (e0);
        if (stretched)
        {
            // The energy of the whole stretched impulse, computed without storing it: it can be
            // far longer than the part that is kept.
            double e1 = 0.0;
            for (int ch = 0; ch < 2; ++ch)
            {
                double e = 0.0;
                for (long long j = 0; j < m; ++j)
                {
                    const double v = stretchedAt (src[ch], n, stretch, j);
                    e += v * v;
                }
                e1 = std::max (e1, e);
            }
            if (e1 > silentEnergy)
                gain = targetGain / std::sqrt (e1);
        }
    }

    juce::AudioBuffer<float> out (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        float* d = out.getWritePointer (ch);
        for (int j = 0; j < length; ++j)
            d[j] = (float) ((resampled ? (double) stretchedAt (src[ch], n, stretch, j) : (double) src[ch][j]) * gain);
    }

    if (length < m)
    {
        // Half raised cosine over the end; 0.999 keeps its ends just inside 0 and 1.
        const int minFade = (int) std::min (minFadeSeconds * rate, (double) length);
        const int fade = juce::jlimit (1, length, std::max ((int) (fadeShare * length), minFade));
        for (int ch = 0; ch < 2; ++ch)
        {
            float* d = out.getWritePointer (ch);
            for (int i = 0; i < fade; ++i)
                d[length - 1 - i] *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * 0.999
                                                                    * (double) (i + 1) / (double) fade));
        }
    }

    if (reverse)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            peak = std::max (peak, out.getMagnitude (ch, 0, length));

        const float floor = peak * (float) reverseTrimLevel;
        int kept = length;
        while (kept > 1 && std::abs (out.getSample (0, kept - 1)) <= floor
               && std::abs (out.getSample (1, kept - 1)) <= floor)
            --kept;

        juce::AudioBuffer<float> rev (2, kept);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* s = out.getReadPointer (ch);
            float* d = rev.getWritePointer (ch);
            for (int i = 0; i < kept; ++i)
                d[i] = s[kept - 1 - i];
        }
        return rev;
    }

    return out;
}

bool TrovalinProcessor::sameIrSource (const std::shared_ptr<const trova::SampleData>& sample) const noexcept
{
    // Ownership, not address: a freed sample's address can come back with the next decode, but
    // the weak reference keeps the old control block alive, so a new sample never matches it.
    return ! irSource.owner_before (sample) && ! sample.owner_before (irSource);
}

void TrovalinProcessor::updateImpulse()
{
    if (irBuilding.load())
        return;

    std::shared_ptr<const trova::SampleData> sample;
    {
        auto k = lockKit();
        sample = k->kit.ir.sample;
    }

    float len = -1.0f, size = -1.0f;
    bool reverse = false;
    if (sample != nullptr)
    {
        len = finiteOr (hostValues[(size_t) MP::irLen]->load(), 1.0f);
        size = finiteOr (hostValues[(size_t) MP::irSize]->load(), 1.0f);
        reverse = hostValues[(size_t) MP::irReverse]->load() >= 0.5f;
    }

    if (sameIrSource (sample) && len == irBuiltLen && size == irBuiltSize && reverse == irBuiltReverse)
        return;

    irSource = sample;
    irBuiltLen = len;
    irBuiltSize = size;
    irBuiltReverse = reverse;
    irBuilding.store (true);
    irRebuilds.fetch_add (1);

    // Not counted in `busy`: the status line should not say "loading" for a knob turn.
    samplePool.addJob ([this, sample, len, size, reverse]
    {
        if (! shuttingDown.load())
        {
            juce::AudioBuffer<float> ir;
            double rate = 0.0;
            if (sample != nullptr)
            {
                ir = makeImpulse (*sample, len, size, reverse);
                rate = sample->sampleRate;
            }
            engine.convolutionHall.setImpulse (std::move (ir), rate);
        }
        irBuilding.store (false);
    });
}
