#include "engine/MasterEq.h"

#include "engine/ChannelStrip.h"
#include "model/MasterParams.h"

#include <cmath>

namespace trova
{

namespace
{
    // The filters ring down geometrically in silence; what lies far below hearing is
    // dropped so that no caller ever meets denormals here.
    inline float flushTiny (float x) noexcept { return std::abs (x) < 1.0e-30f ? 0.0f : x; }

    // Bands closer to flat than this are left out (and forget their state).
    constexpr float activeBandDb = 0.05f;
}

void MasterEq::reset() noexcept
{
    for (auto& band : states)
        for (auto& ch : band)
            ch[0] = ch[1] = 0.0f;
}

void MasterEq::process (float* left, float* right, int n, const std::array<float, kNumMasterParams>& values,
                        double sampleRate) noexcept
{
    auto val = [&values] (MP p) noexcept { return values[(size_t) p]; };

    if (val (MP::mEqOn) < 0.5f)
    {
        reset();
        return;
    }

    const float gains[numBands] = { val (MP::mEqLow), val (MP::mEqMid), val (MP::mEqHigh) };

    for (int b = 0; b < numBands; ++b)
    {
        auto& st = states[b];
        if (! (std::abs (gains[b]) > activeBandDb))
        {
            st[0][0] = st[0][1] = st[1][0] = st[1][1] = 0.0f;
            continue;
        }

        const Biquad c = b == 0 ? Biquad::lowShelf (sampleRate, val (MP::mEqLowFreq), gains[0])
                       : b == 1 ? Biquad::peak (sampleRate, val (MP::mEqMidFreq), gains[1],
                                                std::max (val (MP::mEqMidQ), 0.1f))
                                : Biquad::highShelf (sampleRate, val (MP::mEqHighFreq), gains[2]);

        float* channels[2] = { left, right };
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = channels[ch];
            float s1 = st[ch][0], s2 = st[ch][1];
            for (int i = 0; i < n; ++i)
            {
                const float in = x[i];
                const float y = c.b0 * in + s1;
                s1 = flushTiny (c.b1 * in - c.a1 * y + s2);
                s2 = flushTiny (c.b2 * in - c.a2 * y);
                x[i] = y;
            }
            // A non-finite input must not poison the band for good.
            if (! std::isfinite (s1 + s2))
                s1 = s2 = 0.0f;
            st[ch][0] = s1;
            st[ch][1] = s2;
        }
    }
}

} // namespace trova
