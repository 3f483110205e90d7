#include "support/RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trova;
using namespace trova::test;

namespace
{

size_t firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size();
}

float peak (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::abs (v));
    return p;
}

} // namespace

TEST (MasterChain, EffectsSoundOnMainOnlyAndTheLimiterDelaysMainByItsLookAhead)
{
    constexpr double rate = 48000.0;
    Kit kit;
    setSampleCell (kit, 0, constantSample (1.0f, 480));
    auto& cell = kit.cells[0];
    cell[P::velVolume] = 0.0f;
    cell[P::output] = 1.0f; // dry on "Out 2"
    cell[P::sendB] = 1.0f;  // into delay 1

    auto renderWith = [&] (bool limiterOn)
    {
        RenderHarness h (kit, { rate, 512 });
        auto& m = h.master;
        m[(size_t) MP::delayFeedback] = 0.0f;
        m[(size_t) MP::d1Offset] = 0.0f;
        m[(size_t) MP::d2On] = 0.0f;
        m[(size_t) MP::hallOn] = 0.0f;
        m[(size_t) MP::limiter] = limiterOn ? 1.0f : 0.0f;
        m[(size_t) MP::limCeiling] = -6.0f;
        m[(size_t) MP::limGain] = 24.0f;
        h.render ({ noteOn (0, 36, 127) }, 24000);
        return std::make_pair (h.channel (0, 0), h.channel (1, 0));
    };

    const auto [mainOff, dryOff] = renderWith (false);
    const auto [mainOn, dryOn] = renderWith (true);

    // 375 ms of delay 1 at 48 kHz; the dry cell never reaches Main.
    EXPECT_EQ (firstNonZero (mainOff), 18000u);
    EXPECT_GT (peak (mainOff), 0.1f);
    EXPECT_EQ (firstNonZero (dryOff), 0u);
    EXPECT_EQ (peak (std::vector<float> (dryOff.begin() + 2000, dryOff.end())), 0.0f);

    // The limiter delays Main (only Main) by its look-ahead and holds it at the ceiling.
    EXPECT_EQ (firstNonZero (mainOn), 18000u + (size_t) Limiter::lookAheadFor (rate));
    EXPECT_LE (peak (mainOn), std::pow (10.0f, -6.0f / 20.0f));
    EXPECT_EQ (dryOn, dryOff);
}

TEST (MasterChain, EqAndVolumeComeBeforeTheLimiterAndOnlyTheSendsAndDelaysFeedTheHall)
{
    constexpr double rate = 48000.0;
    Kit kit;
    setSampleCell (kit, 0, constantSample (1.0f, 4800));
    auto& cell = kit.cells[0];
    cell[P::velVolume] = 0.0f;
    cell[P::output] = 1.0f; // dry on "Out 2": Main hears delay 1 alone
    cell[P::sendB] = 1.0f;

    struct Chain { bool limiter; float boostDb; bool hall; float toHall; };
    auto mainOf = [&] (Chain c)
    {
        RenderHarness h (kit, { rate, 512 });
        auto& m = h.master;
        m[(size_t) MP::delayFeedback] = 0.0f;
        m[(size_t) MP::d1Offset] = 0.0f;
        m[(size_t) MP::d1ToHall] = c.toHall;
        m[(size_t) MP::d2On] = 0.0f;
        m[(size_t) MP::hallOn] = c.hall ? 1.0f : 0.0f;
        m[(size_t) MP::mEqOn] = 1.0f;
        m[(size_t) MP::mEqLow] = c.boostDb; // a low shelf lifts the echo's DC by the full gain
        m[(size_t) MP::volume] = c.boostDb > 0.0f ? 6.0f : 0.0f;
        m[(size_t) MP::limiter] = c.limiter ? 1.0f : 0.0f;
        m[(size_t) MP::limCeiling] = -6.0f;
        h.render ({ noteOn (0, 36, 127) }, 30000);
        return h.channel (0, 0);
    };

    // EQ +12 dB and volume +6 dB lift the echo about eightfold; the limiter after them still
    // holds Main at its ceiling.
    const float ceiling = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_GT (peak (mainOf ({ false, 12.0f, false, 0.0f })), 6.0f);
    const float limited = peak (mainOf ({ true, 12.0f, false, 0.0f }));
    EXPECT_LE (limited, ceiling);
    EXPECT_GT (limited, 0.99f * ceiling);

    // The hall hears send A and the delays' hall feed, nothing else: without either it adds
    // exact silence, with the feed it sounds from the echo on.
    const auto dry = mainOf ({ false, 0.0f, false, 0.0f });
    EXPECT_EQ (mainOf ({ false, 0.0f, true, 0.0f }), dry);
    const auto fed = mainOf ({ false, 0.0f, true, 0.5f });
    EXPECT_EQ (firstNonZero (dry), 18000u);
    EXPECT_TRUE (std::equal (dry.begin(), dry.begin() + 18000, fed.begin()));
    double diff = 0.0;
    for (size_t i = 18000; i < dry.size(); ++i)
        diff = std::max (diff, (double) std::abs (fed[i] - dry[i]));
    EXPECT_GT (diff, 1.0e-3);
}
