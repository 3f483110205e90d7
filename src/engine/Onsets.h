#pragma once

#include "model/SampleData.h"
#include "model/Slicer.h"

#include <vector>

// Finds the attacks of a loop for the slicer: a spectral-flux detector on the mono mix (1024-point
// frames every 256 samples), each detected frame refined to the sample where its transient starts
// and scored by how clearly it stands out in spectrum and level. Deterministic, no state between
// runs; it reads only the immutable sample, so it needs no lock.
namespace trova::slicer
{

// The attacks in frame order, attacks closer than 30 ms merged; empty for a sample shorter than
// 1024 samples, a silent one, or one without an attack.
std::vector<Onset> findOnsets (const SampleData& loop);

namespace detail
{
inline constexpr int hop = 256;
inline constexpr int frameSize = 1024;

// The stages after the spectra, on their own so that they can be checked against hand-made
// inputs. `flux` is normalised (largest 1), `level` in dB; both hold M + 1 frames.
struct Peak
{
    int frame = 0;
    float excess = 0.0f; // flux above the mean of the 21 frames around it
};
std::vector<Peak> pickPeaks (const std::vector<float>& flux);
float levelScore (const std::vector<float>& level, int frame);
// The refined position of the attack found in `frame`, from the mono signal.
double refine (const float* mono, int n, double rate, int frame);
// Merges attacks closer than 30 ms and sets the strengths.
std::vector<Onset> mergeAndScore (std::vector<Onset> found, double rate);
} // namespace detail

} // namespace trova::slicer
