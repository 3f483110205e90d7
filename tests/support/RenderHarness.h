#pragma once

#include "engine/Engine.h"
#include "engine/EngineKit.h"
#include "model/Kit.h"
#include "support/AllocCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Offline player shared by the engine tests and the benchmarks: a kit and a MIDI sequence in,
// sixteen stereo buses out, at a chosen rate and host block size. It feeds the engine the way the
// audio callback does (host blocks longer than the engine's block are cut into pieces, events
// moved into their piece) and counts what the engine allocates inside process().
namespace trova::test
{

struct TimedMidi
{
    std::int64_t time = 0; // absolute sample position from the start of the render
    juce::MidiMessage message;
};

TimedMidi noteOn (std::int64_t time, int note, int velocity = 100);
TimedMidi noteOff (std::int64_t time, int note);
TimedMidi controller (std::int64_t time, int number, int value);

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;            // the host's block
    std::int64_t seed = 1;          // the engine's random generator
    std::uint32_t enabledBuses = 0xFFFFu; // bit k: bus k has channels (bit 0, Main, should stay set)
    double bpm = 120.0;
    double ppq = -1.0;              // host position at the start, -1 for none; advances with bpm
    bool keepOutput = true;         // false: render into scratch only (benchmarks)
};

// An in-memory decoded sample; fill(channel, frame) gives each value.
std::shared_ptr<const SampleData> makeSample (int channels, int frames, double rate,
                                              const std::function<float (int, int)>& fill);
// Constant value on every channel and frame: with the default envelope the output shows the gain.
std::shared_ptr<const SampleData> constantSample (float value, int frames, double rate = 48000.0, int channels = 2);

// A cell that plays `sample` over the whole velocity range with attack 0 and the strips' defaults.
void setSampleCell (Kit& kit, int cell, std::shared_ptr<const SampleData> sample);

class RenderHarness
{
public:
    explicit RenderHarness (const Kit& kit, RenderSettings settings = {});

    // A new snapshot for the following blocks (as a publication would give).
    void setKit (const Kit& kit);
    // The live snapshot, writable between renders (e.g. the publisher's loop flag).
    EngineKit& snapshot() { return *live; }
    Engine& engine() { return *eng; }
    const RenderSettings& settings() const { return cfg; }

    // Renders numSamples more samples; events whose time falls inside that stretch are played.
    void render (const std::vector<TimedMidi>& events, std::int64_t numSamples);

    // Everything rendered so far: channel 2k / 2k + 1 is bus k left / right.
    const std::vector<float>& channel (int bus, int side) const { return out[(size_t) (2 * bus + side)]; }
    // The host block rendered last (channel 2k / 2k + 1 is bus k), also without keepOutput: read
    // it from afterBlock for the frames blockStart .. position() - 1.
    const juce::AudioBuffer<float>& lastBlock() const { return hostBuffer; }
    std::int64_t position() const { return now; }

    std::array<float, Engine::numMasterParams> master {}; // host master values, defaults at start
    AllocCounts processAllocations;                        // counted inside Engine::process only
    std::function<void (std::int64_t blockStart)> afterBlock; // called after every host block

private:
    RenderSettings cfg;
    std::unique_ptr<Engine> eng;
    std::shared_ptr<EngineKit> live;
    std::array<std::vector<float>, 32> out;
    juce::AudioBuffer<float> hostBuffer;
    juce::MidiBuffer hostMidi, pieceMidi;
    std::int64_t now = 0;
};

// Render a whole sequence in one go.
std::array<std::vector<float>, 32> renderKit (const Kit& kit, const std::vector<TimedMidi>& events,
                                              std::int64_t numSamples, RenderSettings settings = {});

} // namespace trova::test
