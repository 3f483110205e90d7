#pragma once

// Shared by the waveform editor's tests: samples made in memory, a processor whose kit they go
// into and synthetic mouse input.
#include "model/SampleCache.h"
#include "processor/ProcessorFixture.h"
#include "processor/TrovalinProcessor.h"
#include "support/SlicerLoops.h"
#include "ui/UiFixture.h"
#include "ui/wave/WaveEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace trova::test
{

/** A decaying tone, every channel its own frequency, with its peak overview; `path` names it. */
inline std::shared_ptr<const SampleData> makeSample (double seconds, int channels = 2, double rate = 44100.0,
                                                      const juce::String& path = "/samples/Kick 808.wav")
{
    const int n = std::max (1, (int) std::llround (seconds * rate));
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* d = b.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            d[i] = (float) (std::exp (-3.0 * i / n) * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 * (ch + 1)) * i / rate));
    }
    return sampleFrom (std::move (b), rate, path);
}

/** Noise in -1..1 from a fixed seed (at 44.1 kHz, unnamed). */
inline std::shared_ptr<const SampleData> noiseSample (int frames, int channels, unsigned seed)
{
    juce::AudioBuffer<float> b (channels, frames);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            b.setSample (ch, i, dist (rng));
    return sampleFrom (std::move (b), 44100.0, {});
}

/** One parameter of a kit cell, read under the guard. */
inline float kitValue (TrovalinProcessor& p, int cell, P param)
{
    const auto k = p.lockKit();
    return k->kit.cells[(size_t) cell][param];
}

inline void setKitValue (TrovalinProcessor& p, int cell, P param, float v)
{
    auto k = p.lockKit();
    k->kit.cells[(size_t) cell][param] = v;
}

/** A waveform editor of the design size (592 x 168) on a processor of its own, showing cell 0. */
struct WaveFixture : ::testing::Test
{
    WaveFixture()
    {
        wave = std::make_unique<WaveEditor> (processor);
        wave->setSize (592, 168);
    }

    void show (std::shared_ptr<const SampleData> s, int cell = 0)
    {
        putSample (processor, cell, s);
        wave->cellIndex = cell;
        wave->refresh();
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = leftButton)
    {
        down = at;
        wave->mouseDown (mouseAt (*wave, at, mods, at));
    }
    void moveTo (juce::Point<float> at, juce::ModifierKeys mods = leftButton)
    {
        wave->mouseDrag (mouseAt (*wave, at, mods, down));
    }
    void release (juce::Point<float> at, juce::ModifierKeys mods = leftButton)
    {
        wave->mouseUp (mouseAt (*wave, at, mods, down));
    }
    void dragHandle (WaveEditor::Handle h, juce::Point<float> to, juce::ModifierKeys mods = leftButton)
    {
        const auto from = wave->handlePosition (h);
        press (from, mods);
        moveTo (to, mods);
        release (to, mods);
    }
    void wheel (juce::Point<float> at, float dx, float dy, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails d {};
        d.deltaX = dx;
        d.deltaY = dy;
        wave->mouseWheelMove (mouseAt (*wave, at, mods, at), d);
    }

    TrovalinProcessor processor;
    std::unique_ptr<WaveEditor> wave;
    juce::Point<float> down;
};

} // namespace trova::test
