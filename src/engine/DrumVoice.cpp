#include "engine/DrumVoice.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>

namespace drum
{

namespace
{

constexpr float twoPi = 6.28318530717958647692f;
constexpr double twoPiD = 6.28318530717958647692;
constexpr double ln80dB = 9.2103405; // ln(10^4): the decays fall 80 dB over their time

// The rounded step of a band-limited edge at phase t, one increment wide on either side.
inline float stepCorrection (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

// Fractional part that stays in 0..1 for negative sums too (x - floor(x), never fmod).
inline float frac (float x) noexcept
{
    const float f = x - std::floor (x);
    return f < 1.0f ? f : 0.0f;
}

// frac(p + offset) for a phase p in 0..1 and an offset below 1, without the floor.
inline float shifted (float p, float offset) noexcept
{
    const float x = p + offset;
    return x >= 1.0f ? x - 1.0f : x;
}

inline float squareWave (float p, float dt) noexcept
{
    return (p < 0.5f ? 1.0f : -1.0f) + stepCorrection (p, dt) - stepCorrection (shifted (p, 0.5f), dt);
}

// Limits a frequency to lo..hi; NaN goes to lo.
inline float limitFreq (float f, float lo, float hi) noexcept
{
    if (! (f >= lo))
        return lo;
    return f > hi ? hi : f;
}

// The decays run on long after they are inaudible; off the audio thread (the waveform preview)
// nothing flushes denormals, so they are ended here, far below anything that can be heard.
inline float flushTiny (float x) noexcept
{
    return std::abs (x) < 1.0e-20f ? 0.0f : x;
}

constexpr float metalFreqs[6] = { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };

// Inlined into the voice, which calls it twice a sample.
inline float oscillatorSample (Wave w, float p, float dt) noexcept
{
    switch (w)
    {
        case Wave::sine:
            return std::sin (twoPi * p);
        case Wave::triangle:
        {
            const float x = shifted (p, 0.25f);
            return 1.0f - 4.0f * std::abs (x - 0.5f);
        }
        case Wave::saw:
        {
            const float x = shifted (p, 0.5f);
            return 2.0f * x - 1.0f - stepCorrection (x, dt);
        }
        case Wave::square:
            return squareWave (p, dt);
        default:
            return 0.0f;
    }
}

} // namespace

float oscillator (Wave w, float p, float dt) noexcept
{
    // The voice keeps its phases in 0..1; callers from outside may not.
    return oscillatorSample (w, frac (p), dt);
}

void Voice::prepare (double engineRate) noexcept
{
    sampleRate = (float) std::max (8000.0, engineRate);
    active = false;
    updateCoefficients();
}

void Voice::start (const PadParams& sound, std::uint32_t noiseSeed) noexcept
{
    params = sound;
    velocity = 1.0f;
    pitchRatio = 1.0f;
    seed = noiseSeed != 0 ? noiseSeed : previewSeed;
    active = true;
    phase1 = phase2 = 0.0f;
    std::fill (std::begin (metalPhases), std::end (metalPhases), 0.0f);
    env = params.attack <= 0.0005f ? 1.0f : 0.0f;
    oscEnv = noiseEnv = pitchEnvValue = filterEnvValue = clickEnv = 1.0f;
    time = 0.0f;
    filterS1 = filterS2 = 0.0f;
    noiseLp = metalHp = crackle = 0.0f;
    updateCoefficients();
}

void Voice::updateCoefficients() noexcept
{
    const double sr = sampleRate > 0.0f ? (double) sampleRate : 44100.0;
    const auto& p = params;
    dt = (float) (1.0 / sr);

    oscDecayCoef = (float) std::exp (-ln80dB / (std::max ((double) p.decay, 0.002) * sr));
    noiseDecayCoef = (float) std::exp (-ln80dB / (std::max ((double) p.noiseDecay, 0.002) * sr));
    pitchEnvDecayCoef = (float) std::exp (-1.0 / (std::max ((double) p.pitchDecay, 0.0005) * sr));
    filterEnvDecayCoef = (float) std::exp (-1.0 / (std::max ((double) p.filterDecay, 0.0005) * sr));
    clickDecayCoef = (float) std::exp (-1.0 / (0.0012 * sr));
    attackStep = p.attack > 0.0005f ? (float) (1.0 / ((double) p.attack * sr)) : 1.0f;
    detuneRatio = (float) std::exp2 ((double) p.detune / 12.0);

    const float reso = std::clamp (p.resonance, 0.0f, 1.0f);
    k = 2.0f - 1.96f * (std::isnan (p.resonance) ? 0.0f : reso);
    bandGain = 1.3f * std::sqrt (k);

    const float c = p.noiseColour;
    const float C = std::isnan (c) ? 0.0f : std::clamp (c, 0.0f, 1.0f);
    double F;
    if (c < 0.5f)
        F = 300.0 * std::exp2 (11.6 * std::max ((double) c, 0.0));
    else
        F = 100.0 * std::exp2 (12.6 * (std::min ((double) c, 1.0) - 0.5));
    if (std::isnan (F))
        F = 300.0;
    colourCoef = (float) (1.0 - std::exp (-twoPiD * std::min (0.45 * sr, F) / sr));
    metalScale = 0.5f + 1.5f * C;
    metalHpCoef = (float) (1.0 - std::exp (-twoPiD * 600.0 / sr));
    crackleRate = (float) std::min (1.0, 30.0 * std::exp2 (8.0 * C) / sr);
    for (int i = 0; i < 6; ++i)
        metalIncrements[i] = std::min (0.45f, metalFreqs[i] * metalScale * dt);

    driveGain = 1.0f + 14.0f * p.drive;
    driveNorm = (float) (1.0 / std::tanh ((double) driveGain));
    if (! std::isfinite (driveNorm))
        driveNorm = 1.0f;

    const double vs = p.velocity;
    const double v = velocity;
    outputGain = (float) (std::pow (10.0, (double) p.level / 20.0) * (vs * v * v + 1.0 - vs));

    const double pan = std::isnan (p.pan) ? 0.0 : std::clamp ((double) p.pan, -1.0, 1.0);
    const double theta = (pan + 1.0) * 0.78539816339744830962;
    panLeft = (float) (std::sqrt (2.0) * std::cos (theta));
    panRight = (float) (std::sqrt (2.0) * std::sin (theta));

    lastFc = -1.0f; // k may have changed: redesign the filter at the next sample
}

float Voice::noiseSample() noexcept
{
    switch (params.noiseType)
    {
        case 0: // "Weiß"
        case 3: // "Klatschen"
        {
            const float n = nextRandom();
            noiseLp += (n - noiseLp) * colourCoef;
            float out = params.noiseColour < 0.5f ? noiseLp : n - noiseLp;
            if (params.noiseType == 3 && time < 0.031f)
                out *= 1.5f * std::exp (-std::fmod (time, 0.0103f) / 0.0028f); // three bursts
            return out;
        }
        case 1: // "Metall": six band-limited squares
        {
            float sum = 0.0f;
            for (int i = 0; i < 6; ++i)
            {
                const float q = metalIncrements[i];
                float& ph = metalPhases[i];
                sum += squareWave (ph, q);
                ph += q;
                if (ph >= 1.0f)
                    ph -= 1.0f;
            }
            sum /= 6.0f;
            metalHp += (sum - metalHp) * metalHpCoef;
            return (sum - metalHp) * 1.6f;
        }
        case 2: // "Knistern"
        {
            const float r = nextRandom();
            if (std::abs (r) < crackleRate)
                crackle = nextRandom() * 2.5f;
            crackle = flushTiny (crackle * 0.55f);
            noiseLp += (r - noiseLp) * 0.5f;
            return 0.15f * noiseLp + crackle;
        }
        default:
            return 0.0f;
    }
}

void Voice::nextSample (float& left, float& right, float& room) noexcept
{
    const auto& p = params;

    // 1. Envelopes: the oscillator and noise decays only start once the attack is complete.
    if (env < 1.0f)
    {
        env = std::min (1.0f, env + attackStep);
    }
    else
    {
        oscEnv = flushTiny (oscEnv * oscDecayCoef);
        noiseEnv = flushTiny (noiseEnv * noiseDecayCoef);
    }
    pitchEnvValue = flushTiny (pitchEnvValue * pitchEnvDecayCoef);
    filterEnvValue = flushTiny (filterEnvValue * filterEnvDecayCoef);
    clickEnv = flushTiny (clickEnv * clickDecayCoef);
    time += dt;

    // 2. Frequencies
    const float nyq = 0.45f * sampleRate;
    float f1 = p.pitch * pitchRatio;
    if (p.pitchEnv != 0.0f)
        f1 *= std::exp2 (p.pitchEnv * pitchEnvValue / 12.0f);
    float f2 = detuneRatio * f1;
    f1 = limitFreq (f1, 1.0f, nyq);
    f2 = limitFreq (f2, 1.0f, nyq);
    const float i1 = f1 * dt;
    const float i2 = f2 * dt;

    // 3. Oscillators
    float O = 0.0f;
    if (p.oscLevel > 0.0f)
    {
        const float o2 = oscillatorSample ((Wave) p.wave2, phase2, i2);
        const float ph1 = p.fm > 0.0f ? frac (phase1 + 1.2f * p.fm * o2) : phase1;
        const float o1 = oscillatorSample ((Wave) p.wave1, ph1, i1);
        const float m = (1.0f - p.mix) * o1 + p.mix * o2;
        const float tone = (1.4f * o1 * o2 - m) * p.ring + m;
        O = p.oscLevel * oscEnv * tone;
    }
    phase1 += i1;
    if (phase1 >= 1.0f)
        phase1 -= 1.0f;
    phase2 += i2;
    if (phase2 >= 1.0f)
        phase2 -= 1.0f;

    // 4. Noise
    const float N = p.noise > 0.0f ? noiseSample() * p.noise * noiseEnv : 0.0f;

    // 5.-6. State-variable filter (trapezoidal); the cutoff follows its envelope.
    const float x = (O + N) * env;
    float fc = p.cutoff;
    if (p.filterEnv != 0.0f)
        fc *= std::exp2 (7.0f * p.filterEnv * filterEnvValue);
    fc = limitFreq (fc, 16.0f, nyq);
    if (fc != lastFc)
    {
        const float g = trova::fastmath::tanPi (fc * dt);
        fa1 = 1.0f / (1.0f + g * (g + k));
        fa2 = g * fa1;
        fa3 = g * fa2;
        lastFc = fc;
    }
    const float h = x - filterS2;
    const float band = fa1 * filterS1 + fa2 * h;
    const float low = filterS2 + fa2 * filterS1 + fa3 * h;
    filterS1 = 2.0f * band - filterS1;
    filterS2 = 2.0f * low - filterS2;

    float y;
    switch (p.filterType)
    {
        case 0:  y = low; break;
        case 1:  y = band * bandGain; break;
        case 2:  y = x - k * band - low; break;
        default: y = x; break;
    }

    // 7. Click
    if (p.click > 0.0f)
        y += (0.75f + 0.25f * nextRandom()) * p.click * clickEnv * 1.3f;

    // 8. Drive
    if (p.drive > 0.001f)
        y = trova::fastmath::tanh (driveGain * y) * driveNorm;

    // 9. Output
    y *= outputGain;
    left = y * panLeft;
    right = y * panRight;
    room = y * p.room;

    // 10. End: only after the attack, once every source and the filter have rung out.
    if (env >= 1.0f)
    {
        const bool sounding = (p.oscLevel > 0.0f && oscEnv > 0.0001f)
                           || (p.noise > 0.0f && noiseEnv > 0.0001f)
                           || (p.click > 0.0f && clickEnv > 0.0001f)
                           || std::abs (filterS1) + std::abs (filterS2) > 0.001f;
        if (! sounding)
            active = false;
    }
    if (time > maxSeconds)
        active = false;
}

} // namespace drum
