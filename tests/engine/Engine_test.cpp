/*
 * Renders small kits offline and checks the resulting samples, along with the engine's voices, hit
 * counters and playheads. Most tests use flat samples of a constant value, so an output level
 * reads directly as a gain or as the number of voices sounding together. renderKit serves the
 * tests that need just the channel vectors of one run, while a RenderHarness is kept where a test
 * looks into the engine or goes on rendering. Within one harness, event times and channel indices
 * keep counting across successive render calls.
 */
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trova;
using namespace trova::test;

namespace
{
constexpr double rate = 48000.0;
// 0.004 * 48000 = 192. It holds only for the rate above, so the two constants must change
// together.
constexpr int fadeSamples = 192; // 4 ms at 48 kHz

// Cell c on note 36 + c plays a constant `value` at full gain for every velocity.
Kit constantKit (std::initializer_list<std::pair<int, float>> cells, int frames = 48000)
{
    Kit kit;
    for (const auto& [c, value] : cells)
    {
        setSampleCell (kit, c, constantSample (value, frames));
        kit.cells[(size_t) c][P::velVolume] = 0.0f;
    }
    return kit;
}

int activeVoices (Engine& e)
{
    int n = 0;
    for (const auto& v : e.voices)
        n += v.active ? 1 : 0;
    return n;
}
} // namespace

TEST (Engine, NoteStartsOnItsExactSampleAtAnyHostBlockSize)
{
    Kit kit = constantKit ({ { 0, 1.0f } });
    // Sample 700 falls at offset 188 of a 512 block, 60 of a 64 block and 34 of a 37 block, while
    // 2000 exceeds the whole render of 1500.
    for (const int block : { 512, 64, 37, 1, 2000 })
    {
        RenderHarness h (kit, { rate, block });
        h.render ({ noteOn (700, 36, 127) }, 1500);
        const auto& l = h.channel (0, 0);
        EXPECT_EQ (l[699], 0.0f) << block;
        EXPECT_EQ (l[700], 1.0f) << block;
        EXPECT_EQ (h.channel (0, 1)[700], 1.0f) << block;
        EXPECT_EQ (h.engine().hitCounts[0].load(), 1);
        // The voice started at 700, so 1500 - 700 = 800 of the sample's 48000 frames have been
        // played.
        EXPECT_NEAR (h.engine().playheads[0].load(), 800.0 / 48000.0, 1e-6) << block;
    }
}

TEST (Engine, OutputDoesNotDependOnTheHostBlockSize)
{
    // Sample cells without modulation or filter envelope: pitch, reverse, loop-free ends, a 24 dB
    // filter, humanise, gate releases and chokes must all land on the same samples.
    juce::Random noise (7);
    // Noise differs from one sample to the next, so a shift of a single sample shows up in the
    // comparison. The fixed seed gives the same noise on each run, and the 44.1 kHz source has to
    // be resampled even in cells without tuning.
    auto sample = makeSample (2, 30000, 44100.0, [&noise] (int, int) { return noise.nextFloat() * 2.0f - 1.0f; });
    Kit kit;
    for (int c = 0; c < 4; ++c)
        setSampleCell (kit, c, sample);
    kit.cells[0][P::tune] = 3.7f;
    kit.cells[1][P::reverse] = 1.0f;
    kit.cells[1][P::tune] = -5.0f;
    kit.cells[1][P::pitchAmount] = 12.0f;
    kit.cells[2][P::filterType] = 4.0f;
    kit.cells[2][P::resonance] = 0.8f;
    kit.cells[2][P::envMode] = 1.0f;
    kit.cells[2][P::humLevel] = 6.0f;
    kit.cells[2][P::humPitch] = 50.0f;
    kit.cells[2][P::humTime] = 7.0f;
    kit.cells[3][P::start] = 0.3f;
    kit.cells[3][P::end] = 0.31f;
    kit.cells[3][P::choke] = 1.0f;
    // Cells 0 and 3 share choke group 1. The hits cycle through cells 0 to 3, so each hit on cell
    // 0 after the first follows one on cell 3 by about 997 samples.
    kit.cells[0][P::choke] = 1.0f;
    kit.cells[3][P::output] = 2.0f;

    std::vector<TimedMidi> seq;
    for (int i = 0; i < 40; ++i)
    {
        // The spacing of 997 plus 0 to 2 extra samples keeps the hits off any regular block grid.
        // Velocities stay within 30..126, since the remainder is at most 96.
        seq.push_back (noteOn (i * 997 + (i % 3), 36 + (i % 4), 30 + (i * 13) % 97));
        // Note 38 is cell 2, the one with envMode set, so these note-offs exercise its gate
        // release.
        seq.push_back (noteOff (i * 997 + 600, 38));
    }
    // Controller 123 is MIDI's All Notes Off. It is appended last but takes effect at sample
    // 20000, shortly after hit 20 at 19942, so seq is not in time order.
    seq.push_back (controller (20000, 123, 0));

    const auto reference = renderKit (kit, seq, 45000, { rate, 512 });
    for (const int block : { 64, 37, 1000 })
    {
        const auto other = renderKit (kit, seq, 45000, { rate, block });
        // Compares the whole vectors for exact equality, with no tolerance, on the left and right
        // channels of 16 buses.
        for (int ch = 0; ch < 32; ++ch)
            ASSERT_EQ (reference[(size_t) ch], other[(size_t) ch]) << "block " << block << " channel " << ch;
    }
}

TEST (Engine, VelocityLayersAndRoundRobin)
{
    Kit kit;
    auto& cell = kit.cells[0];
    cell[P::attack] = 0.0f;
    cell[P::velVolume] = 0.0f;
    // With one voice allowed, each hit fades out the one before, so a later reading contains a
    // single layer.
    cell[P::voices] = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        Layer l;
        l.sample = constantSample (0.1f * (float) (i + 1), 48000);
        // The third layer drops out above velocity 100, which leaves two candidates for a hit at
        // 120.
        l.velHigh = i == 2 ? 100 : 127;
        cell.layers.push_back (l);
    }

    auto playedLayers = [&kit] (std::uint32_t counterStart, std::vector<int> velocities)
    {
        RenderHarness h (kit, { rate, 256 });
        // The layer is the counter modulo the number of candidates. 0xFFFFFFFF is divisible by 3
        // and gives layer 1, then the counter wraps to 0 and gives layer 1 again, then 1 gives
        // layer 2.
        h.engine().cellState[0].roundRobin = counterStart;
        std::vector<TimedMidi> seq;
        for (size_t i = 0; i < velocities.size(); ++i)
            seq.push_back (noteOn ((std::int64_t) i * 4800, 36, velocities[i]));
        h.render (seq, (std::int64_t) velocities.size() * 4800);
        std::vector<int> layers;
        // 400 samples after the hit the previous voice's 192-sample fade is over. The layers hold
        // 0.1, 0.2 and 0.3, so ten times the level, rounded, is the layer's number counted from 1.
        for (size_t i = 0; i < velocities.size(); ++i)
            layers.push_back (juce::roundToInt (h.channel (0, 0)[i * 4800 + 400] * 10.0f));
        return layers;
    };

    EXPECT_EQ (playedLayers (0, { 100, 100, 100, 100, 100 }), (std::vector<int> { 1, 2, 3, 1, 2 }));
    // The fourth hit leaves two candidates: counter 3, 3 mod 2 = 1, the second of them.
    EXPECT_EQ (playedLayers (0, { 100, 100, 100, 120 }), (std::vector<int> { 1, 2, 3, 2 }));
    // A counter about to wrap keeps choosing valid layers.
    EXPECT_EQ (playedLayers (0xFFFFFFFFu, { 100, 100, 100 }), (std::vector<int> { 1, 1, 2 }));
}

TEST (Engine, HitsOutsideEveryLayerOrTheWindowOnlyCount)
{
    Kit kit = constantKit ({ { 0, 1.0f }, { 1, 1.0f } });
    kit.cells[0].layers[0].velLow = 0;
    kit.cells[0].layers[0].velHigh = 50;
    kit.cells[1][P::velRangeLow] = 60;
    kit.cells[1][P::velRangeHigh] = 20; // reversed window means 20..60
    Layer unloaded;
    // A layer that has no sample cannot start a voice, but the hit is still counted.
    kit.cells[2].layers = { unloaded };

    RenderHarness h (kit, { rate, 512 });
    h.render ({ noteOn (0, 36, 100), noteOn (0, 37, 100), noteOn (0, 38, 100) }, 512);
    EXPECT_EQ (activeVoices (h.engine()), 0);
    EXPECT_EQ (h.engine().hitCounts[0].load(), 1);
    EXPECT_EQ (h.engine().hitCounts[1].load(), 1);
    EXPECT_EQ (h.engine().hitCounts[2].load(), 1);
    // Velocity 40 lies inside the swapped window 20..60, so the cell that stayed silent at 100 now
    // starts a voice. Time 512 is the first sample of this second render.
    h.render ({ noteOn (512, 37, 40) }, 512);
    EXPECT_EQ (activeVoices (h.engine()), 1);
}

TEST (Engine, VelocityWindowFade)
{
    // A fade of 8 steps rises as a quarter sine over 8 + 1 parts. Velocity 40 at the lower edge is
    // part 1 of 9, sin 10° = 0.174; 44 is part 5, sin 50° = 0.766; 48 is part 9 and reaches full
    // gain.
    const double edge = std::sin (1.0 / 9.0 * juce::MathConstants<double>::halfPi);
    const double inner = std::sin (5.0 / 9.0 * juce::MathConstants<double>::halfPi);
    struct Case
    {
        int lo, hi, velocity;
        double gain;
    };
    // The last two rows show that an edge at the end of the velocity range, 1 or 127, does not
    // fade at all.
    const Case cases[] = {
        { 40, 80, 39, 0.0 }, { 40, 80, 40, edge }, { 40, 80, 44, inner }, { 40, 80, 48, 1.0 },
        { 40, 80, 72, 1.0 }, { 40, 80, 76, inner }, { 40, 80, 80, edge }, { 40, 80, 81, 0.0 },
        { 1, 127, 1, 1.0 },  { 1, 127, 127, 1.0 },
    };
    for (const auto& c : cases)
    {
        Kit kit = constantKit ({ { 0, 1.0f } });
        kit.cells[0][P::velRangeLow] = (float) c.lo;
        kit.cells[0][P::velRangeHigh] = (float) c.hi;
        kit.cells[0][P::velFade] = 8.0f;
        const auto out = renderKit (kit, { noteOn (10, 36, c.velocity) }, 64, { rate, 64 });
        EXPECT_NEAR (out[0][20], c.gain, 1e-6) << c.lo << ".." << c.hi << " velocity " << c.velocity;
    }
}

TEST (Engine, ChokeGroupFadesOtherCellsOverFourMilliseconds)
{
    Kit kit = constantKit ({ { 0, 1.0f }, { 1, 1.0f } });
    kit.cells[0][P::choke] = 1.0f;
    kit.cells[1][P::choke] = 1.0f;
    // Separate buses let each cell's level be read without the other's.
    kit.cells[0][P::output] = 1.0f;
    kit.cells[1][P::output] = 2.0f;

    RenderHarness h (kit, { rate, 100 });
    h.render ({ noteOn (0, 36), noteOn (1000, 37), noteOn (2000, 36), noteOn (3000, 36) }, 4000);
    const auto& a = h.channel (1, 0);
    const auto& b = h.channel (2, 0);
    for (int i = 0; i < fadeSamples; ++i)
        ASSERT_NEAR (a[(size_t) (1000 + i)], 1.0 - i / (double) fadeSamples, 1e-5) << i;
    EXPECT_NEAR (a[1000 + fadeSamples], 0.0, 1e-6);
    EXPECT_EQ (a[1000 + fadeSamples + 1], 0.0f);
    EXPECT_EQ (b[1500], 1.0f);
    EXPECT_NEAR (b[2000 + fadeSamples / 2], 0.5, 1e-5); // A chokes B back
    // The hits at 2000 and 3000 both belong to cell 0 and both still sound, hence 2.0.
    EXPECT_EQ (a[3500], 2.0f);                          // A's own voices are left alone
}

TEST (Engine, PolyphonyLimitFadesTheOldestAndFadingVoicesDoNotCount)
{
    Kit kit = constantKit ({ { 0, 1.0f } });
    kit.cells[0][P::voices] = 1.0f;
    auto out = renderKit (kit, { noteOn (0, 36), noteOn (1000, 36) }, 2000, { rate, 512 });
    // 48 samples into its fade the old voice is at 1 - 48/192 = 0.75, so the sum is 1.75.
    EXPECT_NEAR (out[0][1000 + 48], 1.0 + (1.0 - 48.0 / fadeSamples), 1e-5);
    EXPECT_EQ (out[0][1500], 1.0f);

    kit.cells[0][P::voices] = 2.0f;
    out = renderKit (kit, { noteOn (0, 36), noteOn (1000, 36), noteOn (1010, 36), noteOn (1020, 36) }, 2000, { rate, 512 });
    // The hit at 1010 fades the voice from 0, and the hit at 1020 fades the one from 1000. At 1120
    // these fades are 110 and 100 samples old, leaving about 0.427 + 0.479 on top of the two full
    // voices.
    EXPECT_NEAR (out[0][1120], 2.0 + (1.0 - 110.0 / fadeSamples) + (1.0 - 100.0 / fadeSamples), 1e-5);
    EXPECT_EQ (out[0][1500], 2.0f);
}

TEST (Engine, SixtyFifthVoiceTakesOverTheOldestAtOnce)
{
    Kit kit = constantKit ({ { 0, 1.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 1.0f } });
    // The 64 later hits spread evenly over four cells, 16 each, so no cell exceeds its own limit
    // and only the engine's total of 64 voices comes into play.
    for (int c = 0; c < 5; ++c)
        kit.cells[(size_t) c][P::voices] = 16.0f;
    kit.cells[0][P::output] = 1.0f;

    std::vector<TimedMidi> seq { noteOn (0, 36) };
    for (int i = 0; i < 64; ++i)
        seq.push_back (noteOn (10 + i, 37 + i % 4));
    RenderHarness h (kit, { rate, 512 });
    h.render (seq, 512);
    const auto& oldest = h.channel (1, 0);
    EXPECT_EQ (oldest[72], 1.0f);
    // The last hit, i = 63, lands on sample 10 + 63 = 73 and is the 65th voice.
    EXPECT_EQ (oldest[73], 0.0f); // no fade
    EXPECT_EQ (activeVoices (h.engine()), 64);
    EXPECT_EQ (h.channel (0, 0)[100], 64.0f);
    // -1 marks a cell that has no voice playing.
    EXPECT_EQ (h.engine().playheads[0].load(), -1.0f);
}

TEST (Engine, HumaniseDelaysWithinTheTimingAmountAndIsRepeatable)
{
    Kit kit = constantKit ({ { 0, 1.0f } });
    kit.cells[0][P::humTime] = 20.0f; // 960 samples at 48 kHz
    int earliest = 100000, latest = -1;
    for (int seed = 1; seed <= 40; ++seed)
    {
        const auto out = renderKit (kit, { noteOn (100, 36) }, 1200, { rate, 256, seed });
        const auto first = std::find_if (out[0].begin(), out[0].end(), [] (float x) { return x != 0.0f; });
        ASSERT_NE (first, out[0].end());
        const int onset = (int) (first - out[0].begin()) - 100;
        EXPECT_GE (onset, 0);
        EXPECT_LE (onset, 960);
        earliest = std::min (earliest, onset);
        latest = std::max (latest, onset);
        EXPECT_EQ (out[0], renderKit (kit, { noteOn (100, 36) }, 1200, { rate, 64, seed })[0]);
    }
    // The 40 onsets must reach into both the lower and the upper third of 0..960, so a constant or
    // narrowly spread delay fails. The seeds are fixed, which makes the result repeatable.
    EXPECT_LT (earliest, 300);
    EXPECT_GT (latest, 660);
}

TEST (Engine, DisabledBusFallsBackToMain)
{
    Kit kit = constantKit ({ { 0, 1.0f } });
    kit.cells[0][P::output] = 4.0f;
    RenderSettings onlyMain { rate, 512 };
    // A bit mask with bit 0 for the main bus. Output 4 would otherwise appear on channel 8, the
    // left side of its stereo pair.
    onlyMain.enabledBuses = 1u;
    const auto out = renderKit (kit, { noteOn (0, 36) }, 512, onlyMain);
    EXPECT_EQ (out[0][100], 1.0f);
    EXPECT_EQ (renderKit (kit, { noteOn (0, 36) }, 512)[8][100], 1.0f);
    EXPECT_EQ (renderKit (kit, { noteOn (0, 36) }, 512)[0][100], 0.0f);
}

TEST (Engine, MutedCellPlaysSilently)
{
    Kit kit = constantKit ({ { 0, 1.0f } });
    kit.cells[0].mute = true;
    RenderHarness h (kit, { rate, 512 });
    h.render ({ noteOn (0, 36) }, 1024);
    EXPECT_EQ (h.channel (0, 0)[500], 0.0f);
    // Muting silences the output only: the voice still runs, so its playhead advances.
    EXPECT_GT (h.engine().playheads[0].load(), 0.0f);
    EXPECT_EQ (h.engine().hitCounts[0].load(), 1);
}

TEST (Engine, PrepareSizesTheBlockAndStopsEverything)
{
    Kit kit = constantKit ({ { 0, 1.0f }, { 1, 1.0f } });
    RenderHarness h (kit, { rate, 256 });
    // A host block of 256 still gets 512, whereas the 2048 below is taken as it is.
    EXPECT_EQ (h.engine().maxBlock, 512);
    h.render ({ noteOn (0, 36), noteOn (0, 37) }, 512);
    EXPECT_EQ (activeVoices (h.engine()), 2);
    EXPECT_GE (h.engine().playheads[0].load(), 0.0f);

    h.engine().prepare (96000.0, 2048);
    EXPECT_EQ (h.engine().maxBlock, 2048);
    EXPECT_EQ (h.engine().sampleRate, 96000.0);
    EXPECT_EQ (h.engine().cellBuffers.getNumChannels(), 256);
    EXPECT_EQ (h.engine().cellBuffers.getNumSamples(), 2048);
    EXPECT_EQ (h.engine().sendBuffers.getNumChannels(), 8);
    EXPECT_EQ (activeVoices (h.engine()), 0);
    EXPECT_EQ (h.engine().playheads[0].load(), -1.0f);
    EXPECT_EQ (h.engine().hitCounts[0].load(), 1); // the meters' counters live on
}

TEST (Engine, FadeCellFadesOnlyThatCell)
{
    Kit kit = constantKit ({ { 0, 1.0f }, { 1, 1.0f } });
    kit.cells[1][P::output] = 1.0f;
    RenderHarness h (kit, { rate, 512 });
    h.render ({ noteOn (0, 36), noteOn (0, 37) }, 512);
    h.engine().fadeCell (0);
    h.render ({}, 512);
    // The fade starts with the first sample after the call, 512, so 96 samples on it is halfway.
    EXPECT_NEAR (h.channel (0, 0)[512 + 96], 0.5, 1e-5);
    EXPECT_EQ (h.channel (0, 0)[512 + 200], 0.0f);
    EXPECT_EQ (h.channel (1, 0)[1000], 1.0f);
}

TEST (Engine, NewSnapshotActsOnSoundingVoicesFromTheNextBlock)
{
    Kit kit = constantKit ({ { 0, 1.0f } });
    RenderHarness h (kit, { rate, 512 });
    h.render ({ noteOn (0, 36) }, 512);
    kit.cells[0][P::volume] = -6.0f;
    kit.cells[0].layers.clear(); // the voice keeps its own reference to the sample
    h.setKit (kit);
    h.render ({}, 512);
    // The last sample before setKit still has the old gain; sample 600, in the next block, has the
    // new one of about 0.501.
    EXPECT_EQ (h.channel (0, 0)[511], 1.0f);
    EXPECT_NEAR (h.channel (0, 0)[600], std::pow (10.0, -6.0 / 20.0), 1e-6);
    EXPECT_TRUE (h.engine().voices[0].active);
}
