/*
 * Plays small kits through a RenderHarness and compares the output, sample by sample, with values
 * worked out by hand or by a second filter in double. Most of the kits come from oneCell, often
 * with a constant sample, so that the output is the gain itself and envelopes and fades can be
 * read straight off it. Cell parameters are set before the harness or renderKit gets the kit; only
 * the loop flag goes into the harness's snapshot afterwards. Where sound is not enough, tests look
 * at voice 0 of the engine, which holds the single note played.
 */
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trova;
using namespace trova::test;

namespace
{
constexpr double rate = 48000.0;

Kit oneCell (std::shared_ptr<const SampleData> sample)
{
    Kit kit;
    setSampleCell (kit, 0, std::move (sample));
    // With no velocity influence on volume a constant sample of 1 leaves the voice as exactly 1,
    // whatever velocity the note has.
    kit.cells[0][P::velVolume] = 0.0f;
    return kit;
}

// An empty buffer counts as finite, so this proves nothing about whether anything was rendered.
bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

// Milliseconds to the nearest sample at 48 kHz: ms (5.0) is 240.
int ms (double t) { return (int) std::lround (t * rate / 1000.0); }
} // namespace

TEST (Voice, OneShotWithoutSustainEndsAtTheDecayEndWhileHeld)
{
    Kit kit = oneCell (constantSample (1.0f, 48000));
    kit.cells[0][P::sustain] = 0.0f;
    kit.cells[0][P::decay] = 10.0f;
    RenderHarness h (kit, { rate, 128 });
    h.render ({ noteOn (0, 36) }, 2000);
    const auto& l = h.channel (0, 0);
    // Sample 0 is the (empty) attack, sample 1 the hold, whose clock already counts for the decay.
    EXPECT_EQ (l[0], 1.0f);
    EXPECT_NEAR (l[(size_t) (1 + ms (5.0))], 0.125, 1e-5); // cubic: (1 - 0.5)^3 at half the decay
    // Sample 480 is 479 steps into a decay of 480, so (1/480)^3, about 9e-9, is left: tiny but not
    // zero. Sample 481 is left unchecked, and exact silence is required from 482 on.
    EXPECT_GT (l[(size_t) ms (10.0)], 0.0f);
    for (size_t i = (size_t) (2 + ms (10.0)); i < l.size(); ++i)
        ASSERT_EQ (l[i], 0.0f) << i;
    EXPECT_FALSE (h.engine().voices[0].active);
}

TEST (Voice, GateWaitsForNoteOffAndReleasesFromWhereItStands)
{
    Kit kit = oneCell (constantSample (1.0f, 48000));
    kit.cells[0][P::envMode] = 1.0f;
    kit.cells[0][P::sustain] = 0.0f;
    kit.cells[0][P::decay] = 10.0f;
    kit.cells[0][P::release] = 20.0f;
    RenderHarness h (kit, { rate, 128 });
    h.render ({ noteOn (0, 36) }, 4800);
    // In gate mode a decay down to zero sustain silences the voice but does not free it; that
    // takes the note-off.
    EXPECT_TRUE (h.engine().voices[0].active);
    EXPECT_EQ (h.channel (0, 0)[4000], 0.0f);
    // Event times count from the start of the harness, not of this call, so 4800 is the first
    // sample of the second stretch.
    h.render ({ noteOff (4800, 36) }, 4800);
    EXPECT_FALSE (h.engine().voices[0].active);

    kit.cells[0][P::sustain] = 1.0f;
    RenderHarness g (kit, { rate, 128 });
    g.render ({ noteOn (0, 36), noteOff (1000, 36) }, 4000);
    EXPECT_EQ (g.channel (0, 0)[999], 1.0f);
    // The release starts from the full level with the same cubic shape as the decay: halfway
    // through its 20 ms, at sample 1480, (1 - 0.5)^3 = 0.125 remains.
    EXPECT_NEAR (g.channel (0, 0)[(size_t) (1000 + ms (10.0))], 0.125, 1e-4);
    EXPECT_EQ (g.channel (0, 0)[(size_t) (1001 + ms (20.0))], 0.0f);
    EXPECT_FALSE (g.engine().voices[0].active);
}

TEST (Voice, OneShotIgnoresNoteOffButNotAllNotesOff)
{
    // In MIDI, 120 is All Sound Off and 123 is All Notes Off; both must end a one-shot in the same
    // way.
    for (const int cc : { 120, 123 })
    {
        Kit kit = oneCell (constantSample (1.0f, 48000));
        RenderHarness h (kit, { rate, 256 });
        h.render ({ noteOn (0, 36), noteOff (500, 36), controller (3000, cc, 0) }, 4000);
        const auto& l = h.channel (0, 0);
        EXPECT_EQ (l[2999], 1.0f);
        // This is a short linear fade, not the cubic release: half the level after 96 samples and
        // silence by 193, so about 192 samples or 4 ms. The 1 just before it shows that the
        // note-off at 500 had no effect.
        EXPECT_NEAR (l[3000 + 96], 0.5, 1e-5) << cc;
        EXPECT_EQ (l[3000 + 193], 0.0f) << cc;
    }
}

TEST (Voice, AttackRampsAndHoldFollows)
{
    Kit kit = oneCell (constantSample (1.0f, 48000));
    kit.cells[0][P::attack] = 10.0f;
    kit.cells[0][P::hold] = 5.0f;
    kit.cells[0][P::sustain] = 0.5f;
    kit.cells[0][P::decay] = 10.0f;
    const auto l = renderKit (kit, { noteOn (0, 36) }, 4800, { rate, 100 })[0];
    // The attack is linear, so 240 of its 480 samples give half the level. 12 ms lies within the 5
    // ms hold that follows, and sample 4000 is long past the decay, on the sustain.
    EXPECT_NEAR (l[(size_t) ms (5.0)], 0.5, 1e-4);
    EXPECT_NEAR (l[(size_t) ms (12.0)], 1.0, 1e-6);
    EXPECT_NEAR (l[4000], 0.5, 1e-6);
}

TEST (Voice, EndFadeAndShortRanges)
{
    // A play range ending 0.5 ms after the position starts at half level and fades to the end.
    const int frames = 4800;
    Kit kit = oneCell (constantSample (1.0f, frames));
    // Leaves 24 frames to play. The end fade spans 48 frames (1 ms), so the gain is the frames
    // left over 48: 24/48 = 0.5 at the first sample and 12/48 = 0.25 twelve samples later.
    kit.cells[0][P::start] = (float) (frames - 24) / (float) frames;
    auto l = renderKit (kit, { noteOn (0, 36) }, 100, { rate, 64 })[0];
    EXPECT_NEAR (l[0], 0.5, 1e-3);
    EXPECT_NEAR (l[12], 0.25, 1e-3);
    EXPECT_EQ (l[30], 0.0f);

    // A range narrower than 16 frames is widened to 16 (here the sample's end stops it first).
    kit.cells[0][P::start] = 0.5f;
    kit.cells[0][P::end] = 0.5f;
    kit.cells[0][P::tune] = 0.0f;
    RenderHarness h (kit, { rate, 64 });
    // Only 4 samples are rendered, so the voice's range is read while the note is still within its
    // 16 frames.
    h.render ({ noteOn (0, 36) }, 4);
    EXPECT_DOUBLE_EQ (h.engine().voices[0].end - h.engine().voices[0].start, 16.0);
}

TEST (Voice, LoopsWrapInsideTheRangeAtAnyPitch)
{
    // Loops with steps far beyond the range, reversed, and ranges of one frame: the position must
    // stay inside the range (or the voice end), and every output sample stays finite.
    struct Case
    {
        float start, end, tune;
        bool reverse;
        int note;
    };
    // The starts and ends include an empty range and a reversed one. A tune of 48 semitones is a
    // factor of 16 and the 96 kHz sample doubles it, so before key tracking a step is already 32
    // frames, while 0.5 to 0.5001 of 1000 frames asks for a tenth of a frame.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f, false, 36 },  { 0.2f, 0.2f, 48.0f, false, 127 }, { 0.2f, 0.2f, 48.0f, true, 127 },
        { 0.5f, 0.5001f, 48.0f, false, 100 }, { 0.9f, 0.1f, -48.0f, true, 0 },  { 0.0f, 1.0f, 48.0f, true, 127 },
    };
    for (const auto& c : cases)
    {
        Kit kit = oneCell (constantSample (0.5f, 1000, 96000.0));
        auto& cell = kit.cells[0];
        cell.keyLow = 0;
        cell.keyHigh = 127;
        cell[P::keyTrack] = 1.0f;
        cell[P::start] = c.start;
        cell[P::end] = c.end;
        cell[P::tune] = c.tune;
        cell[P::reverse] = c.reverse ? 1.0f : 0.0f;
        cell[P::humPitch] = 100.0f;
        RenderHarness h (kit, { rate, 100 });
        h.snapshot().cells[0].loop = true;
        bool inside = true;
        h.afterBlock = [&h, &inside] (std::int64_t)
        {
            const auto& v = h.engine().voices[0];
            // The range is half open: a position equal to end would already be outside. A voice
            // that has ended is left out here, and the check for active after the render makes
            // sure that this did not hide a failure.
            if (v.active)
                inside = inside && v.pos >= v.start && v.pos < v.end;
        };
        h.render ({ noteOn (0, c.note) }, 4800);
        EXPECT_TRUE (inside) << c.start << " " << c.tune << " " << c.reverse;
        EXPECT_TRUE (h.engine().voices[0].active);
        EXPECT_TRUE (allFinite (h.channel (0, 0)));
        EXPECT_EQ (h.channel (0, 0)[4000], 0.5f) << "no end fade while looping";
    }

    // One frame or less of loop ends the voice instead.
    Kit kit = oneCell (constantSample (0.5f, 1));
    RenderHarness h (kit, { rate, 64 });
    h.snapshot().cells[0].loop = true;
    h.render ({ noteOn (0, 36) }, 64);
    EXPECT_FALSE (h.engine().voices[0].active);
}

TEST (Voice, ReverseStartsAtTheEndAndStopsBelowTheStart)
{
    // Each frame holds its own index divided by 1000, so an output value tells which frame was
    // played.
    auto ramp = makeSample (1, 1000, 48000.0, [] (int, int i) { return (float) i / 1000.0f; });
    Kit kit = oneCell (ramp);
    kit.cells[0][P::reverse] = 1.0f;
    kit.cells[0][P::start] = 0.25f;
    kit.cells[0][P::end] = 0.75f;
    const auto l = renderKit (kit, { noteOn (0, 36) }, 700, { rate, 64 })[0];
    EXPECT_FLOAT_EQ (l[0], 0.749f); // frame 749, mono on both sides
    EXPECT_FLOAT_EQ (l[100], 0.649f);
    // The range holds frames 250 to 749, which is 500 samples, so sample 499 is the last to sound
    // and sample 500 must be silent.
    EXPECT_EQ (l[500], 0.0f);
}

TEST (Voice, FilterModesMatchAReferenceStateVariableFilter)
{
    // An impulse through each mode, against the same trapezoidal filter evaluated in double.
    auto impulse = makeSample (1, 4800, 48000.0, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; });
    for (int mode = 1; mode <= 6; ++mode)
    {
        Kit kit = oneCell (impulse);
        kit.cells[0][P::filterType] = (float) mode;
        kit.cells[0][P::cutoff] = 1500.0f;
        kit.cells[0][P::resonance] = 0.6f;
        const auto out = renderKit (kit, { noteOn (0, 36) }, 2000, { rate, 512 })[0];

        const double g = std::tan (juce::MathConstants<double>::pi * 1500.0 / rate);
        // One step of the filter, with its feedback solved in closed form through a1 to a3. s1 and
        // s2 carry the state to the next call, so each stage needs its own pair, and k sets the
        // damping: a smaller k resonates more.
        auto tick = [g] (double k, double x, double& s1, double& s2, double& low, double& band)
        {
            const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
            const double h = x - s2;
            band = a1 * s1 + a2 * h;
            low = s2 + a2 * s1 + a3 * h;
            s1 = 2 * band - s1;
            s2 = 2 * low - s2;
        };
        double r1 = 0, r2 = 0, f1 = 0, f2 = 0;
        // At a resonance of 0.6 this is 0.324 for modes 4 and 5 and 0.824 for the others.
        const double k1 = (mode == 4 || mode == 5) ? 0.765 - 0.735 * 0.6 : 2.0 - 1.96 * 0.6;
        double maxErr = 0;
        for (int i = 0; i < 2000; ++i)
        {
            double x = i == 0 ? 1.0 : 0.0, y = 0, low, band;
            // Modes 4 and 5 put a stage of fixed damping in front of the resonant one. It has to
            // run first, because x is then replaced by its low or high output and becomes the
            // input of the second stage.
            if (mode == 4 || mode == 5)
            {
                tick (1.848, x, f1, f2, low, band);
                x = mode == 4 ? low : x - 1.848 * band - low;
            }
            tick (k1, x, r1, r2, low, band);
            switch (mode)
            {
                case 1: case 4: y = low; break;
                case 2: case 5: y = x - k1 * band - low; break;
                case 3: y = band; break;
                // The high output is x - k1 * band - low, so leaving out low gives low plus high,
                // a notch.
                default: y = x - k1 * band; break;
            }
            maxErr = std::max (maxErr, std::abs (y - (double) out[(size_t) i]));
        }
        EXPECT_LT (maxErr, 2e-5) << "mode " << mode;
    }
}

TEST (Voice, FractionalLfoSyncRunsFreeAndStaysFinite)
{
    // An acting slot makes the voice run its LFO; 0.4 rounds to "frei" (lfoRate), 0.6 to "4/1".
    struct Case
    {
        float sync;
        double cyclesPerSecond;
    };
    for (const auto& c : { Case { 0.4f, 3.0 }, Case { 0.6f, 120.0 / 60.0 / 16.0 }, Case { 8.7f, 2.0 / (1.0 / 3.0) } })
    {
        for (const float phaseMode : { 0.0f, 1.0f })
        {
            Kit kit = oneCell (constantSample (1.0f, 48000));
            auto& cell = kit.cells[0];
            cell.mods[0] = { 1, (int) P::cutoff, 74, 0.5f, false };
            cell[P::lfoSync] = c.sync;
            cell[P::lfoRate] = 3.0f;
            cell[P::lfoPhaseMode] = phaseMode;
            RenderHarness h (kit, { rate, 480 });
            h.render ({ noteOn (0, 36) }, 4800);
            // 4800 samples are 0.1 s, so the phases are 0.3 at 3 Hz, 0.0125 for "4/1" at 120 bpm
            // and 0.6 at 6 Hz, where 8.7 rounds to a third of a quarter note. Both phase modes
            // must agree.
            const double expected = std::fmod (0.1 * c.cyclesPerSecond, 1.0);
            EXPECT_NEAR (h.engine().voices[0].lfoPhase, expected, 2e-3) << c.sync << " mode " << phaseMode;
            EXPECT_TRUE (allFinite (h.channel (0, 0)));
        }
    }
}

TEST (Voice, FreeLfoLocksToTheHostPosition)
{
    Kit kit = oneCell (constantSample (1.0f, 48000));
    auto& cell = kit.cells[0];
    cell.mods[0] = { 1, (int) P::cutoff, 74, 0.5f, false };
    cell[P::lfoSync] = 5.0f; // 1/4: one cycle per quarter note
    cell[P::lfoPhaseMode] = 1.0f;
    RenderSettings s { rate, 512 };
    // With one cycle per quarter note only the fraction of the position matters, so 10.25 starts
    // the phase at 0.25.
    s.ppq = 10.25;
    RenderHarness h (kit, s);
    h.render ({ noteOn (0, 36) }, 512);
    // Last step at 480 samples (0.02 quarter notes on), then one 32-sample advance at 2 Hz.
    EXPECT_NEAR (h.engine().voices[0].lfoPhase, 0.25 + 0.02 + 32.0 * 2.0 / rate, 1e-5);
}

TEST (Voice, PitchFollowsTuneAndRateRatio)
{
    // A 44.1 kHz ramp played an octave up at 48 kHz advances 2 x 44100 / 48000 frames a sample.
    auto ramp = makeSample (2, 20000, 44100.0, [] (int, int i) { return (float) i / 20000.0f; });
    Kit kit = oneCell (ramp);
    kit.cells[0][P::tune] = 12.0f;
    RenderHarness h (kit, { rate, 512 });
    h.render ({ noteOn (0, 36) }, 1000);
    // The step is 1.8375 frames, so the position after 1000 samples is 1837.5. Sample 500 reads
    // frame 918.75, and since the ramp is straight, interpolating between frames adds no error of
    // its own.
    EXPECT_NEAR (h.engine().voices[0].pos, 1000.0 * 2.0 * 44100.0 / 48000.0, 1e-6);
    EXPECT_NEAR (h.channel (0, 0)[500], 500.0 * 2.0 * 44100.0 / 48000.0 / 20000.0, 1e-5);
}

TEST (Voice, SynthCellPlaysTheDrumVoiceWithTheCellsPitch)
{
    Kit kit;
    auto& cell = kit.cells[0];
    cell.source = Source::synth;
    cell[P::attack] = 0.0f;
    cell[P::tune] = 12.0f;
    cell[P::pitchAmount] = 12.0f;
    cell[P::pitchDecay] = 10.0f;
    RenderHarness h (kit, { rate, 512 });
    h.render ({ noteOn (0, 36) }, 512);
    EXPECT_EQ (h.engine().hitCounts[0].load(), 1);
    const auto& v = h.engine().voices[0];
    ASSERT_TRUE (v.isSynth);
    // Last step starts at 480 samples = 10 ms: 12 + 12 e^(-4.6) semitones.
    EXPECT_NEAR (v.drum.pitchRatio, std::exp2 ((12.0 + 12.0 * std::exp (-4.6)) / 12.0), 1e-4);
    // A synth cell has no position in a sample, and -1 is what its playhead reports.
    EXPECT_EQ (h.engine().playheads[0].load(), -1.0f);
    h.render ({}, 48000 * 2);
    EXPECT_TRUE (allFinite (h.channel (0, 0)));
    EXPECT_FALSE (h.engine().voices[0].active); // the default drum sound dies away
}

TEST (Voice, ModulatedVolumeAndPanActOnTheVoiceOnly)
{
    // Full velocity through the matrix: +0.5 of pan travel from the centre is hard right, -1 of
    // volume travel is the bottom of the knob, which is silence.
    Kit kit = oneCell (constantSample (1.0f, 48000));
    kit.cells[0].mods[0] = { 1, (int) P::pan, 74, 0.5f, false };
    auto out = renderKit (kit, { noteOn (0, 36, 127) }, 512);
    EXPECT_EQ (out[0][100], 0.0f);
    // The right side stays at 1 instead of rising, so panning only takes level away from the far
    // side.
    EXPECT_EQ (out[1][100], 1.0f);

    // Overwrites the same slot, so the pan is back at the centre and the silence on both sides
    // comes from the volume alone.
    kit.cells[0].mods[0] = { 1, (int) P::volume, 74, -1.0f, false };
    out = renderKit (kit, { noteOn (0, 36, 127) }, 512);
    EXPECT_EQ (out[0][100], 0.0f);
    EXPECT_EQ (out[1][100], 0.0f);
}

TEST (Voice, SwitchedOffFilterLeavesItsStateAlone)
{
    Kit kit = oneCell (constantSample (1.0f, 48000));
    kit.cells[0][P::filterType] = 1.0f;
    kit.cells[0][P::filterOn] = 0.0f;
    RenderHarness h (kit, { rate, 512 });
    h.render ({ noteOn (0, 36) }, 512);
    EXPECT_EQ (h.channel (0, 0)[300], 1.0f);
    // A running filter fed with a constant 1 would have charged its state by now, so zeros show
    // that it was skipped, not merely left out of the output.
    for (const float s : h.engine().voices[0].filterState)
        EXPECT_EQ (s, 0.0f);
}
