/*
 * Convolves a stereo signal with an impulse response without added latency and adds the result to
 * the output. The first headSize taps run directly in the time domain; later taps run in FFT
 * stages with partitions of 64, 512 and 4096 samples, each starting far enough into the impulse to
 * hide its own delay. Input goes into a history ring, from which each stage takes its window
 * whenever a period of its partition size ends. The two larger stages spread a period's work over
 * 64-sample ticks to even out the load, so a period must be finished before its output is swapped
 * in and the next one begins.
 */
#include "engine/Convolver.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trova
{

namespace
{
// acc += x × h over n complex values, kept apart from the callers so that the
// restrict-qualified pointers let the compiler vectorise the loop.
void multiplyAdd (float* __restrict accRe, float* __restrict accIm,
                  const float* __restrict xRe, const float* __restrict xIm,
                  const float* __restrict hRe, const float* __restrict hIm, int n) noexcept
{
    for (int b = 0; b < n; ++b)
    {
        accRe[b] += xRe[b] * hRe[b] - xIm[b] * hIm[b];
        accIm[b] += xRe[b] * hIm[b] + xIm[b] * hRe[b];
    }
}

// The restrict pointers require that out and x do not overlap; process reads x from the history
// ring, not from the caller's buffers.
void addScaled (float* __restrict out, const float* __restrict x, float gain, int n) noexcept
{
    for (int t = 0; t < n; ++t)
        out[t] += gain * x[t];
}

void add (float* __restrict out, const float* __restrict x, int n) noexcept
{
    for (int t = 0; t < n; ++t)
        out[t] += x[t];
}

bool allFinite (const juce::AudioBuffer<float>& ir, int channels) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const float* d = ir.getReadPointer (c);

        for (int i = 0; i < ir.getNumSamples(); ++i)
            if (! std::isfinite (d[i]))
                return false;
    }

    return true;
}
} // namespace

//==============================================================================
Convolver::Stage::Stage (const juce::AudioBuffer<float>& ir, int partitionSize, int start, int end,
                         bool spreadWork, int forwardTick, int inverseTick)
    : partition (partitionSize),
      bins (partitionSize + 1),
      partitions ((end - start + partitionSize - 1) / partitionSize),
      fft (2 * partitionSize),
      spread (spreadWork)
{
    // The K partitions round up, so the last may be partly filled: taps 64 to 999 in partitions of
    // 64 give (936 + 63) / 64 = 15, the last holding 40 taps.
    const int P = partition;
    const int K = partitions;
    std::vector<float> work ((size_t) (2 * P), 0.0f);
    std::vector<float> re ((size_t) bins), im ((size_t) bins);

    // Whatever normalisation the FFT applies, a forward-inverse round trip through
    // it must come out at unity gain.
    work[1] = 1.0f;
    fft.forward (work.data(), re.data(), im.data());
    fft.inverse (re.data(), im.data(), work.data());
    // The factor is folded into the impulse spectra below, so the audio path needs no scaling
    // step. If the round trip returned 1024 for the 1 put in, scale would be 1/1024.
    scale = std::abs (work[1]) < 1e-9f ? 1.0f : 1.0f / work[1];

    const size_t spectra = (size_t) K * (size_t) bins;

    for (int ch = 0; ch < 2; ++ch)
    {
        irRe[ch].assign (spectra, 0.0f);
        irIm[ch].assign (spectra, 0.0f);
        inRe[ch].assign (spectra, 0.0f);
        inIm[ch].assign (spectra, 0.0f);
        accRe[ch].assign ((size_t) bins, 0.0f);
        accIm[ch].assign ((size_t) bins, 0.0f);
        scratch[ch].assign ((size_t) (2 * P), 0.0f);
        current[ch].assign ((size_t) P, 0.0f);
        next[ch].assign ((size_t) P, 0.0f);

        // A mono impulse feeds both channels from its only channel.
        const float* taps = ir.getReadPointer (ch == 1 && ir.getNumChannels() > 1 ? 1 : 0);

        for (int k = 0; k < K; ++k)
        {
            const int first = start + k * P;
            const int count = std::min (P, end - first);

            // The P taps sit in a 2P buffer whose rest stays zero. That padding is what keeps the
            // second half of each inverse transform free of wrap-around.
            std::fill (work.begin(), work.end(), 0.0f);
            std::copy (taps + first, taps + first + count, work.begin());

            float* hr = irRe[ch].data() + (size_t) k * (size_t) bins;
            float* hi = irIm[ch].data() + (size_t) k * (size_t) bins;
            fft.forward (work.data(), hr, hi);

            for (int b = 0; b < bins; ++b)
            {
                hr[b] *= scale;
                hi[b] *= scale;
            }
        }
    }

    // One period is K multiply-adds, two forward and two inverse transforms, one of each per
    // channel. Starting with unit == units marks the period as finished, so nothing runs before
    // the first begin.
    units = K + 4;
    unit = units;
    ringPos = 0;
    filled = 0;

    if (! spread)
        return;

    // The period's work must be done by its last tick, when the output is swapped in.
    const int ticks = P / headSize;
    jassert (forwardTick >= 1 && forwardTick + 1 < inverseTick && inverseTick + 1 <= ticks);

    // Ticks free for multiply-adds: 1 .. forwardTick - 1 and forwardTick + 2 .. inverseTick - 1,
    // counted c = 1 .. macTicks; by the end of the c-th, ceil(c × K / macTicks) are done.
    const int macTicks = inverseTick - 3;
    const auto macsBy = [&] (int c) { return (c * K + macTicks - 1) / macTicks; };

    // Before the forward transforms only old spectra can be used: never partition 0.
    early = std::min (macsBy (forwardTick - 1), K - 1);

    // plan[j] is the number of units finished by the end of tick j. For the 512 stage with K = 14,
    // ticks 1 and 7, early is 0 and the plan reads 0, 1, 2, 6, 9, 13, 16, 17, 18: forward
    // transforms first, then 4, 3, 4 and 3 multiply-adds, then the inverses.
    plan.assign ((size_t) ticks + 1, units);
    plan[0] = 0;

    for (int j = 1; j <= ticks; ++j)
    {
        int done;

        if (j < forwardTick)
            done = std::min (macsBy (j), early);
        else if (j == forwardTick)
            done = early + 1;
        else if (j == forwardTick + 1)
            done = early + 2;
        else if (j < inverseTick)
            done = 2 + std::max (macsBy (j - 2), early);
        else if (j == inverseTick)
            done = K + 3;
        else
            done = K + 4;

        plan[(size_t) j] = done;
    }
}

// Starts a period: copies the newest 2P input samples, oldest first, into scratch and clears the
// accumulators. writePos is one past the newest sample, and the ring must hold at least 2P. The
// previous period must be complete, since its working buffers are overwritten here.
void Convolver::Stage::begin (const float* const rings[2], int ringSize, int writePos) noexcept
{
    const int span = 2 * partition;
    int from = writePos - span;

    if (from < 0)
        from += ringSize;

    // The window may wrap: with P = 64 and writePos = 64, the first 64 samples come from the
    // ring's end and the other 64 from its start. Without a wrap the second copy is empty.
    const int firstPart = std::min (span, ringSize - from);

    for (int ch = 0; ch < 2; ++ch)
    {
        float* s = scratch[ch].data();
        const float* r = rings[ch];

        std::copy (r + from, r + from + firstPart, s);
        std::copy (r, r + (span - firstPart), s + firstPart);

        // Multiply-adds of old spectra may come before this period's forward transforms.
        std::fill (accRe[ch].begin(), accRe[ch].end(), 0.0f);
        std::fill (accIm[ch].begin(), accIm[ch].end(), 0.0f);
    }

    // The slot is claimed now but still holds the oldest spectrum until the forward units
    // overwrite it, so partition 0 has to wait for them.
    ringPos = (ringPos + 1) % partitions;
    filled = std::min (filled + 1, partitions);
    unit = 0;
}

// Carries the current period on to unit u and remembers where it stopped, so repeated calls with
// growing targets do each unit once. The order is early multiply-adds, two forward transforms,
// remaining multiply-adds, two inverse transforms.
void Convolver::Stage::runUntil (int u) noexcept
{
    const int stop = std::min (u, units);
    const int K = partitions;
    const int P = partition;

    for (; unit < stop; ++unit)
    {
        if (unit == early || unit == early + 1)
        {
            const int ch = unit - early;
            const size_t at = (size_t) ringPos * (size_t) bins;
            fft.forward (scratch[ch].data(), inRe[ch].data() + at, inIm[ch].data() + at);
        }
        else if (unit < K + 2)
        {
            // Skips the two forward units and rotates the order so that partition 0, which needs
            // the newest spectrum, comes last. With K = 14 and early = 0, unit 2 handles partition
            // 1 and unit 15 partition 0.
            const int i = unit < early ? unit : unit - 2;
            const int k = (i + 1) % K;

            if (k >= filled)
                continue; // that slot holds nothing heard since the start

            // Partition k meets the input spectrum from k periods ago: with K = 14, ringPos = 2
            // and k = 5, that is slot 11.
            int slot = ringPos - k;

            if (slot < 0)
                slot += K;

            const size_t in = (size_t) slot * (size_t) bins;
            const size_t h = (size_t) k * (size_t) bins;

            for (int ch = 0; ch < 2; ++ch)
                multiplyAdd (accRe[ch].data(), accIm[ch].data(),
                             inRe[ch].data() + in, inIm[ch].data() + in,
                             irRe[ch].data() + h, irIm[ch].data() + h, bins);
        }
        else
        {
            const int ch = unit - (K + 2);
            float* s = scratch[ch].data();
            fft.inverse (accRe[ch].data(), accIm[ch].data(), s);

            // Overlap-save: only the second half of the circular result is valid.
            std::copy (s + P, s + 2 * P, next[ch].begin());
        }
    }
}

// The played block becomes next, to be overwritten in full by the coming inverse transforms.
void Convolver::Stage::swapOutputs() noexcept
{
    std::swap (current[0], next[0]);
    std::swap (current[1], next[1]);
}

// The input spectra are left as they are: with filled at 0, runUntil skips each slot until a new
// period has rewritten it.
void Convolver::Stage::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        for (auto* v : { &accRe[ch], &accIm[ch], &scratch[ch], &current[ch], &next[ch] })
            std::fill (v->begin(), v->end(), 0.0f);
    }

    filled = 0;
    ringPos = 0;
    unit = units;
}

//==============================================================================
Convolver::Convolver (const juce::AudioBuffer<float>& irIn)
{
    const int channels = std::min (2, irIn.getNumChannels());
    const int n = channels > 0 ? irIn.getNumSamples() : 0;
    length = n;

    // Sized even for an empty impulse, because process writes the history regardless. The extra
    // headSize samples lie in front of the ring.
    historyL.assign ((size_t) (headSize + historySize), 0.0f);
    historyR.assign ((size_t) (headSize + historySize), 0.0f);

    if (n == 0)
        return;

    // Must outlive the stage construction below, which reads through ir. A single NaN would spread
    // over its partition's whole spectrum.
    juce::AudioBuffer<float> cleaned;
    const juce::AudioBuffer<float>* ir = &irIn;

    if (! allFinite (irIn, channels))
    {
        cleaned.setSize (channels, n);

        for (int c = 0; c < channels; ++c)
        {
            const float* s = irIn.getReadPointer (c);
            float* d = cleaned.getWritePointer (c);

            for (int i = 0; i < n; ++i)
                d[i] = std::isfinite (s[i]) ? s[i] : 0.0f;
        }

        ir = &cleaned;
    }

    const float* left = ir->getReadPointer (0);
    const float* right = ir->getReadPointer (channels > 1 ? 1 : 0);

    for (int i = 0; i < std::min (n, headSize); ++i)
    {
        headL[i] = left[i];
        headR[i] = right[i];

        // Listing only the non-zero taps spares process the work for silent ones, such as a gap
        // before the first reflection.
        if (left[i] != 0.0f)
            headTapsL[numHeadTapsL++] = i;

        if (right[i] != 0.0f)
            headTapsR[numHeadTapsR++] = i;
    }

    // Both spread stages' periods start on the same ticks (4096 is a multiple of 512).
    // The 512 stage transforms on ticks 1, 2, 7 and 8 of its eight; the 4096 stage on
    // ticks 3, 4, 61 and 62 of its 64, which are ticks 3 to 6 of the 512 stage's.
    if (n > headSize)
        stages.push_back (std::make_unique<Stage> (*ir, 64, 64, std::min (n, 1024), false));

    // A spread stage collects a period, computes during the next and plays in the one after, a
    // delay of two partitions. Hence 512 starts at tap 1024 and 4096 at 8192, while the 64 stage
    // computes at once and starts at 64.
    if (n > 1024)
        stages.push_back (std::make_unique<Stage> (*ir, 512, 1024, std::min (n, 8192), true, 1, 7));

    // Taps from maxTaps on are not convolved.
    if (n > 8192)
        stages.push_back (std::make_unique<Stage> (*ir, 4096, 8192, std::min (n, maxTaps), true, 3, 61));
}

// Points past the lead-in, so indices -headSize to -1 are valid and hold the mirrored end of the
// ring.
float* Convolver::ring (int channel) noexcept
{
    return (channel == 0 ? historyL : historyR).data() + headSize;
}

// Adds to outL and outR rather than replacing them, so a caller wanting only the wet signal clears
// them first. Blocks may have any length; the stages advance only on ticks of total.
void Convolver::process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const float* const rings[2] = { ring (0), ring (1) };
    const int mirrorFrom = historySize - headSize;
    int done = 0;

    while (done < n)
    {
        // Chunks end on the 64-sample ticks of `total`, whatever the host's blocks.
        const int h = std::min (headSize - (int) (total % headSize), n - done);

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* in = (ch == 0 ? inL : inR) + done;
            float* out = (ch == 0 ? outL : outR) + done;
            float* r = ring (ch);

            // Copy the input first: the caller may convolve in place.
            std::copy (in, in + h, r + writePos);

            if (writePos + h > mirrorFrom)
            {
                // Repeats the ring's last headSize samples in front of its start, so the head can
                // read up to 63 samples back from writePos = 0 without wrapping.
                const int a = std::max (writePos, mirrorFrom);
                std::copy (r + a, r + writePos + h, r + (a - historySize));
            }

            const float* head = ch == 0 ? headL : headR;
            const int* taps = ch == 0 ? headTapsL : headTapsR;
            const int numTaps = ch == 0 ? numHeadTapsL : numHeadTapsR;
            const float* x = r + writePos;

            for (int j = 0; j < numTaps; ++j)
                addScaled (out, x - taps[j], head[taps[j]], h);

            // Partitions are multiples of 64, so a chunk never crosses the end of a stage's output
            // block.
            for (auto& stage : stages)
                add (out, stage->current[ch].data() + (int) (total % stage->partition), h);
        }

        writePos = (writePos + h) % historySize;
        total += h;
        done += h;

        if (total % headSize != 0)
            continue;

        for (auto& stagePtr : stages)
        {
            Stage& stage = *stagePtr;
            const std::int64_t t = total % stage.partition;

            if (t == 0)
            {
                // The spread stage finishes the old period before begin reuses its buffers, and
                // its new window is heard one period later. The other stage computes the window
                // just completed and plays it from the next sample.
                if (stage.spread)
                {
                    stage.runUntil (stage.units);
                    stage.swapOutputs();
                    stage.begin (rings, historySize, writePos);
                }
                else
                {
                    stage.begin (rings, historySize, writePos);
                    stage.runUntil (stage.units);
                    stage.swapOutputs();
                }
            }
            else if (stage.spread)
            {
                stage.runTick ((int) (t / headSize));
            }
        }
    }
}

// Returns to the state after construction while keeping the impulse spectra. total and the stages
// must be reset together, or the ticks would no longer match the stages' periods.
void Convolver::reset() noexcept
{
    std::fill (historyL.begin(), historyL.end(), 0.0f);
    std::fill (historyR.begin(), historyR.end(), 0.0f);
    writePos = 0;
    total = 0;

    for (auto& stage : stages)
        stage->reset();
}

} // namespace trova
