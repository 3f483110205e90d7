// The slicer panel at its two editor sizes (928 x 248 in the tab, 928 x 664 enlarged): a break cut
// at its hits with a slice selected and highlighted, the same loop enlarged and once distributed,
// a long loop zoomed in with a marker being dragged, a minute's loop with hundreds of cuts, a loop cut into equal sixteenths, and a cell
// without a sample.
#include "screenshots/Screenshots.h"

#include "model/SampleCache.h"
#include "model/Slicer.h"
#include "processor/TrovalinProcessor.h"
#include "ui/slicer/SlicerPanel.h"

#include <cmath>
#include <random>

namespace
{
using trova::shots::Context;

constexpr int width = 928, normalHeight = 248, largeHeight = 664;

// A one-bar break at 120 BPM: kicks, snares and hats on a grid of sixteenths, with ghost notes.
std::shared_ptr<const trova::SampleData> breakLoop (const juce::String& path, double seconds)
{
    constexpr double rate = 44100.0;
    auto s = std::make_shared<trova::SampleData>();
    const int n = (int) (seconds * rate);
    s->buffer.setSize (2, n);
    s->buffer.clear();
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    struct Hit
    {
        double at;  // in sixteenths
        int kind;   // 0 kick, 1 snare, 2 hat
        float level;
    };
    std::vector<Hit> hits;
    const int sixteenths = (int) std::round (seconds / 0.125);
    for (int i = 0; i < sixteenths; ++i)
    {
        const int step = i % 16;
        if (step == 0 || step == 10)
            hits.push_back ({ (double) i, 0, 0.95f });
        else if (step == 4 || step == 12)
            hits.push_back ({ (double) i, 1, 0.8f });
        else if (step == 7 || step == 15)
            hits.push_back ({ (double) i, 1, 0.25f }); // ghost notes
        else if (step % 2 == 0)
            hits.push_back ({ (double) i, 2, 0.35f });
    }

    for (const auto& h : hits)
    {
        const int from = (int) (h.at * 0.125 * rate);
        double phase = 0.0;
        const int length = std::min (n - from, (int) (0.4 * rate));
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            float v = 0.0f;
            if (h.kind == 0)
            {
                phase += 2.0 * juce::MathConstants<double>::pi * (45.0 + 120.0 * std::exp (-t * 40.0)) / rate;
                v = (float) (std::sin (phase) * std::exp (-t * 9.0));
            }
            else if (h.kind == 1)
            {
                phase += 2.0 * juce::MathConstants<double>::pi * 190.0 / rate;
                v = (float) (0.5 * std::sin (phase) * std::exp (-t * 25.0) + 0.7 * noise (rng) * std::exp (-t * 18.0));
            }
            else
            {
                v = (float) (noise (rng) * std::exp (-t * 60.0));
            }
            s->buffer.addSample (0, from + i, h.level * v);
            s->buffer.addSample (1, from + i, h.level * v * 0.92f);
        }
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* d = s->buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            d[i] = juce::jlimit (-1.0f, 1.0f, d[i]);
    }
    s->sampleRate = rate;
    s->path = path;
    s->peaks = trova::computePeaks (s->buffer);
    return s;
}

// Cells from 64 on: the other areas' views use the first ones of the shared processor.
void putLoop (Context& c, int cell, std::shared_ptr<const trova::SampleData> loop, int grid = 0)
{
    auto k = c.processor().lockKit();
    auto& target = k->kit.cells[(size_t) cell];
    target = trova::Cell();
    target.keyLow = target.keyHigh = 36 + (cell % 64);
    trova::Layer l;
    l.sample = loop;
    l.ref.path = loop->path;
    l.ref.file = loop->path.fromLastOccurrenceOf ("/", false, false);
    l.ref.md5 = "5ca1ab1e" + juce::String (cell);
    target.layers = { l };
    target.sliceGrid = grid;
    if (grid > 0)
    {
        target.slices = trova::slicer::equalDivision (grid, 1);
        target.sliceBars = 1;
    }
}

std::unique_ptr<SlicerPanel> panelFor (Context& c, int cell)
{
    auto panel = std::make_unique<SlicerPanel> (c.processor());
    panel->currentCell = [cell] { return cell; };
    panel->refresh();
    return panel;
}

const trova::shots::Register normal ("slicer.panel", width, normalHeight, [] (Context& c)
{
    putLoop (c, 64, breakLoop ("/Samples/Loops/Funk Break 120.wav", 2.0));
    auto panel = panelFor (c, 64);
    panel->setSize (width, normalHeight);
    panel->view.selectSlice (6); // the second kick
    return panel;
});

const trova::shots::Register large ("slicer.large", width, largeHeight, [] (Context& c)
{
    putLoop (c, 80, breakLoop (juce::String::fromUTF8 ("/Samples/Loops/Ghost Notes – Bar 2.wav"), 4.0));
    auto panel = panelFor (c, 80);
    panel->sensSlider.setValue (0.85, juce::sendNotificationSync); // the ghost notes too
    {
        // As after a distribution (the cells themselves stay as they are in the shared kit).
        auto k = c.processor().lockKit();
        k->kit.cells[80].sliceTarget = 81;
        k->kit.cells[80].sliceCount = (int) panel->cuts.size() + 1;
    }
    panel->setLarge (true);
    panel->setSize (width, largeHeight);
    panel->refresh();
    panel->view.selectSlice (9);
    return panel;
});

const trova::shots::Register zoomed ("slicer.zoomed", width, normalHeight, [] (Context& c)
{
    putLoop (c, 100, breakLoop ("/Samples/Loops/Long Groove 16 Bars.wav", 32.0));
    auto panel = panelFor (c, 100);
    panel->setSize (width, normalHeight);
    panel->view.setView (0.1, 0.03);
    panel->view.selected = 14;
    panel->view.dragIndex = 15;
    return panel;
});

// A minute of groove cut at every hit and ghost note: the markers crowd into bands.
const trova::shots::Register crowded ("slicer.crowded", width, largeHeight, [] (Context& c)
{
    putLoop (c, 90, breakLoop ("/Samples/Loops/Live Drums 1 Minute.wav", 60.0));
    auto panel = panelFor (c, 90);
    panel->sensSlider.setValue (1.0, juce::sendNotificationSync);
    panel->setLarge (true);
    panel->setSize (width, largeHeight);
    panel->view.selectSlice (200);
    return panel;
});

const trova::shots::Register equal ("slicer.equal", width, normalHeight, [] (Context& c)
{
    putLoop (c, 110, breakLoop ("/Samples/Loops/Pad Swell.wav", 2.0), 16);
    auto panel = panelFor (c, 110);
    panel->setSize (width, normalHeight);
    return panel;
});

const trova::shots::Register empty ("slicer.empty", width, normalHeight, [] (Context& c)
{
    {
        auto k = c.processor().lockKit();
        k->kit.cells[120] = trova::Cell();
    }
    auto panel = panelFor (c, 120);
    panel->setSize (width, normalHeight);
    return panel;
});

} // namespace
