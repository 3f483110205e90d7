// The cell grid at its place in the editor (928 x 196): an empty kit, a used kit of 4 x 8 (large
// badges, ranges, a missing sample, a hovered empty cell) and of 8 x 16 (small cells and their
// badges) in both colour styles, every cell flashing, and a single cell.
#include "screenshots/Screenshots.h"

#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "ui/matrix/CellMatrix.h"

namespace trova::test
{
// The flash timer's tick, which the grid keeps private.
struct MatrixAccess
{
    static void tick (CellMatrix& m) { m.timerCallback(); }
};
} // namespace trova::test

namespace
{
using trova::shots::Context;

constexpr int width = 928, height = 196;

void useKit (TrovalinProcessor& p, trova::Kit kit)
{
    auto k = p.lockKit();
    k->kit = std::move (kit);
}

void hover (CellMatrix& m, int cell)
{
    const auto at = m.cellBox (cell).getCentre();
    const auto now = juce::Time::getCurrentTime();
    m.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                   0.0f, &m, &m, now, at, now, 0, false));
}

std::unique_ptr<CellMatrix> grid (Context& c, trova::Kit kit, std::vector<int> selection, int current)
{
    useKit (c.processor(), std::move (kit));
    auto m = std::make_unique<CellMatrix> (c.processor());
    m->setSize (width, height);
    m->select (std::move (selection), current);
    return m;
}

trova::Kit used (int rows, int columns, bool fullColour, bool sampleNames = false)
{
    auto kit = trova::test::demoKit (rows, columns);
    kit.fullColour = fullColour;
    kit.showSampleNames = sampleNames;
    return kit;
}

const trova::shots::Register empty ("matrix.empty", width, height, [] (Context& c)
{
    return grid (c, trova::Kit(), { 0 }, 0);
});

const trova::shots::Register kit4x8 ("matrix.kit-4x8", width, height, [] (Context& c)
{
    auto m = grid (c, used (4, 8, false), { 1, 2, 3, 12 }, 12);
    hover (*m, 22);
    return m;
});

const trova::shots::Register kit4x8colour ("matrix.kit-4x8-colour", width, height, [] (Context& c)
{
    return grid (c, used (4, 8, true, true), { 5, 6 }, 6);
});

const trova::shots::Register kit8x16 ("matrix.kit-8x16", width, height, [] (Context& c)
{
    return grid (c, used (8, 16, false), { 17, 18, 19, 33 }, 33);
});

const trova::shots::Register kit8x16colour ("matrix.kit-8x16-colour", width, height, [] (Context& c)
{
    return grid (c, used (8, 16, true), { 40 }, 40);
});

// Notes into every cell, one column group per tick: the flash levels from 1 down to 0.16.
const trova::shots::Register flashing ("matrix.flashing", width, height, [] (Context& c)
{
    auto& p = c.processor();
    auto m = grid (c, used (8, 16, false), { 0 }, 0);
    p.setPlayConfigDetails (0, 2, 44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    p.publish();
    juce::AudioBuffer<float> audio (juce::jmax (2, p.getTotalNumOutputChannels()), 512);
    for (int step = 0; step < 8; ++step)
    {
        juce::MidiBuffer midi;
        for (int cell = step; cell < 128; cell += 8)
        {
            const auto& copy = m->cellCopy (cell);
            if (copy.keyLow >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, copy.keyLow, (juce::uint8) 100), 0);
        }
        audio.clear();
        p.processBlock (audio, midi);
        trova::test::MatrixAccess::tick (*m);
    }
    p.releaseResources();
    return m;
});

const trova::shots::Register single ("matrix.one-cell", width, height, [] (Context& c)
{
    return grid (c, used (1, 1, false), { 0 }, 0);
});

} // namespace
