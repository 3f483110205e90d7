#include "engine/ConvolutionHall.h"

#include "model/MasterParams.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trova
{

namespace
{
constexpr double filterQ = 1.0 / 1.4142;
constexpr int convolverHistory = Convolver::historySize;

float value (const ConvolutionHall::MasterValues& master, MP p) noexcept
{
    return master[(size_t) p];
}

// Audio EQ Cookbook high- or low-pass as b0, b1, b2, a1, a2 (a0 divided out).
void designFilter (double frequency, double rate, bool highPass, double c[5]) noexcept
{
    double f = std::min (frequency, 0.45 * rate);

    if (! (f >= 10.0)) // also catches NaN
        f = 10.0;

    const double w0 = juce::MathConstants<double>::twoPi * f / rate;
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * filterQ);
    const double a0 = 1.0 + alpha;

    if (highPass)
    {
        c[0] = (1.0 + cosW) * 0.5 / a0;
        c[1] = -(1.0 + cosW) / a0;
        c[2] = c[0];
    }
    else
    {
        c[0] = (1.0 - cosW) * 0.5 / a0;
        c[1] = (1.0 - cosW) / a0;
        c[2] = c[0];
    }

    c[3] = -2.0 * cosW / a0;
    c[4] = (1.0 - alpha) / a0;
}
} // namespace

//==============================================================================
ConvolutionHall::~ConvolutionHall()
{
    delete pending.exchange (nullptr);
    releaseRetired();
}

void ConvolutionHall::prepare (double newSampleRate, int blockSize)
{
    const std::lock_guard<std::mutex> lock (mutex);

    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    maxBlock = std::max (1, blockSize);

    const int ringLength = maxBlock + (int) (maxPredelaySeconds * sampleRate) + 1;
    predelayRing.setSize (2, ringLength);
    delayed.setSize (2, maxBlock);
    wet.setSize (2, maxBlock);
    previousWet.setSize (2, maxBlock);

    releaseRetired();

    if ((current != nullptr || pending.load() != nullptr) && std::abs (buildRate - sampleRate) < 0.5)
    {
        if (previous != nullptr)
        {
            if (retire (previous.get()))
                previous.release();
            else
                previous.reset();
        }

        // Kept convolvers must not resume the tail they held when audio stopped.
        if (current != nullptr)
            current->reset();
    }
    else
    {
        delete pending.exchange (nullptr);
        previous.reset();
        current = build();
        buildRate = sampleRate;
    }

    if (current != nullptr)
        irLength.store (current->length);

    predelayRing.clear();
    clearFilters();
    predelayPos = 0;
    silentSamples = 0;
    fadePos = 0;
    idle = true;
}

void ConvolutionHall::setImpulse (juce::AudioBuffer<float>&& ir, double rate)
{
    const std::lock_guard<std::mutex> lock (mutex);

    releaseRetired();

    if (! (rate > 0.0) || ir.getNumSamples() == 0 || ir.getNumChannels() == 0)
    {
        // The convolvers in place stay with the audio path, which stops using them.
        hasImpulse.store (false);
        impulse.setSize (0, 0);
        impulseRate = 0.0;
        return;
    }

    impulse = std::move (ir);
    impulseRate = rate;

    auto built = build();

    if (built != nullptr)
        irLength.store (std::max (irLength.load(), built->length));

    // A convolver the audio thread never took is freed here, on the worker.
    delete pending.exchange (built.release());
    hasImpulse.store (true);
}

std::unique_ptr<Convolver> ConvolutionHall::build() const
{
    if (impulse.getNumSamples() == 0 || impulse.getNumChannels() == 0 || ! (impulseRate > 0.0))
        return nullptr;

    // Before the first prepare the engine rate is unknown; prepare builds then.
    if (! (sampleRate > 0.0))
        return nullptr;

    if (std::abs (impulseRate - sampleRate) < 0.5)
        return std::make_unique<Convolver> (impulse);

    return std::make_unique<Convolver> (resample (impulse, impulseRate, sampleRate));
}

juce::AudioBuffer<float> ConvolutionHall::resample (const juce::AudioBuffer<float>& ir,
                                                    double fromRate, double toRate)
{
    const double ratio = fromRate / toRate;
    const int samples = ir.getNumSamples();
    const int channels = std::min (2, ir.getNumChannels());
    const int length = std::max (1, (int) std::ceil ((double) samples * toRate / fromRate));
    const int latency = (int) std::round (100.0 / ratio);

    juce::AudioBuffer<float> out (std::max (1, channels), length);
    out.clear();

    std::vector<float> in ((size_t) (samples + resampleTail), 0.0f);
    std::vector<float> work ((size_t) (length + latency), 0.0f);

    // Interpolation keeps each tap's amplitude while the tap count changes by
    // 1 / ratio; scaling by the ratio keeps the impulse's level (its sum of taps).
    const float gain = (float) ratio;

    for (int ch = 0; ch < channels; ++ch)
    {
        std::copy (ir.getReadPointer (ch), ir.getReadPointer (ch) + samples, in.begin());
        std::fill (in.begin() + samples, in.end(), 0.0f);

        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, in.data(), work.data(), length + latency, (int) in.size(), 0);

        float* d = out.getWritePointer (ch);

        for (int j = 0; j < length; ++j)
            d[j] = work[(size_t) (latency + j)] * gain;
    }

    return out;
}

bool ConvolutionHall::retire (Convolver* convolver) noexcept
{
    if (convolver == nullptr)
        return true;

    for (auto& slot : retired)
    {
        Convolver* expected = nullptr;

        if (slot.compare_exchange_strong (expected, convolver))
            return true;
    }

    return false;
}

void ConvolutionHall::releaseRetired() noexcept
{
    for (auto& slot : retired)
        delete slot.exchange (nullptr);
}

bool ConvolutionHall::anyRetireSlotFree() const noexcept
{
    for (auto& slot : retired)
        if (slot.load() == nullptr)
            return true;

    return false;
}

void ConvolutionHall::clearFilters() noexcept
{
    std::fill (std::begin (filterState), std::end (filterState), 0.0f);
}

void ConvolutionHall::sleep (bool forgetTail) noexcept
{
    clearFilters();
    silentSamples = 0;
    idle = true;

    // Parts of the ring older than the current predelay may still hold sound; a
    // longer predelay after waking would otherwise replay it.
    predelayRing.clear();

    if (! forgetTail)
        return; // after the silence limit everything inside the convolvers is zero already

    // Switched off mid-tail: switching on again must start from silence.
    if (current != nullptr)
        current->reset();

    if (previous != nullptr)
    {
        if (retire (previous.get()))
            previous.release();
        else
            previous->reset();
    }
}

void ConvolutionHall::filter (float* data, int ch, int n, bool highPass, const double c[5]) noexcept
{
    float* s = filterState + (highPass ? 0 : 4) + 2 * ch;
    const float b0 = (float) c[0], b1 = (float) c[1], b2 = (float) c[2];
    const float a1 = (float) c[3], a2 = (float) c[4];
    float s1 = s[0], s2 = s[1];

    for (int i = 0; i < n; ++i)
    {
        const float x = data[i];
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        data[i] = y;
    }

    s[0] = s1;
    s[1] = s2;
}

void ConvolutionHall::process (const float* inL, const float* inR, float* outL, float* outR, int n,
                               const MasterValues& master) noexcept
{
    // 1. Take over a pending convolver, but never in the middle of a crossfade.
    if (previous == nullptr && pending.load() != nullptr && (current == nullptr || anyRetireSlotFree()))
    {
        if (Convolver* fresh = pending.exchange (nullptr))
        {
            if (Convolver* old = current.release())
            {
                if (! (idle && retire (old)))
                {
                    previous.reset (old); // previous is null here: nothing is freed
                    fadePos = 0;
                }
            }

            current.reset (fresh);
            irLength.store (fresh->length);
        }
    }

    // An empty block has nothing to play; sleeping on it would cut a ringing tail.
    if (n <= 0)
        return;

    // 2. Gate.
    if (value (master, MP::irOn) < 0.5f || ! hasImpulse.load() || current == nullptr || n > maxBlock)
    {
        if (! idle)
            sleep (true);

        return;
    }

    const double predelayMs = juce::jlimit (0.0, 1000.0 * maxPredelaySeconds, (double) value (master, MP::irPredelay));

    // 3. Sleep on silence, once the last sound's tail has been played out.
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (inL[i]), std::abs (inR[i])));

    if (peak > silenceThreshold)
    {
        silentSamples = 0;
        idle = false;
    }
    else
    {
        if (idle)
            return;

        silentSamples += n;
        const int limit = (int) (sampleRate * predelayMs * 0.001) + irLength.load() + 2 * maxBlock + convolverHistory;

        if (silentSamples > limit)
        {
            sleep (false);
            return;
        }
    }

    // 4. Predelay.
    const int ringLength = predelayRing.getNumSamples();
    const int d = juce::jlimit (0, ringLength - 1 - maxBlock, (int) std::round (predelayMs * 0.001 * sampleRate));
    float* ringL = predelayRing.getWritePointer (0);
    float* ringR = predelayRing.getWritePointer (1);
    float* dl = delayed.getWritePointer (0);
    float* dr = delayed.getWritePointer (1);
    int w = predelayPos;

    for (int i = 0; i < n; ++i)
    {
        ringL[w] = inL[i];
        ringR[w] = inR[i];
        int r = w - d;

        if (r < 0)
            r += ringLength;

        dl[i] = ringL[r];
        dr[i] = ringR[r];

        if (++w == ringLength)
            w = 0;
    }

    predelayPos = w;

    // 5. Convolution.
    float* wl = wet.getWritePointer (0);
    float* wr = wet.getWritePointer (1);
    std::fill (wl, wl + n, 0.0f);
    std::fill (wr, wr + n, 0.0f);
    current->process (dl, dr, wl, wr, n);

    // 6. Crossfade from the previous impulse.
    if (previous != nullptr)
    {
        float* pl = previousWet.getWritePointer (0);
        float* pr = previousWet.getWritePointer (1);
        std::fill (pl, pl + n, 0.0f);
        std::fill (pr, pr + n, 0.0f);
        previous->process (dl, dr, pl, pr, n);

        for (int i = 0; i < n; ++i)
        {
            const float t = std::min ((float) (fadePos + i) / (float) fadeLength, 1.0f);
            wl[i] = t * wl[i] + (1.0f - t) * pl[i];
            wr[i] = t * wr[i] + (1.0f - t) * pr[i];
        }

        fadePos = std::min (fadePos + n, fadeLength);

        // With every slot taken the fade stays at full and the hand-off is tried again.
        if (fadePos >= fadeLength && retire (previous.get()))
            previous.release();
    }

    // 7. Filters.
    const double lowCut = value (master, MP::irLowCut);
    const double highCut = value (master, MP::irHighCut);

    if (lowCut > 20.5)
    {
        double c[5];
        designFilter (lowCut, sampleRate, true, c);
        filter (wl, 0, n, true, c);
        filter (wr, 1, n, true, c);
    }

    if (highCut < 19900.0)
    {
        double c[5];
        designFilter (highCut, sampleRate, false, c);
        filter (wl, 0, n, false, c);
        filter (wr, 1, n, false, c);
    }

    // 8. Width and level into Main.
    const float levelDb = value (master, MP::irLevel);
    const float level = levelDb <= -59.9f ? 0.0f : std::pow (10.0f, levelDb / 20.0f);
    const float width = value (master, MP::irWidth);

    for (int i = 0; i < n; ++i)
    {
        const float mid = (wl[i] + wr[i]) * 0.5f;
        const float side = (wl[i] - wr[i]) * 0.5f * width;
        outL[i] += (mid + side) * level;
        outR[i] += (mid - side) * level;
    }
}

} // namespace trova
