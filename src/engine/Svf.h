#pragma once

#include <cmath>

namespace trova
{

// One stage of the trapezoidal state-variable filter the voices use. The coefficients are worked
// out once per 32-sample step; the two integrator states live with the voice, so the same
// coefficients serve both channels and both stages of the 24 dB modes.
struct SvfCoefficients
{
    float k = 2.0f;  // damping: 2 is no resonance, towards 0 it rings
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    void set (float g, float damping) noexcept
    {
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
};

struct SvfOutputs
{
    float low, band;
};

// One sample through a stage with states s1, s2; high and notch follow from low and band.
inline SvfOutputs svfTick (const SvfCoefficients& c, float x, float& s1, float& s2) noexcept
{
    const float h = x - s2;
    const float band = c.a1 * s1 + c.a2 * h;
    const float low = s2 + c.a2 * s1 + c.a3 * h;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    return { low, band };
}

inline float svfHigh (const SvfCoefficients& c, float x, SvfOutputs o) noexcept { return x - c.k * o.band - o.low; }
inline float svfNotch (const SvfCoefficients& c, float x, SvfOutputs o) noexcept { return x - c.k * o.band; }

} // namespace trova
