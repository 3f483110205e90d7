/*
 * Makes the load for the engine's heavy renders: denseKit builds the cells and denseSequence the
 * events that play them. Both are deterministic, with a fixed noise seed and index arithmetic for
 * times, notes and velocities, so runs can be compared. Callers should give both the same cell
 * count, since the notes cover that many keys from 36 up.
 */
#include "support/DenseScene.h"

namespace trova::test
{

Kit denseKit (const DenseOptions& o)
{
    Kit kit;
    juce::Random noise (12345);
    const int frames = o.sampleSeconds * 44100;
    for (int c = 0; c < o.cells; ++c)
    {
        // One generator runs on through all cells and both channels, so each gets different noise,
        // fading linearly towards zero at the last frame.
        auto sample = makeSample (2, frames, 44100.0, [&noise, frames] (int, int i)
                                  { return (noise.nextFloat() * 2.0f - 1.0f) * (1.0f - (float) i / (float) frames); });
        setSampleCell (kit, c, sample);
        auto& cell = kit.cells[(size_t) c];
        cell[P::voices] = 16.0f;
        cell[P::tune] = (float) (c % 5) - 2.0f;
        cell[P::fine] = 13.0f;
        if (o.filters)
        {
            cell[P::filterType] = 4.0f;
            cell[P::cutoff] = 800.0f;
            cell[P::resonance] = 0.5f;
            cell[P::fEnvAmount] = 3.0f;
            cell[P::fEnvDecay] = 200.0f;
            cell[P::fEnvVel] = 0.5f;
        }
        if (o.modulation)
        {
            cell.mods[0] = { 8, (int) P::cutoff, 74, 0.3f, false };
            cell.mods[1] = { 5, (int) P::pan, 1, 0.2f, false };
            cell.mods[2] = { 7, (int) P::volume, 74, -0.1f, false };
            cell[P::lfoShape] = (float) (c % 5);
            cell[P::lfoRate] = 7.0f;
            cell[P::lfoPhaseMode] = (float) (c % 2);
            cell[P::lfoSync] = c % 3 == 0 ? 0.0f : 6.0f;
            cell[P::humLevel] = 2.0f;
            cell[P::humTime] = 3.0f;
            cell[P::humPitch] = 10.0f;
            cell[P::humFilter] = 0.3f;
            cell[P::choke] = c < 2 ? 1.0f : 0.0f;
            cell[P::reverse] = c == 3 ? 1.0f : 0.0f;
            cell[P::pitchAmount] = c == 4 ? 7.0f : 0.0f;
            cell[P::envMode] = c == 5 ? 1.0f : 0.0f;
            cell[P::output] = (float) (c % 3);
            cell[P::sendA] = 0.2f;
        }
        // The last two cells, 6 and 7 of the default eight, switch source; their sample layer
        // stays in place.
        if (o.synthCells && c >= o.cells - 2)
        {
            cell.source = Source::synth;
            cell.synth.noise = 0.6f;
            cell.synth.noiseType = c % 4;
            cell.mods[3] = { 6, 1000 + (int) drum::PadParam::cutoff, 74, 0.2f, false };
        }
    }
    return kit;
}

std::vector<TimedMidi> denseSequence (double seconds, double sampleRate, int cells, bool controllers)
{
    std::vector<TimedMidi> seq;
    const int notes = (int) (seconds * 200.0);
    for (int i = 0; i < notes; ++i)
    {
        // At 48 kHz notes are 240 samples apart plus 0 to 12 of jitter: 0, 247, 481. This keeps
        // them off a regular grid within the blocks.
        const auto t = (std::int64_t) ((double) i * sampleRate / 200.0) + (i * 7) % 13;
        // Steps of 5 reach all eight default cells (0, 5, 2, 7, 4, 1, 6, 3); a count divisible by
        // 5 would leave some unplayed. Velocities stay within 20 to 127.
        seq.push_back (noteOn (t, 36 + (i * 5) % cells, 20 + (i * 37) % 108));
        if (controllers && i % 10 == 0)
        {
            seq.push_back (controller (t + 3, 1, (i * 3) % 128));
            seq.push_back ({ t + 5, juce::MidiMessage::pitchWheel (1, (i * 811) % 16384) });
            seq.push_back ({ t + 7, juce::MidiMessage::channelPressureChange (1, i % 128) });
            // At 48 kHz the next note is at least 234 samples after t, so the list stays in time
            // order and render can use its binary search.
            seq.push_back (noteOff (t + 100, 36 + 5));
        }
    }
    return seq;
}

} // namespace trova::test
