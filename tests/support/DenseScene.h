#pragma once

#include "support/RenderHarness.h"

// The busy scene that the real-time tests and the benchmarks share: stereo samples at 44.1 kHz
// played at 48 kHz, 24 dB low-pass filters with envelopes, 200 notes a second, enough overlap to
// keep all 64 voices sounding and the stealing busy.
namespace trova::test
{

struct DenseOptions
{
    int cells = 8;
    int sampleSeconds = 4;
    bool filters = true;       // LP24 with a filter envelope
    bool modulation = false;   // LFO and velocity slots, free LFO, humanise, choke groups
    bool synthCells = false;   // two drum-synth cells among them
};

Kit denseKit (const DenseOptions& options = {});

// Note-ons (and, with controllers, a few CCs, pitch bend and aftertouch) over `seconds`.
std::vector<TimedMidi> denseSequence (double seconds, double sampleRate, int cells, bool controllers = false);

} // namespace trova::test
