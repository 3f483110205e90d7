#pragma once

// Shared by the slicer's view tests: loops made in memory (hits at known places), a panel on a
// processor of its own with its notices recorded, synthetic input, and environment variables
// changed for one test.
#include "processor/ProcessorFixture.h"
#include "processor/TrovalinProcessor.h"
#include "support/EnvVar.h"
#include "support/SlicerLoops.h"
#include "support/TempDir.h"
#include "ui/UiFixture.h"
#include "ui/slicer/SlicerPanel.h"
#include "ui/slicer/SliceView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>

namespace trova::test
{

/** A stereo loop of `seconds` with a decaying noise hit at each of `hits` (fractions of the loop). */
inline std::shared_ptr<const SampleData> hitLoop (double seconds, std::vector<double> hits,
                                                  const juce::String& path = "/loops/Loop.wav", double rate = 44100.0)
{
    const int n = (int) std::llround (seconds * rate);
    juce::AudioBuffer<float> b (2, n);
    b.clear();
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const double h : hits)
    {
        const int from = (int) (h * n);
        for (int i = from; i < std::min (n, from + (int) (0.12 * rate)); ++i)
        {
            const float v = 0.8f * noise (rng) * std::exp (-(float) (i - from) / (0.02f * (float) rate));
            b.setSample (0, i, v);
            b.setSample (1, i, 0.9f * v);
        }
    }
    return sampleFrom (std::move (b), rate, path);
}

/** A quiet, hitless loop of `seconds` (a tone), for what needs only a length. */
inline std::shared_ptr<const SampleData> toneLoop (double seconds, const juce::String& path = "/loops/Loop.wav",
                                                   double rate = 44100.0)
{
    const int n = std::max (1, (int) std::llround (seconds * rate));
    juce::AudioBuffer<float> b (1, n);
    for (int i = 0; i < n; ++i)
        b.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    return sampleFrom (std::move (b), rate, path);
}

/** Puts `sample` as the only layer of `cell` (a sample cell), its reference named after its path. */
inline void putLoop (TrovalinProcessor& p, int cell, std::shared_ptr<const SampleData> sample,
                     const juce::String& md5 = "0123456789abcdef0123456789abcdef")
{
    putSample (p, cell, std::move (sample), 1, md5);
}

inline void setCell (TrovalinProcessor& p, int cell, const std::function<void (Cell&)>& change)
{
    auto k = p.lockKit();
    change (k->kit.cells[(size_t) cell]);
}

/** A slicer panel of the editor's normal size on a processor of its own, the current cell set by
    `current`, its notices and distributions recorded. */
/** The slicer panel's highlight timer, ticked by hand instead of waited for. */
struct SlicerAccess
{
    static void tick (SlicerPanel& p) { p.timerCallback(); }
    static int interval (const SlicerPanel& p) { return p.getTimerInterval(); }
};

struct SlicerFixture : ::testing::Test
{
    SlicerFixture()
    {
        panel = std::make_unique<SlicerPanel> (processor);
        panel->setSize (928, 248);
        panel->currentCell = [this] { return current; };
        panel->onNotice = [this] (const juce::String& text, bool error) { notices.push_back ({ text, error }); };
        panel->onDistributed = [this] (const std::vector<int>& cells) { distributed.push_back (cells); };
    }

    /** Shows `cell` holding `loop`. */
    void show (int cell, std::shared_ptr<const SampleData> loop)
    {
        putLoop (processor, cell, loop);
        current = cell;
        panel->refresh();
    }

    SliceView& view() { return panel->view; }

    /** A click into the view at the fraction `f` of the loop, with `mods`. */
    void clickAt (float f, juce::ModifierKeys mods = leftButton)
    {
        const juce::Point<float> at (view().xOf (f), 100.0f);
        view().mouseDown (mouseAt (view(), at, mods, at));
        view().mouseUp (mouseAt (view(), at, mods, at));
    }

    struct Notice
    {
        juce::String text;
        bool error = false;
    };

    TrovalinProcessor processor;
    std::unique_ptr<SlicerPanel> panel;
    int current = 0;
    std::vector<Notice> notices;
    std::vector<std::vector<int>> distributed;
};

} // namespace trova::test
