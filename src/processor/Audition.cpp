// The direct-audition player: a sample or a region of it, once or looping, into Main.
#include "processor/TrovalinProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float auditionGain = 0.8f;
constexpr double fadeSeconds = 0.003;
} // namespace

// Start and end are fractions of the sample's length; a value that is not finite falls back to 0
// or 1. Without a playable sample the result is born done, so render() adds nothing.
std::shared_ptr<TrovalinProcessor::Audition> TrovalinProcessor::Audition::make (
    std::shared_ptr<const trova::SampleData> sample, float start, float end, bool loop, double outputRate)
{
    auto a = std::make_shared<Audition>();

    if (sample == nullptr || sample->buffer.getNumSamples() <= 0 || sample->buffer.getNumChannels() <= 0)
    {
        // A stop request (also what an empty sample amounts to).
        a->step = 1.0;
        a->fadeLen = 64;
        a->loopStart = 0.0;
        a->done = true;
        return a;
    }

    const double n = (double) sample->buffer.getNumSamples();
    const double r = sample->sampleRate > 0.0 && std::isfinite (sample->sampleRate) ? sample->sampleRate : 44100.0;
    const double rate = outputRate > 0.0 && std::isfinite (outputRate) ? outputRate : 48000.0;
    const double s = std::isfinite (start) ? (double) start : 0.0;
    const double e = std::isfinite (end) ? (double) end : 1.0;

    // Since pos stops at n - 1, the region keeps at least one frame even when end lies before
    // start: n = 1000, start 0.5, end 0.2 gives 500 to 501.
    a->pos = std::clamp (s * n, 0.0, n - 1.0);
    a->end = std::min (std::max (e * n, a->pos + 1.0), n);
    a->step = r / rate;
    // Counted in source frames, like end - pos in render(): 44100 Hz gives 132. The minimum of 1
    // keeps the division there valid.
    a->fadeLen = std::max (1, (int) (r * fadeSeconds));
    a->loopStart = a->pos;
    a->loop.store (loop);
    a->done = false;
    a->sample = std::move (sample);
    return a;
}

void TrovalinProcessor::Audition::render (float* left, float* right, int n) noexcept
{
    if (done || sample == nullptr || left == nullptr || right == nullptr)
        return;

    const auto& buf = sample->buffer;
    const int frames = buf.getNumSamples();
    if (frames <= 0 || buf.getNumChannels() <= 0)
    {
        done = true;
        return;
    }

    const float* srcL = buf.getReadPointer (0);
    const float* srcR = buf.getReadPointer (buf.getNumChannels() > 1 ? 1 : 0);
    const double span = end - loopStart;

    for (int k = 0; k < n; ++k)
    {
        // Read per frame, so a loop switched off during a block plays on to the region's end and
        // stops there.
        const bool looping = loop.load (std::memory_order_relaxed);
        if (! (pos < end))
        {
            if (! looping || ! (span > 0.0))
            {
                done = true;
                return;
            }
            // Keeps the overshoot, so the loop length stays exact: end 500, loopStart 100 and pos
            // 500.4 continue at 100.4.
            pos = pos - end + loopStart;
            // A step longer than the loop would leave pos past the end after one wrap.
            if (! (pos < end))
                pos = loopStart + std::fmod (pos - loopStart, span);
        }

        const int i = std::clamp ((int) pos, 0, frames - 1);
        const int j = std::min (i + 1, frames - 1);
        const float f = (float) (pos - (double) i);
        const float l = srcL[i] + (srcL[j] - srcL[i]) * f;
        const float r = srcR[i] + (srcR[j] - srcR[i]) * f;

        // A single pass fades out linearly: with fadeLen 132, 66 frames before the end the gain is
        // 0.8 * 0.5 = 0.4.
        const float gain = looping ? auditionGain
                                   : auditionGain * (float) std::min (1.0, (end - pos) / (double) fadeLen);
        left[k] += l * gain;
        right[k] += r * gain;
        pos += step;
    }
}
