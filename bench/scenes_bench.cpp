// Whole-engine scenes, played through the offline render harness the engine tests use, so that
// what is timed here is what the tests check:
//
//   S1  64 sample cells (real drum recordings, stereo 44.1 kHz in memory) with every strip stage
//       on, all four sends at 0.3, both tape delays, the hall at its largest, a 6 s stereo impulse
//       in the convolution hall, the limiter on; 200 notes a second with controller and
//       pitch-bend traffic; 60 s at 48 kHz in 512-sample blocks.
//   S2  the same with 64 drum-synth cells (metal noise, FM, drive, 24 dB high-pass).
//   S3  the S1 kit at 96 kHz with host blocks of 64, 37 and 2000 while another thread swaps the
//       impulse every 5 s of audio and frees retired convolvers at 50 Hz as the processor's timer
//       does; then one hit and 60 s of silence, in which the cost has to fall back to what the
//       delays and the hall cost alone (an identical run with the convolution hall switched off).
//
// Counters: rtf = audio seconds per CPU second of the rendering thread; block times in
// microseconds of thread CPU time (mean, p99, worst) beside the block's real-time period;
// worst_vs_half = worst block ÷ half the period (above 1: one block ate more than half its
// deadline); wall_* the same in wall time, which a busy machine inflates with preemption.
// One iteration is one whole scene (each takes tens of seconds).
#include "support/AudioFixtures.h"
#include "support/RenderHarness.h"
#include "support/DenseScene.h"

#include "engine/ConvolutionHall.h"
#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "model/SampleCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numeric>
#include <thread>
#include <vector>

using namespace trova;
using namespace trova::test;

namespace
{

constexpr int numSceneCells = 64;
constexpr double sampleSeconds = 8.0;      // longer recordings are cut; drum hits rarely are
constexpr double impulseRate = 48000.0;
constexpr int impulseSeconds = 6;
constexpr double busySeconds = 60.0;
constexpr double silenceSeconds = 60.0;
constexpr double swapEverySeconds = 5.0;
constexpr double preRollSeconds = 1.0;      // voices filled and caches warm before timing starts

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}

using Clock = std::chrono::steady_clock;

// Per-block cost twice over: the rendering thread's CPU time, which is what the engine itself
// costs, and the wall time, which on a shared, loaded machine also holds the time the thread
// was not scheduled.
struct BlockTimes
{
    std::vector<double> us, wallUs;

    struct Stamp
    {
        double cpu;
        Clock::time_point wall;
    };

    static Stamp now() { return { threadCpuSeconds(), Clock::now() }; }

    void add (const Stamp& t0, const Stamp& t1)
    {
        us.push_back ((t1.cpu - t0.cpu) * 1e6);
        wallUs.push_back (std::chrono::duration<double, std::micro> (t1.wall - t0.wall).count());
    }

    static double mean (const std::vector<double>& v)
    {
        return v.empty() ? 0.0 : std::accumulate (v.begin(), v.end(), 0.0) / (double) v.size();
    }

    static double quantile (std::vector<double> v, double q)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        return v[(size_t) std::llround (q * (double) (v.size() - 1))];
    }

    static double worst (const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end()); }
};

//==============================================================================
// Real recordings from the system's drum kits, spread over all kits, as stereo 44.1 kHz.
juce::AudioBuffer<float> toStereo44k (juce::AudioFormatReader& reader)
{
    const auto frames = (int) std::min<juce::int64> (reader.lengthInSamples, (juce::int64) (sampleSeconds * reader.sampleRate));
    juce::AudioBuffer<float> raw ((int) std::max (1u, std::min (2u, reader.numChannels)), std::max (frames, 1));
    raw.clear();
    reader.read (&raw, 0, frames, 0, true, raw.getNumChannels() > 1);

    juce::AudioBuffer<float> stereo (2, raw.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, raw, std::min (c, raw.getNumChannels() - 1), 0, raw.getNumSamples());

    if (std::abs (reader.sampleRate - 44100.0) < 0.5)
        return stereo;

    const double ratio = reader.sampleRate / 44100.0;
    const int outFrames = std::max (1, (int) std::ceil (stereo.getNumSamples() / ratio));
    juce::AudioBuffer<float> padded (2, stereo.getNumSamples() + 16);
    padded.clear();
    for (int c = 0; c < 2; ++c)
        padded.copyFrom (c, 0, stereo, c, 0, stereo.getNumSamples());
    juce::AudioBuffer<float> out (2, outFrames);
    for (int c = 0; c < 2; ++c)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, padded.getReadPointer (c), out.getWritePointer (c), outFrames);
    }
    return out;
}

const std::vector<std::shared_ptr<const SampleData>>& drumRecordings()
{
    static const std::vector<std::shared_ptr<const SampleData>> samples = []
    {
        std::vector<std::shared_ptr<const SampleData>> result;
        auto files = systemDrumSamples ("wav", 100000);
        files.addArray (systemDrumSamples ("flac", 100000));
        files.sort();
        if (files.isEmpty())
            return result;

        const int stride = std::max (1, files.size() / numSceneCells);
        for (int i = 0; i < files.size() && (int) result.size() < numSceneCells; ++i)
        {
            const auto& file = files.getReference ((i * stride + i / numSceneCells) % files.size());
            std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
            if (reader == nullptr || reader->lengthInSamples < 64 || reader->sampleRate <= 0.0)
                continue;
            auto s = std::make_shared<SampleData>();
            s->buffer = toStereo44k (*reader);
            s->sampleRate = 44100.0;
            s->path = file.getFullPathName();
            s->peaks = computePeaks (s->buffer);
            result.push_back (std::move (s));
        }
        return result;
    }();
    return samples;
}

juce::AudioBuffer<float> decayingImpulse (int seed)
{
    const int n = (int) (impulseSeconds * impulseRate);
    juce::AudioBuffer<float> ir (2, n);
    juce::Random rng (seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ir.setSample (c, i, (rng.nextFloat() - 0.5f) * 0.1f * std::exp (-6.9f * (float) i / (float) n));
    return ir;
}

//==============================================================================
// Every strip stage on, the same on every cell; controllers move the mid band and the pitch.
void setStrip (Cell& cell, bool synth)
{
    cell[P::eqLow] = 3.0f;
    cell[P::eqMid] = 3.0f;
    cell[P::eqHigh] = 3.0f;
    cell[P::satMode] = 0.0f; // "Röhre"
    cell[P::satDrive] = 12.0f;
    cell[P::satTone] = 8000.0f;
    cell[P::satMix] = 0.7f;
    cell[P::compThreshold] = -20.0f;
    cell[P::compRatio] = 4.0f;
    cell[P::compKnee] = 6.0f;
    cell[P::sendA] = 0.3f;
    cell[P::sendB] = 0.3f;
    cell[P::sendC] = 0.3f;
    cell[P::sendD] = 0.3f;
    cell.mods[0] = { 2, (int) P::eqMid, 74, 0.1f, false };                              // mod wheel
    cell.mods[1] = synth ? ModSlot { 4, 1000 + (int) drum::PadParam::pitch, 74, 0.05f, false }
                         : ModSlot { 4, (int) P::tune, 74, 0.02f, false };              // pitch bend
}

Kit sampleSceneKit (const std::vector<std::shared_ptr<const SampleData>>& samples)
{
    Kit kit;
    for (int c = 0; c < numSceneCells; ++c)
    {
        setSampleCell (kit, c, samples[(size_t) c % samples.size()]);
        setStrip (kit.cells[(size_t) c], false);
    }
    return kit;
}

Kit synthSceneKit()
{
    Kit kit;
    for (int c = 0; c < numSceneCells; ++c)
    {
        auto& cell = kit.cells[(size_t) c];
        cell.source = Source::synth;
        auto& s = cell.synth;
        s.wave1 = 0;
        s.wave2 = 2;
        s.pitch = 60.0f + 12.0f * (float) c;
        s.pitchEnv = 12.0f;
        s.pitchDecay = 0.04f;
        s.mix = 0.4f;
        s.detune = 7.0f;
        s.fm = 0.5f;
        s.ring = 0.2f;
        s.noiseType = 1; // metal
        s.noise = 0.6f;
        s.noiseDecay = 0.4f;
        s.click = 0.3f;
        s.filterType = 2;
        s.cutoff = 400.0f;
        s.filterEnv = 0.3f;
        s.decay = 0.6f;
        s.drive = 0.6f;
        cell[P::filterType] = 5.0f; // "Hochpass 24"
        cell[P::cutoff] = 150.0f;
        cell[P::resonance] = 0.3f;
        cell[P::attack] = 0.0f;
        setStrip (cell, true);
    }
    return kit;
}

std::array<float, Engine::numMasterParams> sceneMaster (bool convolutionOn)
{
    std::array<float, Engine::numMasterParams> m {};
    for (int i = 0; i < Engine::numMasterParams; ++i)
        m[(size_t) i] = masterSpec ((MP) i).def;
    auto v = [&m] (MP p) -> float& { return m[(size_t) p]; };
    v (MP::d1On) = 1.0f;
    v (MP::d2On) = 1.0f;
    v (MP::d1ModDepth) = 0.3f;
    v (MP::d2ModDepth) = 0.3f;
    v (MP::d1Drive) = 6.0f;
    v (MP::d2Drive) = 6.0f;
    v (MP::hallOn) = 1.0f;
    v (MP::hallType) = 1.0f; // "Halle"
    v (MP::reverbSize) = 1.0f;
    v (MP::hallDecay) = 20.0f;
    v (MP::irOn) = convolutionOn ? 1.0f : 0.0f;
    v (MP::irLowCut) = 80.0f;
    v (MP::irHighCut) = 12000.0f;
    v (MP::limiter) = 1.0f;
    return m;
}

//==============================================================================
// The events of one host block handed to the harness: its own search over the whole sequence
// would be timed with every block.
struct Feed
{
    const std::vector<TimedMidi>& all;
    size_t next = 0;
    std::vector<TimedMidi> block;

    explicit Feed (const std::vector<TimedMidi>& sequence) : all (sequence) { block.reserve (256); }

    const std::vector<TimedMidi>& upTo (std::int64_t end)
    {
        block.clear();
        while (next < all.size() && all[next].time < end)
            block.push_back (all[next++]);
        return block;
    }
};

struct Run
{
    BlockTimes times;
    double cpuSeconds = 0.0;
    double audioSeconds = 0.0;
    double voiceBlocks = 0.0;
    std::int64_t allocations = 0;
};

// Renders [from, to) block by block, timing each host block.
void play (RenderHarness& h, Feed& feed, std::int64_t to, Run& run, bool timed)
{
    const int block = h.settings().blockSize;
    const double cpu0 = threadCpuSeconds();
    const std::int64_t from = h.position();
    const auto allocs0 = h.processAllocations;
    while (h.position() < to)
    {
        const auto n = std::min<std::int64_t> (block, to - h.position());
        const auto& events = feed.upTo (h.position() + n);
        const auto t0 = BlockTimes::now();
        h.render (events, n);
        const auto t1 = BlockTimes::now();
        if (timed)
        {
            run.times.add (t0, t1);
            int busy = 0;
            for (const auto& v : h.engine().voices)
                busy += v.active ? 1 : 0;
            run.voiceBlocks += busy;
        }
    }
    if (timed)
    {
        run.cpuSeconds += threadCpuSeconds() - cpu0;
        run.audioSeconds += (double) (to - from) / h.settings().sampleRate;
        const auto a = h.processAllocations - allocs0;
        run.allocations += (std::int64_t) (a.allocations + a.deallocations + a.mallocs + a.frees);
    }
}

void report (benchmark::State& state, const Run& run, double rate, int block)
{
    const double period = block / rate * 1e6;
    state.counters["rtf"] = run.audioSeconds / std::max (1e-9, run.cpuSeconds);
    state.counters["voices"] = run.voiceBlocks / (double) std::max<size_t> (1, run.times.us.size());
    const auto& t = run.times;
    state.counters["mean_us"] = BlockTimes::mean (t.us);
    state.counters["p99_us"] = BlockTimes::quantile (t.us, 0.99);
    state.counters["worst_us"] = BlockTimes::worst (t.us);
    state.counters["period_us"] = period;
    state.counters["worst_vs_half"] = BlockTimes::worst (t.us) / (0.5 * period);
    state.counters["wall_p99_us"] = BlockTimes::quantile (t.wallUs, 0.99);
    state.counters["wall_worst_us"] = BlockTimes::worst (t.wallUs);
    state.counters["allocs"] = (double) run.allocations;
}

//==============================================================================
void busyScene (benchmark::State& state, bool synth)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    Kit kit;
    if (synth)
        kit = synthSceneKit();
    else
    {
        const auto& samples = drumRecordings();
        if (samples.empty())
        {
            state.SkipWithError ("no drum recordings under /usr/share/hydrogen (package hydrogen-data)");
            return;
        }
        kit = sampleSceneKit (samples);
    }

    const auto seq = denseSequence (preRollSeconds + busySeconds + 1.0, rate, numSceneCells, true);
    const juce::ScopedNoDenormals noDenormals; // as the audio callback runs

    for (auto _ : state)
    {
        state.PauseTiming();
        RenderSettings s { rate, block };
        s.keepOutput = false;
        RenderHarness h (kit, s);
        h.master = sceneMaster (true);
        h.engine().convolutionHall.setImpulse (decayingImpulse (42), impulseRate);
        Feed feed (seq);
        Run run;
        play (h, feed, (std::int64_t) (preRollSeconds * rate), run, false);
        state.ResumeTiming();

        play (h, feed, (std::int64_t) ((preRollSeconds + busySeconds) * rate), run, true);
        report (state, run, rate, block);
    }
}

void S1_SampleCells (benchmark::State& state) { busyScene (state, false); }
void S2_SynthCells (benchmark::State& state) { busyScene (state, true); }

//==============================================================================
// The processor's side of the convolution hall, on a thread of its own: a sample-pool job that
// installs a new impulse when asked, and the 50 Hz timer that frees retired convolvers.
struct ImpulseSwapper
{
    ConvolutionHall& hall;
    juce::AudioBuffer<float> impulses[2] { decayingImpulse (42), decayingImpulse (43) };
    std::atomic<int> requested { 0 };
    std::atomic<bool> stop { false };
    std::atomic<int> done { 0 };
    std::atomic<std::int64_t> buildMicros { 0 };
    std::thread thread;

    explicit ImpulseSwapper (ConvolutionHall& h) : hall (h)
    {
        thread = std::thread ([this]
        {
            while (! stop.load())
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
                hall.releaseRetired();
                while (done < requested.load())
                {
                    juce::AudioBuffer<float> copy (impulses[(done.load() + 1) % 2]);
                    const auto t0 = Clock::now();
                    hall.setImpulse (std::move (copy), impulseRate);
                    buildMicros += std::chrono::duration_cast<std::chrono::microseconds> (Clock::now() - t0).count();
                    ++done;
                }
            }
            hall.releaseRetired();
        });
    }

    ~ImpulseSwapper()
    {
        stop.store (true);
        thread.join();
    }
};

// Per-second mean block cost over a stretch of blocks of one run.
std::vector<double> perSecondMeans (const BlockTimes& t, int blocksPerSecond)
{
    std::vector<double> means;
    for (size_t i = 0; i + (size_t) blocksPerSecond <= t.us.size(); i += (size_t) blocksPerSecond)
        means.push_back (std::accumulate (t.us.begin() + (long) i, t.us.begin() + (long) i + blocksPerSecond, 0.0)
                         / blocksPerSecond);
    return means;
}

// One hit, then silence, block by block: when did the convolution hall fall asleep, and what
// does a block cost afterwards.
struct Tail
{
    BlockTimes times;
    double asleepAfter = -1.0;  // seconds after the hit
    double voicesEndedAt = -1.0; // seconds after the hit when no voice sounded any more
};

Tail hitAndSilence (RenderHarness& h, double rate)
{
    Tail tail;
    const auto start = h.position();
    const std::vector<TimedMidi> hit { noteOn (start, 36, 110) };
    Feed feed (hit);
    const int block = h.settings().blockSize;
    const auto end = start + (std::int64_t) (silenceSeconds * rate);
    while (h.position() < end)
    {
        const auto n = std::min<std::int64_t> (block, end - h.position());
        const auto& events = feed.upTo (h.position() + n);
        const auto t0 = BlockTimes::now();
        h.render (events, n);
        tail.times.add (t0, BlockTimes::now());
        const double after = (double) (h.position() - start) / rate;
        if (tail.asleepAfter < 0.0 && h.engine().convolutionHall.idle)
            tail.asleepAfter = after;
        if (tail.voicesEndedAt < 0.0
            && std::none_of (h.engine().voices.begin(), h.engine().voices.end(), [] (const auto& v) { return v.active; }))
            tail.voicesEndedAt = after;
    }
    return tail;
}

void S3_HighRateSwaps (benchmark::State& state)
{
    constexpr double rate = 96000.0;
    const int block = (int) state.range (0);

    const auto& samples = drumRecordings();
    if (samples.empty())
    {
        state.SkipWithError ("no drum recordings under /usr/share/hydrogen (package hydrogen-data)");
        return;
    }
    const Kit kit = sampleSceneKit (samples);
    const auto seq = denseSequence (preRollSeconds + busySeconds + 1.0, rate, numSceneCells, true);
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        state.PauseTiming();
        RenderSettings s { rate, block };
        s.keepOutput = false;

        // The twin: the same engine with the convolution hall switched off; its cost after the
        // hit is what the delays and the hall cost alone.
        RenderHarness twin (kit, s);
        twin.master = sceneMaster (false);
        twin.engine().convolutionHall.setImpulse (decayingImpulse (42), impulseRate);
        const Tail baseline = hitAndSilence (twin, rate);

        RenderHarness h (kit, s);
        h.master = sceneMaster (true);
        h.engine().convolutionHall.setImpulse (decayingImpulse (42), impulseRate);
        Feed feed (seq);
        Run run;
        play (h, feed, (std::int64_t) (preRollSeconds * rate), run, false);
        state.ResumeTiming();

        // Impulses the audio thread actually took over (each one crossfaded in while busy).
        int takeovers = 0;
        const Convolver* playing = h.engine().convolutionHall.current.get();
        h.afterBlock = [&] (std::int64_t)
        {
            const Convolver* now = h.engine().convolutionHall.current.get();
            takeovers += now != playing ? 1 : 0;
            playing = now;
        };

        int swapsAsked = 0;
        {
            ImpulseSwapper swapper (h.engine().convolutionHall);
            const auto busyEnd = (std::int64_t) ((preRollSeconds + busySeconds) * rate);
            const auto swapEvery = (std::int64_t) (swapEverySeconds * rate);
            auto nextSwap = h.position() + swapEvery;
            while (h.position() < busyEnd)
            {
                const auto stretchEnd = std::min (busyEnd, nextSwap);
                play (h, feed, stretchEnd, run, true);
                if (h.position() >= nextSwap)
                {
                    swapper.requested.store (++swapsAsked); // one atomic store: all the audio side does
                    nextSwap += swapEvery;
                }
            }
            report (state, run, rate, block);

            // Let the last swap finish before the silence is judged.
            while (swapper.done < swapsAsked)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            state.counters["build_ms"] = (double) swapper.buildMicros.load() * 1e-3 / std::max (1, swapsAsked);
        }
        state.counters["swaps"] = swapsAsked;

        const Tail tail = hitAndSilence (h, rate);
        state.counters["takeovers"] = takeovers;
        const int blocksPerSecond = std::max (1, (int) (rate / block));
        const auto tailMeans = perSecondMeans (tail.times, blocksPerSecond);
        const auto baseMeans = perSecondMeans (baseline.times, blocksPerSecond);
        const auto lastHalf = [] (const std::vector<double>& m)
        {
            if (m.empty())
                return 0.0;
            const auto from = m.begin() + (long) (m.size() / 2);
            return std::accumulate (from, m.end(), 0.0) / (double) (m.end() - from);
        };
        state.counters["tail1s_us"] = tailMeans.empty() ? 0.0 : tailMeans.front();
        state.counters["asleep_us"] = lastHalf (tailMeans);
        state.counters["baseline_us"] = lastHalf (baseMeans);
        state.counters["asleep_vs_base"] = lastHalf (tailMeans) / std::max (1e-9, lastHalf (baseMeans));
        state.counters["asleep_after_s"] = tail.asleepAfter;
        state.counters["voices_end_s"] = tail.voicesEndedAt;
        state.counters["silence_worst_us"] = BlockTimes::worst (tail.times.us);
    }
}

} // namespace

BENCHMARK (S1_SampleCells)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (S2_SynthCells)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (S3_HighRateSwaps)->Arg (64)->Arg (37)->Arg (2000)->Iterations (1)->Unit (benchmark::kSecond);

BENCHMARK_MAIN();
