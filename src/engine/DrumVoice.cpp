#include "engine/DrumVoice.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <array>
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

#if TROVA_SSE2
using trova::fastmath::simd::select;

// stepCorrection and squareWave on four lanes, rounding exactly as they do.
inline __m128 stepCorrection4 (__m128 t, __m128 dt) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);
    const __m128 u1 = _mm_div_ps (t, dt);
    const __m128 rising = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (two, u1), _mm_mul_ps (u1, u1)), one);
    const __m128 u2 = _mm_div_ps (_mm_sub_ps (t, one), dt);
    const __m128 falling = _mm_add_ps (_mm_add_ps (_mm_mul_ps (u2, u2), _mm_mul_ps (two, u2)), one);
    return select (_mm_cmplt_ps (t, dt), rising,
                   _mm_and_ps (_mm_cmpgt_ps (t, _mm_sub_ps (one, dt)), falling));
}

inline __m128 squareWave4 (__m128 p, __m128 dt) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128 sign = select (_mm_cmplt_ps (p, half), one, _mm_set1_ps (-1.0f));
    __m128 shiftedP = _mm_add_ps (p, half);
    shiftedP = select (_mm_cmpge_ps (shiftedP, one), _mm_sub_ps (shiftedP, one), shiftedP);

    // Away from both edges in every lane both corrections are 0: the square is its sign.
    const __m128 top = _mm_sub_ps (one, dt);
    const __m128 near = _mm_or_ps (_mm_or_ps (_mm_cmplt_ps (p, dt), _mm_cmpgt_ps (p, top)),
                                   _mm_or_ps (_mm_cmplt_ps (shiftedP, dt), _mm_cmpgt_ps (shiftedP, top)));
    if (_mm_movemask_ps (near) == 0)
        return sign;
    return _mm_sub_ps (_mm_add_ps (sign, stepCorrection4 (p, dt)), stepCorrection4 (shiftedP, dt));
}

// squareWave4 for steps of at most a quarter turn, given p + 1/2 wrapped and 1 - dt: the two
// rounded edges of a lane then never overlap, so at most one correction is not 0 and one division
// serves it. The same results: (sign + b) - 0 and (sign + 0) - b are sign + b and sign + (-b).
inline __m128 squareWave4Apart (__m128 p, __m128 shiftedP, __m128 dt, __m128 top) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);
    const __m128 sign = _mm_sub_ps (one, _mm_and_ps (_mm_cmpnlt_ps (p, _mm_set1_ps (0.5f)), two));
    const __m128 atStart = _mm_or_ps (_mm_cmplt_ps (p, dt), _mm_cmpgt_ps (p, top)); // the edge of p itself
    const __m128 t = select (atStart, p, shiftedP);
    const __m128 rising = _mm_cmplt_ps (t, dt), falling = _mm_cmpgt_ps (t, top);
    // u = t / dt below dt, (t - 1) / dt above 1 - dt: the formulas of stepCorrection on it.
    const __m128 u = _mm_div_ps (_mm_sub_ps (t, _mm_andnot_ps (rising, one)), dt);
    const __m128 up = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (two, u), _mm_mul_ps (u, u)), one);
    const __m128 down = _mm_add_ps (_mm_add_ps (_mm_mul_ps (u, u), _mm_mul_ps (two, u)), one);
    const __m128 b = select (rising, up, _mm_and_ps (falling, down));
    const __m128 signBit = _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u));
    return _mm_add_ps (sign, _mm_xor_ps (b, _mm_andnot_ps (atStart, signBit)));
}

#endif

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

// sin (2 pi p), the same in every lane and alone, so that a voice sounds the same rendered in runs
// of any length.
inline float sineOfPhase (float p) noexcept
{
#if TROVA_SSE2
    return _mm_cvtss_f32 (trova::fastmath::simd::sin (_mm_set1_ps (twoPi * p)));
#else
    return std::sin (twoPi * p);
#endif
}

inline float oscillatorSample (Wave w, float p, float dt) noexcept
{
    switch (w)
    {
        case Wave::sine:
            return sineOfPhase (p);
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

namespace
{
// The noise generators' state, held in registers while a run goes through its samples.
struct NoiseState
{
    std::uint32_t seed;
    float lp, hp, crackle;
    float phases[6];

    explicit NoiseState (const Voice& v) noexcept
        : seed (v.seed), lp (v.noiseLp), hp (v.metalHp), crackle (v.crackle)
    {
        std::copy (std::begin (v.metalPhases), std::end (v.metalPhases), phases);
    }

    void storeInto (Voice& v) const noexcept
    {
        v.seed = seed;
        v.noiseLp = lp;
        v.metalHp = hp;
        v.crackle = crackle;
        std::copy (std::begin (phases), std::end (phases), v.metalPhases);
    }

    float nextRandom() noexcept
    {
        std::uint32_t x = seed;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        seed = x;
        return (float) (std::int32_t) x * 4.6566128730773926e-10f; // 2^-31
    }
};

#if TROVA_SSE2
// The six partials side by side in two registers (two lanes spare), without a branch on the
// edges, which come at a different sample for every partial. The squares go into lanes[0..5],
// the phases move on.
struct MetalLanes
{
    __m128 phase[2], inc[2], top[2], wide[2];
    bool apart; // every step at most a quarter turn: the two edges of a partial never overlap

    // p + 1/2, wrapped as squareWave does.
    static __m128 shiftedOf (__m128 p) noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 sh = _mm_add_ps (p, _mm_set1_ps (0.5f));
        return _mm_sub_ps (sh, _mm_and_ps (_mm_cmpge_ps (sh, one), one));
    }

    MetalLanes (const float* phases, const float* increments) noexcept
        : apart (*std::max_element (increments, increments + 6) <= 0.25f)
    {
        phase[0] = _mm_loadu_ps (phases);
        phase[1] = _mm_setr_ps (phases[4], phases[5], 0.25f, 0.25f);
        inc[0] = _mm_loadu_ps (increments);
        inc[1] = _mm_setr_ps (increments[4], increments[5], 0.01f, 0.01f);
        for (int h = 0; h < 2; ++h)
        {
            top[h] = _mm_sub_ps (_mm_set1_ps (1.0f), inc[h]);
            wide[h] = _mm_add_ps (inc[h], _mm_set1_ps (1.0e-6f));
        }
    }

    // The sum of the six squares, partial 0 first, then the phases move on. Away from its edges a
    // square is its sign, so most samples only count signs: whole numbers add up exactly in any
    // order. Only a sample with some partial at an edge works out the corrections.
    float nextSum() noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
        int negative = 0, near = 0;
        for (int h = 0; h < 2; ++h)
        {
            const __m128 p = phase[h];
            negative |= _mm_movemask_ps (_mm_cmpnlt_ps (p, half)) << (4 * h);
            __m128 edge = _mm_or_ps (_mm_cmplt_ps (p, inc[h]), _mm_cmpgt_ps (p, top[h]));
            if (apart)
            {
                // Near the middle edge, tested without p + 1/2: |p - 1/2| is exact here, and the
                // rounding of p + 1/2 moves that edge by far less than the margin.
                edge = _mm_or_ps (edge, _mm_cmplt_ps (trova::fastmath::simd::abs (_mm_sub_ps (p, half)), wide[h]));
            }
            else
            {
                const __m128 sh = shiftedOf (p);
                edge = _mm_or_ps (edge, _mm_or_ps (_mm_cmplt_ps (sh, inc[h]), _mm_cmpgt_ps (sh, top[h])));
            }
            near |= _mm_movemask_ps (edge) << (4 * h);
        }
        float sum;
        if ((near & 0x3F) == 0)
            sum = signSums()[negative & 0x3F];
        else
        {
            // Only a register with a partial at an edge works its squares out in full; the
            // other's are their signs.
            float lanes[8];
            for (int h = 0; h < 2; ++h)
            {
                __m128 sq;
                if (((near >> (4 * h)) & (h == 0 ? 0xF : 0x3)) == 0)
                    sq = _mm_sub_ps (one, _mm_and_ps (_mm_cmpnlt_ps (phase[h], half), _mm_set1_ps (2.0f)));
                else
                    sq = apart ? squareWave4Apart (phase[h], shiftedOf (phase[h]), inc[h], top[h]) : squareWave4 (phase[h], inc[h]);
                _mm_storeu_ps (lanes + 4 * h, sq);
            }
            sum = 0.0f;
            for (int k = 0; k < 6; ++k)
                sum += lanes[k];
        }
        for (int h = 0; h < 2; ++h)
        {
            const __m128 moved = _mm_add_ps (phase[h], inc[h]);
            phase[h] = _mm_sub_ps (moved, _mm_and_ps (_mm_cmpge_ps (moved, one), one));
        }
        return sum;
    }

    // Sums of six signs, bit k set for a negative partial k.
    static const float* signSums() noexcept
    {
        static const auto table = []
        {
            std::array<float, 64> t {};
            for (int m = 0; m < 64; ++m)
                for (int k = 0; k < 6; ++k)
                    t[(size_t) m] += (m >> k) & 1 ? -1.0f : 1.0f;
            return t;
        }();
        return table.data();
    }

    void storeInto (float* phases) const noexcept
    {
        float lanes[8];
        _mm_storeu_ps (lanes, phase[0]);
        _mm_storeu_ps (lanes + 4, phase[1]);
        std::copy (lanes, lanes + 6, phases);
    }
};
#endif

struct NoiseState;
float metalSum (NoiseState& st, const float* increments) noexcept;

#if TROVA_SSE2
float metalSum (NoiseState& st, const float* increments) noexcept
{
    MetalLanes m (st.phases, increments);
    const float sum = m.nextSum();
    m.storeInto (st.phases);
    return sum;
}
#endif

// What the noise generators read of the voice, copied out so that it stays in registers.
struct NoiseConstants
{
    float colourCoef, crackleRate, metalHpCoef;
    bool lowColour;
    const float* metalIncrements;

    explicit NoiseConstants (const Voice& v) noexcept
        : colourCoef (v.colourCoef), crackleRate (v.crackleRate), metalHpCoef (v.metalHpCoef),
          lowColour (v.params.noiseColour < 0.5f), metalIncrements (v.metalIncrements)
    {
    }
};

// One value of noise type `type` at `time` (seconds since the start); any other type is silent.
template <int type>
inline float noiseValue (const NoiseConstants& v, NoiseState& st, float time) noexcept
{
    if constexpr (type == 0 || type == 3) // "Weiß", "Klatschen"
    {
        const float n = st.nextRandom();
        st.lp += (n - st.lp) * v.colourCoef;
        float out = v.lowColour ? st.lp : n - st.lp;
        if (type == 3 && time < 0.031f)
            out *= 1.5f * std::exp (-std::fmod (time, 0.0103f) / 0.0028f); // three bursts
        return out;
    }
    else if constexpr (type == 1) // "Metall": six band-limited squares
    {
#if TROVA_SSE2
        float sum = metalSum (st, v.metalIncrements);
#else
        float sum = 0.0f;
        for (int i = 0; i < 6; ++i)
        {
            const float q = v.metalIncrements[i];
            float& ph = st.phases[i];
            sum += squareWave (ph, q);
            ph += q;
            if (ph >= 1.0f)
                ph -= 1.0f;
        }
#endif
        sum /= 6.0f;
        st.hp += (sum - st.hp) * v.metalHpCoef;
        return (sum - st.hp) * 1.6f;
    }
    else if constexpr (type == 2) // "Knistern"
    {
        const float r = st.nextRandom();
        if (std::abs (r) < v.crackleRate)
            st.crackle = st.nextRandom() * 2.5f;
        st.crackle = flushTiny (st.crackle * 0.55f);
        st.lp += (r - st.lp) * 0.5f;
        return 0.15f * st.lp + st.crackle;
    }
    else
    {
        return 0.0f;
    }
}

// The state-variable filter's coefficients over a run, one set per sample.
struct FilterCoefficients
{
    const float *a1, *a2, *a3;
};

// Noise, click draw, the filter's input x = (oscillators + noise) x attack ramp, and the filter,
// sample by sample in one loop: the noise's and the filter's recurrences then run side by side.
// The click's draw comes after the noise's in every sample, as both share the generator.
// type -1: no noise at all. y is the filter's output by filterType (3: x unfiltered, as any other
// type); ringing[i] is abs(s1) + abs(s2) after sample i, for the end test.
template <int type, bool clicks, int filterType>
void sourceRun (Voice& v, const float* timeAt, const float* noiseAt, const float* O, const float* envAt,
                const FilterCoefficients& c, float* y, float* ringing, float* clickDraw, int n) noexcept
{
    NoiseState st (v);
    const NoiseConstants nc (v);
    const float amount = v.params.noise;
    float metal[Voice::maxRun];
#if TROVA_SSE2
    if constexpr (type == 1)
    {
        // The partials' phases stay in their registers for the whole run.
        MetalLanes lanes (st.phases, v.metalIncrements);
        for (int i = 0; i < n; ++i)
            metal[i] = lanes.nextSum() / 6.0f;
        lanes.storeInto (st.phases);
    }
#endif
    const float k = v.k, bandGain = v.bandGain, hpCoef = v.metalHpCoef;
    float s1 = v.filterS1, s2 = v.filterS2, hp = st.hp;
    for (int i = 0; i < n; ++i)
    {
        float N = 0.0f;
#if TROVA_SSE2
        if constexpr (type == 1)
        {
            hp += (metal[i] - hp) * hpCoef;
            N = (metal[i] - hp) * 1.6f * amount * noiseAt[i];
        }
        else
#endif
        if constexpr (type >= 0)
            N = noiseValue<type> (nc, st, timeAt[i]) * amount * noiseAt[i];
        if constexpr (clicks)
            clickDraw[i] = st.nextRandom();
        const float xi = (O[i] + N) * envAt[i];

        const float a1 = c.a1[i], a2 = c.a2[i], a3 = c.a3[i];
        const float h = xi - s2;
        const float band = a1 * s1 + a2 * h;
        const float low = s2 + a2 * s1 + a3 * h;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        ringing[i] = std::abs (s1) + std::abs (s2);
        if constexpr (filterType == 0)
            y[i] = low;
        else if constexpr (filterType == 1)
            y[i] = band * bandGain;
        else if constexpr (filterType == 2)
            y[i] = xi - k * band - low;
        else
            y[i] = xi;
    }
    v.filterS1 = s1, v.filterS2 = s2;
#if TROVA_SSE2
    if constexpr (type == 1)
        st.hp = hp;
#endif
    (void) metal;
    st.storeInto (v);
}

template <int type, bool clicks>
void sourceRun (Voice& v, const float* timeAt, const float* noiseAt, const float* O, const float* envAt,
                const FilterCoefficients& c, float* y, float* ringing, float* clickDraw, int n) noexcept
{
    switch (v.params.filterType)
    {
        case 0: return sourceRun<type, clicks, 0> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
        case 1: return sourceRun<type, clicks, 1> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
        case 2: return sourceRun<type, clicks, 2> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
        default: return sourceRun<type, clicks, 3> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
    }
}

template <bool clicks>
void sourceRun (Voice& v, const float* timeAt, const float* noiseAt, const float* O, const float* envAt,
                const FilterCoefficients& c, float* y, float* ringing, float* clickDraw, int n) noexcept
{
    if (! (v.params.noise > 0.0f))
        return sourceRun<-1, clicks> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
    switch (v.params.noiseType)
    {
        case 0: return sourceRun<0, clicks> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
        case 1: return sourceRun<1, clicks> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
        case 2: return sourceRun<2, clicks> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
        case 3: return sourceRun<3, clicks> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
        default: return sourceRun<4, clicks> (v, timeAt, noiseAt, O, envAt, c, y, ringing, clickDraw, n);
    }
}
} // namespace

float Voice::noiseSample() noexcept
{
    NoiseState st (*this);
    const NoiseConstants nc (*this);
    float out = 0.0f;
    switch (params.noiseType)
    {
        case 0: out = noiseValue<0> (nc, st, time); break;
        case 1: out = noiseValue<1> (nc, st, time); break;
        case 2: out = noiseValue<2> (nc, st, time); break;
        case 3: out = noiseValue<3> (nc, st, time); break;
        default: break;
    }
    st.storeInto (*this);
    return out;
}

void Voice::nextSample (float& left, float& right, float& room) noexcept
{
    renderRun (&left, &right, &room, 1);
}

int Voice::render (float* left, float* right, int n) noexcept
{
    int done = 0;
    while (done < n)
    {
        const int m = std::min (maxRun, n - done);
        const Voice before = *this;
        const int rendered = renderRun (left + done, right + done, nullptr, m);
        if (rendered < m)
        {
            // The sound ended inside the run, which has moved the state on past that sample:
            // run again from the start up to it, so that the voice stops exactly there.
            *this = before;
            renderRun (left + done, right + done, nullptr, rendered);
            return done + rendered;
        }
        done += rendered;
    }
    return done;
}

namespace
{
// The filter's coefficients for the cutoffs cutoff x 2^(depth x envelope[i]), each limited to
// 16 Hz .. nyq, as the steady case works them out one at a time; lastFc ends on the last cutoff.
void filterDesigns (float cutoff, float depth, const float* envelope, float nyq, float dt, float k, float* a1,
                    float* a2, float* a3, int n, float& lastFc) noexcept
{
    auto one = [&] (int i) noexcept
    {
        const float fc = limitFreq (cutoff * trova::fastmath::exp2 (depth * envelope[i]), 16.0f, nyq);
        const float g = trova::fastmath::tanPi (fc * dt);
        a1[i] = 1.0f / (1.0f + g * (g + k));
        a2[i] = g * a1[i];
        a3[i] = g * a2[i];
        lastFc = fc;
    };
    int i = 0;
#if TROVA_SSE2
    namespace simd = trova::fastmath::simd;
    const __m128 lo = _mm_set1_ps (16.0f), hi = _mm_set1_ps (nyq), one1 = _mm_set1_ps (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        __m128 fc = _mm_mul_ps (_mm_set1_ps (cutoff), simd::exp2 (_mm_mul_ps (_mm_set1_ps (depth), _mm_loadu_ps (envelope + i))));
        fc = simd::select (_mm_cmpge_ps (fc, lo), fc, lo);
        fc = simd::select (_mm_cmpgt_ps (fc, hi), hi, fc);
        const __m128 g = simd::tanPi (_mm_mul_ps (fc, _mm_set1_ps (dt)));
        const __m128 c1 = _mm_div_ps (one1, _mm_add_ps (one1, _mm_mul_ps (g, _mm_add_ps (g, _mm_set1_ps (k)))));
        const __m128 c2 = _mm_mul_ps (g, c1);
        _mm_storeu_ps (a1 + i, c1);
        _mm_storeu_ps (a2 + i, c2);
        _mm_storeu_ps (a3 + i, _mm_mul_ps (g, c2));
        float last[4];
        _mm_storeu_ps (last, fc);
        lastFc = last[3];
    }
#endif
    for (; i < n; ++i)
        one (i);
}

// 2^a, worked out again only when a moved. Within 2^-27 of 0 it is exactly 1 (the error of the
// library's 2^x is far below the half step to the next float there).
struct PowerOfTwo
{
    float arg = 0.0f, power = 1.0f;

    float operator() (float a) noexcept
    {
        if (! (a == arg))
        {
            arg = a;
            power = std::abs (a) < 0x1p-27f ? 1.0f : std::exp2 (a);
        }
        return power;
    }
};

// phase = frac (phase + depth x o2) over a run, the floor through the 32-bit truncation where that
// is exact.
void frequencyModulation (float* phase, const float* o2, float depth, int n) noexcept
{
    int i = 0;
#if TROVA_SSE2
    const __m128 d = _mm_set1_ps (depth), one = _mm_set1_ps (1.0f), big = _mm_set1_ps (8388608.0f); // 2^23
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_add_ps (_mm_loadu_ps (phase + i), _mm_mul_ps (d, _mm_loadu_ps (o2 + i)));
        const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
        __m128 fl = _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, x), one));
        fl = select (_mm_cmpge_ps (trova::fastmath::simd::abs (x), big), x, fl); // already whole
        const __m128 f = _mm_sub_ps (x, fl);
        _mm_storeu_ps (phase + i, _mm_and_ps (_mm_cmplt_ps (f, one), f));
    }
#endif
    for (; i < n; ++i)
        phase[i] = frac (phase[i] + depth * o2[i]);
}

// One wave over a run of phases and increments.
void oscillatorRun (Wave w, const float* phase, const float* inc, float* out, int n) noexcept
{
    switch (w)
    {
        case Wave::sine:
        {
            int i = 0;
#if TROVA_SSE2
            for (; i + 4 <= n; i += 4)
                _mm_storeu_ps (out + i, trova::fastmath::simd::sin (_mm_mul_ps (_mm_set1_ps (twoPi), _mm_loadu_ps (phase + i))));
#endif
            for (; i < n; ++i)
                out[i] = sineOfPhase (phase[i]);
            break;
        }
        case Wave::triangle:
        {
            int i = 0;
#if TROVA_SSE2
            const __m128 one = _mm_set1_ps (1.0f), quarter = _mm_set1_ps (0.25f), half = _mm_set1_ps (0.5f);
            for (; i + 4 <= n; i += 4)
            {
                __m128 x = _mm_add_ps (_mm_loadu_ps (phase + i), quarter);
                x = select (_mm_cmpge_ps (x, one), _mm_sub_ps (x, one), x);
                const __m128 d = trova::fastmath::simd::abs (_mm_sub_ps (x, half));
                _mm_storeu_ps (out + i, _mm_sub_ps (one, _mm_mul_ps (_mm_set1_ps (4.0f), d)));
            }
#endif
            for (; i < n; ++i)
                out[i] = oscillatorSample (Wave::triangle, phase[i], inc[i]);
            break;
        }
        case Wave::saw:
        {
            int i = 0;
#if TROVA_SSE2
            const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f), two = _mm_set1_ps (2.0f);
            for (; i + 4 <= n; i += 4)
            {
                __m128 x = _mm_add_ps (_mm_loadu_ps (phase + i), half);
                x = select (_mm_cmpge_ps (x, one), _mm_sub_ps (x, one), x);
                const __m128 dt = _mm_loadu_ps (inc + i);
                const __m128 ramp = _mm_sub_ps (_mm_mul_ps (two, x), one);
                // Away from the edge in every lane the correction is 0 and the saw its ramp.
                const __m128 edge = _mm_or_ps (_mm_cmplt_ps (x, dt), _mm_cmpgt_ps (x, _mm_sub_ps (one, dt)));
                _mm_storeu_ps (out + i, _mm_movemask_ps (edge) == 0 ? ramp : _mm_sub_ps (ramp, stepCorrection4 (x, dt)));
            }
#endif
            for (; i < n; ++i)
                out[i] = oscillatorSample (Wave::saw, phase[i], inc[i]);
            break;
        }
        case Wave::square:
        {
            int i = 0;
#if TROVA_SSE2
            for (; i + 4 <= n; i += 4)
                _mm_storeu_ps (out + i, squareWave4 (_mm_loadu_ps (phase + i), _mm_loadu_ps (inc + i)));
#endif
            for (; i < n; ++i)
                out[i] = squareWave (phase[i], inc[i]);
            break;
        }
        default:
            std::fill (out, out + n, 0.0f);
            break;
    }
}
} // namespace

int Voice::renderRun (float* left, float* right, float* room, int n) noexcept
{
    const auto& p = params;
    float envAt[maxRun], oscAt[maxRun], noiseAt[maxRun], clickAt[maxRun], timeAt[maxRun], pitchAt[maxRun],
        filterAt[maxRun];

    const float nyq = 0.45f * sampleRate;
    float inc1[maxRun], inc2[maxRun], phase1At[maxRun], phase2At[maxRun], O[maxRun];
    const float base = p.pitch * pitchRatio;
    PowerOfTwo pitchPower;
    // 2. The frequencies of sample i (pitchAt[i] in place).
    auto frequencies = [&] (int i) noexcept
    {
        float f1 = base;
        if (p.pitchEnv != 0.0f)
            f1 *= pitchPower (p.pitchEnv * pitchAt[i] / 12.0f);
        const float f2 = limitFreq (detuneRatio * f1, 1.0f, nyq);
        inc1[i] = limitFreq (f1, 1.0f, nyq) * dt;
        inc2[i] = f2 * dt;
    };
    // The pitch envelope stands still at 0, or without a decay: one frequency for the run.
    const bool steadyPitch = p.pitchEnv == 0.0f || pitchEnvValue == 0.0f || pitchEnvDecayCoef == 1.0f;

    // 1. Envelopes: the oscillator and noise decays only start once the attack is complete. With
    // a steady pitch the oscillators' phases move in the same loop (3. below), as do the seconds.
    {
        const float e0 = env, oe0 = oscEnv, ne0 = noiseEnv, pe0 = pitchEnvValue, fe0 = filterEnvValue, ce0 = clickEnv;
        const float t0 = time, ph10 = phase1, ph20 = phase2;
        float t = t0, a1 = ph10, a2 = ph20;
        float step1 = 0.0f, step2 = 0.0f;
        if (steadyPitch)
        {
            pitchAt[0] = pe0 * pitchEnvDecayCoef; // what the loop gives at every sample
            frequencies (0);
            step1 = inc1[0], step2 = inc2[0];
        }
        // The decays only fall, so when the last value of a run is still above the flush
        // threshold no value of it was flushed: the run is then done without the tests, and done
        // again with them otherwise (once, at the end of a decay).
        auto decays = [&] (bool flush) noexcept
        {
            float e = e0, oe = oe0, ne = ne0, pe = pe0, fe = fe0, ce = ce0;
            t = t0, a1 = ph10, a2 = ph20;
            auto step = [flush] (float x, float c) noexcept { return flush ? flushTiny (x * c) : x * c; };
            for (int i = 0; i < n; ++i)
            {
                if (e < 1.0f)
                {
                    e = std::min (1.0f, e + attackStep);
                }
                else
                {
                    oe = step (oe, oscDecayCoef);
                    ne = step (ne, noiseDecayCoef);
                }
                pe = step (pe, pitchEnvDecayCoef);
                fe = step (fe, filterEnvDecayCoef);
                ce = step (ce, clickDecayCoef);
                t += dt;
                envAt[i] = e;
                oscAt[i] = oe;
                noiseAt[i] = ne;
                pitchAt[i] = pe;
                filterAt[i] = fe;
                clickAt[i] = ce;
                timeAt[i] = t;
                if (steadyPitch)
                {
                    phase1At[i] = a1;
                    phase2At[i] = a2;
                    a1 += step1;
                    if (a1 >= 1.0f)
                        a1 -= 1.0f;
                    a2 += step2;
                    if (a2 >= 1.0f)
                        a2 -= 1.0f;
                }
            }
            // A decay that stood at zero from the start stays there; one that only reached zero
            // on the way may have passed through values the flush would have cut off.
            const auto unflushed = [] (float first, float last) noexcept
            { return std::abs (last) >= 1.0e-20f || (first == 0.0f && last == 0.0f); };
            return unflushed (oe0, oe) && unflushed (ne0, ne) && unflushed (pe0, pe) && unflushed (fe0, fe)
                && unflushed (ce0, ce);
        };
        if (! decays (false))
            decays (true);
        env = envAt[n - 1], oscEnv = oscAt[n - 1], noiseEnv = noiseAt[n - 1], pitchEnvValue = pitchAt[n - 1];
        filterEnvValue = filterAt[n - 1], clickEnv = clickAt[n - 1], time = t;

        if (steadyPitch)
        {
            std::fill (inc1, inc1 + n, step1);
            std::fill (inc2, inc2 + n, step2);
        }
        else
        {
            // 2.-3. The frequencies follow the pitch envelope, the phases follow them.
            for (int i = 0; i < n; ++i)
                frequencies (i);
            for (int i = 0; i < n; ++i)
            {
                phase1At[i] = a1;
                phase2At[i] = a2;
                a1 += inc1[i];
                if (a1 >= 1.0f)
                    a1 -= 1.0f;
                a2 += inc2[i];
                if (a2 >= 1.0f)
                    a2 -= 1.0f;
            }
        }
        phase1 = a1, phase2 = a2;
    }

    if (p.oscLevel > 0.0f)
    {
        float o1[maxRun], o2[maxRun];
        oscillatorRun ((Wave) p.wave2, phase2At, inc2, o2, n);
        if (p.fm > 0.0f)
            frequencyModulation (phase1At, o2, 1.2f * p.fm, n);
        oscillatorRun ((Wave) p.wave1, phase1At, inc1, o1, n);
        for (int i = 0; i < n; ++i)
        {
            const float m = (1.0f - p.mix) * o1[i] + p.mix * o2[i];
            const float tone = (1.4f * o1[i] * o2[i] - m) * p.ring + m;
            O[i] = p.oscLevel * oscAt[i] * tone;
        }
    }
    else
        std::fill (O, O + n, 0.0f);

    // 6. The filter's coefficients: the cutoff follows its envelope, the coefficients the cutoff.
    // The envelope's 2^x is the fast one: unlike the pitch, the cutoff adds up nothing over time.
    float a1At[maxRun], a2At[maxRun], a3At[maxRun];
    const FilterCoefficients coefficients { a1At, a2At, a3At };
    if (p.filterEnv == 0.0f || filterAt[0] == filterAt[n - 1])
    {
        float fc = p.cutoff;
        if (p.filterEnv != 0.0f)
            fc *= trova::fastmath::exp2 (7.0f * p.filterEnv * filterAt[0]);
        fc = limitFreq (fc, 16.0f, nyq);
        if (fc != lastFc)
        {
            const float g = trova::fastmath::tanPi (fc * dt);
            fa1 = 1.0f / (1.0f + g * (g + k));
            fa2 = g * fa1;
            fa3 = g * fa2;
            lastFc = fc;
        }
        std::fill (a1At, a1At + n, fa1);
        std::fill (a2At, a2At + n, fa2);
        std::fill (a3At, a3At + n, fa3);
    }
    else
    {
        filterDesigns (p.cutoff, 7.0f * p.filterEnv, filterAt, nyq, dt, k, a1At, a2At, a3At, n, lastFc);
        fa1 = a1At[n - 1], fa2 = a2At[n - 1], fa3 = a3At[n - 1];
    }

    // 4.-6. Noise, the filter's input and the filter.
    float y[maxRun], ringing[maxRun], clickDraw[maxRun];
    const bool clicks = p.click > 0.0f;
    if (clicks)
        sourceRun<true> (*this, timeAt, noiseAt, O, envAt, coefficients, y, ringing, clickDraw, n);
    else
        sourceRun<false> (*this, timeAt, noiseAt, O, envAt, coefficients, y, ringing, clickDraw, n);

    // 7.-9. Click, drive, output gain and pan.
    const bool drives = p.drive > 0.001f;
    int i = 0;
#if TROVA_SSE2
    {
        const __m128 click = _mm_set1_ps (p.click), gain = _mm_set1_ps (outputGain);
        const __m128 gl = _mm_set1_ps (panLeft), gr = _mm_set1_ps (panRight), gRoom = _mm_set1_ps (p.room);
        const __m128 G = _mm_set1_ps (driveGain), norm = _mm_set1_ps (driveNorm);
        for (; i + 4 <= n; i += 4)
        {
            __m128 v = _mm_loadu_ps (y + i);
            if (clicks)
            {
                const __m128 c = _mm_add_ps (_mm_set1_ps (0.75f), _mm_mul_ps (_mm_set1_ps (0.25f), _mm_loadu_ps (clickDraw + i)));
                v = _mm_add_ps (v, _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (c, click), _mm_loadu_ps (clickAt + i)), _mm_set1_ps (1.3f)));
            }
            if (drives)
                v = _mm_mul_ps (trova::fastmath::simd::tanh (_mm_mul_ps (G, v)), norm);
            v = _mm_mul_ps (v, gain);
            _mm_storeu_ps (left + i, _mm_mul_ps (v, gl));
            _mm_storeu_ps (right + i, _mm_mul_ps (v, gr));
            if (room != nullptr)
                _mm_storeu_ps (room + i, _mm_mul_ps (v, gRoom));
        }
    }
#endif
    for (; i < n; ++i)
    {
        float v = y[i];
        if (clicks)
            v += (0.75f + 0.25f * clickDraw[i]) * p.click * clickAt[i] * 1.3f;
        if (drives)
            v = trova::fastmath::tanh (driveGain * v) * driveNorm;
        v *= outputGain;
        left[i] = v * panLeft;
        right[i] = v * panRight;
        if (room != nullptr)
            room[i] = v * p.room;
    }

    // 10. End: only after the attack, once every source and the filter have rung out; in any case
    // after 12 s.
    const bool oscSounds = p.oscLevel > 0.0f, noiseSounds = p.noise > 0.0f;
    auto ends = [&] (int j) noexcept
    {
        if (timeAt[j] > maxSeconds)
            return true;
        if (! (envAt[j] >= 1.0f))
            return false;
        return ! ((oscSounds && oscAt[j] > 0.0001f) || (noiseSounds && noiseAt[j] > 0.0001f)
                  || (clicks && clickAt[j] > 0.0001f) || ringing[j] > 0.001f);
    };
    int j = 0;
#if TROVA_SSE2
    {
        // Four samples at a time find the block of the first end; the samples of that block are
        // then tested one by one.
        const __m128 threshold = _mm_set1_ps (0.0001f), zero = _mm_setzero_ps();
        const __m128 oscOn = oscSounds ? _mm_castsi128_ps (_mm_set1_epi32 (-1)) : zero;
        const __m128 noiseOn = noiseSounds ? _mm_castsi128_ps (_mm_set1_epi32 (-1)) : zero;
        const __m128 clickOn = clicks ? _mm_castsi128_ps (_mm_set1_epi32 (-1)) : zero;
        for (; j + 4 <= n; j += 4)
        {
            const __m128 sounding = _mm_or_ps (
                _mm_or_ps (_mm_and_ps (oscOn, _mm_cmpgt_ps (_mm_loadu_ps (oscAt + j), threshold)),
                           _mm_and_ps (noiseOn, _mm_cmpgt_ps (_mm_loadu_ps (noiseAt + j), threshold))),
                _mm_or_ps (_mm_and_ps (clickOn, _mm_cmpgt_ps (_mm_loadu_ps (clickAt + j), threshold)),
                           _mm_cmpgt_ps (_mm_loadu_ps (ringing + j), _mm_set1_ps (0.001f))));
            const __m128 attacked = _mm_cmpge_ps (_mm_loadu_ps (envAt + j), _mm_set1_ps (1.0f));
            const __m128 late = _mm_cmpgt_ps (_mm_loadu_ps (timeAt + j), _mm_set1_ps (maxSeconds));
            const __m128 over = _mm_or_ps (late, _mm_andnot_ps (sounding, attacked));
            if (_mm_movemask_ps (over) != 0)
                break;
        }
    }
#endif
    for (; j < n; ++j)
        if (ends (j))
        {
            active = false;
            return j + 1;
        }
    return n;
}

} // namespace drum
