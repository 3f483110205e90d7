#include "engine/Engine.h"
#include "engine/FastMath.h"
#include "engine/Svf.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// A sub-block runs as passes over at most this many samples: the amplitude envelope, the source
// (positions, then interpolation, or the drum voice), the filter, the output. Each pass does per
// sample exactly what one loop over the samples would, in the same order, so that every value is
// the same; the passes only let each stage run on its own, vectorised where it can be, and pick
// their loop once per sub-block.
constexpr int maxSub = Engine::subBlock;

struct Envelope
{
    double attack, hold, decay;
    float sustain;
    double release;
    bool gate;
};

// The amplitude envelope of up to n samples into lev, advancing the stage and its time for every
// sample that sounds. Returns how many sound before the voice ends; n when it goes on.
int ampEnvelope (EngineVoice& v, const Envelope& e, float* lev, int n, double ms) noexcept
{
    using V = EngineVoice;
    const float S = e.sustain;
    const bool endsInSustain = S <= 0.0001f && ! e.gate;
    // Kept in registers while the loops run; written back on the way out.
    int stage = v.ampStage;
    double time = v.stageTime;
    float level = v.level;
    const float releaseLevel = v.releaseLevel;
    int i = 0;
    auto leave = [&] (int sounding) noexcept
    {
        v.ampStage = stage;
        v.stageTime = time;
        v.level = level;
        return sounding;
    };
    while (i < n)
    {
        switch (stage)
        {
            case V::attackStage:
                for (; i < n; ++i)
                {
                    const double t = time;
                    level = e.attack <= 0.01 ? 1.0f : (float) std::min (t / e.attack, 1.0);
                    lev[i] = level;
                    if (t >= e.attack)
                    {
                        stage = V::holdStage;
                        time = 0.0;
                        time += ms;
                        ++i;
                        break;
                    }
                    time = t + ms;
                }
                break;
            case V::holdStage:
                for (; i < n; ++i)
                {
                    const double t = time;
                    level = 1.0f;
                    lev[i] = 1.0f;
                    if (t >= e.hold)
                    {
                        stage = V::decayStage;
                        time = 0.0;
                        time += ms;
                        ++i;
                        break;
                    }
                    time = t + ms;
                }
                break;
            case V::decayStage:
                for (; i < n; ++i)
                {
                    const double t = time;
                    // A full sustain makes the decay a constant 1: c (1 - 1) + 1, c being finite.
                    level = S == 1.0f ? 1.0f : envelopeCurve (t / e.decay) * (1.0f - S) + S;
                    if (t >= e.decay)
                    {
                        stage = V::sustainStage;
                        time = 0.0;
                        if (endsInSustain)
                            return leave (i);
                        lev[i] = level;
                        time += ms;
                        ++i;
                        break;
                    }
                    lev[i] = level;
                    time = t + ms;
                }
                break;
            case V::sustainStage:
                level = S;
                if (endsInSustain)
                    return leave (i);
                for (; i < n; ++i)
                {
                    lev[i] = S;
                    time += ms;
                }
                break;
            case V::releaseStage:
                for (; i < n; ++i)
                {
                    const double t = time;
                    level = envelopeCurve (t / e.release) * releaseLevel;
                    if (t >= e.release)
                        return leave (i);
                    lev[i] = level;
                    time = t + ms;
                }
                break;
            default:
                for (; i < n; ++i)
                {
                    const double t = time;
                    level = (float) std::max (0.0, 1.0 - t / Engine::fadeMs) * releaseLevel;
                    if (t >= Engine::fadeMs)
                        return leave (i);
                    lev[i] = level;
                    time = t + ms;
                }
                break;
        }
    }
    return leave (n);
}

struct Playback
{
    bool loop;
    double fadeLen;  // frames of the end fade
    double ratio;    // sample rate / engine rate
    bool pitchEnv;
    double base, pitchAmount, pitchRate; // semitones B, P and the rate k of the pitch envelope
};

inline bool inside (int frame, int lastFrame) noexcept { return frame >= 1 && frame + 2 <= lastFrame; }

// Frame index floor (x) and fraction x - floor (x) of each position. `truncates`: every position
// lies in 0 .. 2^31, where the floor is the 32-bit truncation.
void framesOf (const double* at, int* frame, float* frac, int count, bool truncates) noexcept
{
    int i = 0;
    if (truncates)
    {
#if TROVA_SSE2
        for (; i + 2 <= count; i += 2)
        {
            const __m128d x = _mm_loadu_pd (at + i);
            const __m128i t = _mm_cvttpd_epi32 (x);
            const __m128 f = _mm_cvtpd_ps (_mm_sub_pd (x, _mm_cvtepi32_pd (t)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (frame + i), t);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (frac + i), _mm_castps_si128 (f));
        }
#endif
        for (; i < count; ++i)
        {
            const int t = (int) at[i];
            frame[i] = t;
            frac[i] = (float) (at[i] - (double) t);
        }
        return;
    }
    for (; i < count; ++i)
    {
        const double fl = std::floor (at[i]);
        frac[i] = (float) (at[i] - fl);
        frame[i] = (int) fl;
    }
}

// What the position pass found besides the frames themselves.
struct Frames
{
    int sounding = 0;     // samples that sound
    bool ended = false;   // the play range ran out after the last of them
    bool faded = false;   // some end fade is below 1 (else fade is not filled in)
    bool inside = false;  // no frame needs its neighbours clamped (else some may)
};

// Frame indices, fractions and end fades of up to n samples from the voice's position, advancing
// the position and noteTime; one loop for each combination of direction, loop and pitch envelope.
template <bool reverse, bool loop, bool pitchEnv>
Frames positionsRun (EngineVoice& v, const Playback& p, double step, int n, int lastFrame, int* frame, float* frac,
                     float* fade, double ms) noexcept
{
    Frames out;
    double pos = v.pos;
    double noteTime = v.noteTime;
    const double start = v.start, end = v.end, range = end - start;
    double at[maxSub];
    int i = 0;
    for (; i < n; ++i)
    {
        at[i] = pos;
        noteTime += ms;
        if (pitchEnv)
            step = std::exp2 ((p.base + p.pitchAmount * std::exp (-p.pitchRate * noteTime)) / 12.0) * p.ratio;

        if (! reverse)
        {
            pos += step;
            if (pos >= end)
            {
                if (! loop || ! (range > 1.0))
                {
                    out.ended = true;
                    ++i;
                    break;
                }
                // A step longer than the loop wraps by whole loop lengths.
                pos -= range;
                if (pos >= end)
                    pos = start + std::fmod (pos - start, range);
            }
        }
        else
        {
            pos -= step;
            if (pos < start)
            {
                if (! loop || ! (range > 1.0))
                {
                    out.ended = true;
                    ++i;
                    break;
                }
                pos += range;
                if (pos < start)
                {
                    const double rem = std::fmod (start - pos, range);
                    pos = rem == 0.0 ? start : end - rem;
                }
            }
        }
    }
    v.pos = pos;
    v.noteTime = noteTime;
    out.sounding = i;
    if (i == 0)
        return out;

    // Without a loop the position only moves one way (every step is positive), so the frames are
    // monotonic and the first and the last position bound them all.
    const bool truncates = ! loop && at[0] >= 0.0 && at[0] < 2147483648.0 && at[i - 1] >= 0.0 && at[i - 1] < 2147483648.0;
    framesOf (at, frame, frac, i, truncates);

    if (! loop)
    {
        out.inside = inside (frame[0], lastFrame) && inside (frame[i - 1], lastFrame);
        // The last position is the one nearest the end of the range.
        const auto distance = [start, end] (double x) noexcept { return reverse ? x - start : end - x; };
        if (! (distance (at[i - 1]) >= p.fadeLen))
        {
            out.faded = true;
            for (int j = 0; j < i; ++j)
            {
                const double dist = distance (at[j]);
                fade[j] = dist < p.fadeLen ? (float) std::max (dist / p.fadeLen, 0.0) : 1.0f;
            }
        }
    }
    return out;
}

Frames positions (EngineVoice& v, const Playback& p, double step, int n, int lastFrame, int* frame, float* frac,
                  float* fade, double ms) noexcept
{
    const int which = (v.reverse ? 4 : 0) + (p.loop ? 2 : 0) + (p.pitchEnv ? 1 : 0);
    switch (which)
    {
        case 0: return positionsRun<false, false, false> (v, p, step, n, lastFrame, frame, frac, fade, ms);
        case 1: return positionsRun<false, false, true> (v, p, step, n, lastFrame, frame, frac, fade, ms);
        case 2: return positionsRun<false, true, false> (v, p, step, n, lastFrame, frame, frac, fade, ms);
        case 3: return positionsRun<false, true, true> (v, p, step, n, lastFrame, frame, frac, fade, ms);
        case 4: return positionsRun<true, false, false> (v, p, step, n, lastFrame, frame, frac, fade, ms);
        case 5: return positionsRun<true, false, true> (v, p, step, n, lastFrame, frame, frac, fade, ms);
        case 6: return positionsRun<true, true, false> (v, p, step, n, lastFrame, frame, frac, fade, ms);
        default: return positionsRun<true, true, true> (v, p, step, n, lastFrame, frame, frac, fade, ms);
    }
}

inline float clampedCatmullRom (const float* src, int lastFrame, int i1, float f) noexcept
{
    const int j0 = std::clamp (i1 - 1, 0, lastFrame), j1 = std::clamp (i1, 0, lastFrame);
    const int j2 = std::clamp (i1 + 1, 0, lastFrame), j3 = std::clamp (i1 + 2, 0, lastFrame);
    return catmullRom (src[j0], src[j1], src[j2], src[j3], f);
}

inline float oneCatmullRom (const float* src, int lastFrame, int i1, float f) noexcept
{
    if (inside (i1, lastFrame))
    {
        const float* a = src + i1 - 1;
        return catmullRom (a[0], a[1], a[2], a[3], f);
    }
    return clampedCatmullRom (src, lastFrame, i1, f);
}

#if TROVA_SSE2
// The Catmull-Rom formula on four lanes at once: every lane rounds exactly as catmullRom does.
inline __m128 catmullRom4 (__m128 x0, __m128 x1, __m128 x2, __m128 x3, __m128 f) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 a = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (x3, x0)), _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (x1, x2)));
    const __m128 b = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (x0, _mm_mul_ps (_mm_set1_ps (2.5f), x1)),
                                             _mm_mul_ps (_mm_set1_ps (2.0f), x2)),
                                 _mm_mul_ps (half, x3));
    const __m128 c = _mm_mul_ps (half, _mm_sub_ps (x2, x0));
    return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (a, f), b), f), c), f), x1);
}
#endif

// One channel (a mono sample): four samples at a time, their four frames transposed into lanes.
// allInside: every frame has its four neighbours inside the sample, none needs clamping.
void interpolateMono (const float* src, int lastFrame, const int* frame, const float* frac, float* out, int count,
                      bool allInside) noexcept
{
    int i = 0;
#if TROVA_SSE2
    for (; i + 4 <= count; i += 4)
    {
        if (! allInside && ! (inside (frame[i], lastFrame) && inside (frame[i + 1], lastFrame) && inside (frame[i + 2], lastFrame)
               && inside (frame[i + 3], lastFrame)))
        {
            for (int j = i; j < i + 4; ++j)
                out[j] = oneCatmullRom (src, lastFrame, frame[j], frac[j]);
            continue;
        }
        __m128 x0 = _mm_loadu_ps (src + frame[i] - 1);
        __m128 x1 = _mm_loadu_ps (src + frame[i + 1] - 1);
        __m128 x2 = _mm_loadu_ps (src + frame[i + 2] - 1);
        __m128 x3 = _mm_loadu_ps (src + frame[i + 3] - 1);
        _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
        _mm_storeu_ps (out + i, catmullRom4 (x0, x1, x2, x3, _mm_loadu_ps (frac + i)));
    }
#endif
    for (; i < count; ++i)
        out[i] = oneCatmullRom (src, lastFrame, frame[i], frac[i]);
}

// Both channels: two samples at a time, left and right of each side by side in the lanes.
void interpolateStereo (const float* srcL, const float* srcR, int lastFrame, const int* frame, const float* frac,
                        float* outL, float* outR, int count, bool allInside) noexcept
{
    int i = 0;
#if TROVA_SSE2
    for (; i + 4 <= count; i += 4)
    {
        if (! allInside && ! (inside (frame[i], lastFrame) && inside (frame[i + 1], lastFrame) && inside (frame[i + 2], lastFrame)
               && inside (frame[i + 3], lastFrame)))
        {
            for (int j = i; j < i + 4; ++j)
            {
                outL[j] = oneCatmullRom (srcL, lastFrame, frame[j], frac[j]);
                outR[j] = oneCatmullRom (srcR, lastFrame, frame[j], frac[j]);
            }
            continue;
        }
        __m128 pair[2];
        for (int h = 0; h < 2; ++h)
        {
            const int a = frame[i + 2 * h] - 1, b = frame[i + 2 * h + 1] - 1;
            const __m128 la = _mm_loadu_ps (srcL + a), ra = _mm_loadu_ps (srcR + a);
            const __m128 lb = _mm_loadu_ps (srcL + b), rb = _mm_loadu_ps (srcR + b);
            const __m128 loA = _mm_unpacklo_ps (la, ra), hiA = _mm_unpackhi_ps (la, ra); // L0 R0 L1 R1, L2 R2 L3 R3
            const __m128 loB = _mm_unpacklo_ps (lb, rb), hiB = _mm_unpackhi_ps (lb, rb);
            const __m128 x0 = _mm_movelh_ps (loA, loB), x1 = _mm_movehl_ps (loB, loA);
            const __m128 x2 = _mm_movelh_ps (hiA, hiB), x3 = _mm_movehl_ps (hiB, hiA);
            const float fa = frac[i + 2 * h], fb = frac[i + 2 * h + 1];
            pair[h] = catmullRom4 (x0, x1, x2, x3, _mm_setr_ps (fa, fa, fb, fb)); // lA rA lB rB
        }
        _mm_storeu_ps (outL + i, _mm_shuffle_ps (pair[0], pair[1], _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (outR + i, _mm_shuffle_ps (pair[0], pair[1], _MM_SHUFFLE (3, 1, 3, 1)));
    }
#endif
    for (; i < count; ++i)
    {
        outL[i] = oneCatmullRom (srcL, lastFrame, frame[i], frac[i]);
        outR[i] = oneCatmullRom (srcR, lastFrame, frame[i], frac[i]);
    }
}

// out += x × factor × pan, factor = level × gain × end fade × volume, in that order; a missing fade
// is 1 throughout (a factor of 1 changes no value, so it is left out).
void addOutput (float* outL, float* outR, const float* l, const float* r, const float* lev, const float* fade,
                float gain, float volume, float panL, float panR, int count) noexcept
{
    int i = 0;
#if TROVA_SSE2
    const __m128 g = _mm_set1_ps (gain), vol = _mm_set1_ps (volume), pl = _mm_set1_ps (panL), pr = _mm_set1_ps (panR);
    for (; i + 4 <= count; i += 4)
    {
        __m128 factor = _mm_mul_ps (_mm_loadu_ps (lev + i), g);
        if (fade != nullptr)
            factor = _mm_mul_ps (factor, _mm_loadu_ps (fade + i));
        factor = _mm_mul_ps (factor, vol);
        _mm_storeu_ps (outL + i, _mm_add_ps (_mm_loadu_ps (outL + i), _mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (l + i), factor), pl)));
        _mm_storeu_ps (outR + i, _mm_add_ps (_mm_loadu_ps (outR + i), _mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (r + i), factor), pr)));
    }
#endif
    for (; i < count; ++i)
    {
        float factor = lev[i] * gain;
        if (fade != nullptr)
            factor *= fade[i];
        factor *= volume;
        outL[i] += l[i] * factor * panL;
        outR[i] += r[i] * factor * panR;
    }
}

// The voice filter over count samples of one or both channels (r null: one channel, whose
// states stand for both), by mode; st is the voice's filterState.
template <int mode>
void filterRun (const SvfCoefficients& resonant, const SvfCoefficients& fixed, float* st, float* l, float* r, int count) noexcept
{
    auto one = [&] (float x, float* s) noexcept
    {
        // s[0], s[1]: the resonant stage; s[4], s[5]: the fixed stage of the 24 dB modes.
        switch (mode)
        {
            case 1: return svfTick (resonant, x, s[0], s[1]).low;
            case 2: return svfHigh (resonant, x, svfTick (resonant, x, s[0], s[1]));
            case 3: return svfTick (resonant, x, s[0], s[1]).band;
            case 4: return svfTick (resonant, svfTick (fixed, x, s[4], s[5]).low, s[0], s[1]).low;
            case 5:
            {
                const float h = svfHigh (fixed, x, svfTick (fixed, x, s[4], s[5]));
                return svfHigh (resonant, h, svfTick (resonant, h, s[0], s[1]));
            }
            default: return svfNotch (resonant, x, svfTick (resonant, x, s[0], s[1]));
        }
    };
    float left[8], right[8];
    std::copy (st, st + 8, left);
    std::copy (st, st + 8, right);
    // Left keeps [0, 1, 4, 5], right [2, 3, 6, 7]: the right states move into the left slots.
    right[0] = st[2], right[1] = st[3], right[4] = st[6], right[5] = st[7];
    for (int i = 0; i < count; ++i)
        l[i] = one (l[i], left);
    if (r != nullptr)
        for (int i = 0; i < count; ++i)
            r[i] = one (r[i], right);
    else
        std::copy (left, left + 8, right);
    st[0] = left[0], st[1] = left[1], st[4] = left[4], st[5] = left[5];
    st[2] = right[0], st[3] = right[1], st[6] = right[4], st[7] = right[5];
}

#if TROVA_SSE2
// svfTick, svfHigh, svfNotch on four lanes with coefficients of their own, rounding as they do.
struct Svf4
{
    __m128 a1, a2, a3, k;

    Svf4 (const SvfCoefficients& c0, const SvfCoefficients& c1, const SvfCoefficients& c2, const SvfCoefficients& c3) noexcept
        : a1 (_mm_setr_ps (c0.a1, c1.a1, c2.a1, c3.a1)), a2 (_mm_setr_ps (c0.a2, c1.a2, c2.a2, c3.a2)),
          a3 (_mm_setr_ps (c0.a3, c1.a3, c2.a3, c3.a3)), k (_mm_setr_ps (c0.k, c1.k, c2.k, c3.k))
    {
    }

    // One sample on every lane whose mask is set; the states of the others stand still.
    template <int output> // 0 low, 1 band, 2 high, 3 notch
    __m128 tick (__m128 x, __m128& s1, __m128& s2, __m128 active) const noexcept
    {
        const __m128 h = _mm_sub_ps (x, s2);
        const __m128 band = _mm_add_ps (_mm_mul_ps (a1, s1), _mm_mul_ps (a2, h));
        const __m128 low = _mm_add_ps (_mm_add_ps (s2, _mm_mul_ps (a2, s1)), _mm_mul_ps (a3, h));
        const __m128 two = _mm_set1_ps (2.0f);
        s1 = fastmath::simd::select (active, _mm_sub_ps (_mm_mul_ps (two, band), s1), s1);
        s2 = fastmath::simd::select (active, _mm_sub_ps (_mm_mul_ps (two, low), s2), s2);
        if constexpr (output == 0)
            return low;
        else if constexpr (output == 1)
            return band;
        else if constexpr (output == 2)
            return _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (k, band)), low);
        else
            return _mm_sub_ps (x, _mm_mul_ps (k, band));
    }
};

inline __m128 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    return _mm_castsi128_ps (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0));
}

// A 12 dB mode on both channels at once, left and right in lanes 0 and 1.
template <int output>
void filterStereo12 (const SvfCoefficients& c, float* st, float* l, float* r, int count) noexcept
{
    const Svf4 f (c, c, c, c);
    __m128 s1 = _mm_setr_ps (st[0], st[2], 0.0f, 0.0f), s2 = _mm_setr_ps (st[1], st[3], 0.0f, 0.0f);
    const __m128 on = laneMask (true, true, false, false);
    for (int i = 0; i < count; ++i)
    {
        float y[4];
        _mm_storeu_ps (y, f.tick<output> (_mm_setr_ps (l[i], r[i], 0.0f, 0.0f), s1, s2, on));
        l[i] = y[0];
        r[i] = y[1];
    }
    float a[4], b[4];
    _mm_storeu_ps (a, s1);
    _mm_storeu_ps (b, s2);
    st[0] = a[0], st[2] = a[1], st[1] = b[0], st[3] = b[1];
}

// The 24 dB modes on both channels: lanes 0 and 1 are the fixed first stage of left and right,
// lanes 2 and 3 the resonant second stage, one sample behind, so that all four recurrences move in
// one step. output: 0 low (Tiefpass 24), 2 high (Hochpass 24), for both stages.
template <int output>
void filterStereo24 (const SvfCoefficients& resonant, const SvfCoefficients& fixed, float* st, float* l, float* r,
                     int count) noexcept
{
    if (count <= 0)
        return;
    const Svf4 f (fixed, fixed, resonant, resonant);
    __m128 s1 = _mm_setr_ps (st[4], st[6], st[0], st[2]), s2 = _mm_setr_ps (st[5], st[7], st[1], st[3]);
    // The first sample through the first stage alone.
    __m128 y = f.tick<output> (_mm_setr_ps (l[0], r[0], 0.0f, 0.0f), s1, s2, laneMask (true, true, false, false));
    const __m128 all = laneMask (true, true, true, true);
    for (int i = 1; i < count; ++i)
    {
        // In: this sample for the first stage, the first stage's last output for the second.
        y = f.tick<output> (_mm_movelh_ps (_mm_setr_ps (l[i], r[i], 0.0f, 0.0f), y), s1, s2, all);
        float out[4];
        _mm_storeu_ps (out, y);
        l[i - 1] = out[2];
        r[i - 1] = out[3];
    }
    // The last sample through the second stage alone.
    y = f.tick<output> (_mm_movelh_ps (_mm_setzero_ps(), y), s1, s2, laneMask (false, false, true, true));
    float out[4];
    _mm_storeu_ps (out, y);
    l[count - 1] = out[2];
    r[count - 1] = out[3];
    float a[4], b[4];
    _mm_storeu_ps (a, s1);
    _mm_storeu_ps (b, s2);
    st[4] = a[0], st[6] = a[1], st[0] = a[2], st[2] = a[3];
    st[5] = b[0], st[7] = b[1], st[1] = b[2], st[3] = b[3];
}
#endif

void filter (int mode, const SvfCoefficients& resonant, const SvfCoefficients& fixed, float* st, float* l, float* r,
             int count) noexcept
{
#if TROVA_SSE2
    if (r != nullptr)
    {
        switch (mode)
        {
            case 1: return filterStereo12<0> (resonant, st, l, r, count);
            case 2: return filterStereo12<2> (resonant, st, l, r, count);
            case 3: return filterStereo12<1> (resonant, st, l, r, count);
            case 4: return filterStereo24<0> (resonant, fixed, st, l, r, count);
            case 5: return filterStereo24<2> (resonant, fixed, st, l, r, count);
            default: return filterStereo12<3> (resonant, st, l, r, count);
        }
    }
#endif
    switch (mode)
    {
        case 1: filterRun<1> (resonant, fixed, st, l, r, count); break;
        case 2: filterRun<2> (resonant, fixed, st, l, r, count); break;
        case 3: filterRun<3> (resonant, fixed, st, l, r, count); break;
        case 4: filterRun<4> (resonant, fixed, st, l, r, count); break;
        case 5: filterRun<5> (resonant, fixed, st, l, r, count); break;
        default: filterRun<6> (resonant, fixed, st, l, r, count); break;
    }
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

    // Whether a slot reads a source that moves with the voice: modulation envelope, LFO, amplitude.
    bool followsVoice = false, modulated = false;
    for (const auto& slot : cell.mods)
        followsVoice = followsVoice || slot.source == 7 || slot.source == 8 || slot.source == 9;

    // 2^(B / 12) only changes with B, which only modulation moves within a call.
    double stepOf = std::numeric_limits<double>::quiet_NaN(), step = 1.0;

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
            // Slots fed only by controllers and note constants give the same values for every
            // sub-block of a call (controllers only move at events, which end a call).
            if (! modulated || followsVoice)
            {
                applyMods (W, base, cell.mods, src, false);
                if (voice.isSynth && cell.hasSynthMods)
                    applySynthMods (padW, cell.synth, cell.mods, src);
                modulated = true;
            }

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
            if (pitchAmt != 0.0)
                voice.drum.pitchRatio = (float) std::exp2 ((B + pitchAmt * std::exp (-k * voice.noteTime)) / 12.0);
            else
            {
                if (! (B == stepOf))
                {
                    stepOf = B;
                    step = std::exp2 (B / 12.0);
                }
                voice.drum.pitchRatio = (float) step;
            }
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
                // 10^0 is exactly 1: unmodulated volume costs no power.
                volFactor = dB <= -100.0f ? 0.0f : (dB == 0.0f ? 1.0f : std::pow (10.0f, dB / 20.0f));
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
        if (! voice.isSynth && ! (B == stepOf))
        {
            stepOf = B;
            step = std::exp2 (B / 12.0) * ratio;
        }

        float lev[maxSub], l[maxSub], r[maxSub], fade[maxSub];
        int frame[maxSub];
        float frac[maxSub];

        const int sounding = ampEnvelope (voice, { A, H, D, S, R, gate }, lev, n, msPerSample);
        bool ended = sounding < n;
        int rendered = sounding;
        bool mono = false, faded = false;
        if (voice.isSynth)
        {
            rendered = voice.drum.render (l, r, sounding);
            ended = ended || ! voice.drum.active;
            for (int i = 0; i < rendered; ++i)
                voice.noteTime += msPerSample;
        }
        else
        {
            const auto frames = positions (voice, { loop, fadeLen, ratio, pitchEnv, B, pitchAmt, k }, step, sounding,
                                           lastFrame, frame, frac, fade, msPerSample);
            rendered = frames.sounding;
            ended = ended || frames.ended;
            faded = frames.faded;
            const bool allInside = frames.inside;
            mono = srcR == srcL;
#if TROVA_SSE2
            // Ask for the frames of the next sub-block now: with dozens of voices reading long
            // samples, the hardware's own prefetching loses track of the streams.
            if (allInside && rendered > 0)
            {
                const int last = frame[rendered - 1];
                for (const int distance : { 48, 96 })
                {
                    const int ahead = voice.reverse ? std::max (0, last - distance) : std::min (lastFrame, last + distance);
                    _mm_prefetch (reinterpret_cast<const char*> (srcL + ahead), _MM_HINT_T0);
                    if (! mono)
                        _mm_prefetch (reinterpret_cast<const char*> (srcR + ahead), _MM_HINT_T0);
                }
            }
#endif
            if (mono)
                interpolateMono (srcL, lastFrame, frame, frac, l, rendered, allInside);
            else
                interpolateStereo (srcL, srcR, lastFrame, frame, frac, l, r, rendered, allInside);
        }

        if (mode > 0)
            filter (mode, resonant, fixed, voice.filterState.data(), l, mono ? nullptr : r, rendered);

        addOutput (outL + pos, outR + pos, l, mono ? l : r, lev, faded ? fade : nullptr, voice.gain, volFactor, panL, panR,
                   rendered);

        if (ended)
        {
            endVoice();
            break;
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
