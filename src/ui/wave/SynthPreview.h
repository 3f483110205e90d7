#pragma once

#include "model/SampleData.h"
#include "model/SynthParams.h"

#include <memory>

// The waveform editor's picture of a drum-synth cell: the voice rendered off line as one note.
namespace trova::wave
{

inline constexpr double synthPreviewRate = 44100.0;  // whatever rate the device runs at
inline constexpr int synthPreviewMaxFrames = 132300; // 3 seconds
inline constexpr int synthPreviewMinFrames = 64;

/** One note of the drum-synth voice with `sound`: velocity 1, the fixed preview seed (so the
    same values always give the same picture), at 44.1 kHz, until the voice ends or for at most
    3 seconds, and at least 64 frames (silence after the voice's end). Stereo; empty path and
    digest; the peak overview taken from the left channel only. Message thread; allocates. */
std::shared_ptr<const SampleData> renderSynthPreview (const drum::PadParams& sound);

} // namespace trova::wave
