#include "engine/Engine.h"
#include "engine/Svf.h"

#include <algorithm>
#include <cmath>

namespace trova
{

namespace
{
inline float param (const std::array<float, kNumParams>& w, P p) noexcept { return w[(size_t) p]; }
inline bool isOn (float v) noexcept { return v >= 0.5f; }

// Modulation and filter envelopes share one shape: attack ramp, optional hold, cubic decay to the
// sustain, and a cubic release from wherever they stood when the key went up.
float sustainedEnvelope (double t, double attack, double hold, double decay, float sustain, double release,
                         bool keyUp, double& releasedAt, float& releaseLevel, float current) noexcept
{
    if (keyUp && releasedAt < 0.0)
    {
        releasedAt = t;
        releaseLevel = current;
    }
    if (releasedAt >= 0.0)
        return envelopeCurve ((t - releasedAt) / std::max (release, 1.0)) * releaseLevel;
    if (t < attack)
        return (float) (t / std::max (attack, 0.001));
    if (t < attack + hold)
        return 1.0f;
    return envelopeCurve ((t - attack - hold) / std::max (decay, 1.0)) * (1.0f - sustain) + sustain;
}
} // namespace

void Engine::freeLfo (Voice& voice, const std::array<float, kNumParams>& cellParams, std::int64_t q) noexcept
{
    auto& cs = cellState[(size_t) voice.cell];
    const int y = freeLfo::syncIndex (param (cellParams, P::lfoSync));

    double phase;
    if (y > 0 && ppq >= 0.0)
    {
        phase = (ppq + (double) (q - sampleCounter) / sampleRate * bpm / 60.0) / freeLfo::beats[(size_t) y];
    }
    else
    {
        const double elapsed = cs.freeLastSample < 0 ? 0.0 : (double) std::max<std::int64_t> (0, q - cs.freeLastSample);
        const double rate = y > 0 ? bpm / 60.0 / freeLfo::beats[(size_t) y] : (double) param (cellParams, P::lfoRate);
        phase = cs.freePhase + elapsed * rate / sampleRate;
    }

    const double w = std::floor (phase);
    if (cs.freeLastSample < 0 || w != cs.freeCycle)
        cs.freeHold = 2.0f * random.nextFloat() - 1.0f;
    cs.freeCycle = w;
    cs.freePhase = phase;
    cs.freeLastSample = q;

    voice.lfoPhase = (float) (phase - w);
    voice.holdValue = cs.freeHold;
    voice.lfoValue = cellLfoShape (juce::roundToInt (param (cellParams, P::lfoShape)), voice.lfoPhase, voice.holdValue);
}

void Engine::renderVoice (Voice& voice, const EngineKit::EngineCell& cell, int start, int count) noexcept
{
    if (! voice.active || count <= 0)
        return;

    if (voice.delay > 0)
    {
        const int d = std::min (count, voice.delay);
        voice.delay -= d;
        start += d;
        count -= d;
        if (count <= 0)
            return;
    }

    auto endVoice = [&voice]
    {
        voice.active = false;
        voice.sample.reset(); // never the last reference: the snapshot and the cache hold it too
    };

    const SampleData* s = voice.isSynth ? nullptr : voice.sample.get();
    const float* srcL = nullptr;
    const float* srcR = nullptr;
    int lastFrame = 0;
    double ratio = 1.0, fadeLen = 0.0;
    if (! voice.isSynth)
    {
        if (s == nullptr || s->buffer.getNumSamples() < 1 || s->buffer.getNumChannels() < 1
            || ! (s->sampleRate > 0.0) || ! std::isfinite (s->sampleRate))
        {
            endVoice();
            return;
        }
        srcL = s->buffer.getReadPointer (0);
        srcR = s->buffer.getNumChannels() > 1 ? s->buffer.getReadPointer (1) : srcL;
        lastFrame = s->buffer.getNumSamples() - 1;
        ratio = s->sampleRate / sampleRate;
        fadeLen = s->sampleRate / 1000.0;
    }

    const auto& base = cell.params;
    std::array<float, kNumParams> W = base;
    drum::PadParams padW = cell.synth;

    const int mode = isOn (param (base, P::filterOn)) ? juce::roundToInt (param (base, P::filterType)) : 0;
    const bool gate = isOn (param (base, P::envMode));
    const bool loop = cell.loop;
    const int lfoShape = juce::roundToInt (param (base, P::lfoShape));
    auto& cs = cellState[(size_t) voice.cell];

    float* outL = cellBuffers.getWritePointer (2 * voice.cell);
    float* outR = cellBuffers.getWritePointer (2 * voice.cell + 1);
    const double msPerSample = 1000.0 / sampleRate;

    int pos = start;
    int left = count;
    while (left > 0 && voice.active)
    {
        const int n = std::min (subBlock, left);

        if (cell.hasAudioMods)
        {
            const double t = voice.noteTime;
            voice.modEnvLevel = sustainedEnvelope (t, param (base, P::modAttack), param (base, P::modHold),
                                                   param (base, P::modDecay), param (base, P::modSustain),
                                                   param (base, P::modRelease), voice.ampStage >= Voice::releaseStage,
                                                   voice.modEnvReleasedAt, voice.modEnvReleaseLevel, voice.modEnvLevel);
            voice.lfoValue = cellLfoShape (lfoShape, voice.lfoPhase, voice.holdValue);
            if (isOn (param (base, P::lfoPhaseMode)))
                freeLfo (voice, base, sampleCounter + pos);

            const float mv = param (base, P::modEnvVel);
            const ModSources src { voice.velocity, voice.random,
                                   voice.modEnvLevel * (mv * voice.velocity + 1.0f - mv), voice.lfoValue, voice.level };
            applyMods (W, base, cell.mods, src, false);
            if (voice.isSynth && cell.hasSynthMods)
                applySynthMods (padW, cell.synth, cell.mods, src);

            cs.stripSources.modEnv = src.modEnv;
            cs.stripSources.lfo = voice.lfoValue;
            cs.stripSources.ampEnv = voice.level;
        }

        const double A = param (W, P::attack), H = param (W, P::hold), D = param (W, P::decay);
        const float S = param (W, P::sustain);
        const double R = param (W, P::release);
        const double B = (double) param (W, P::tune) + 0.01 * (double) param (W, P::fine) + (double) voice.pitch;
        const double pitchAmt = param (W, P::pitchAmount);
        const double k = 4.6 / std::max ((double) param (W, P::pitchDecay), 1.0);

        if (voice.isSynth)
        {
            const drum::PadParams& inForce = cell.hasSynthMods ? padW : cell.synth;
            if (! (inForce == voice.drum.params))
            {
                voice.drum.params = inForce;
                voice.drum.updateCoefficients();
            }
            const double st = pitchAmt != 0.0 ? B + pitchAmt * std::exp (-k * voice.noteTime) : B;
            voice.drum.pitchRatio = (float) std::exp2 (st / 12.0);
        }

        float volFactor = 1.0f, panL = 1.0f, panR = 1.0f;
        if (cell.hasAudioMods)
        {
            const float vol = param (W, P::volume);
            if (vol <= -59.9f)
                volFactor = 0.0f;
            else
            {
                const float dB = vol - param (base, P::volume);
                volFactor = dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
            }
            const float p = juce::jlimit (-1.0f, 1.0f, param (W, P::pan) - param (base, P::pan));
            panL = std::min (1.0f, 1.0f - p);
            panR = std::min (1.0f, 1.0f + p);
        }

        SvfCoefficients resonant, fixed;
        if (mode > 0)
        {
            double octaves = 0.0;
            const float fAmt = param (W, P::fEnvAmount);
            if (std::abs (fAmt) > 0.001f)
            {
                voice.filterEnvLevel = sustainedEnvelope (voice.noteTime, param (W, P::fEnvAttack), 0.0,
                                                          param (W, P::fEnvDecay), param (W, P::fEnvSustain),
                                                          param (W, P::fEnvRelease),
                                                          voice.ampStage >= Voice::releaseStage,
                                                          voice.filterEnvReleasedAt, voice.filterEnvReleaseLevel,
                                                          voice.filterEnvLevel);
                const float fv = param (W, P::fEnvVel);
                octaves = (double) ((fv * voice.velocity + 1.0f - fv) * fAmt * voice.filterEnvLevel);
            }
            double fc = (double) param (W, P::cutoff) * (double) voice.filterScale * std::exp2 (octaves);
            fc = std::clamp (fc, 20.0, 0.45 * sampleRate);
            const float g = (float) std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
            const float reso = param (W, P::resonance);
            if (mode == 4 || mode == 5)
            {
                resonant.set (g, 0.765f - 0.735f * reso);
                fixed.set (g, 1.848f);
            }
            else
                resonant.set (g, 2.0f - 1.96f * reso);
        }

        // The pitch only moves per sample while a pitch envelope is set; otherwise one 2^x serves the step.
        const bool pitchEnv = pitchAmt != 0.0;
        double step = std::exp2 (B / 12.0) * ratio;

        auto& fs = voice.filterState;
        for (int i = 0; i < n; ++i)
        {
            // Amplitude envelope.
            const double t = voice.stageTime;
            bool ended = false;
            switch (voice.ampStage)
            {
                case Voice::attackStage:
                    voice.level = A <= 0.01 ? 1.0f : (float) std::min (t / A, 1.0);
                    if (t >= A)
                    {
                        voice.ampStage = Voice::holdStage;
                        voice.stageTime = 0.0;
                    }
                    break;
                case Voice::holdStage:
                    voice.level = 1.0f;
                    if (t >= H)
                    {
                        voice.ampStage = Voice::decayStage;
                        voice.stageTime = 0.0;
                    }
                    break;
                case Voice::decayStage:
                    voice.level = envelopeCurve (t / D) * (1.0f - S) + S;
                    if (t >= D)
                    {
                        voice.ampStage = Voice::sustainStage;
                        voice.stageTime = 0.0;
                        ended = S <= 0.0001f && ! gate;
                    }
                    break;
                case Voice::sustainStage:
                    voice.level = S;
                    ended = S <= 0.0001f && ! gate;
                    break;
                case Voice::releaseStage:
                    voice.level = envelopeCurve (t / R) * voice.releaseLevel;
                    ended = t >= R;
                    break;
                default:
                    voice.level = (float) std::max (0.0, 1.0 - t / fadeMs) * voice.releaseLevel;
                    ended = t >= fadeMs;
                    break;
            }
            if (ended)
            {
                endVoice();
                break;
            }

            // Source.
            float l, r, endFade = 1.0f;
            if (voice.isSynth)
            {
                float room;
                voice.drum.nextSample (l, r, room);
            }
            else
            {
                const double fl = std::floor (voice.pos);
                const float f = (float) (voice.pos - fl);
                const int i1 = (int) fl;
                if (i1 >= 1 && i1 + 2 <= lastFrame)
                {
                    const float* a = srcL + i1 - 1;
                    const float* b = srcR + i1 - 1;
                    l = catmullRom (a[0], a[1], a[2], a[3], f);
                    r = catmullRom (b[0], b[1], b[2], b[3], f);
                }
                else
                {
                    const int j0 = std::clamp (i1 - 1, 0, lastFrame), j1 = std::clamp (i1, 0, lastFrame);
                    const int j2 = std::clamp (i1 + 1, 0, lastFrame), j3 = std::clamp (i1 + 2, 0, lastFrame);
                    l = catmullRom (srcL[j0], srcL[j1], srcL[j2], srcL[j3], f);
                    r = catmullRom (srcR[j0], srcR[j1], srcR[j2], srcR[j3], f);
                }
                if (! loop)
                {
                    const double dist = voice.reverse ? voice.pos - voice.start : voice.end - voice.pos;
                    if (dist < fadeLen)
                        endFade = (float) std::max (dist / fadeLen, 0.0);
                }
            }

            // Filter.
            if (mode > 0)
            {
                float* st = fs.data();
                switch (mode)
                {
                    case 1:
                        l = svfTick (resonant, l, st[0], st[1]).low;
                        r = svfTick (resonant, r, st[2], st[3]).low;
                        break;
                    case 2:
                    {
                        const auto ol = svfTick (resonant, l, st[0], st[1]);
                        const auto orr = svfTick (resonant, r, st[2], st[3]);
                        l = svfHigh (resonant, l, ol);
                        r = svfHigh (resonant, r, orr);
                        break;
                    }
                    case 3:
                        l = svfTick (resonant, l, st[0], st[1]).band;
                        r = svfTick (resonant, r, st[2], st[3]).band;
                        break;
                    case 4:
                        l = svfTick (resonant, svfTick (fixed, l, st[4], st[5]).low, st[0], st[1]).low;
                        r = svfTick (resonant, svfTick (fixed, r, st[6], st[7]).low, st[2], st[3]).low;
                        break;
                    case 5:
                    {
                        const auto fl1 = svfTick (fixed, l, st[4], st[5]);
                        const float hl = svfHigh (fixed, l, fl1);
                        const auto fr1 = svfTick (fixed, r, st[6], st[7]);
                        const float hr = svfHigh (fixed, r, fr1);
                        l = svfHigh (resonant, hl, svfTick (resonant, hl, st[0], st[1]));
                        r = svfHigh (resonant, hr, svfTick (resonant, hr, st[2], st[3]));
                        break;
                    }
                    default:
                    {
                        const auto ol = svfTick (resonant, l, st[0], st[1]);
                        const auto orr = svfTick (resonant, r, st[2], st[3]);
                        l = svfNotch (resonant, l, ol);
                        r = svfNotch (resonant, r, orr);
                        break;
                    }
                }
            }

            const float factor = voice.level * voice.gain * endFade * volFactor;
            outL[pos + i] += l * factor * panL;
            outR[pos + i] += r * factor * panR;

            voice.stageTime += msPerSample;
            voice.noteTime += msPerSample;

            // Advance.
            if (voice.isSynth)
            {
                if (! voice.drum.active)
                {
                    endVoice();
                    break;
                }
                continue;
            }

            if (pitchEnv)
                step = std::exp2 ((B + pitchAmt * std::exp (-k * voice.noteTime)) / 12.0) * ratio;

            const double range = voice.end - voice.start;
            if (! voice.reverse)
            {
                voice.pos += step;
                if (voice.pos >= voice.end)
                {
                    if (! loop || ! (range > 1.0))
                    {
                        endVoice();
                        break;
                    }
                    // A step longer than the loop wraps by whole loop lengths.
                    voice.pos -= range;
                    if (voice.pos >= voice.end)
                        voice.pos = voice.start + std::fmod (voice.pos - voice.start, range);
                }
            }
            else
            {
                voice.pos -= step;
                if (voice.pos < voice.start)
                {
                    if (! loop || ! (range > 1.0))
                    {
                        endVoice();
                        break;
                    }
                    voice.pos += range;
                    if (voice.pos < voice.start)
                    {
                        const double rem = std::fmod (voice.start - voice.pos, range);
                        voice.pos = rem == 0.0 ? voice.start : voice.end - rem;
                    }
                }
            }
        }

        if (cell.hasAudioMods && voice.active)
        {
            const int y = freeLfo::syncIndex (param (W, P::lfoSync));
            const double rate = y > 0 ? bpm / 60.0 / freeLfo::beats[(size_t) y] : (double) param (W, P::lfoRate);
            voice.lfoPhase += (float) ((double) n * rate / sampleRate);
            if (voice.lfoPhase >= 1.0f)
            {
                voice.holdValue = 2.0f * random.nextFloat() - 1.0f;
                voice.lfoPhase -= std::floor (voice.lfoPhase);
            }
        }

        pos += n;
        left -= n;
    }
}

} // namespace trova
