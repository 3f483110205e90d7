/*
 * Drives an Engine offline, block by block, against an absolute sample clock. The constructor
 * prepares the engine and builds the first snapshot; each render call then continues from where
 * the last one stopped, sorting events into host blocks, cutting these into engine pieces and
 * collecting the output. setKit swaps the snapshot between calls without touching the clock or the
 * engine. The free functions build the samples, cells and events to feed it, and renderKit wraps a
 * single run.
 */
#include "support/RenderHarness.h"

#include "model/MasterParams.h"

#include <algorithm>

namespace trova::test
{

TimedMidi noteOn (std::int64_t time, int note, int velocity)
{
    return { time, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) };
}

TimedMidi noteOff (std::int64_t time, int note) { return { time, juce::MidiMessage::noteOff (1, note) }; }

TimedMidi controller (std::int64_t time, int number, int value)
{
    return { time, juce::MidiMessage::controllerEvent (1, number, value) };
}

std::shared_ptr<const SampleData> makeSample (int channels, int frames, double rate,
                                              const std::function<float (int, int)>& fill)
{
    auto s = std::make_shared<SampleData>();
    s->buffer.setSize (channels, frames);
    // Filled channel by channel with frames ascending; a fill with state, such as denseKit's
    // noise, depends on this order.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s->buffer.setSample (c, i, fill (c, i));
    s->sampleRate = rate;
    s->path = "memory";
    // The overview stays flat at zero instead of being computed, as rendering is what these
    // samples are for.
    s->peaks.assign ((size_t) SampleData::numPeakBins, { 0.0f, 0.0f });
    return s;
}

std::shared_ptr<const SampleData> constantSample (float value, int frames, double rate, int channels)
{
    return makeSample (channels, frames, rate, [value] (int, int) { return value; });
}

void setSampleCell (Kit& kit, int cell, std::shared_ptr<const SampleData> sample)
{
    auto& c = kit.cells[(size_t) cell];
    c.source = Source::sample;
    // Replaces earlier layers, but of the parameters only attack is set; other edits to the cell
    // remain.
    c.layers.clear();
    Layer l;
    l.sample = std::move (sample);
    c.layers.push_back (l);
    c[P::attack] = 0.0f;
}

RenderHarness::RenderHarness (const Kit& kit, RenderSettings settings)
    : cfg (settings), eng (std::make_unique<Engine>())
{
    for (int i = 0; i < Engine::numMasterParams; ++i)
        master[(size_t) i] = masterSpec ((MP) i).def;

    eng->prepare (cfg.sampleRate, cfg.blockSize);
    eng->setRandomSeed (cfg.seed);
    eng->bpm = cfg.bpm;
    // Two channels for each of the sixteen buses.
    hostBuffer.setSize (32, std::max (1, cfg.blockSize));
    hostMidi.ensureSize (4096);
    pieceMidi.ensureSize (4096);
    setKit (kit);
}

// Replaces the old snapshot, so a reference taken from snapshot() before this must not be used
// afterwards.
void RenderHarness::setKit (const Kit& kit) { live = EngineKit::build (kit); }

void RenderHarness::render (const std::vector<TimedMidi>& events, std::int64_t numSamples)
{
    const std::int64_t endTime = now + numSamples;
    // Grown once up front, keeping what earlier calls rendered; without keepOutput the channels
    // stay empty.
    if (cfg.keepOutput)
        for (auto& ch : out)
            ch.resize ((size_t) endTime, 0.0f);

    const auto byTime = [] (const TimedMidi& e, std::int64_t t) { return e.time < t; };
    const bool sorted = std::is_sorted (events.begin(), events.end(),
                                        [] (const TimedMidi& a, const TimedMidi& b) { return a.time < b.time; });

    while (now < endTime)
    {
        const int n = (int) std::min<std::int64_t> (cfg.blockSize, endTime - now);

        hostMidi.clear();
        if (sorted)
        {
            // Starts at the first event not before now and stops ahead of now + n, so an event on
            // the boundary falls in the next block. Unsorted lists are scanned whole for every
            // block instead.
            for (auto e = std::lower_bound (events.begin(), events.end(), now, byTime);
                 e != events.end() && e->time < now + n; ++e)
                hostMidi.addEvent (e->message, (int) (e->time - now));
        }
        else
            for (const auto& e : events)
                if (e.time >= now && e.time < now + n)
                    hostMidi.addEvent (e.message, (int) (e.time - now));

        hostBuffer.clear();
        eng->bpm = cfg.bpm;
        // Samples to quarter notes: from ppq 0 at 120 bpm and 48 kHz, sample 24000 is 0.5 s and
        // gives 1.0. A negative start stays -1 throughout.
        eng->ppq = cfg.ppq < 0.0 ? -1.0 : cfg.ppq + (double) now / cfg.sampleRate * cfg.bpm / 60.0;

        // Host blocks beyond the engine's block are played in pieces, as the audio callback does.
        for (int s = 0; s < n; s += eng->maxBlock)
        {
            const int m = std::min (eng->maxBlock, n - s);
            pieceMidi.clear();
            // Positions become relative to the piece: with pieces of 256, an event at 300 goes
            // into the second one at 44.
            for (const auto meta : hostMidi)
                if (meta.samplePosition >= s && meta.samplePosition < s + m)
                    pieceMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition - s);

            // Buses whose bit is clear keep their empty entry, and their channels stay at the
            // silence cleared above.
            Engine::Outputs outs {};
            for (int b = 0; b < Engine::numBuses; ++b)
                if ((cfg.enabledBuses >> b) & 1u)
                    outs[(size_t) b] = { hostBuffer.getWritePointer (2 * b) + s, hostBuffer.getWritePointer (2 * b + 1) + s };

            // The counts are taken right around process, so allocations by the harness's own MIDI
            // buffers are left out.
            const auto before = threadAllocCounts();
            eng->process (*live, pieceMidi, outs, m, master);
            processAllocations += threadAllocCounts() - before;
        }

        if (cfg.keepOutput)
            for (int ch = 0; ch < 32; ++ch)
                std::copy_n (hostBuffer.getReadPointer (ch), n, out[(size_t) ch].begin() + now);

        const std::int64_t blockStart = now;
        // Advanced before the callback, so that position() is already the end of the block it
        // looks at.
        now += n;
        if (afterBlock)
            afterBlock (blockStart);
    }
}

std::array<std::vector<float>, 32> renderKit (const Kit& kit, const std::vector<TimedMidi>& events,
                                              std::int64_t numSamples, RenderSettings settings)
{
    RenderHarness h (kit, settings);
    h.render (events, numSamples);
    std::array<std::vector<float>, 32> result;
    // Channel 5, for example, is bus 2, right side.
    for (int ch = 0; ch < 32; ++ch)
        result[(size_t) ch] = h.channel (ch / 2, ch % 2);
    return result;
}

} // namespace trova::test
