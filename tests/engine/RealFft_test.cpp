#include "engine/RealFft.h"
#include "support/AllocCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using trova::RealFft;

namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<float> noise (int n, int seed)
{
    juce::Random rng (seed);
    std::vector<float> x ((size_t) n);

    for (auto& v : x)
        v = rng.nextFloat() * 2.0f - 1.0f;

    return x;
}

// Bin k of the plain DFT, in double.
std::complex<double> dftBin (const std::vector<float>& x, int k)
{
    const int n = (int) x.size();
    std::complex<double> sum;

    for (int t = 0; t < n; ++t)
    {
        // reduce k × t first so that the angle stays exact for long transforms
        const double angle = -twoPi * (double) (((long long) k * t) % n) / n;
        sum += (double) x[(size_t) t] * std::complex<double> (std::cos (angle), std::sin (angle));
    }

    return sum;
}

double rms (const std::vector<float>& x)
{
    double s = 0.0;

    for (float v : x)
        s += (double) v * v;

    return std::sqrt (s / (double) x.size());
}

} // namespace

// Every size the convolver uses and the small ones where the radix-2 pass and the
// post-pass's wrap-around are easy to get wrong. The largest is only sampled.
TEST (RealFft, ForwardMatchesDirectDft)
{
    for (int n : { 4, 8, 16, 32, 128, 1024, 8192 })
    {
        RealFft fft (n);
        const auto x = noise (n, n);
        std::vector<float> re ((size_t) n / 2 + 1, 7.0f), im ((size_t) n / 2 + 1, 7.0f);
        fft.forward (x.data(), re.data(), im.data());

        // Spectrum magnitudes grow as sqrt(n) × rms; rounding as log(n) on top.
        const double tolerance = 2e-7 * std::log2 ((double) n) * std::sqrt ((double) n) * rms (x);
        std::vector<int> bins;

        for (int k = 0; k <= n / 2; k += n > 1024 ? 97 : 1)
            bins.push_back (k);

        bins.push_back (n / 2 - 1);
        bins.push_back (n / 2);

        for (int k : bins)
        {
            const auto want = dftBin (x, k);
            EXPECT_NEAR (re[(size_t) k], want.real(), tolerance) << "n " << n << " bin " << k;
            EXPECT_NEAR (im[(size_t) k], want.imag(), tolerance) << "n " << n << " bin " << k;
        }
    }
}

// The inverse against a direct inverse DFT of a conjugate-symmetric spectrum; the
// imaginary parts of bins 0 and n/2 are not part of a real signal's spectrum and
// must not leak in.
TEST (RealFft, InverseMatchesDirectInverseDft)
{
    for (int n : { 4, 8, 32, 1024 })
    {
        const int m = n / 2;
        auto re = noise (m + 1, 3 * n);
        auto im = noise (m + 1, 5 * n);
        im[0] = 123.0f;
        im[(size_t) m] = -55.0f;

        RealFft fft (n);
        std::vector<float> x ((size_t) n);
        fft.inverse (re.data(), im.data(), x.data());

        const double tolerance = 2e-7 * std::log2 ((double) n) * std::sqrt ((double) n);

        for (int t = 0; t < n; ++t)
        {
            double want = re[0] + re[(size_t) m] * ((t % 2) != 0 ? -1.0 : 1.0);

            for (int k = 1; k < m; ++k)
            {
                const double angle = twoPi * (double) ((k * t) % n) / n;
                want += 2.0 * (re[(size_t) k] * std::cos (angle) - im[(size_t) k] * std::sin (angle));
            }

            EXPECT_NEAR (x[(size_t) t], want, tolerance) << "n " << n << " t " << t;
        }
    }
}

TEST (RealFft, RoundTripGainsSizeWithoutAllocating)
{
    for (int n : { 128, 1024, 8192 })
    {
        RealFft fft (n);
        const auto x = noise (n, 2 * n);
        std::vector<float> re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1), back ((size_t) n);

        const auto before = trova::test::threadAllocCounts();
        fft.forward (x.data(), re.data(), im.data());
        fft.inverse (re.data(), im.data(), back.data());
        const auto delta = trova::test::threadAllocCounts() - before;

        EXPECT_EQ (delta.allocations, 0u);

        double err = 0.0;

        for (int t = 0; t < n; ++t)
            err = std::max (err, std::abs ((double) back[(size_t) t] / n - x[(size_t) t]));

        EXPECT_LT (err, 1e-7 * std::log2 ((double) n)) << "n " << n;
    }
}
