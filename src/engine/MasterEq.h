#pragma once

#include "model/MasterParams.h"

#include <array>

namespace trova
{

// Three-band EQ of the Main bus (low shelf, peak, high shelf): the bands of a cell's EQ,
// without its output level stage. Coefficients are designed once per block.
struct MasterEq
{
    static constexpr int numBands = 3;

    // Transposed direct form II: [band][channel][s1, s2].
    float states[numBands][2][2] {};

    void reset() noexcept;

    // In place on Main. Reads `mEqLow` .. `mEqOn`.
    void process (float* left, float* right, int n, const std::array<float, kNumMasterParams>& values,
                  double sampleRate) noexcept;
};

} // namespace trova
