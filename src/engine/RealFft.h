#pragma once

#include <vector>

namespace trova
{

// Real FFT of a power-of-two size N ≥ 4, allocation-free once built.
//
// The N real points are packed as N/2 complex points, transformed by a radix-4
// Stockham FFT (one radix-2 pass when log2(N/2) is odd) and unpacked by a real
// post-pass. Spectra are split into real and imaginary arrays of N/2 + 1 bins,
// the layout the convolver multiplies in. Neither direction normalises: a
// forward-inverse round trip gains N.
//
// The work buffers live in the object, so one thread uses it at a time.
struct RealFft
{
    explicit RealFft (int size);

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int size() const noexcept { return n; }

    // X[k] = Σ x[t] e^(-2πi k t / N), k = 0 .. N/2.
    void forward (const float* x, float* re, float* im) noexcept;

    // x[t] = Σ over all N bins (the upper half mirrored conjugate) X[k] e^(+2πi k t / N).
    // The imaginary parts of bins 0 and N/2 are ignored.
    void inverse (const float* re, const float* im, float* x) noexcept;

private:
    int n = 0;  // real points
    int m = 0;  // complex points, n / 2
    std::vector<float> rootRe, rootIm;   // e^(-2πi j / m), j < m: the complex FFT's twiddles
    std::vector<float> splitRe, splitIm; // e^(-2πi k / n), k ≤ m: the real post-pass's twiddles
    std::vector<float> aRe, aIm, bRe, bIm; // ping-pong buffers, m each

    // Forward complex FFT of the m points in (aRe, aIm); returns which buffer holds the
    // result (true: b). The inverse passes the arrays with real and imaginary swapped.
    bool complexForward (float* xRe, float* xIm, float* yRe, float* yIm) noexcept;
};

} // namespace trova
