// The convolution hall's hand-over under real concurrency: a worker installs
// impulses while the audio thread plays and a timer sweeps the retire slots.
// Meant to run under ThreadSanitizer as well as normally.
#include "engine/ConvolutionHall.h"
#include "support/AllocCounter.h"
#include "support/MasterDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using trova::ConvolutionHall;
using trova::MP;

namespace
{

juce::AudioBuffer<float> impulse (int length, int seed)
{
    juce::AudioBuffer<float> ir (2, length);
    juce::Random rng (seed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ir.setSample (c, i, (rng.nextFloat() - 0.5f) * std::exp (-3.0f * (float) i / (float) length));

    return ir;
}

TEST (ConvolutionHandover, WorkerAudioAndTimerMeetOnlyThroughTheSlots)
{
    ConvolutionHall hall;
    hall.prepare (48000.0, 64);

    std::atomic<bool> workerDone { false };
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };
    trova::test::AllocCounts audioCounts;

    std::thread audio ([&] {
        // Built before counting: the first use of the master table builds it.
        auto values = trova::test::masterDefaults();
        const auto start = trova::test::threadAllocCounts();
        juce::Random rng (1);
        float inL[64], inR[64], outL[64], outR[64];

        for (long b = 0; ! stop.load() || b < 2000; ++b)
        {
            // Bursts and gaps long enough for the path to fall asleep now and then,
            // so that take-overs happen both crossfaded and at once.
            const bool sounding = (b / 300) % 3 != 2;
            trova::test::mv (values, MP::irOn) = (b / 700) % 5 == 4 ? 0.0f : 1.0f;

            for (int i = 0; i < 64; ++i)
            {
                inL[i] = sounding ? rng.nextFloat() - 0.5f : 0.0f;
                inR[i] = sounding ? rng.nextFloat() - 0.5f : 0.0f;
                outL[i] = outR[i] = 0.0f;
            }

            hall.process (inL, inR, outL, outR, 64, values);

            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (outL[i]) || ! std::isfinite (outR[i]))
                    finite.store (false);

            blocks.fetch_add (1);
        }

        audioCounts = trova::test::threadAllocCounts() - start;
    });

    std::thread timer ([&] {
        while (! stop.load())
        {
            hall.releaseRetired();
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    std::thread worker ([&] {
        juce::Random rng (2);

        for (int k = 0; k < 40; ++k)
        {
            if (k % 13 == 12)
                hall.setImpulse ({}, 0.0);
            else
                hall.setImpulse (impulse (100 + rng.nextInt (9000), k), k % 3 == 0 ? 44100.0 : 48000.0);

            // Let the audio thread take some of them over and leave others pending.
            if (k % 2 == 0)
                for (const long seen = blocks.load(); blocks.load() < seen + 40 && ! stop.load();)
                    std::this_thread::yield();
        }

        workerDone.store (true);
    });

    worker.join();
    stop.store (true);
    audio.join();
    timer.join();

    EXPECT_TRUE (finite.load());
    EXPECT_EQ (audioCounts.allocations, 0u);
    EXPECT_EQ (audioCounts.deallocations, 0u); // no convolver was freed on the audio thread
    EXPECT_TRUE (hall.hasImpulse.load());      // the last call installed an impulse
}

} // namespace
