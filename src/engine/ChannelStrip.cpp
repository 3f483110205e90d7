/*
 * Runs one block of stereo audio in place through a three-band EQ, a saturation stage and a
 * compressor, then adds the result to an output bus and up to four send buses. `process` calls the
 * three stages in that order on the same two buffers; `route` is a separate step that reads the
 * buffers and leaves them unchanged. Settings are read from the parameter array, and coefficients
 * worked out, once per call. Only running state, such as filter memories, the crusher's hold, the
 * level ramp and the envelope, stays in the strip, so the blocks of one signal must arrive in time
 * order.
 */
#include "engine/ChannelStrip.h"

#include "engine/FastMath.h"

#include "model/CellParams.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace trova
{

// `at` indexes the array with a P value and no bounds check, so the array must have an entry for
// every parameter.
static_assert (ChannelStrip::numParams == kNumParams, "the strip reads the cell's own parameter array");

namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr float dbPerOctave = 6.02059991327962390f;  // 20 log10(2)
constexpr float octavesPerDb = 0.166096404744368118f; // 1 / dbPerOctave

inline float at (const ChannelStrip::Params& q, P p) noexcept { return q[(size_t) p]; }
// Switches are stored as floats like every other parameter: 0.5 and above is on, and a NaN
// compares false and so reads as off.
inline bool isOn (const ChannelStrip::Params& q, P p) noexcept { return at (q, p) >= 0.5f; }

// 10^(dB / 20), with the program's -100 dB floor (silence at or below it).
inline float dbToGain (float db) noexcept
{
    // For example, 20 dB gives 10, -20 dB gives 0.1, and -100 dB gives exactly 0 instead of
    // 0.00001.
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

inline double limitEqFreq (double sampleRate, double f) noexcept
{
    // The cap keeps the filter's angle below pi: at 44100 Hz nothing above 19845 Hz gets through.
    // The floor comes second, so the result is at least 10 Hz even when the cap is lower. A NaN
    // passes through std::min because it is the first argument, and the test below then turns it
    // into 10.
    f = std::min (f, 0.45 * sampleRate);
    return f >= 10.0 ? f : 10.0; // also NaN
}

// Dividing by a0 here saves `runBands` a division per sample. The arithmetic stays in double and
// is narrowed only at the end. a1 and a2 keep the sign they have in the denominator, so the
// recurrence subtracts them.
Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    Biquad c;
    c.b0 = (float) (b0 / a0);
    c.b1 = (float) (b1 / a0);
    c.b2 = (float) (b2 / a0);
    c.a1 = (float) (a1 / a0);
    c.a2 = (float) (a2 / a0);
    return c;
}

// The active bands in series, transposed direct form II, both channels. All of them run in one
// pass: each band's recurrence only waits for its own previous sample, so the bands and channels
// overlap instead of queueing behind one another. states[k] holds s1 L, s2 L, s1 R, s2 R.
template <size_t Bands>
void runBands (const Biquad* c, float* const* states, float* left, float* right, int n) noexcept
{
    float l1[Bands], l2[Bands], r1[Bands], r2[Bands];
    for (size_t k = 0; k < Bands; ++k)
    {
        l1[k] = states[k][0];
        l2[k] = states[k][1];
        r1[k] = states[k][2];
        r2[k] = states[k][3];
    }
    // Both loops share this index: where the SSE2 loop is built it takes every sample up to n, and
    // the scalar loop after it finds nothing left.
    int i = 0;
#if TROVA_SSE2
    {
        // Left and right side by side in the low two lanes of one register.
        __m128 s1[Bands], s2[Bands], b0[Bands], b1[Bands], b2[Bands], a1[Bands], a2[Bands];
        for (size_t k = 0; k < Bands; ++k)
        {
            s1[k] = _mm_setr_ps (l1[k], r1[k], 0.0f, 0.0f);
            s2[k] = _mm_setr_ps (l2[k], r2[k], 0.0f, 0.0f);
            b0[k] = _mm_set1_ps (c[k].b0), b1[k] = _mm_set1_ps (c[k].b1), b2[k] = _mm_set1_ps (c[k].b2);
            a1[k] = _mm_set1_ps (c[k].a1), a2[k] = _mm_set1_ps (c[k].a2);
        }
        for (; i < n; ++i)
        {
            __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
            for (size_t k = 0; k < Bands; ++k)
            {
                const __m128 y = _mm_add_ps (_mm_mul_ps (b0[k], x), s1[k]);
                // s1 takes in the old s2, so s2 must be updated after it. Both use y, the band's
                // output, which then becomes the next band's input.
                s1[k] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1[k], x), _mm_mul_ps (a1[k], y)), s2[k]);
                s2[k] = _mm_sub_ps (_mm_mul_ps (b2[k], x), _mm_mul_ps (a2[k], y));
                x = y;
            }
            _mm_store_ss (left + i, x);
            // The right channel sits in lane 1, and a single store writes lane 0, so lane 1 is
            // copied down first.
            _mm_store_ss (right + i, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
        }
        for (size_t k = 0; k < Bands; ++k)
        {
            float lanes[4];
            _mm_storeu_ps (lanes, s1[k]);
            l1[k] = lanes[0], r1[k] = lanes[1];
            _mm_storeu_ps (lanes, s2[k]);
            l2[k] = lanes[0], r2[k] = lanes[1];
        }
    }
#endif
    for (; i < n; ++i)
    {
        float xl = left[i], xr = right[i];
        for (size_t k = 0; k < Bands; ++k)
        {
            const Biquad& b = c[k];
            const float yl = b.b0 * xl + l1[k];
            const float yr = b.b0 * xr + r1[k];
            l1[k] = b.b1 * xl - b.a1 * yl + l2[k];
            r1[k] = b.b1 * xr - b.a1 * yr + r2[k];
            l2[k] = b.b2 * xl - b.a2 * yl;
            r2[k] = b.b2 * xr - b.a2 * yr;
            xl = yl;
            xr = yr;
        }
        left[i] = xl;
        right[i] = xr;
    }
    for (size_t k = 0; k < Bands; ++k)
    {
        states[k][0] = l1[k];
        states[k][1] = l2[k];
        states[k][2] = r1[k];
        states[k][3] = r2[k];
    }
}

// Borrowed pointers to two-element arrays, left then right. `saturateBlock` works on local copies
// and writes them back once at the end, so the arrays are out of date while it runs.
struct SatStates
{
    float* tone;  // one-pole low-pass, L and R
    float* dcIn;  // DC blocker's previous input and output, L and R
    float* dcOut;
};

// Stretches of at most this many samples go through the saturation's passes.
constexpr int satRun = 64;

// One saturation character over both channels: the shape of every sample first (four at a time
// where the shape has a four-lane form), then the tone filter and the DC blocker, whose
// recurrences run both channels side by side, then the mix. The switches are template arguments
// so that the loops carry no tests.
template <bool Tone, bool Dc, typename Shape, typename Shape4>
void saturateBlock (SatStates st, float a, float mix, float* left, float* right, int n, Shape shape,
                    Shape4 shape4) noexcept
{
    float* chans[2] = { left, right };
    float tone[2] = { st.tone[0], st.tone[1] };
    float dcIn[2] = { st.dcIn[0], st.dcIn[1] };
    float dcOut[2] = { st.dcOut[0], st.dcOut[1] };
    for (int from = 0; from < n; from += satRun)
    {
        // A block of 150 samples runs as 64, 64 and 22. The shaped signal goes to y while the
        // buffer keeps the dry input, which the mix at the end of the stretch still needs.
        const int m = std::min (satRun, n - from);
        float y[2][satRun];
        for (int c = 0; c < 2; ++c)
        {
            const float* x = chans[c] + from;
            int i = 0;
#if TROVA_SSE2
            // A shape without a four-lane form passes nullptr, and the scalar loop below then does
            // the whole stretch. Otherwise that loop only finishes the remainder: of 22 samples,
            // 20 go by fours and 2 singly.
            if constexpr (! std::is_same_v<Shape4, std::nullptr_t>)
                for (; i + 4 <= m; i += 4)
                    _mm_storeu_ps (y[c] + i, shape4 (_mm_loadu_ps (x + i)));
#endif
            for (; i < m; ++i)
                y[c][i] = shape (x[i]);
        }
        if constexpr (Tone || Dc)
        {
            // Both channels' recurrences in registers, side by side.
            float toneL = tone[0], toneR = tone[1], inL = dcIn[0], inR = dcIn[1], outL = dcOut[0], outR = dcOut[1];
            // With weights a and 1 - a adding up to 1, the low-pass passes a constant signal at
            // unchanged level.
            const float b = 1.0f - a;
            auto one = [&] (float v, float& t, float& in, float& out) noexcept
            {
                if constexpr (Tone)
                {
                    t = a * t + b * v;
                    v = t;
                }
                if constexpr (Dc)
                {
                    // A constant input cancels in v - in, so what is left of it in the output
                    // shrinks by 0.5 % per sample. The previous input must be stored before v is
                    // overwritten with the output.
                    const float o = v - in + 0.995f * out;
                    in = v;
                    out = o;
                    v = o;
                }
                return v;
            };
            for (int i = 0; i < m; ++i)
            {
                y[0][i] = one (y[0][i], toneL, inL, outL);
                y[1][i] = one (y[1][i], toneR, inR, outR);
            }
            tone[0] = toneL, tone[1] = toneR, dcIn[0] = inL, dcIn[1] = inR, dcOut[0] = outL, dcOut[1] = outR;
        }
        for (int c = 0; c < 2; ++c)
        {
            float* x = chans[c] + from;
            int i = 0;
#if TROVA_SSE2
            const __m128 mixes = _mm_set1_ps (mix);
            for (; i + 4 <= m; i += 4)
            {
                const __m128 xs = _mm_loadu_ps (x + i);
                _mm_storeu_ps (x + i, _mm_add_ps (xs, _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (y[c] + i), xs), mixes)));
            }
#endif
            for (; i < m; ++i)
                x[i] = x[i] + (y[c][i] - x[i]) * mix;
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        st.tone[c] = tone[c];
        st.dcIn[c] = dcIn[c];
        st.dcOut[c] = dcOut[c];
    }
}

// Turns the two run-time switches into one of four instantiations of `saturateBlock`, so they are
// tested once per block.
template <typename Shape, typename Shape4 = std::nullptr_t>
void saturate (bool tone, bool dc, SatStates st, float a, float mix, float* left, float* right, int n, Shape shape,
               Shape4 shape4 = nullptr) noexcept
{
    if (tone)
        dc ? saturateBlock<true, true> (st, a, mix, left, right, n, shape, shape4)
           : saturateBlock<true, false> (st, a, mix, left, right, n, shape, shape4);
    else
        dc ? saturateBlock<false, true> (st, a, mix, left, right, n, shape, shape4)
           : saturateBlock<false, false> (st, a, mix, left, right, n, shape, shape4);
}

} // namespace

// A is the square root of the linear gain, hence the division by 40: +12 dB gives A of about 2.0,
// and the shelf reaches A squared, about 4, at the lowest frequencies while the top stays at
// unity.
Biquad Biquad::lowShelf (double sampleRate, double freq, double gainDb) noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * limitEqFreq (sampleRate, freq) / sampleRate;
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0); // shelf slope 1
    const double sa = 2.0 * std::sqrt (A) * alpha;
    return normalised (A * ((A + 1.0) - (A - 1.0) * cw + sa),
                       2.0 * A * ((A - 1.0) - (A + 1.0) * cw),
                       A * ((A + 1.0) - (A - 1.0) * cw - sa),
                       (A + 1.0) + (A - 1.0) * cw + sa,
                       -2.0 * ((A - 1.0) + (A + 1.0) * cw),
                       (A + 1.0) + (A - 1.0) * cw - sa);
}

// The gain at the centre is (alpha * A) / (alpha / A), which is A squared, and it returns to unity
// far away from it. Swapping A for 1 / A swaps numerator and denominator, so a cut exactly undoes
// an equal boost.
Biquad Biquad::peak (double sampleRate, double freq, double gainDb, double q) noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * limitEqFreq (sampleRate, freq) / sampleRate;
    const double cw = std::cos (w0);
    // The floor keeps the division away from zero; written this way round, the test also turns a
    // NaN q into 0.1.
    const double alpha = std::sin (w0) / (2.0 * (q >= 0.1 ? q : 0.1));
    return normalised (1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A,
                       1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
}

// The low shelf mirrored: the terms with the cosine change sign, so the gain applies above the
// corner and the lows stay at unity.
Biquad Biquad::highShelf (double sampleRate, double freq, double gainDb) noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * limitEqFreq (sampleRate, freq) / sampleRate;
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
    const double sa = 2.0 * std::sqrt (A) * alpha;
    return normalised (A * ((A + 1.0) + (A - 1.0) * cw + sa),
                       -2.0 * A * ((A - 1.0) + (A + 1.0) * cw),
                       A * ((A + 1.0) + (A - 1.0) * cw - sa),
                       (A + 1.0) - (A - 1.0) * cw + sa,
                       2.0 * ((A - 1.0) - (A + 1.0) * cw),
                       (A + 1.0) - (A - 1.0) * cw - sa);
}

// Returns the compressor's largest gain reduction in the block as a positive number of dB, 0 when
// it is off. The order is audible: the EQ changes what drives the saturation, and the compressor
// measures the result of both. An empty block leaves all state alone.
float ChannelStrip::process (const Params& q, double sampleRate, float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return 0.0f;
    processEq (q, sampleRate, left, right, n);
    processSaturation (q, sampleRate, left, right, n);
    return processCompressor (q, sampleRate, left, right, n);
}

// Filters with the bands that do something, then applies the EQ level as a ramp from the previous
// block's gain. The off switch is tested before the length, so even an empty block forgets the
// ramp when the EQ is off.
void ChannelStrip::processEq (const Params& q, double sampleRate, float* left, float* right, int n) noexcept
{
    if (! isOn (q, P::eqOn))
    {
        // The band states wait; only the level ramp is forgotten, so the next EQ-on starts flat.
        eqLevelMemory = -1.0f;
        return;
    }
    if (n <= 0)
        return;

    const float gains[3] = { at (q, P::eqLow), at (q, P::eqMid), at (q, P::eqHigh) };
    Biquad active[3];
    float* states[3] {};
    int count = 0;
    for (int b = 0; b < 3; ++b)
    {
        float* s = eqStates[b];
        // A band within 0.05 dB of flat is skipped, and so is one whose gain is NaN. Its memory is
        // cleared so that it does not resume later with stale samples.
        if (! (std::abs (gains[b]) > 0.05f))
        {
            std::fill (s, s + 4, 0.0f);
            continue;
        }
        if (b == 0)
            active[count] = Biquad::lowShelf (sampleRate, at (q, P::eqLowFreq), gains[0]);
        else if (b == 1)
            active[count] = Biquad::peak (sampleRate, at (q, P::eqMidFreq), gains[1], std::max (at (q, P::eqMidQ), 0.1f));
        else
            active[count] = Biquad::highShelf (sampleRate, at (q, P::eqHighFreq), gains[2]);
        // Active bands are packed to the front, each with its own memory. With the low band flat
        // and the other two in use, active[0] is the mid band, states[0] is eqStates[1], and count
        // ends at 2.
        states[count++] = s;
    }

    // The number of bands is a template argument, so each case is a loop of fixed size; with no
    // active band the audio passes unfiltered.
    switch (count)
    {
        case 1: runBands<1> (active, states, left, right, n); break;
        case 2: runBands<2> (active, states, left, right, n); break;
        case 3: runBands<3> (active, states, left, right, n); break;
        default: break;
    }
    for (int k = 0; k < count; ++k)
    {
        float* s = states[k];
        if (! std::isfinite (s[0] + s[1] + s[2] + s[3]))
            std::fill (s, s + 4, 0.0f); // a non-finite input must not poison the band for good
    }

    const float levelDb = at (q, P::eqLevel);
    const float g = levelDb <= -100.0f ? 0.0f : std::pow (10.0f, levelDb / 20.0f);
    // A negative memory cannot be a real gain, so it marks that there is no previous level, and
    // the block starts at its target.
    const float p = eqLevelMemory < 0.0f ? g : eqLevelMemory;
    // Skipped only if both ends are unity, since a ramp back to 1 still has to run. From 1.0 to
    // 0.5 over four samples the gains are 0.875, 0.75, 0.625 and 0.5.
    if (! (p == 1.0f && g == 1.0f))
    {
        const float diff = g - p;
        const float invN = 1.0f / (float) n;
        for (int i = 0; i < n - 1; ++i)
        {
            const float gain = p + diff * (float) (i + 1) * invN;
            left[i] *= gain;
            right[i] *= gain;
        }
        // The ramp lands exactly on the new gain.
        left[n - 1] *= g;
        right[n - 1] *= g;
    }
    eqLevelMemory = g;
}

// Shapes the signal if the drive is above 0.05 dB, then applies the output level. The level
// applies even when the drive is too low for shaping.
void ChannelStrip::processSaturation (const Params& q, double sampleRate, float* left, float* right, int n) noexcept
{
    if (! isOn (q, P::satOn) || n <= 0)
        return;

    const float drive = at (q, P::satDrive);
    if (drive > 0.05f)
    {
        const float G = std::pow (10.0f, drive / 20.0f);
        const int mode = juce::roundToInt (at (q, P::satMode));
        const float toneHz = at (q, P::satTone);
        const bool toneOn = toneHz < 19900.0f;
        // One-pole coefficient for the tone filter: 1000 Hz at 48000 Hz gives exp(-0.131), about
        // 0.877. The frequency is capped as in the EQ. From 19900 Hz up the filter is bypassed and
        // its state stays as it was.
        const float a = (float) std::exp (-2.0 * pi * std::min (0.45 * sampleRate, (double) toneHz) / sampleRate);
        const float mix = at (q, P::satMix);

        // Used by the bitcrusher branch only; the other modes run the same filter on the same
        // states inside `saturateBlock`.
        auto tone = [&] (float y, int ch) noexcept
        {
            if (toneOn)
            {
                toneStates[ch] = a * toneStates[ch] + (1.0f - a) * y;
                y = toneStates[ch];
            }
            return y;
        };

        if (mode == 3)
        {
            // Bitcrusher: one hold counter for both channels, so run sample by sample across them.
            const float bits = std::max (2.0f, 16.0f - 0.5416667f * drive);
            // The step of a grid over -1 to 1 with the given bits. A drive of 24 dB gives about 3
            // bits and a step of 0.25, and from about 25.8 dB the floor of 2 bits holds.
            const float step = std::exp2 (1.0f - bits);
            // The number of repeats after each fresh sample: at 24 dB it is 6, so one input sample
            // in seven is taken.
            const int hold = (int) (drive * 0.25f);
            float* ch[2] = { left, right };
            for (int i = 0; i < n; ++i)
            {
                // The counter lives in the strip, so a hold carries on across block borders. A
                // changed drive sets the new length only once the current hold has run out.
                const bool reuse = crushHold >= 1;
                if (reuse)
                    --crushHold;
                else
                    crushHold = hold;
                for (int c = 0; c < 2; ++c)
                {
                    const float x = ch[c][i];
                    float y;
                    if (reuse)
                        y = crushHeld[c];
                    else
                    {
                        // Limited first so that x / step cannot overflow into infinity.
                        const float xl = std::clamp (x, -1.0e30f, 1.0e30f);
                        y = step * std::round (xl / step);
                        crushHeld[c] = y;
                    }
                    // The filter runs on held samples too, since its recurrence has to advance
                    // once per output sample.
                    y = tone (y, c);
                    ch[c][i] = x + (y - x) * mix;
                }
            }
        }
        else
        {
            // Makes an input of 1 come out as 1 whatever the drive, because tanh(G) * norm is 1.
            const float norm = 1.0f / std::tanh (G);
            const float invG = 1.0f / G;
            // At x = 1, u is G / (G + 1), and this factor brings it back to 1.
            const float bandScale = (G + 1.0f) / G;
            SatStates st { toneStates, dcPrevIn, dcPrevOut };
            switch (mode)
            {
                case 1: // "Band"; G x / (|G x| + 1) written so that it cannot reach inf / inf
                    saturate (toneOn, false, st, a, mix, left, right, n, [=] (float x) noexcept
                    {
                        const float u = x / (std::abs (x) + invG);
                        // The squared term has the same sign for both halves of the wave, which
                        // bends the curve unevenly and adds even harmonics.
                        return (u + 0.08f * u * u) * bandScale;
                    }
#if TROVA_SSE2
                    , [=] (__m128 x) noexcept
                    {
                        const __m128 u = _mm_div_ps (x, _mm_add_ps (fastmath::simd::abs (x), _mm_set1_ps (invG)));
                        return _mm_mul_ps (_mm_add_ps (u, _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.08f), u), u)),
                                           _mm_set1_ps (bandScale));
                    }
#endif
                    );
                    break;
                case 2: // "Hart"
                    saturate (toneOn, false, st, a, mix, left, right, n, [=] (float x) noexcept
                    { return std::clamp (G * x, -1.0f, 1.0f); }
#if TROVA_SSE2
                    , [=] (__m128 x) noexcept
                    {
                        // std::clamp to the lane: a NaN passes
                        const __m128 v = _mm_mul_ps (_mm_set1_ps (G), x);
                        const __m128 lo = _mm_set1_ps (-1.0f), hi = _mm_set1_ps (1.0f);
                        return fastmath::simd::select (_mm_cmplt_ps (v, lo), lo,
                                                       fastmath::simd::select (_mm_cmplt_ps (hi, v), hi, v));
                    }
#endif
                    );
                    break;
                case 4: // "Fuzz": asymmetric, then its DC blocker
                    saturate (toneOn, true, st, a, mix, left, right, n, [=] (float x) noexcept
                    {
                        const float v = 3.0f * G * x;
                        // Positive input approaches 1 and negative input -0.6: v = 1 gives about
                        // 0.63 and v = -1 about -0.38. The exponent is never above 0 in either
                        // branch, so exp cannot overflow.
                        return v >= 0.0f ? 1.0f - std::exp (-v) : -0.6f * (1.0f - std::exp (v));
                    });
                    break;
                // Also takes any mode number without a case of its own.
                default: // "Röhre"
                    saturate (toneOn, false, st, a, mix, left, right, n, [=] (float x) noexcept
                    { return fastmath::tanh (G * x) * norm; }
#if TROVA_SSE2
                    , [=] (__m128 x) noexcept
                    { return _mm_mul_ps (fastmath::simd::tanh (_mm_mul_ps (_mm_set1_ps (G), x)), _mm_set1_ps (norm)); }
#endif
                    );
                    break;
            }
        }
    }

    // Scales the dry and shaped parts together, as it comes after the mix. Levels within 0.01 dB
    // of zero skip the loop.
    const float levelDb = at (q, P::satLevel);
    if (std::abs (levelDb) > 0.01f)
    {
        const float g = dbToGain (levelDb);
        for (int i = 0; i < n; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
    }
}

// Both channels share one envelope, driven by the louder of the two at each sample, so they get
// the same gain and the stereo image does not shift. The envelope holds the reduction in dB, not a
// signal level. A ratio of 1.01 or less, or NaN, bypasses the stage.
float ChannelStrip::processCompressor (const Params& q, double sampleRate, float* left, float* right, int n) noexcept
{
    const float ratio = at (q, P::compRatio);
    if (! isOn (q, P::compOn) || ! (ratio > 1.01f) || n <= 0)
        return 0.0f;

    const float T = at (q, P::compThreshold);
    // The share of each dB above the threshold that is taken away: at ratio 4 it is 0.75, so 8 dB
    // over is reduced by 6 dB.
    const float slope = 1.0f - 1.0f / ratio;
    // A knee of zero would divide by zero in the curve below.
    const float K = std::max (at (q, P::compKnee), 0.01f);
    const float halfK = 0.5f * K;
    const float M = dbToGain (at (q, P::compGain));
    const double sr = sampleRate > 0.0 ? sampleRate : 44100.0;
    // Attack and release are in milliseconds: 10 ms at 48000 Hz is 480 samples, giving exp(-1 /
    // 480), about 0.998. After that time the envelope has covered about 63 % of a step. The lower
    // limit avoids dividing by zero.
    const float cA = (float) std::exp (-1.0 / (std::max ((double) at (q, P::compAttack), 1.0e-3) * 0.001 * sr));
    const float cR = (float) std::exp (-1.0 / (std::max ((double) at (q, P::compRelease), 1.0e-3) * 0.001 * sr));
    const float mix = at (q, P::compMix);

    // Below the knee's lower edge the target is 0 whatever the exact level, so the logarithm is
    // only taken for peaks that can be reduced.
    const float kneeStart = std::pow (10.0f, (T - halfK) / 20.0f);

    // In stretches: the target reduction of every sample (four at a time), then the envelope's
    // recurrence, then its gains, then the mix (four at a time).
    float e = compEnv;
    float r = 0.0f;
    constexpr int stretch = 64;
    for (int from = 0; from < n; from += stretch)
    {
        const int m = std::min (stretch, n - from);
        float* l = left + from;
        float* rt = right + from;
        float target[stretch];
        auto targetOf = [&] (float d) noexcept
        {
            float t = 0.0f;
            if (d > kneeStart)
            {
                const float level = std::max (dbPerOctave * fastmath::log2 (d), -100.0f);
                const float over = level - T;
                if (over > halfK)
                    t = slope * over;
                else if (over > -halfK)
                {
                    const float o = over + halfK;
                    // Meets both straight parts without a jump. With ratio 4 and a 6 dB knee, a
                    // level at the threshold gives 0.75 * 9 / 12 = 0.56 dB; at 3 dB over it gives
                    // 2.25 dB, the same as slope * over.
                    t = slope * o * o / (2.0f * K);
                }
            }
            return t;
        };
        int i = 0;
#if TROVA_SSE2
        {
            namespace simd = fastmath::simd;
            const __m128 floor = _mm_set1_ps (1.0e-6f), knee = _mm_set1_ps (kneeStart), zero = _mm_setzero_ps();
            const __m128 thr = _mm_set1_ps (T), half = _mm_set1_ps (halfK), sl = _mm_set1_ps (slope);
            for (; i + 4 <= m; i += 4)
            {
                // The floor of 0.000001 (-120 dB) keeps zero out of the logarithm; the level is
                // then limited to -100 dB.
                const __m128 d = simd::max (simd::max (simd::abs (_mm_loadu_ps (l + i)), simd::abs (_mm_loadu_ps (rt + i))), floor);
                const __m128 level = simd::max (_mm_mul_ps (_mm_set1_ps (dbPerOctave), simd::log2 (d)), _mm_set1_ps (-100.0f));
                const __m128 over = _mm_sub_ps (level, thr);
                const __m128 o = _mm_add_ps (over, half);
                const __m128 soft = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (sl, o), o), _mm_set1_ps (2.0f * K));
                const __m128 above = _mm_cmpgt_ps (over, half);
                const __m128 inKnee = _mm_cmpgt_ps (over, _mm_sub_ps (zero, half));
                __m128 t = simd::select (above, _mm_mul_ps (sl, over), _mm_and_ps (inKnee, soft));
                // Four lanes cannot skip the logarithm one by one, so it is taken for all and the
                // lanes at or below the knee's start are set to 0 here, matching the scalar test.
                t = _mm_and_ps (_mm_cmpgt_ps (d, knee), t);
                _mm_storeu_ps (target + i, t);
            }
        }
#endif
        for (; i < m; ++i)
            target[i] = targetOf (std::max (std::max (std::abs (l[i]), std::abs (rt[i])), 1.0e-6f));

        // The envelope's recurrence on its own, then its gains (2^x only where it moved), so that
        // the library calls do not hold up the recurrence.
        float env[stretch], gain[stretch];
        for (int j = 0; j < m; ++j)
        {
            const float t = target[j];
            // A rising reduction uses the attack coefficient, a falling one the release. With e =
            // 0, a target of 6 dB and a coefficient of 0.9, the next value is 0.6 dB.
            e = t + (e - t) * (t > e ? cA : cR);
            r = std::max (r, e);
            env[j] = e;
        }
        // NaN equals nothing, so the first sample always computes its gain; after that, runs of
        // equal envelope values reuse it.
        float last = std::numeric_limits<float>::quiet_NaN(), lastGain = 1.0f;
        for (int j = 0; j < m; ++j)
        {
            const float ej = env[j];
            if (! (ej == last))
            {
                last = ej;
                // Converts dB of reduction to a factor: 6.02 dB gives 0.5. No reduction gives
                // exactly 1, and 100 dB or more gives silence.
                lastGain = ej >= 100.0f ? 0.0f : (ej == 0.0f ? 1.0f : std::exp2 (-ej * octavesPerDb));
            }
            gain[j] = lastGain;
        }

        int j = 0;
#if TROVA_SSE2
        const __m128 makeUp = _mm_set1_ps (M), wet = _mm_set1_ps (mix);
        for (; j + 4 <= m; j += 4)
        {
            const __m128 gm = _mm_mul_ps (_mm_loadu_ps (gain + j), makeUp);
            const __m128 xl = _mm_loadu_ps (l + j), xr = _mm_loadu_ps (rt + j);
            _mm_storeu_ps (l + j, _mm_add_ps (xl, _mm_mul_ps (wet, _mm_sub_ps (_mm_mul_ps (xl, gm), xl))));
            _mm_storeu_ps (rt + j, _mm_add_ps (xr, _mm_mul_ps (wet, _mm_sub_ps (_mm_mul_ps (xr, gm), xr))));
        }
#endif
        for (; j < m; ++j)
        {
            const float gm = gain[j] * M;
            l[j] = l[j] + mix * (l[j] * gm - l[j]);
            rt[j] = rt[j] + mix * (rt[j] * gm - rt[j]);
        }
    }
    // The recurrence feeds on its own last value, so a NaN or infinity kept here would spoil all
    // later blocks.
    compEnv = std::isfinite (e) ? e : 0.0f;
    return std::isfinite (r) ? r : 0.0f;
}

// Adds to the buses without clearing them, so they must hold valid samples beforehand. `sends` may
// be null; otherwise it holds left and right pointers for four sends in turn, and those with an
// amount above 0 must not be null. Returns whether a send was written to.
bool ChannelStrip::route (const Params& q, const float* left, const float* right, int n,
                          const Buses& outs, float* const* sends) noexcept
{
    if (n <= 0)
        return false;

    const float vol = at (q, P::volume);
    const float V = vol <= -59.9f ? 0.0f : std::pow (10.0f, vol / 20.0f); // knob bottom = silence
    const float pan = at (q, P::pan);
    // Pan only turns down the opposite side: 0 leaves both at full volume, and 0.5 gives 0.5 on
    // the left and 1 on the right.
    const float gl = std::min (1.0f - pan, 1.0f) * V;
    const float gr = std::min (1.0f + pan, 1.0f) * V;

    int b = juce::jlimit (0, 15, juce::roundToInt (at (q, P::output)));
    if (outs[(size_t) b][0] == nullptr)
        b = 0; // the host has not enabled that bus: play on Main
    // If Main has no left buffer either, the direct output is skipped but the sends below still
    // run. Without a right buffer only the left channel is added.
    if (float* outL = outs[(size_t) b][0])
    {
        float* outR = outs[(size_t) b][1];
        for (int i = 0; i < n; ++i)
            outL[i] += left[i] * gl;
        if (outR != nullptr)
            for (int i = 0; i < n; ++i)
                outR[i] += right[i] * gr;
    }

    bool wrote = false;
    if (sends != nullptr)
    {
        const P sendParams[4] = { P::sendA, P::sendB, P::sendC, P::sendD };
        for (int s = 0; s < 4; ++s)
        {
            const float amount = at (q, sendParams[s]);
            if (! (amount > 0.0f))
                continue;
            float* sl = sends[2 * s];
            float* sr = sends[2 * s + 1];
            // Built from the panned channel gains, so a send follows the volume and pan settings.
            const float al = gl * amount, ar = gr * amount;
            for (int i = 0; i < n; ++i)
            {
                sl[i] += left[i] * al;
                sr[i] += right[i] * ar;
            }
            wrote = true;
        }
    }
    return wrote;
}

} // namespace trova
