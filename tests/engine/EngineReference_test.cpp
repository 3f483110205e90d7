// Recorded renders of whole scenes: the dense sample scene with and without its filters and with
// modulation, every path of the sample voice, the master delays and hall falling silent and waking
// again, and the drum synthesiser. Work on the engine's speed must not move a single sample of the
// sample scenes (compared as float values, one hash per bus and second); the drum voice may round
// differently, but stays within 1e-5 of full scale of its recording.
//
// With TROVALIN_WRITE_REFERENCES set, the test records the renders anew into the source tree
// instead of comparing: only for a change that is meant to alter the sound.
#include "support/DenseScene.h"
#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

using namespace trova;
using namespace trova::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int framesPerHash = 48000;

juce::File referenceFile (const juce::String& name)
{
    return juce::File (TROVALIN_SOURCE_DIR).getChildFile ("tests/engine/reference").getChildFile (name);
}

bool recording()
{
    return juce::SystemStats::getEnvironmentVariable ("TROVALIN_WRITE_REFERENCES", {}).isNotEmpty();
}

struct Scene
{
    Kit kit;
    std::vector<TimedMidi> events;
    std::int64_t frames = 0;
    RenderSettings settings { rate, 512 };
    std::function<void (RenderHarness&)> setUp; // once, before the first block
    std::vector<std::pair<std::int64_t, std::function<void (RenderHarness&)>>> changes; // ascending times
};

// FNV-1a over the bit patterns of the values; 0 and -0 (and every NaN) count as one value.
inline std::uint64_t mix (std::uint64_t h, float v) noexcept
{
    std::uint32_t bits = 0;
    if (v != v)
        bits = 0x7fc00000u;
    else if (v != 0.0f)
        std::memcpy (&bits, &v, sizeof bits);
    return (h ^ bits) * 0x100000001b3ull;
}

// Renders the scene and hands every host block to `consume` (the harness keeps no output).
void render (const Scene& scene, const std::function<void (const juce::AudioBuffer<float>&, int)>& consume)
{
    RenderSettings s = scene.settings;
    s.keepOutput = false;
    RenderHarness h (scene.kit, s);
    if (scene.setUp)
        scene.setUp (h);
    h.afterBlock = [&h, &consume] (std::int64_t blockStart) { consume (h.lastBlock(), (int) (h.position() - blockStart)); };

    for (const auto& [time, change] : scene.changes)
    {
        h.render (scene.events, time - h.position());
        change (h);
    }
    h.render (scene.events, scene.frames - h.position());
}

// One hash per bus (left and right interleaved) and second.
using Hashes = std::map<std::pair<int, int>, std::uint64_t>;

Hashes hashScene (const Scene& scene)
{
    Hashes hashes;
    std::array<std::uint64_t, Engine::numBuses> state {};
    state.fill (0xcbf29ce484222325ull);
    std::int64_t frame = 0;
    render (scene, [&] (const juce::AudioBuffer<float>& block, int n)
    {
        for (int i = 0; i < n; ++i, ++frame)
        {
            for (int b = 0; b < Engine::numBuses; ++b)
            {
                auto& h = state[(size_t) b];
                h = mix (mix (h, block.getSample (2 * b, i)), block.getSample (2 * b + 1, i));
                if ((frame + 1) % framesPerHash == 0 || frame + 1 == scene.frames)
                {
                    hashes[{ b, (int) (frame / framesPerHash) }] = h;
                    h = 0xcbf29ce484222325ull;
                }
            }
        }
    });
    return hashes;
}

// The maths library's last bits, over the functions the engine calls. The recorded hashes hold
// only where it rounds as it did when they were recorded: glibc picks its routines by the
// processor's features, and another choice may move a last bit in a tail.
juce::String mathsLibraryProbe()
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 1; i <= 4000; ++i)
    {
        const double x = i * 0.0123456789 - 20.0;
        const float f = (float) x;
        for (const float v : { std::sin (f), std::cos (f), std::tan (f * 0.05f), std::exp (f * 0.25f), std::exp2 (f * 0.25f),
                               std::log (std::abs (f) + 1.0e-3f), std::log2 (std::abs (f) + 1.0e-3f), std::tanh (f),
                               std::pow (std::abs (f), 0.37f), std::atan (f), std::sinh (f * 0.2f) })
            h = mix (h, v);
        for (const double v : { std::sin (x), std::cos (x), std::exp (x * 0.25), std::exp2 (x * 0.25), std::log (std::abs (x) + 1.0e-3),
                                std::log10 (std::abs (x) + 1.0e-3), std::pow (std::abs (x), 0.37), std::tanh (x), std::atan (x) })
            h = mix (mix (h, (float) v), (float) (v - (double) (float) v));
    }
    return juce::String::toHexString ((juce::int64) h);
}

// False (and the test skipped) when this machine's maths library rounds otherwise than the one
// the references were recorded with.
bool mathsLibraryAsRecorded()
{
    const auto file = referenceFile ("maths-library.probe");
    if (recording())
        return file.replaceWithText (mathsLibraryProbe() + "\n");
    return file.loadFileAsString().trim() == mathsLibraryProbe();
}

void checkHashes (const juce::String& name, const Scene& scene)
{
    if (! mathsLibraryAsRecorded())
        GTEST_SKIP() << "this machine's maths library rounds otherwise than the one the references were recorded with";

    const auto hashes = hashScene (scene);
    const auto file = referenceFile (name + ".hashes");

    if (recording())
    {
        juce::String text;
        for (const auto& [where, h] : hashes)
            text << where.first << " " << where.second << " " << juce::String::toHexString ((juce::int64) h) << "\n";
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
        return;
    }

    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ ((size_t) lines.size(), hashes.size()) << name;
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        ASSERT_EQ (fields.size(), 3) << line;
        const std::pair<int, int> where { fields[0].getIntValue(), fields[1].getIntValue() };
        const auto it = hashes.find (where);
        ASSERT_TRUE (it != hashes.end()) << line;
        ASSERT_EQ (juce::String::toHexString ((juce::int64) it->second), fields[2])
            << name << ": bus " << where.first << " differs in second " << where.second;
    }
}

//==============================================================================
Scene denseScene (DenseOptions options, bool controllers, int block)
{
    Scene s;
    s.kit = denseKit (options);
    s.events = denseSequence (4.0, rate, options.cells, controllers);
    s.frames = (std::int64_t) (4.0 * rate);
    s.settings.blockSize = block;
    s.settings.ppq = controllers ? 0.0 : -1.0;
    return s;
}

// Every branch of the sample voice: mono and stereo, three source rates, samples of one, three
// and ten frames, all filter modes with and without their envelope, reverse, loops shorter than a
// step, pitch envelopes, gate envelopes with releases, modulated volume and pan, humanise, chokes,
// key tracking and the all-notes-off fades, at a host block that never lines up with the voice's
// sub-blocks.
Scene voicePathScene()
{
    juce::Random noise (99);
    const auto stereo44 = makeSample (2, 44100, 44100.0, [&noise] (int, int i)
                                      { return (noise.nextFloat() * 2.0f - 1.0f) * (1.0f - (float) i / 44100.0f); });
    const auto mono44 = makeSample (1, 30000, 44100.0, [] (int, int i) { return 0.8f * std::sin (0.05f * (float) i); });
    const auto stereo96 = makeSample (2, 96000, 96000.0, [&noise] (int c, int i)
                                      { return (c == 0 ? 0.7f : -0.4f) * std::sin (0.003f * (float) i) + 0.1f * noise.nextFloat(); });
    const auto mono48 = makeSample (1, 20000, 48000.0, [&noise] (int, int) { return noise.nextFloat() - 0.5f; });
    const auto three = makeSample (1, 3, 44100.0, [] (int, int i) { return 0.3f * (float) (i + 1); });
    const auto one = makeSample (2, 1, 44100.0, [] (int c, int) { return c == 0 ? 0.5f : -0.5f; });
    const auto ten = makeSample (2, 10, 48000.0, [] (int c, int i) { return (float) (i - 5) * 0.1f * (c == 0 ? 1.0f : -0.7f); });

    Scene s;
    Kit& kit = s.kit;
    const std::shared_ptr<const SampleData> samples[16] { stereo44, mono44, stereo44, mono44, stereo96, stereo44, mono44, three,
                                                          one, ten, stereo44, mono44, stereo44, stereo44, mono48, mono44 };
    for (int c = 0; c < 16; ++c)
    {
        setSampleCell (kit, c, samples[c]);
        kit.cells[(size_t) c][P::voices] = 6.0f;
        kit.cells[(size_t) c][P::fine] = (float) (c * 7 % 23) - 11.0f;
    }
    auto cell = [&kit] (int c) -> Cell& { return kit.cells[(size_t) c]; };
    cell (0)[P::tune] = 3.7f;
    cell (1)[P::filterType] = 1.0f;
    cell (1)[P::resonance] = 0.3f;
    cell (2)[P::filterType] = 2.0f;
    cell (2)[P::fEnvAmount] = -2.0f;
    cell (2)[P::envMode] = 1.0f;
    cell (2)[P::attack] = 5.0f;
    cell (2)[P::hold] = 10.0f;
    cell (2)[P::decay] = 50.0f;
    cell (2)[P::sustain] = 0.5f;
    cell (2)[P::release] = 100.0f;
    cell (3)[P::filterType] = 3.0f;
    cell (3)[P::reverse] = 1.0f;
    cell (4)[P::filterType] = 4.0f;
    cell (4)[P::fEnvAmount] = 2.5f;
    cell (4)[P::pitchAmount] = 12.0f;
    cell (4)[P::pitchDecay] = 30.0f;
    cell (5)[P::filterType] = 5.0f;
    cell (5)[P::cutoff] = 300.0f;
    cell (5)[P::pitchAmount] = -7.0f;
    cell (5)[P::reverse] = 1.0f;
    cell (6)[P::filterType] = 6.0f;
    cell (6)[P::resonance] = 0.9f;
    cell (7)[P::tune] = -24.0f;
    cell (9)[P::tune] = 30.0f;
    cell (10)[P::start] = 0.2f;
    cell (10)[P::end] = 0.25f;
    cell (10)[P::reverse] = 1.0f;
    cell (11)[P::start] = 0.1f;
    cell (11)[P::end] = 0.1001f;
    cell (11)[P::tune] = 19.0f;
    cell (12)[P::sustain] = 0.0f;
    cell (12)[P::decay] = 20.0f;
    cell (12)[P::choke] = 2.0f;
    cell (13).mods[0] = { 8, (int) P::volume, 74, -0.3f, false };
    cell (13).mods[1] = { 8, (int) P::pan, 74, 0.5f, false };
    cell (13)[P::lfoRate] = 5.0f;
    cell (13)[P::filterType] = 4.0f;
    cell (13)[P::fEnvAmount] = 1.0f;
    cell (14).keyLow = 52;
    cell (14).keyHigh = 60;
    cell (14)[P::keyTrack] = 1.0f;
    cell (14)[P::filterType] = 1.0f;
    cell (14).mods[0] = { 1, (int) P::cutoff, 74, 0.4f, false };
    cell (14)[P::humOn] = 1.0f;
    cell (14)[P::humTime] = 4.0f;
    cell (14)[P::humLevel] = 3.0f;
    cell (14)[P::humPitch] = 20.0f;
    cell (14)[P::velPitch] = 2.0f;
    cell (14)[P::velFilter] = 0.5f;
    cell (15)[P::filterOn] = 0.0f;
    cell (15)[P::filterType] = 4.0f;
    cell (15)[P::attack] = 200.0f;
    cell (15)[P::choke] = 2.0f;
    cell (15)[P::output] = 3.0f;
    cell (3)[P::output] = 1.0f;

    for (int i = 0; i < 280; ++i)
    {
        const auto t = (std::int64_t) i * 600 + (i * 13) % 17;
        const int note = 36 + (i * 7) % 25;
        s.events.push_back (noteOn (t, note, 10 + (i * 53) % 118));
        s.events.push_back (noteOff (t + 2500 + (i % 5) * 300, note));
        if (i % 9 == 0)
            s.events.push_back ({ t + 11, juce::MidiMessage::pitchWheel (1, (i * 811) % 16384) });
    }
    s.events.push_back (controller (120000, 123, 0));
    s.events.push_back (controller (150000, 120, 0));
    std::stable_sort (s.events.begin(), s.events.end(), [] (const TimedMidi& a, const TimedMidi& b) { return a.time < b.time; });

    s.frames = (std::int64_t) (4.0 * rate);
    s.settings.blockSize = 100;
    s.setUp = [] (RenderHarness& h)
    {
        for (const int c : { 7, 9, 10, 11 })
            h.snapshot().cells[(size_t) c].loop = true;
    };
    return s;
}

// The dense scene through full channel strips: three EQ bands and a level ramp, every
// saturation character with and without its tone filter, compressors with soft and hard knees
// and dry mixes, all four sends and several outputs, with modulated strip targets.
Scene stripScene()
{
    Scene s = denseScene ({}, true, 256);
    s.settings.ppq = -1.0;
    for (int c = 0; c < 8; ++c)
    {
        auto& cell = s.kit.cells[(size_t) c];
        cell[P::eqLow] = 4.0f - (float) c;
        cell[P::eqLowFreq] = 80.0f + 30.0f * (float) c;
        cell[P::eqMid] = c % 3 == 0 ? 0.0f : -3.0f;
        cell[P::eqMidQ] = 0.5f + 0.3f * (float) c;
        cell[P::eqHigh] = c % 2 == 0 ? 3.0f : 0.0f;
        cell[P::eqLevel] = (float) (c % 3) - 1.0f;
        cell[P::satDrive] = 4.0f + 3.0f * (float) c;
        cell[P::satMode] = (float) (c % 5);
        cell[P::satTone] = c < 5 ? 8000.0f : 20000.0f;
        cell[P::satMix] = 0.6f + 0.05f * (float) c;
        cell[P::satLevel] = c % 2 == 0 ? -2.0f : 0.0f;
        cell[P::compRatio] = c == 7 ? 1.0f : 2.0f + (float) c;
        cell[P::compThreshold] = -24.0f + 2.0f * (float) c;
        cell[P::compKnee] = c % 2 == 0 ? 6.0f : 0.0f;
        cell[P::compAttack] = 1.0f + 3.0f * (float) c;
        cell[P::compRelease] = 40.0f + 20.0f * (float) c;
        cell[P::compGain] = 2.0f;
        cell[P::compMix] = c % 3 == 0 ? 0.7f : 1.0f;
        cell[P::sendA] = 0.2f;
        cell[P::sendB] = c % 2 == 0 ? 0.2f : 0.0f;
        cell[P::sendC] = c % 2 == 1 ? 0.2f : 0.0f;
        cell[P::volume] = -3.0f;
        cell[P::pan] = (float) (c - 4) / 5.0f;
        cell[P::output] = (float) (c % 3);
        cell.mods[0] = { 2, (int) P::eqMid, 74, 0.1f, false };
        cell.mods[1] = { 5, (int) P::satDrive, 74, 0.2f, false };
        cell.mods[2] = { 9, (int) P::compThreshold, 74, 0.1f, false };
    }
    return s;
}

// Both tape delays and the hall fed for a second, left to fall silent, moved while silent (the
// master LFOs glide the delay time and the room size, a knob moves the delay time), woken by
// new notes and left to fall silent again.
Scene effectsScene()
{
    juce::Random noise (5);
    const auto hit = makeSample (2, 13000, 44100.0, [&noise] (int, int i)
                                 { return (noise.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / 3000.0f); });
    Scene s;
    for (int c = 0; c < 4; ++c)
        setSampleCell (s.kit, c, hit);
    s.kit.cells[0][P::sendA] = 0.5f;
    s.kit.cells[1][P::sendB] = 0.5f;
    s.kit.cells[2][P::sendC] = 0.5f;
    s.kit.cells[3][P::sendA] = 0.3f;
    s.kit.cells[3][P::sendB] = 0.3f;
    s.kit.cells[3][P::sendC] = 0.3f;
    s.kit.masterMods[0] = { 5, (int) MP::reverbSize, 74, 0.2f, false };
    s.kit.masterMods[1] = { 6, (int) MP::delayTime, 74, 0.1f, false };

    for (int i = 0; i < 24; ++i)
        s.events.push_back (noteOn ((std::int64_t) i * 2000 + (i % 3) * 7, 36 + i % 4, 60 + i));
    for (int i = 0; i < 12; ++i)
        s.events.push_back (noteOn ((std::int64_t) (100.0 * rate) + i * 1900, 36 + (i + 1) % 4, 70 + i));

    s.frames = (std::int64_t) (160.0 * rate);
    s.setUp = [] (RenderHarness& h)
    {
        auto v = [&h] (MP p) -> float& { return h.master[(size_t) p]; };
        v (MP::d1ModDepth) = 0.3f;
        v (MP::d2Mode) = 1.0f;
        v (MP::d2ToHall) = 0.3f;
        v (MP::d1Drive) = 3.0f;
        v (MP::hallDecay) = 1.0f;
        v (MP::mLfo1Rate) = 0.3f;
        v (MP::mLfo2Rate) = 0.2f;
    };
    s.changes.push_back ({ (std::int64_t) (90.0 * rate), [] (RenderHarness& h)
    {
        h.master[(size_t) MP::delayTime] = 420.0f;
        h.master[(size_t) MP::d2Time] = 250.0f;
        h.master[(size_t) MP::hallType] = 2.0f;
    } });
    return s;
}

// Sixteen drum-synth cells over every wave, noise type and filter, with FM, ring, click, drive,
// attack ramps, pitch and filter envelopes, the cell's pitch envelope and 24 dB high-pass, and
// modulated drum-synth values.
Scene drumScene()
{
    Scene s;
    for (int c = 0; c < 16; ++c)
    {
        auto& cell = s.kit.cells[(size_t) c];
        cell.source = Source::synth;
        cell[P::attack] = 0.0f;
        auto& d = cell.synth;
        d.wave1 = c % 4;
        d.wave2 = (c / 4) % 4;
        d.noiseType = c % 4;
        d.filterType = c % 3;
        d.pitch = 50.0f + 37.0f * (float) c;
        d.pitchEnv = (float) (c % 3) * 8.0f;
        d.pitchDecay = 0.03f;
        d.mix = 0.1f * (float) (c % 5);
        d.detune = (float) (c % 2) * 5.0f;
        d.fm = c % 3 == 0 ? 0.4f : 0.0f;
        d.ring = c % 4 == 1 ? 0.3f : 0.0f;
        d.noise = c % 5 == 4 ? 0.0f : 0.5f;
        d.noiseColour = 0.1f + 0.05f * (float) c;
        d.noiseDecay = 0.15f;
        d.click = (float) (c % 2) * 0.3f;
        d.cutoff = 300.0f + 700.0f * (float) c;
        d.resonance = 0.2f + 0.04f * (float) c;
        d.filterEnv = (float) (c % 3 - 1) * 0.4f;
        d.filterDecay = 0.08f;
        d.attack = c % 4 == 3 ? 0.004f : 0.0f;
        d.decay = 0.2f + 0.05f * (float) c;
        d.drive = (float) (c % 3) * 0.3f;
        d.level = -3.0f;
        d.pan = (float) (c - 8) / 8.0f;
        d.velocity = 0.5f;
        d.oscLevel = c == 7 ? 0.0f : 1.0f;
        if (c % 4 == 0)
        {
            cell[P::filterType] = 5.0f;
            cell[P::cutoff] = 150.0f;
        }
        if (c % 5 == 2)
            cell[P::pitchAmount] = 5.0f;
    }
    s.kit.cells[5].mods[0] = { 8, 1000 + (int) drum::PadParam::cutoff, 74, 0.3f, false };
    s.kit.cells[6].mods[0] = { 4, 1000 + (int) drum::PadParam::pitch, 74, 0.1f, false };
    s.kit.cells[9][P::tune] = 5.0f;
    s.events = denseSequence (0.8, rate, 16, true);
    s.frames = (std::int64_t) rate;
    return s;
}
} // namespace

TEST (EngineReference, DenseScene)
{
    checkHashes ("dense", denseScene ({}, false, 512));
}

TEST (EngineReference, DenseSceneWithoutFilters)
{
    DenseOptions o;
    o.filters = false;
    checkHashes ("dense-unfiltered", denseScene (o, false, 37));
}

TEST (EngineReference, DenseSceneModulated)
{
    DenseOptions o;
    o.modulation = true;
    checkHashes ("dense-modulated", denseScene (o, true, 512));
}

TEST (EngineReference, DenseSceneThroughFullStrips)
{
    checkHashes ("strips", stripScene());
}

TEST (EngineReference, EveryVoicePath)
{
    checkHashes ("voice-paths", voicePathScene());
}

TEST (EngineReference, DelaysAndHallFallSilentAndWake)
{
    checkHashes ("effects", effectsScene());
}

TEST (EngineReference, DrumSynthStaysWithinItsBound)
{
    const Scene scene = drumScene();
    std::vector<float> main;
    main.reserve ((size_t) (2 * scene.frames));
    render (scene, [&main] (const juce::AudioBuffer<float>& block, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            main.push_back (block.getSample (0, i));
            main.push_back (block.getSample (1, i));
        }
    });
    const auto file = referenceFile ("drum-synth.f32");

    if (recording())
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (main.data(), main.size() * sizeof (float)));
        return;
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored)) << file.getFullPathName();
    ASSERT_EQ (stored.getSize(), main.size() * sizeof (float));
    std::vector<float> reference (main.size());
    std::memcpy (reference.data(), stored.getData(), stored.getSize());

    float peak = 0.0f, worst = 0.0f;
    size_t at = 0;
    for (size_t i = 0; i < main.size(); ++i)
    {
        peak = std::max (peak, std::abs (reference[i]));
        float d = std::abs (main[i] - reference[i]);
        if (d != d)
            d = std::numeric_limits<float>::infinity();
        if (d > worst)
        {
            worst = d;
            at = i;
        }
    }
    EXPECT_GT (peak, 0.1f); // the scene sounds
    EXPECT_LE (worst, 1e-5f) << "frame " << at / 2 << (at % 2 == 0 ? " left" : " right");
}
