#include "engine/ModMatrix.h"

#include "model/Kit.h"
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trova;

namespace
{

std::array<float, kNumParams> defaultCellParams()
{
    std::array<float, kNumParams> p {};
    for (int i = 0; i < kNumParams; ++i)
        p[(size_t) i] = spec ((P) i).def;
    return p;
}

ModSlot slot (int source, int target, float amount, bool off = false, int cc = 74)
{
    ModSlot s;
    s.source = source;
    s.target = target;
    s.amount = amount;
    s.off = off;
    s.cc = cc;
    return s;
}

std::array<ModSlot, 8> slots (std::initializer_list<ModSlot> list)
{
    std::array<ModSlot, 8> a {};
    size_t i = 0;
    for (const auto& s : list)
        a[i++] = s;
    return a;
}

constexpr int src_velocity = 1, src_modWheel = 2, src_controller = 5;

// Value at a fraction of the knob travel, worked out from the row in double.
double valueAtTravel (const ParamSpec& s, double y)
{
    const double skew = std::log (0.5) / std::log (((double) s.centre - s.min) / ((double) s.max - s.min));
    return s.min + (s.max - s.min) * std::pow (y, 1.0 / skew);
}

} // namespace

TEST (ModMatrix, SkewedKnobMovesAlongItsTravelNotItsRange)
{
    auto base = defaultCellParams();
    const auto& cut = spec (P::cutoff); // 20..20000 Hz, centre 1000
    base[(size_t) P::cutoff] = cut.centre;

    ModControllers ctl;
    ctl.modWheel = 1.0f;
    const auto s = slots ({ slot (src_modWheel, (int) P::cutoff, 0.25f) });

    std::array<float, kNumParams> out {};
    ModMatrix::applyCell (out, base, s, {}, ctl, false);
    const double expected = valueAtTravel (cut, 0.75);
    EXPECT_NEAR (out[(size_t) P::cutoff], expected, expected * 1e-6);
    EXPECT_GT (out[(size_t) P::cutoff], 4000.0f); // far above a quarter of the range on top of 1000 Hz
    // Only the target moved.
    for (int i = 0; i < kNumParams; ++i)
        if (i != (int) P::cutoff)
            EXPECT_EQ (out[(size_t) i], base[(size_t) i]) << i;

    ctl.modWheel = 0.0f;
    ModMatrix::applyCell (out, base, s, {}, ctl, false);
    EXPECT_EQ (out[(size_t) P::cutoff], cut.centre);
}

TEST (ModMatrix, SlotsOnOneTargetAreSummedThenClampedOnce)
{
    auto base = defaultCellParams();
    base[(size_t) P::pan] = 0.0f; // linear -1..1, at half travel
    ModSources src;
    src.velocity = 1.0f;
    ModControllers ctl;
    ctl.modWheel = 1.0f;

    std::array<float, kNumParams> out {};

    ModMatrix::applyCell (out, base, slots ({ slot (src_velocity, (int) P::pan, 0.8f), slot (src_modWheel, (int) P::pan, 0.8f) }), src, ctl, false);
    EXPECT_EQ (out[(size_t) P::pan], 1.0f);

    // Clamping after each slot would give 0.5 + 0.8 -> 1, then -0.5 -> 0.5 travel (pan 0);
    // one clamp after the sum gives 0.8 travel (pan 0.6).
    ModMatrix::applyCell (out, base, slots ({ slot (src_velocity, (int) P::pan, 0.8f), slot (src_modWheel, (int) P::pan, -0.5f) }), src, ctl, false);
    EXPECT_NEAR (out[(size_t) P::pan], 0.6f, 1e-6f);
}

TEST (ModMatrix, SlotsThatDoNotActChangeNothingAndStripTargetsSplit)
{
    const auto base = defaultCellParams();
    ModSources src;
    src.velocity = 1.0f;
    std::array<float, kNumParams> out {};

    EXPECT_FALSE (ModMatrix::applyCell (out, base, slots ({ slot (src_velocity, (int) P::cutoff, 0.5f, true) }), src, {}, false));
    EXPECT_EQ (out, base);
    EXPECT_FALSE (ModMatrix::applyCell (out, base, slots ({ slot (src_velocity, (int) P::cutoff, 0.0f) }), src, {}, false));
    EXPECT_FALSE (ModMatrix::applyCell (out, base, slots ({ slot (0, (int) P::cutoff, 0.5f) }), src, {}, false));
    EXPECT_FALSE (ModMatrix::applyCell (out, base, slots ({ slot (src_velocity, 1000 + (int) drum::PadParam::pitch, 0.5f) }), src, {}, false));
    EXPECT_EQ (out, base);

    const auto send = slots ({ slot (src_velocity, (int) P::sendA, 0.5f) });
    EXPECT_FALSE (ModMatrix::applyCell (out, base, send, src, {}, false));
    EXPECT_EQ (out[(size_t) P::sendA], 0.0f);
    EXPECT_TRUE (ModMatrix::applyCell (out, base, send, src, {}, true));
    EXPECT_FLOAT_EQ (out[(size_t) P::sendA], 0.5f);

    // Volume and pan are per-voice targets; the 23 strip targets are the strip's.
    int strip = 0;
    for (int i = 0; i < kNumParams; ++i)
        strip += isStripTarget (i) ? 1 : 0;
    EXPECT_EQ (strip, 23);
    EXPECT_FALSE (isStripTarget ((int) P::volume));
    EXPECT_FALSE (isStripTarget ((int) P::pan));
    EXPECT_TRUE (isStripTarget ((int) P::eqLevel));
    EXPECT_TRUE (isStripTarget ((int) P::sendD));
    EXPECT_FALSE (isStripTarget (77));
    EXPECT_FALSE (isStripTarget (-1));
}

TEST (ModMatrix, SourceValues)
{
    ModSources src { 0.1f, -0.2f, 0.3f, -0.4f, 0.5f };
    std::array<float, 128> cc {};
    cc[127] = 0.77f;
    cc[0] = 0.11f;
    cc[20] = 0.2f;
    ModControllers ctl { 0.6f, 0.7f, -0.8f, cc.data() };

    struct Case { int source; int cc; float expected; };
    const Case cases[] = {
        { 0, 0, 0.0f }, { 1, 0, 0.1f }, { 2, 0, 0.6f }, { 3, 0, 0.7f }, { 4, 0, -0.8f },
        { 5, 20, 0.2f }, { 5, 300, 0.77f }, { 5, -4, 0.11f }, // controller number clamped to 0..127
        { 6, 0, -0.2f }, { 7, 0, 0.3f }, { 8, 0, -0.4f }, { 9, 0, 0.5f }, { 10, 0, 0.0f }, { -3, 0, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cellSourceValue (c.source, c.cc, src, ctl), c.expected) << c.source;

    const Case master[] = {
        { 0, 0, 0.0f }, { 1, 0, 0.6f }, { 2, 0, 0.7f }, { 3, 0, -0.8f }, { 4, 20, 0.2f },
        { 5, 0, 0.25f }, { 6, 0, -0.5f }, { 7, 0, 0.0f },
    };
    for (const auto& c : master)
        EXPECT_EQ (masterSourceValue (c.source, c.cc, ctl, 0.25f, -0.5f), c.expected) << c.source;
}

TEST (ModMatrix, SynthModsUseTheSynthTravelAndRoundWholeNumbers)
{
    drum::PadParams base;
    base.decay = synthSpec (drum::PadParam::decay).centre; // 0.4 s of 0.01..5
    base.wave1 = 0;
    ModSources src;
    src.velocity = 1.0f;

    drum::PadParams out;
    const auto s = slots ({ slot (src_velocity, 1000 + (int) drum::PadParam::decay, 0.25f),
                            slot (src_velocity, 1000 + (int) drum::PadParam::wave1, 0.5f),
                            slot (src_velocity, (int) P::cutoff, 0.5f) }); // a cell target: ignored here
    EXPECT_TRUE (ModMatrix::applySynth (out, base, s, src, {}));
    const double expected = valueAtTravel (synthSpec (drum::PadParam::decay), 0.75);
    EXPECT_NEAR (out.decay, expected, expected * 1e-6);
    EXPECT_EQ (out.wave1, 2); // 1.5 rounds away from zero
    EXPECT_EQ (out.pitch, base.pitch);

    EXPECT_FALSE (ModMatrix::applySynth (out, base, slots ({ slot (src_velocity, (int) P::cutoff, 0.5f) }), src, {}));
    EXPECT_TRUE (out == base);
}

TEST (ModMatrix, NanAmountLeavesTheParameterAlone)
{
    const auto base = defaultCellParams();
    ModSources src;
    src.velocity = 1.0f;
    std::array<float, kNumParams> out {};
    ModMatrix::applyCell (out, base, slots ({ slot (src_velocity, (int) P::cutoff, std::nanf ("")) }), src, {}, false);
    EXPECT_EQ (out[(size_t) P::cutoff], base[(size_t) P::cutoff]);
}

TEST (ModMatrix, MasterModulation)
{
    std::array<float, kNumMasterParams> host {};
    for (int i = 0; i < kNumMasterParams; ++i)
        host[(size_t) i] = masterSpec ((MP) i).def;

    const auto s = slots ({ slot (5, (int) MP::hallLevel, 0.5f), slot (6, (int) MP::volume, -1.0f), slot (4, 200, 1.0f) });
    std::array<float, kNumMasterParams> out {};

    ModMatrix::applyMaster (out, host, s, false, {}, 1.0f, 1.0f);
    EXPECT_EQ (out, host);

    ModMatrix::applyMaster (out, host, s, true, {}, 1.0f, 1.0f);
    // hallLevel -60..6 at 0 dB sits at 60/66 of its travel; +0.5 clamps at the top.
    EXPECT_FLOAT_EQ (out[(size_t) MP::hallLevel], 6.0f);
    EXPECT_FLOAT_EQ (out[(size_t) MP::volume], -60.0f);
    for (int i = 0; i < kNumMasterParams; ++i)
        if (i != (int) MP::hallLevel && i != (int) MP::volume)
            EXPECT_EQ (out[(size_t) i], host[(size_t) i]) << i;
}

TEST (MasterLfo, SyncedRateFollowsTempo)
{
    EXPECT_EQ (syncBeats.size(), syncNames().size());
    EXPECT_DOUBLE_EQ (MasterLfo::rateFor (0.25f, 9.0f, 120.0), 2.0);   // "1/4" at 120 bpm
    EXPECT_DOUBLE_EQ (MasterLfo::rateFor (0.25f, 8.6f, 120.0), 2.0);   // rounded before the lookup
    EXPECT_DOUBLE_EQ (MasterLfo::rateFor (0.25f, 0.4f, 120.0), 0.25);  // still "frei"
    EXPECT_DOUBLE_EQ (MasterLfo::rateFor (0.25f, 14.0f, 120.0), 0.5);  // "1/1"
    EXPECT_DOUBLE_EQ (MasterLfo::rateFor (0.25f, 2.0f, 90.0), 9.0);    // "1/16 T": 1.5 / (1/6)
    EXPECT_DOUBLE_EQ (MasterLfo::rateFor (0.25f, 30.0f, 120.0), 0.5);  // clamped to 14

    // One second of blocks at 2 Hz: two whole cycles; the saw reads the phase at each block end.
    MasterLfo lfo;
    juce::Random rng (1);
    const double sr = 48000.0;
    int wraps = 0;
    float held = lfo.held;
    for (int b = 0; b < 125; ++b) // 125 x 384 = 48000 samples
    {
        lfo.advance (0.25f, 9.0f, 2.0f, 384, sr, 120.0, rng);
        if (lfo.held != held)
        {
            ++wraps;
            held = lfo.held;
        }
        const double t = (b + 1) * 384.0 / sr;
        const double phase = 2.0 * t - std::floor (2.0 * t);
        EXPECT_NEAR (lfo.phase, phase, 1e-9);
        EXPECT_NEAR (lfo.value, 2.0 * phase - 1.0, 1e-6);
    }
    EXPECT_EQ (wraps, 2);
}

TEST (MasterLfo, ShapesAndSampleAndHold)
{
    struct Case { int shape; double phase; float expected; };
    const Case cases[] = {
        { 0, 0.25, 1.0f }, { 0, 0.75, -1.0f }, { 9, 0.25, 1.0f }, // unknown shapes are sine
        { 1, 0.0, -1.0f }, { 1, 0.5, 1.0f }, { 1, 0.25, 0.0f },
        { 2, 0.0, -1.0f }, { 2, 0.75, 0.5f },
        { 3, 0.49, 1.0f }, { 3, 0.5, -1.0f },
        { 4, 0.3, 0.42f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (lfoShapeValue (c.shape, c.phase, 0.42f), c.expected, 1e-6) << c.shape << " " << c.phase;

    // Sample and hold changes only when the phase wraps: 1 Hz, blocks of a tenth of a second.
    MasterLfo lfo;
    juce::Random rng (7);
    float last = lfo.advance (1.0f, 0.0f, 4.0f, 4800, 48000.0, 120.0, rng);
    EXPECT_EQ (last, 0.0f);
    int changes = 0;
    for (int b = 1; b < 25; ++b)
    {
        const float v = lfo.advance (1.0f, 0.0f, 4.0f, 4800, 48000.0, 120.0, rng);
        if (v != last)
        {
            ++changes;
            EXPECT_LT (lfo.phase, 0.1 + 1e-9) << b;
        }
        last = v;
    }
    EXPECT_EQ (changes, 2);
}

// --- through the engine ------------------------------------------------------------------------

TEST (ModMatrixEngine, MasterLfoShowsInTheMasterValues)
{
    // LFO 1 as a saw on the linear master EQ low gain (-18..18, at half travel): +0.5 of travel
    // times the saw puts the gain at -18 + 36 x phase, so masterValues shows the LFO's phase.
    Kit kit;
    kit.masterMods[0] = { 5, (int) MP::mEqLow, 74, 0.5f, false };
    const int block = 480;
    test::RenderHarness h (kit, { 48000.0, block });
    h.master[(size_t) MP::mLfo1Shape] = 2.0f;
    h.master[(size_t) MP::mLfo1Sync] = 9.0f; // "1/4" at 120 bpm: 2 Hz

    std::vector<float> seen;
    h.afterBlock = [&] (std::int64_t) { seen.push_back (h.engine().masterValues[(size_t) MP::mEqLow].load()); };
    h.render ({}, 48000);
    ASSERT_EQ (seen.size(), 100u);
    for (size_t k = 0; k < seen.size(); ++k)
    {
        const double t = (double) (k + 1) * block / 48000.0;
        const double phase = 2.0 * t - std::floor (2.0 * t + 1e-9);
        EXPECT_NEAR (seen[k], -18.0 + 36.0 * phase, 1e-3) << k;
    }

    // "frei": the rate knob in charge (0.25 Hz by default), a quarter cycle after a second.
    test::RenderHarness free (kit, { 48000.0, block });
    free.master[(size_t) MP::mLfo1Shape] = 2.0f;
    free.render ({}, 48000);
    EXPECT_NEAR (free.engine().masterValues[(size_t) MP::mEqLow].load(), -18.0 + 36.0 * 0.25, 1e-3);
}

TEST (ModMatrixEngine, StripTargetsActOnTheStripFromTheNoteSources)
{
    // Velocity 127 pulls the EQ level (-24..12, 0 dB at 2/3 of the travel) down by half the
    // travel: to -18 dB, applied by the strip once per block.
    Kit plain;
    test::setSampleCell (plain, 0, test::constantSample (0.5f, 48000));
    Kit modded = plain;
    modded.cells[0].mods[0] = { 1, (int) P::eqLevel, 74, -0.5f, false };

    const std::vector<test::TimedMidi> note { test::noteOn (0, 36, 127) };
    const auto a = test::renderKit (plain, note, 4800);
    const auto b = test::renderKit (modded, note, 4800);
    ASSERT_GT (std::abs (a[0][2400]), 0.1f);
    EXPECT_NEAR (b[0][2400] / a[0][2400], std::pow (10.0, -18.0 / 20.0), 1e-4);
    EXPECT_NEAR (b[0][10] / a[0][10], std::pow (10.0, -18.0 / 20.0), 1e-4); // no ramp: the EQ level starts there
}
