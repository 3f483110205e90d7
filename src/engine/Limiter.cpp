/*
 * Holds a stereo signal under a ceiling by delaying it and lowering its gain before a peak comes
 * out. Each input sample stores the gain it needs in a window; the window's minimum is smoothed,
 * averaged over the look-ahead and applied to the delayed signal. The window, the average ring and
 * the delay share one index and one length, so prepare has to size them together.
 */
#include "engine/Limiter.h"

#include "model/MasterParams.h"

#include <algorithm>
#include <cmath>

namespace trova
{

int Limiter::lookAheadFor (double rate) noexcept
{
    return std::max (8, juce::roundToInt (0.001 * rate));
}

void Limiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    lookAhead = lookAheadFor (sampleRate);

    if (delay.getNumChannels() != 2 || delay.getNumSamples() != lookAhead)
        delay.setSize (2, lookAhead);
    window.assign ((size_t) lookAhead, 1.0f);
    ring.assign ((size_t) lookAhead, 1.0);
    reset();
}

void Limiter::reset() noexcept
{
    delay.clear();
    std::fill (window.begin(), window.end(), 1.0f);
    std::fill (ring.begin(), ring.end(), 1.0);
    index = 0;
    smoothed = 1.0;
    // Must equal the ring's total, here lookAhead ones, because process only updates it by
    // differences.
    sum = (double) lookAhead;
    minGain = 1.0f;
}

void Limiter::process (float* left, float* right, int n, const std::array<float, kNumMasterParams>& values,
                       std::atomic<float>& gainReduction, std::atomic<bool>& activeFlag) noexcept
{
    auto val = [&values] (MP p) noexcept { return values[(size_t) p]; };

    if (val (MP::limiter) < 0.5f)
    {
        // The exchange returns the old flag, so the state is cleared once on switching off rather
        // than on every idle block.
        if (activeFlag.exchange (false))
            reset();
        gainReduction.store (0.0f);
        return;
    }

    const int len = lookAhead;
    const bool prepared = delay.getNumSamples() == len && len > 0
                          && (int) window.size() == len && (int) ring.size() == len;

    if (prepared && n > 0)
    {
        auto fromDb = [] (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); };
        const float inGain = fromDb (val (MP::limGain));
        const float ceiling = fromDb (val (MP::limCeiling));
        const double release = std::exp (-1.0 / (sampleRate * std::max ((double) val (MP::limRelease), 1.0) * 0.001));
        // Despite its name this shapes the release: it is the share of the remaining distance the
        // gain regains per sample.
        const double attackStep = 1.0 - release;
        const double invLen = 1.0 / (double) len;

        float* dL = delay.getWritePointer (0);
        float* dR = delay.getWritePointer (1);
        float* win = window.data();
        double* avg = ring.data();

        for (int i = 0; i < n; ++i)
        {
            const int k = index;
            const float xL = left[i] * inGain;
            const float xR = right[i] * inGain;
            const float peak = std::max (std::abs (xL), std::abs (xR));
            // One gain serves both channels, which keeps the stereo image still. A peak of 2 under
            // a ceiling of 1 needs 0.5.
            win[k] = peak > ceiling ? ceiling / peak : 1.0f;

            float m = win[0];
            for (int q = 1; q < len; ++q)
                m = std::min (m, win[q]);

            if ((double) m < smoothed)
                smoothed = (double) m;
            else
                smoothed += ((double) m - smoothed) * attackStep;

            // A drop of smoothed from 1 to 0.5 enters the mean one slot at a time, so with 48
            // slots the gain falls by about 0.0104 per sample.
            sum = sum - avg[k] + smoothed;
            avg[k] = smoothed;
            const float gain = (float) std::min (sum * invLen, 1.0);

            // Reading the slot before refilling it makes the delay exactly len samples.
            left[i] = juce::jlimit (-ceiling, ceiling, dL[k] * gain);
            right[i] = juce::jlimit (-ceiling, ceiling, dR[k] * gain);
            dL[k] = xL;
            dR[k] = xR;

            minGain = std::min (minGain, gain);
            index = k + 1 == len ? 0 : k + 1;
        }
    }

    const float m = minGain;
    // The next block starts from the reduction still in force, so the meter follows the release.
    minGain = (float) smoothed;
    const float gr = -20.0f * std::log10 (std::max (m, 0.0001f));
    float current = gainReduction.load();
    // A failed exchange reloads current, so a larger value stored meanwhile is kept.
    while (gr > current && ! gainReduction.compare_exchange_weak (current, gr))
    {
    }
    activeFlag.store (true);
}

} // namespace trova
