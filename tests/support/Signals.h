#pragma once

// Small stereo signal helpers shared by the effect tests.
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace trova::test
{

struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (size_t n = 0) : l (n, 0.0f), r (n, 0.0f) {}
    size_t size() const { return l.size(); }
};

// White noise at `level` for the first `burst` samples of `n`, silence after.
inline Stereo noise (size_t n, size_t burst, float level, int seed)
{
    juce::Random rng (seed);
    Stereo s (n);
    for (size_t i = 0; i < burst && i < n; ++i)
    {
        s.l[i] = level * (2.0f * rng.nextFloat() - 1.0f);
        s.r[i] = level * (2.0f * rng.nextFloat() - 1.0f);
    }
    return s;
}

inline float peakIn (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to && i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline double rmsIn (const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / (double) (to - from));
}

} // namespace trova::test
