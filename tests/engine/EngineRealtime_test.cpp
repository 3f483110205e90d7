#include "support/DenseScene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trova;
using namespace trova::test;

TEST (EngineRealtime, DenseRenderNeitherAllocatesNorFrees)
{
    {
        const auto before = threadAllocCounts(); // the counter itself must see the heap
        void* probe = ::operator new (24); // a direct call: a new-expression could be elided
        ::operator delete (probe);
        const auto used = threadAllocCounts() - before;
        ASSERT_EQ (used.allocations, 1u);
        ASSERT_EQ (used.deallocations, 1u);
        if (mallocCounted())
        {
            const auto m0 = threadAllocCounts();
            juce::HeapBlock<float> block (1000); // the framework's containers use malloc
            *static_cast<volatile float*> (block.get()) = 1.0f; // keeps the pair from being elided
            block.free();
            const auto m = threadAllocCounts() - m0;
            ASSERT_EQ (m.mallocs, 1u);
            ASSERT_EQ (m.frees, 1u);
        }
    }

    DenseOptions o;
    o.modulation = true;
    o.synthCells = true;
    const Kit kit = denseKit (o);
    const auto seq = denseSequence (3.0, 48000.0, o.cells, true);

    RenderHarness h (kit, { 48000.0, 256 });
    h.snapshot().cells[2].loop = true;
    h.render (seq, 48000); // warm-up: every voice has been taken and stolen at least once
    int busy = 0;
    for (const auto& v : h.engine().voices)
        busy += v.active ? 1 : 0;
    EXPECT_EQ (busy, Engine::numVoices);

    h.processAllocations = {};
    h.render (seq, 96000);
    EXPECT_EQ (h.processAllocations.allocations, 0u);
    EXPECT_EQ (h.processAllocations.deallocations, 0u);
    EXPECT_EQ (h.processAllocations.mallocs, 0u);
    EXPECT_EQ (h.processAllocations.frees, 0u);

    for (int ch = 0; ch < 32; ++ch)
        for (const float x : h.channel (ch / 2, ch % 2))
            ASSERT_TRUE (std::isfinite (x)) << ch;
}

TEST (EngineRealtime, SameSeedRendersTheSameAndSilenceEndsExactly)
{
    DenseOptions o;
    o.modulation = true;
    o.sampleSeconds = 1;
    Kit kit = denseKit (o);
    for (auto& c : kit.cells)
        c[P::sendA] = 0.0f; // the hall's own tail is not the voices' business here
    const auto seq = denseSequence (0.5, 48000.0, o.cells, true);
    const auto a = renderKit (kit, seq, 96000, { 48000.0, 512, 99 });
    const auto b = renderKit (kit, seq, 96000, { 48000.0, 512, 99 });
    EXPECT_EQ (a, b);
    // One-second samples, notes for half a second: every voice has ended and left exact silence.
    for (int ch = 0; ch < 32; ++ch)
        for (size_t i = 96000 - 4800; i < 96000; ++i)
            ASSERT_EQ (a[(size_t) ch][i], 0.0f) << ch;
}
