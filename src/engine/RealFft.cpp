#include "engine/RealFft.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace trova
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

struct Twiddles
{
    float w1r, w1i, w2r, w2i, w3r, w3i;
};

// s radix-4 butterflies over four quarters of the input, into four outputs. Every
// array its own restrict pointer: with offsets like o + s the compiler cannot
// prove the stores apart and would leave the loop scalar.
#if defined(__GNUC__)
__attribute__ ((noinline))
#endif
void butterflies4 (int s, Twiddles w,
                   const float* __restrict aR, const float* __restrict aI,
                   const float* __restrict bR, const float* __restrict bI,
                   const float* __restrict cR, const float* __restrict cI,
                   const float* __restrict dR, const float* __restrict dI,
                   float* __restrict o0R, float* __restrict o0I,
                   float* __restrict o1R, float* __restrict o1I,
                   float* __restrict o2R, float* __restrict o2I,
                   float* __restrict o3R, float* __restrict o3I) noexcept
{
    for (int q = 0; q < s; ++q)
    {
        const float apcR = aR[q] + cR[q], apcI = aI[q] + cI[q];
        const float amcR = aR[q] - cR[q], amcI = aI[q] - cI[q];
        const float bpdR = bR[q] + dR[q], bpdI = bI[q] + dI[q];
        // j × (b - d)
        const float jbmdR = dI[q] - bI[q], jbmdI = bR[q] - dR[q];

        o0R[q] = apcR + bpdR;
        o0I[q] = apcI + bpdI;

        const float t1r = amcR - jbmdR, t1i = amcI - jbmdI;
        o1R[q] = t1r * w.w1r - t1i * w.w1i;
        o1I[q] = t1r * w.w1i + t1i * w.w1r;

        const float t2r = apcR - bpdR, t2i = apcI - bpdI;
        o2R[q] = t2r * w.w2r - t2i * w.w2i;
        o2I[q] = t2r * w.w2i + t2i * w.w2r;

        const float t3r = amcR + jbmdR, t3i = amcI + jbmdI;
        o3R[q] = t3r * w.w3r - t3i * w.w3i;
        o3I[q] = t3r * w.w3i + t3i * w.w3r;
    }
}

// The first pass (s = 1) has one butterfly per twiddle; looping over the twiddles
// keeps it a single loop the compiler can vectorise.
void firstRadix4Pass (int len, const float* __restrict rootRe, const float* __restrict rootIm,
                      const float* __restrict xRe, const float* __restrict xIm,
                      float* __restrict yRe, float* __restrict yIm) noexcept
{
    const int quarter = len / 4;

    for (int p = 0; p < quarter; ++p)
    {
        const float ar = xRe[p], ai = xIm[p];
        const float br = xRe[p + quarter], bi = xIm[p + quarter];
        const float cr = xRe[p + 2 * quarter], ci = xIm[p + 2 * quarter];
        const float dr = xRe[p + 3 * quarter], di = xIm[p + 3 * quarter];

        const float apcR = ar + cr, apcI = ai + ci;
        const float amcR = ar - cr, amcI = ai - ci;
        const float bpdR = br + dr, bpdI = bi + di;
        const float jbmdR = di - bi, jbmdI = br - dr;

        const float w1r = rootRe[p], w1i = rootIm[p];
        const float w2r = rootRe[2 * p], w2i = rootIm[2 * p];
        const float w3r = rootRe[3 * p], w3i = rootIm[3 * p];

        yRe[4 * p] = apcR + bpdR;
        yIm[4 * p] = apcI + bpdI;

        const float t1r = amcR - jbmdR, t1i = amcI - jbmdI;
        yRe[4 * p + 1] = t1r * w1r - t1i * w1i;
        yIm[4 * p + 1] = t1r * w1i + t1i * w1r;

        const float t2r = apcR - bpdR, t2i = apcI - bpdI;
        yRe[4 * p + 2] = t2r * w2r - t2i * w2i;
        yIm[4 * p + 2] = t2r * w2i + t2i * w2r;

        const float t3r = amcR + jbmdR, t3i = amcI + jbmdI;
        yRe[4 * p + 3] = t3r * w3r - t3i * w3i;
        yIm[4 * p + 3] = t3r * w3i + t3i * w3r;
    }
}

// One radix-4 decimation-in-frequency Stockham pass over sub-transforms of length
// len (len × s = m), from x into y.
void radix4Pass (int len, int s, const float* rootRe, const float* rootIm,
                 const float* xRe, const float* xIm, float* yRe, float* yIm) noexcept
{
    if (s == 1)
        return firstRadix4Pass (len, rootRe, rootIm, xRe, xIm, yRe, yIm);

    const int quarter = len / 4;
    const int qs = quarter * s;

    for (int p = 0; p < quarter; ++p)
    {
        const Twiddles w { rootRe[p * s], rootIm[p * s], rootRe[2 * p * s], rootIm[2 * p * s],
                           rootRe[3 * p * s], rootIm[3 * p * s] };
        const float* aR = xRe + s * p;
        const float* aI = xIm + s * p;
        float* oR = yRe + s * 4 * p;
        float* oI = yIm + s * 4 * p;

        butterflies4 (s, w, aR, aI, aR + qs, aI + qs, aR + 2 * qs, aI + 2 * qs, aR + 3 * qs, aI + 3 * qs,
                      oR, oI, oR + s, oI + s, oR + 2 * s, oI + 2 * s, oR + 3 * s, oI + 3 * s);
    }
}

// The last pass when log2(m) is odd: length-2 butterflies, no twiddles.
void radix2Pass (int s, const float* __restrict xRe, const float* __restrict xIm,
                 float* __restrict yRe, float* __restrict yIm) noexcept
{
    for (int q = 0; q < s; ++q)
    {
        const float ar = xRe[q], ai = xIm[q];
        const float br = xRe[q + s], bi = xIm[q + s];
        yRe[q] = ar + br;
        yIm[q] = ai + bi;
        yRe[q + s] = ar - br;
        yIm[q + s] = ai - bi;
    }
}

// Bins 1 .. m - 1 of the real spectrum from the m-point complex spectrum Z of the
// packed signal (even samples real, odd imaginary): the even samples' spectrum is
// (Z[k] + conj Z[m - k]) / 2, the odd ones' (Z[k] - conj Z[m - k]) / 2i.
void unpackReal (int m, const float* __restrict wr, const float* __restrict wi,
                 const float* __restrict zr, const float* __restrict zi,
                 float* __restrict re, float* __restrict im) noexcept
{
    for (int k = 1; k < m; ++k)
    {
        const float ar = zr[k], ai = zi[k];
        const float cr = zr[m - k], ci = -zi[m - k];
        const float er = 0.5f * (ar + cr), ei = 0.5f * (ai + ci);
        const float orr = 0.5f * (ai - ci), oi = -0.5f * (ar - cr);
        re[k] = er + wr[k] * orr - wi[k] * oi;
        im[k] = ei + wr[k] * oi + wi[k] * orr;
    }
}

// The reverse for bins 1 .. m - 1, twice the size (the inverse does not normalise):
// Z[k] = even + i × odd, odd = (X[k] - conj X[m - k]) × conj W^k.
void packReal (int m, const float* __restrict wr, const float* __restrict wi,
               const float* __restrict re, const float* __restrict im,
               float* __restrict zr, float* __restrict zi) noexcept
{
    for (int k = 1; k < m; ++k)
    {
        const float ar = re[k], ai = im[k];
        const float cr = re[m - k], ci = -im[m - k];
        const float er = ar + cr, ei = ai + ci;
        const float dr = ar - cr, di = ai - ci;
        const float orr = dr * wr[k] + di * wi[k];
        const float oi = di * wr[k] - dr * wi[k];
        zr[k] = er - oi;
        zi[k] = ei + orr;
    }
}
} // namespace

RealFft::RealFft (int size)
    : n (size), m (size / 2)
{
    assert (size >= 4 && (size & (size - 1)) == 0);

    rootRe.resize ((size_t) m);
    rootIm.resize ((size_t) m);

    for (int j = 0; j < m; ++j)
    {
        rootRe[(size_t) j] = (float) std::cos (twoPi * j / m);
        rootIm[(size_t) j] = (float) -std::sin (twoPi * j / m);
    }

    splitRe.resize ((size_t) m + 1);
    splitIm.resize ((size_t) m + 1);

    for (int k = 0; k <= m; ++k)
    {
        splitRe[(size_t) k] = (float) std::cos (twoPi * k / n);
        splitIm[(size_t) k] = (float) -std::sin (twoPi * k / n);
    }

    for (auto* v : { &aRe, &aIm, &bRe, &bIm })
        v->assign ((size_t) m, 0.0f);
}

bool RealFft::complexForward (float* xRe, float* xIm, float* yRe, float* yIm) noexcept
{
    int len = m;
    int s = 1;
    bool inY = false;

    while (len >= 4)
    {
        radix4Pass (len, s, rootRe.data(), rootIm.data(), xRe, xIm, yRe, yIm);
        std::swap (xRe, yRe);
        std::swap (xIm, yIm);
        inY = ! inY;
        len /= 4;
        s *= 4;
    }

    if (len == 2)
    {
        radix2Pass (s, xRe, xIm, yRe, yIm);
        inY = ! inY;
    }

    return inY;
}

void RealFft::forward (const float* x, float* re, float* im) noexcept
{
    float* zr = aRe.data();
    float* zi = aIm.data();

    for (int j = 0; j < m; ++j)
    {
        zr[j] = x[2 * j];
        zi[j] = x[2 * j + 1];
    }

    if (complexForward (aRe.data(), aIm.data(), bRe.data(), bIm.data()))
    {
        zr = bRe.data();
        zi = bIm.data();
    }

    re[0] = zr[0] + zi[0];
    im[0] = 0.0f;
    re[m] = zr[0] - zi[0];
    im[m] = 0.0f;

    unpackReal (m, splitRe.data(), splitIm.data(), zr, zi, re, im);
}

void RealFft::inverse (const float* re, const float* im, float* x) noexcept
{
    float* zr = aRe.data();
    float* zi = aIm.data();

    zr[0] = re[0] + re[m];
    zi[0] = re[0] - re[m];

    packReal (m, splitRe.data(), splitIm.data(), re, im, zr, zi);

    // An inverse transform is the forward one with real and imaginary parts swapped
    // on the way in and out.
    if (complexForward (aIm.data(), aRe.data(), bIm.data(), bRe.data()))
    {
        zr = bRe.data();
        zi = bIm.data();
    }

    for (int j = 0; j < m; ++j)
    {
        x[2 * j] = zr[j];
        x[2 * j + 1] = zi[j];
    }
}

} // namespace trova
