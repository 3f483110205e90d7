#pragma once

#include "engine/ChannelStrip.h"
#include "engine/ConvolutionHall.h"
#include "engine/EngineKit.h"
#include "engine/FdnHall.h"
#include "engine/Limiter.h"
#include "engine/MasterEq.h"
#include "engine/MasterVolume.h"
#include "engine/ModMatrix.h"
#include "engine/TapeDelay.h"
#include "engine/Voice.h"
#include "model/MasterParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace trova
{

// The sound engine: MIDI in, 64 voices, one stereo buffer per cell, cell strips, 16 output buses
// and four sends, master chain on Main, meter read-outs. Owned by the processor; everything but
// prepare runs on the audio thread without locks, allocation or I/O.
struct Engine
{
    static constexpr int numVoices = 64;
    static constexpr int numCells = kNumCells;
    static constexpr int numBuses = 16;
    static constexpr int numMasterParams = kNumMasterParams;
    static constexpr int subBlock = 32;      // modulation / coefficient update step of a voice
    static constexpr double fadeMs = 4.0;    // choke, polyphony and CC 120/123 fade
    static constexpr int maxCandidates = 16; // layers considered per hit

    using Voice = EngineVoice;
    using ModSources = trova::ModSources;
    using Outputs = std::array<std::array<float*, 2>, numBuses>;
    using MasterValues = std::array<float, numMasterParams>;

    struct CellState
    {
        ChannelStrip strip;           // the strip's filter and dynamics memory; waits while silent
        std::uint32_t roundRobin = 0; // unsigned: wraps instead of turning into a negative index
        bool activeThisBlock = false;
        ModSources stripSources;      // velocity/random at note-on, modEnv/lfo/ampEnv per step
        // Free-running cell LFO shared by the cell's voices in "Durchlaufend" mode.
        double freePhase = 0.0;       // in cycles, never wrapped
        double freeCycle = -1.0;
        float freeHold = 0.0f;
        std::int64_t freeLastSample = -1;
    };

    // --- read-outs for the meters (written by process, read by the editor at any time) ---
    std::array<std::atomic<float>, numCells> playheads;
    std::array<std::atomic<int>, numCells> hitCounts;
    std::array<std::atomic<float>, numCells> compGr;
    std::atomic<float> limiterGr { 0.0f };
    std::atomic<bool> limiterActive { false };
    std::array<std::atomic<float>, numMasterParams> masterValues;

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                   && std::atomic<bool>::is_always_lock_free);

    double sampleRate = 44100.0;
    int maxBlock = 512;

    std::array<Voice, numVoices> voices;
    std::array<CellState, numCells> cellState;
    juce::AudioBuffer<float> cellBuffers; // channels 2c, 2c + 1 for cell c
    juce::AudioBuffer<float> sendBuffers; // 0/1 hall, 2/3 delay 1, 4/5 delay 2, 6/7 convolution

    std::uint64_t voiceSerial = 0;
    std::uint32_t synthSeedCounter = 0x2545F491u;
    juce::Random random;
    float modWheel = 0.0f, aftertouch = 0.0f, pitchBend = 0.0f;
    std::array<float, 128> ccValues {};

    double bpm = 120.0;
    double ppq = -1.0;
    std::int64_t sampleCounter = 0;
    int eventOffset = 0;

    // --- master chain (TapeDelay x2, FdnHall, ConvolutionHall, master EQ/volume/Limiter and the
    // master LFOs join here); hallInput is the hall's input, fed by send A and the delays ---
    juce::AudioBuffer<float> hallInput;
    TapeDelay delay1;                                 // send B, master values from delayTime
    TapeDelay delay2 { (int) MP::d2Time };            // send C, master values from d2Time
    FdnHall hall;
    ConvolutionHall convolutionHall;                  // send D; the processor's timer calls its releaseRetired()
    MasterEq masterEq;
    MasterVolume masterVolume;
    Limiter limiter;                                  // limiter.lookAhead is the latency while on
    MasterLfo masterLfo1, masterLfo2;                 // move once per block, from the host values

    Engine();

    // The engine's share of prepareToPlay: rate, block size (at least 512), buffers, drum-voice
    // rates; stops every voice, resets the strips and the playheads. Not on the audio thread.
    void prepare (double newSampleRate, int samplesPerBlock);

    // Renders min(numSamples, maxBlock) samples of the snapshot into the output buses, which the
    // caller hands in cleared; a null left pointer marks a bus the host has not enabled.
    void process (const EngineKit& kit, const juce::MidiBuffer& midi, const Outputs& outs,
                  int numSamples, const MasterValues& master);

    // Makes the engine's random draws (humanise, LFO sample-and-hold, modulation's random source)
    // repeatable, for offline renders and tests.
    void setRandomSeed (std::int64_t seed) noexcept { random.setSeed (seed); }

    // Fades out every sounding voice of cell c over 4 ms (the editor's stop request for a cell).
    void fadeCell (int c) noexcept;

    // Adds samples start .. start + count - 1 of the voice into its cell's channels (Voice.cpp).
    void renderVoice (Voice& voice, const EngineKit::EngineCell& cell, int start, int count) noexcept;

    // Brings the cell's free-running LFO to sample position q and gives the voice its values.
    void freeLfo (Voice& voice, const std::array<float, kNumParams>& cellParams, std::int64_t q) noexcept;

    // --- modulation matrix: modulated copies of the cell or drum-synth values, from the engine's controllers ---
    void applyMods (std::array<float, kNumParams>& out, const std::array<float, kNumParams>& base,
                    const std::array<ModSlot, kNumModSlots>& slots, const ModSources& src,
                    bool stripTargets) const noexcept;
    void applySynthMods (drum::PadParams& out, const drum::PadParams& base,
                         const std::array<ModSlot, kNumModSlots>& slots, const ModSources& src) const noexcept;

private:
    void renderActiveVoices (const EngineKit& kit, int from, int to) noexcept;
    void noteOn (const EngineKit& kit, int note, int rawVelocity, int n) noexcept;
    void noteOff (const EngineKit& kit, int note) noexcept;
    void fadeAll() noexcept;
    void startVoice (Voice& v, const EngineKit& kit, int c, int note, float velocity, float windowGain,
                     const EngineKit::EngineLayer* layer) noexcept;
    void runStrip (const EngineKit::EngineCell& cell, int c, int n, const Outputs& outs) noexcept;
    void runMasterChain (const EngineKit& kit, int n, const Outputs& outs, const MasterValues& master) noexcept;
    void updatePlayheads() noexcept;
};

} // namespace trova
