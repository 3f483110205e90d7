#include "ui/wave/SynthPreview.h"

#include "engine/DrumVoice.h"
#include "model/SampleCache.h"

#include <algorithm>
#include <vector>

namespace trova::wave
{

std::shared_ptr<const SampleData> renderSynthPreview (const drum::PadParams& sound)
{
    drum::Voice voice;
    voice.prepare (synthPreviewRate);
    voice.start (sound, drum::Voice::previewSeed);

    std::vector<float> left ((size_t) synthPreviewMaxFrames, 0.0f), right ((size_t) synthPreviewMaxFrames, 0.0f);
    int n = 0;
    // The sample on which the voice ends is kept: it is the last one it made.
    while (voice.active && n < synthPreviewMaxFrames)
    {
        float room = 0.0f;
        voice.nextSample (left[(size_t) n], right[(size_t) n], room);
        ++n;
    }

    auto data = std::make_shared<SampleData>();
    const int frames = std::max (synthPreviewMinFrames, n);
    data->buffer.setSize (2, frames);
    data->buffer.clear();
    data->buffer.copyFrom (0, 0, left.data(), std::min (n, frames));
    data->buffer.copyFrom (1, 0, right.data(), std::min (n, frames));
    data->sampleRate = synthPreviewRate;

    // The overview follows the left channel alone: a one-channel view of the buffer.
    float* channels[] = { data->buffer.getWritePointer (0) };
    const juce::AudioBuffer<float> leftOnly (channels, 1, frames);
    data->peaks = computePeaks (leftOnly);
    return data;
}

} // namespace trova::wave
