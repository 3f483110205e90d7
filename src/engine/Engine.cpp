/*
 * Turns a block of MIDI into audio by splitting the block at each event: the voices render up to
 * the event's sample position, the event is applied, and rendering goes on from there. Notes claim
 * slots in a fixed voice pool, and voices write into a stereo buffer per cell. After the last
 * event each sounding, unmuted cell runs through its strip into the output buses and the four
 * stereo sends, and the master chain then works on bus 0. prepare sizes the buffers that process
 * relies on. Values meant for readers outside the block are kept in relaxed atomics.
 */
#include "engine/Engine.h"

#include "model/MasterParams.h"

#include <algorithm>
#include <cmath>

namespace trova
{

namespace
{
inline float param (const EngineKit::EngineCell& c, P p) noexcept { return c.params[(size_t) p]; }
// Switches are stored as floats like every other parameter, so 0.5 is the boundary between off and
// on.
inline bool isOn (float v) noexcept { return v >= 0.5f; }

// Amplitude gain, so -20 dB gives 0.1. From -100 dB down the result is exactly 0, not merely a
// tiny number.
inline float decibelsToGain (float dB) noexcept
{
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}
} // namespace

Engine::Engine()
{
    for (auto& p : playheads)
        p.store (-1.0f, std::memory_order_relaxed);
    for (auto& h : hitCounts)
        h.store (0, std::memory_order_relaxed);
    for (auto& g : compGr)
        g.store (0.0f, std::memory_order_relaxed);
    // Until the first block publishes real values, readers see each master parameter at its
    // default.
    for (int i = 0; i < numMasterParams; ++i)
        masterValues[(size_t) i].store (masterSpec ((MP) i).def, std::memory_order_relaxed);

    // Sized for the usual device so that a process() before prepare() has buffers to write.
    prepare (44100.0, 512);
}

void Engine::prepare (double newSampleRate, int samplesPerBlock)
{
    // Zero, negative, infinite and NaN rates fall back to 44100, because the rate is handed on to
    // every voice and master effect.
    const double rate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    // At least 512 samples even for small devices. process clamps its length to this size, so the
    // buffers can't be overrun.
    const int b = std::max (512, samplesPerBlock);

    sampleRate = rate;
    maxBlock = b;

    for (auto& v : voices)
        v.drum.prepare (rate); // at least 8 kHz, stopped, coefficients for the rate

    // Cell c owns channels 2c and 2c+1. Memory is reallocated only when the size differs, so
    // preparing again with the same block size keeps the buffers.
    if (cellBuffers.getNumChannels() != 2 * numCells || cellBuffers.getNumSamples() != b)
        cellBuffers.setSize (2 * numCells, b);
    // Four stereo pairs: 0/1 feed the hall, 2/3 and 4/5 the two tape delays, 6/7 the convolution
    // hall.
    if (sendBuffers.getNumChannels() != 8 || sendBuffers.getNumSamples() != b)
        sendBuffers.setSize (8, b);
    if (hallInput.getNumChannels() != 2 || hallInput.getNumSamples() != b)
        hallInput.setSize (2, b);
    cellBuffers.clear(); // no-ops on buffers already flagged clear
    sendBuffers.clear();
    hallInput.clear();

    // Master chain prepare joins here: tape delays, hall, convolution hall, limiter and volume.
    delay1.prepare (rate);
    delay2.prepare (rate);
    hall.prepare (rate);
    convolutionHall.prepare (rate, b);
    masterEq.reset();
    limiter.prepare (rate);
    masterVolume.prepare (rate);

    // No sound survives a prepare: positions and stage times belong to the old rate. Resetting the
    // pointer also gives up the voice's share in its sample.
    for (auto& v : voices)
    {
        v.active = false;
        v.sample.reset();
    }
    for (auto& cs : cellState)
    {
        cs.activeThisBlock = false;
        cs.strip.reset();
    }
    ModMatrix::warmUp(); // the range tables are built here, never on the audio thread
    for (auto& p : playheads)
        p.store (-1.0f, std::memory_order_relaxed);
}

// --- modulation matrix ------------------------------------------------------------------------
void Engine::applyMods (std::array<float, kNumParams>& out, const std::array<float, kNumParams>& base,
                        const std::array<ModSlot, kNumModSlots>& slots, const ModSources& src,
                        bool stripTargets) const noexcept
{
    // Joins the sources of one voice or cell with the controllers shared by the whole engine.
    // startVoice passes false for stripTargets, runStrip passes true, so the two kinds of target
    // are handled at different times.
    ModMatrix::applyCell (out, base, slots, src, { modWheel, aftertouch, pitchBend, ccValues.data() }, stripTargets);
}

// The result goes to out and base stays as it is, so the next hit starts again from the kit's own
// sound.
void Engine::applySynthMods (drum::PadParams& out, const drum::PadParams& base,
                             const std::array<ModSlot, kNumModSlots>& slots, const ModSources& src) const noexcept
{
    ModMatrix::applySynth (out, base, slots, src, { modWheel, aftertouch, pitchBend, ccValues.data() });
}

// --- block processing --------------------------------------------------------------------------
void Engine::process (const EngineKit& kit, const juce::MidiBuffer& midi, const Outputs& outs,
                      int numSamples, const MasterValues& master)
{
    // Decaying filter and reverb tails sink into denormal numbers, which can be very slow to
    // compute; they are flushed to zero for this scope.
    const juce::ScopedNoDenormals noDenormals;

    const int n = juce::jlimit (0, maxBlock, numSamples);
    // Written as a negated comparison so that NaN, which fails every comparison, is caught along
    // with zero and negative tempos.
    if (! (bpm > 0.0) || ! std::isfinite (bpm))
        bpm = 120.0;

    for (auto& cs : cellState)
        cs.activeThisBlock = false;

    // Only cells with a voice carried over from the last block are cleared here. The other buffers
    // may hold old audio; that does no harm, since their strips don't run, and noteOn clears them
    // before a new voice writes.
    if (! cellBuffers.hasBeenCleared())
        for (const auto& v : voices)
            if (v.active)
            {
                cellBuffers.clear (2 * v.cell, 0, n);
                cellBuffers.clear (2 * v.cell + 1, 0, n);
            }

    if (! sendBuffers.hasBeenCleared())
    {
        // Clearing the whole buffer also sets its cleared flag, which lets later blocks skip this
        // work and the hall input copy. Clearing channel by channel zeroes the samples but leaves
        // the flag unset.
        if (n == sendBuffers.getNumSamples())
            sendBuffers.clear();
        else
            for (int ch = 0; ch < 8; ++ch)
                sendBuffers.clear (ch, 0, n);
    }

    // Everything before r has been rendered. With one event at 100 in a block of 512, the voices
    // render 0 to 100, the event takes effect, and 100 to 512 follows.
    int r = 0;
    for (const auto meta : midi)
    {
        if (meta.numBytes < 1)
            continue;
        const auto* d = meta.data;
        // Only the upper four bits are kept, so messages on all 16 MIDI channels are treated
        // alike.
        const int type = d[0] & 0xF0;
        const int d1 = meta.numBytes > 1 ? (d[1] & 0x7F) : 0;
        const int d2 = meta.numBytes > 2 ? (d[2] & 0x7F) : 0;
        const bool handled = type == 0x80 || type == 0x90 || type == 0xA0 || type == 0xB0 || type == 0xD0
                          || type == 0xE0;
        // Ignored messages leave before the split below, so program changes or clock bytes don't
        // cut the block into more pieces.
        if (! handled || d[0] >= 0xF0)
            continue;

        // An event at or past the end lands on n: it is applied after the whole block has been
        // rendered, and a note started there is first heard in the next block.
        const int p = juce::jlimit (0, n, meta.samplePosition);
        if (r < p)
        {
            renderActiveVoices (kit, r, p);
            r = p;
        }

        switch (type)
        {
            // Key pressure and channel pressure share one value; the key number of the former is
            // ignored.
            case 0xA0: aftertouch = (float) d2 / 127.0f; break;
            case 0xD0: aftertouch = (float) d1 / 127.0f; break;
            case 0xB0:
                ccValues[(size_t) d1] = (float) d2 / 127.0f;
                if (d1 == 1)
                    modWheel = ccValues[1];
                break;
            case 0xE0:
                // The 14-bit value has its centre at 8192. The top, 16383, gives exactly 1, while
                // 0 gives slightly less than -1 and is therefore clamped.
                pitchBend = juce::jlimit (-1.0f, 1.0f, (float) ((d2 * 128 + d1) - 8192) / 8191.0f);
                break;
            default: break;
        }

        // startVoice adds this to sampleCounter to get the absolute position of the hit.
        eventOffset = p;

        // A note-on with velocity 0 counts as a note-off, as MIDI defines it. Controllers 120 (all
        // sound off) and 123 (all notes off) both fade every voice.
        if (type == 0x90 && d2 > 0)
            noteOn (kit, d1, d2, n);
        else if (type == 0x80 || type == 0x90)
            noteOff (kit, d1);
        else if (type == 0xB0 && (d1 == 120 || d1 == 123))
            fadeAll();
    }

    if (r < n)
        renderActiveVoices (kit, r, n);

    // --- cell strips and buses
    for (int c = 0; c < numCells; ++c)
        if (cellState[(size_t) c].activeThisBlock && ! kit.cells[(size_t) c].muted)
            runStrip (kit.cells[(size_t) c], c, n, outs);

    // Must follow the strips, which fill the main bus and the sends that it reads.
    runMasterChain (kit, n, outs, master);

    updatePlayheads();
    // Advanced only at the end, so that during the block sampleCounter plus eventOffset is the
    // position of the current event.
    sampleCounter += n;
    eventOffset = 0;
}

// The cell is marked before rendering, so a voice that ends within this span still gets its strip
// run. The mark also tells noteOn that the buffer already holds audio of this block.
void Engine::renderActiveVoices (const EngineKit& kit, int from, int to) noexcept
{
    for (auto& v : voices)
        if (v.active)
        {
            cellState[(size_t) v.cell].activeThisBlock = true;
            renderVoice (v, kit.cells[(size_t) v.cell], from, to - from);
        }
}

// The stage test keeps a repeated note-off from restarting a release. The release starts from the
// level reached so far, so a note let go during its attack doesn't jump.
void Engine::noteOff (const EngineKit& kit, int note) noexcept
{
    for (auto& v : voices)
        if (v.active && v.note == note && v.ampStage < Voice::releaseStage
            && isOn (param (kit.cells[(size_t) v.cell], P::envMode))) // One-Shot ignores note-off
        {
            v.releaseLevel = v.level;
            v.ampStage = Voice::releaseStage;
            v.stageTime = 0.0;
        }
}

// Unlike noteOff this doesn't look at the envelope mode, so One-Shot voices stop too. Voices
// already fading are left alone.
void Engine::fadeAll() noexcept
{
    for (auto& v : voices)
        if (v.active && v.ampStage < Voice::fadeStage)
            v.startFade();
}

void Engine::fadeCell (int c) noexcept
{
    for (auto& v : voices)
        if (v.active && v.cell == c && v.ampStage < Voice::fadeStage)
            v.startFade();
}

// For each cell on the note, the hit has to pass the layer and velocity tests first. Only then
// does it choke other cells, make room within the cell's voice limit and take a slot, so a
// rejected hit silences nothing.
void Engine::noteOn (const EngineKit& kit, int note, int rawVelocity, int n) noexcept
{
    const auto& cellsOfNote = kit.noteMap[(size_t) (note & 0x7F)];
    if (cellsOfNote.empty())
        return;

    // A cell that starts sounding in this block needs a clean buffer before its first voice writes.
    if (! cellBuffers.hasBeenCleared())
        for (const int c : cellsOfNote)
        {
            // Its buffer already holds audio from earlier in this block, which clearing would
            // erase.
            if (cellState[(size_t) c].activeThisBlock)
                continue;
            bool playing = false;
            // A cell with an active voice had its buffer cleared at the start of process.
            for (const auto& v : voices)
                playing = playing || (v.active && v.cell == c);
            if (! playing)
            {
                // All n samples are cleared, not just those from the event on, because the strip
                // later processes the full block.
                cellBuffers.clear (2 * c, 0, n);
                cellBuffers.clear (2 * c + 1, 0, n);
            }
        }

    const int vel = juce::jlimit (1, 127, juce::roundToInt ((float) rawVelocity / 127.0f * 127.0f));
    const float velocity = (float) vel / 127.0f;

    for (const int c : cellsOfNote)
    {
        const auto& cell = kit.cells[(size_t) c];
        auto& cs = cellState[(size_t) c];
        // Counted before the tests below, so hits that end up silent are included.
        hitCounts[(size_t) c].fetch_add (1, std::memory_order_relaxed);

        std::array<int, maxCandidates> candidates {};
        int numCandidates = 0;
        // Layers may overlap in velocity; all that match, up to maxCandidates, take turns below.
        for (int i = 0; i < (int) cell.layers.size() && numCandidates < maxCandidates; ++i)
            if (cell.layers[(size_t) i].velLow <= vel && vel <= cell.layers[(size_t) i].velHigh)
                candidates[(size_t) numCandidates++] = i;
        // A synth cell needs no layer, so an empty list rejects only sample cells.
        if (numCandidates == 0 && ! cell.isSynth)
            continue;

        const float rangeA = param (cell, P::velRangeLow), rangeB = param (cell, P::velRangeHigh);
        // The two limits may be set in either order: 100 and 20 mean the range 20 to 100.
        const int lo = juce::roundToInt (std::min (rangeA, rangeB));
        const int hi = juce::roundToInt (std::max (rangeA, rangeB));
        if (vel < lo || vel > hi)
            continue;

        const float f = std::max (param (cell, P::velFade), 0.0f);
        float w = 1.0f;
        // Within the range, the weight climbs linearly over f + 1 velocity steps from each edge.
        // With lo = 40 and f = 9, velocity 40 gives 0.1 and velocity 49 reaches 1.
        if (f >= 0.5f)
        {
            // No fade at a limit that lies at the end of the velocity scale, since nothing lies
            // beyond it to fade into.
            if (lo >= 2)
                w = std::min (w, (float) (vel - lo + 1) / (f + 1.0f));
            if (hi < 127)
                w = std::min (w, (float) (hi - vel + 1) / (f + 1.0f));
            // The sine turns a weight of 0.5 into about 0.707, so two cells with complementary
            // weights keep their summed power constant.
            w = std::sin (std::min (w, 1.0f) * juce::MathConstants<float>::halfPi); // equal-power edge
        }
        if (! (w > 0.0f))
            continue;

        const EngineKit::EngineLayer* layer = nullptr;
        if (! cell.isSynth)
        {
            // The counter moves only for hits that passed every test, so silent ones don't use up
            // a turn. With three candidates, counts 0, 1, 2, 3 pick the first, second, third and
            // first again.
            const std::uint32_t x = cs.roundRobin++;
            layer = &cell.layers[(size_t) candidates[(size_t) (x % (std::uint32_t) numCandidates)]];
        }

        // Group 0 means no choking. Voices of the cell itself are left to its voice limit below.
        const int group = juce::roundToInt (param (cell, P::choke));
        if (group >= 1)
            for (auto& v : voices)
                if (v.active && v.cell != c && v.ampStage < Voice::fadeStage
                    && juce::roundToInt (param (kit.cells[(size_t) v.cell], P::choke)) == group)
                    v.startFade();

        // Fades the oldest voice until one place is free. With a limit of 2 and two voices
        // sounding, one is faded and the new hit makes two again. Fading voices aren't counted, so
        // the loop relies on startFade moving the voice to the fade stage.
        const int maxVoices = juce::roundToInt (param (cell, P::voices));
        for (;;)
        {
            int count = 0;
            Voice* oldest = nullptr;
            for (auto& v : voices)
                if (v.active && v.cell == c && v.ampStage < Voice::fadeStage)
                {
                    ++count;
                    if (oldest == nullptr || v.serial < oldest->serial)
                        oldest = &v;
                }
            // The null test ends the loop for a limit of 0 or less, when there is nothing left to
            // fade.
            if (count >= maxVoices && oldest != nullptr)
                oldest->startFade();
            else
                break;
        }

        // A voice in its fade is still active and keeps its slot until it has finished.
        Voice* voice = nullptr;
        for (auto& v : voices)
            if (! v.active)
            {
                voice = &v;
                break;
            }
        if (voice == nullptr) // all busy: the oldest is taken over at once, without a fade
        {
            voice = &voices[0];
            for (auto& v : voices)
                if (v.serial < voice->serial)
                    voice = &v;
        }

        startVoice (*voice, kit, c, note, velocity, w, layer);
    }
}

// Sets every per-note value afresh, as the slot may carry the state of an earlier note. For a
// sample cell layer must not be null; noteOn passes null only for synth cells. The LFO and
// envelope start levels come first because the note-time modulation reads them.
void Engine::startVoice (Voice& v, const EngineKit& kit, int c, int note, float velocity, float w,
                         const EngineKit::EngineLayer* layer) noexcept
{
    const auto& cell = kit.cells[(size_t) c];
    const auto& P_ = cell.params;
    auto& cs = cellState[(size_t) c];

    v.velocity = velocity;
    v.random = 2.0f * random.nextFloat() - 1.0f;
    v.holdValue = 2.0f * random.nextFloat() - 1.0f;
    v.lfoPhase = 0.0f;
    switch (juce::roundToInt (param (cell, P::lfoShape)))
    {
        case 1:
        case 2: v.lfoValue = -1.0f; break;
        case 3: v.lfoValue = 1.0f; break;
        case 4: v.lfoValue = v.holdValue; break;
        default: v.lfoValue = 0.0f; break;
    }
    v.cell = c;
    // Hands over the absolute sample position of the hit, so the LFO can follow running time in
    // place of the fresh start set above.
    if (isOn (param (cell, P::lfoPhaseMode)))
        freeLfo (v, P_, sampleCounter + eventOffset);
    // With no attack the envelope already stands at full level, and the modulation at note time
    // must see that 1.
    v.modEnvLevel = param (cell, P::modAttack) <= 0.0f ? 1.0f : 0.0f;
    v.filterEnvLevel = param (cell, P::fEnvAttack) <= 0.0f ? 1.0f : 0.0f;
    v.modEnvReleasedAt = -1.0;
    v.filterEnvReleasedAt = -1.0;
    cs.stripSources.velocity = velocity;
    cs.stripSources.random = v.random;

    // Modulation at note time only moves the sample range.
    std::array<float, kNumParams> N = P_;
    const float modEnvVel = param (cell, P::modEnvVel);
    // modEnvVel blends from no velocity influence to full: at 0.5, a hit of velocity 0.5 scales
    // the envelope by 0.75.
    const ModSources noteSources { velocity, v.random, v.modEnvLevel * (modEnvVel * velocity + 1.0f - modEnvVel),
                                   v.lfoValue, 0.0f };
    if (cell.hasAudioMods)
        applyMods (N, P_, cell.mods, noteSources, false);

    v.active = true;
    v.note = note;

    if (cell.isSynth)
    {
        v.isSynth = true;
        // Drops the sample of an earlier note in this slot. Without one, updatePlayheads reports
        // no position for the voice.
        v.sample.reset();
        // Stepping the counter gives successive hits different noise. Zero is replaced, as the
        // generator would stay stuck on it.
        synthSeedCounter += 0x9E3779B9u;
        const std::uint32_t seed = synthSeedCounter != 0 ? synthSeedCounter : 0x1234567u;

        // A copy, so that modulation changes this hit and not the kit.
        drum::PadParams pad = cell.synth;
        if (cell.hasSynthMods)
            applySynthMods (pad, cell.synth, cell.mods, noteSources);

        // Start state: velocity and pitch ratio 1, phases and filter 0, the five decays at 1, the
        // attack ramp at 1 for attacks up to 0.5 ms; then the coefficients.
        v.drum.start (pad, seed);
        v.start = v.end = 0.0;
    }
    else
    {
        const double len = (double) layer->sample->buffer.getNumSamples();
        const double a = len * (double) N[(size_t) P::start];
        const double b = len * (double) N[(size_t) P::end];
        // Start and end are fractions of the sample and may be swapped: 0.8 and 0.3 of 1000
        // samples give 300 to 800.
        v.start = std::min (a, b);
        v.end = std::max (a, b);
        // Keeps at least 16 samples to play, unless the sample itself ends sooner: a start at 995
        // of 1000 leaves 5.
        if (v.end - v.start < 16.0)
            v.end = std::min (len, v.start + 16.0);
        v.isSynth = false;
        v.sample = layer->sample; // the snapshot and the cache still hold the old one: nothing is freed
    }

    v.reverse = isOn (param (cell, P::reverse));
    // The end is exclusive, so reverse playback begins one sample before it.
    v.pos = v.reverse ? v.end - 1.0 : v.start;

    const float velVolume = param (cell, P::velVolume);
    // velVolume blends between a constant level and the velocity curve. At velocity 0.5 the gain
    // is 1 for an amount of 0 and about 0.33 for an amount of 1, each times the range fade w.
    v.gain = w * ((std::pow (velocity, 1.6f) - 1.0f) * velVolume + 1.0f);
    v.pitch = param (cell, P::velPitch) * velocity;
    // Pitch is in semitones: note 38 on root 36 adds 2. A negative root note turns key tracking
    // off.
    if (isOn (param (cell, P::keyTrack)) && cell.rootNote >= 0)
        v.pitch += (float) (note - cell.rootNote);
    // Full velocity leaves the cutoff factor at 1. Softer hits lower it by up to five octaves:
    // velocity 0.5 at full amount gives 2^-2.5, about 0.18.
    v.filterScale = std::exp2 ((1.0f - velocity) * (-5.0f * param (cell, P::velFilter)));
    v.delay = 0;

    if (isOn (param (cell, P::humOn)))
    {
        const float humLevel = param (cell, P::humLevel);
        if (humLevel > 0.0f)
        {
            // The sum of two uniform numbers less 1 lies within -1 to 1 and gathers around 0, so
            // small deviations are more common than large ones. Here it scales an amount in
            // decibels: 3 dB with t = -0.5 gives a gain of about 0.84.
            const float t = random.nextFloat() + random.nextFloat() - 1.0f;
            v.gain *= decibelsToGain (humLevel * t);
        }
        const float humPitch = param (cell, P::humPitch);
        if (humPitch > 0.0f)
        {
            const float t = random.nextFloat() + random.nextFloat() - 1.0f;
            // The amount is in cents, hence the division to reach semitones.
            v.pitch += humPitch * t / 100.0f;
        }
        const float humFilter = param (cell, P::humFilter);
        if (humFilter > 0.0f)
        {
            const float t = random.nextFloat() + random.nextFloat() - 1.0f;
            // Here the amount is in octaves.
            v.filterScale *= std::exp2 (humFilter * t);
        }
        const float humTime = param (cell, P::humTime);
        if (humTime > 0.0f)
        {
            // One uniform number, since a hit can only be late, not early. With 10 ms at 48000 Hz,
            // u = 0.5 delays it by 240 samples.
            const float u = random.nextFloat();
            v.delay = juce::roundToInt (sampleRate * (double) humTime * (double) u / 1000.0);
        }
    }

    v.ampStage = Voice::attackStage;
    v.stageTime = 0.0;
    v.level = 0.0f;
    v.releaseLevel = 0.0f;
    // Serials only count up: noteOn looks for the lowest to find the oldest voice, updatePlayheads
    // for the highest to find the newest.
    v.serial = ++voiceSerial;
    v.noteTime = 0.0;
    // Left as it was, the filter memory of the slot's previous note would leak into this one.
    v.filterState = {};
    v.modEnvReleaseLevel = 0.0f;
    v.filterEnvReleaseLevel = 0.0f;
}

// --- channel strip ----------------------------------------------------------------------------
void Engine::runStrip (const EngineKit::EngineCell& cell, int c, int n, const Outputs& outs) noexcept
{
    auto& cs = cellState[(size_t) c];

    // The strip targets move once per block, from the sources the cell's latest voice left.
    std::array<float, kNumParams> modulated;
    if (cell.hasAudioMods)
        applyMods (modulated, cell.params, cell.mods, cs.stripSources, true);
    // modulated is filled only when the cell has audio modulation, so this choice has to test the
    // same flag.
    const auto& q = cell.hasAudioMods ? modulated : cell.params;

    float* left = cellBuffers.getWritePointer (2 * c);
    float* right = cellBuffers.getWritePointer (2 * c + 1);
    compGr[(size_t) c].store (cs.strip.process (q, sampleRate, left, right, n), std::memory_order_relaxed);

    // Only a cell that sends touches the send buffer, so that it stays flagged clear otherwise.
    const bool sends = q[(size_t) P::sendA] > 0.0f || q[(size_t) P::sendB] > 0.0f
                    || q[(size_t) P::sendC] > 0.0f || q[(size_t) P::sendD] > 0.0f;
    std::array<float*, 8> sendChannels {};
    // Asking for a write pointer unsets the buffer's cleared flag, even if nothing is written, so
    // it's done only for a cell that sends. The decision uses the modulated amounts, so modulation
    // alone can open a send.
    if (sends)
        for (int ch = 0; ch < 8; ++ch)
            sendChannels[(size_t) ch] = sendBuffers.getWritePointer (ch);
    ChannelStrip::route (q, left, right, n, outs, sends ? sendChannels.data() : nullptr);
}

// --- master chain seam -------------------------------------------------------------------------
void Engine::runMasterChain (const EngineKit& kit, int n, const Outputs& outs, const MasterValues& master) noexcept
{
    // 1. Master LFOs (from the host values, never the modulated ones), then master modulation.
    const auto hostValue = [&master] (MP p) noexcept { return master[(size_t) p]; };
    // Both LFOs move once per block, by n samples, and share the engine's random generator with
    // the voices.
    const float lfo1 = masterLfo1.advance (hostValue (MP::mLfo1Rate), hostValue (MP::mLfo1Sync), hostValue (MP::mLfo1Shape),
                                           n, sampleRate, bpm, random);
    const float lfo2 = masterLfo2.advance (hostValue (MP::mLfo2Rate), hostValue (MP::mLfo2Sync), hostValue (MP::mLfo2Shape),
                                           n, sampleRate, bpm, random);
    MasterValues modulated;
    ModMatrix::applyMaster (modulated, master, kit.masterMods, kit.hasMasterMods,
                            { modWheel, aftertouch, pitchBend, ccValues.data() }, lfo1, lfo2);

    // 2. The hall's input: send A, to which the tape delays add their hall feed.
    if (sendBuffers.hasBeenCleared())
        hallInput.clear();
    else
        for (int ch = 0; ch < 2; ++ch)
            hallInput.copyFrom (ch, 0, sendBuffers, ch, 0, n);

    // 3. Tape delay 1 (sends 2/3) and 2 (sends 4/5) into Main and hallInput; FdnHall on hallInput
    //    into Main; the convolution send path on sends 6/7 into Main; master EQ, volume and Limiter
    //    in place on Main (limiterGr, limiterActive). Buses 1..15 stay dry.
    float* mainL = outs[0][0];
    float* mainR = outs[0][1];
    // Without a complete main pair the effects are skipped, but the parameter values below are
    // still published.
    if (mainL != nullptr && mainR != nullptr && n > 0)
    {
        float* hallL = hallInput.getWritePointer (0);
        float* hallR = hallInput.getWritePointer (1);
        // Both delays must run before the hall, because they add their feed to its input.
        delay1.process (sendBuffers.getReadPointer (2), sendBuffers.getReadPointer (3), mainL, mainR,
                        hallL, hallR, n, modulated, bpm);
        delay2.process (sendBuffers.getReadPointer (4), sendBuffers.getReadPointer (5), mainL, mainR,
                        hallL, hallR, n, modulated, bpm);
        hall.process (hallL, hallR, mainL, mainR, n, modulated, bpm);

        convolutionHall.process (sendBuffers.getReadPointer (6), sendBuffers.getReadPointer (7), mainL, mainR,
                                 n, modulated);

        // The limiter comes last so that it acts on the level after EQ and volume.
        masterEq.process (mainL, mainR, n, modulated, sampleRate);
        masterVolume.process (mainL, mainR, n, modulated);
        limiter.process (mainL, mainR, n, modulated, limiterGr, limiterActive);
    }

    // Readers get the values after modulation, not the host's settings.
    for (int i = 0; i < numMasterParams; ++i)
        masterValues[(size_t) i].store (modulated[(size_t) i], std::memory_order_relaxed);
}

// Publishes, per cell, the position of its newest voice as a fraction of the whole sample: 22050
// of 44100 gives 0.5. A cell without an active voice, or whose newest voice is a synth sound, gets
// -1.
void Engine::updatePlayheads() noexcept
{
    std::array<const Voice*, numCells> newest {};
    for (const auto& v : voices)
        if (v.active && (newest[(size_t) v.cell] == nullptr || v.serial > newest[(size_t) v.cell]->serial))
            newest[(size_t) v.cell] = &v;

    for (int c = 0; c < numCells; ++c)
    {
        const Voice* v = newest[(size_t) c];
        float value = -1.0f;
        if (v != nullptr && v->sample != nullptr && v->sample->buffer.getNumSamples() > 0)
            value = (float) (v->pos / (double) v->sample->buffer.getNumSamples());
        // Idle cells keep the same value block after block, so comparing first saves needless
        // writes to memory that other threads may be reading.
        if (playheads[(size_t) c].load (std::memory_order_relaxed) != value)
            playheads[(size_t) c].store (value, std::memory_order_relaxed);
    }
}

} // namespace trova
