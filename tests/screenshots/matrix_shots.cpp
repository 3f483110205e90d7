// The cell grid at its place in the editor (928 x 196): an empty kit, a used kit of 4 x 8 (large
// badges, ranges, a missing sample, a hovered empty cell) and of 8 x 16 (small cells and their
// badges) in both colour styles, every cell flashing, and a single cell; a selection under a drag
// with its target outlined, the rename field open, and the context menu (and its colours) as it
// opens inside the window.
#include "screenshots/Screenshots.h"

#include "processor/TrovalinProcessor.h"
#include "support/DemoKit.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/matrix/CellMatrix.h"

namespace juce
{
// The framework's step of the message loop (Linux): one pending message, or false when none.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace trova::test
{
// The flash timer's tick and the clipboard, which the grid keeps private.
struct MatrixAccess
{
    static void tick (CellMatrix& m) { m.timerCallback(); }
    /** An empty clipboard, whatever other programs on the display copied. */
    static void emptyClipboard (CellMatrix& m) { m.readClipboard = [] { return juce::String(); }; }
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

// Files dragged over cell 13 while cells 2 to 5 are selected.
const trova::shots::Register dropTarget ("matrix.drop-target", width, height, [] (Context& c)
{
    auto m = grid (c, used (4, 8, false), { 2, 3, 4, 5 }, 4);
    const auto at = m->cellBox (13).getCentre().toInt();
    m->fileDragMove ({ "/home/demo/Samples/Kick.wav" }, at.x, at.y);
    return m;
});

const trova::shots::Register dropTargetSmall ("matrix.drop-target-8x16", width, height, [] (Context& c)
{
    auto m = grid (c, used (8, 16, false), { 17, 18, 19, 33, 34, 35 }, 33);
    const auto at = m->cellBox (70).getCentre().toInt();
    m->fileDragMove ({ "/home/demo/Samples/Kick.wav" }, at.x, at.y);
    return m;
});

// The rename field over a named cell, and over an empty one (its hint shows).
const trova::shots::Register renaming ("matrix.rename", width, height, [] (Context& c)
{
    auto kit = used (4, 8, false);
    kit.cells[9].name = juce::String::fromUTF8 ("Rimshot trocken");
    auto m = grid (c, std::move (kit), { 9 }, 9);
    m->rename (9);
    return m;
});

const trova::shots::Register renamingEmpty ("matrix.rename-empty", width, height, [] (Context& c)
{
    auto m = grid (c, used (4, 8, false), { 3 }, 3);
    m->rename (3); // a sample cell without a name of its own
    return m;
});

const trova::shots::Register renamingSmall ("matrix.rename-8x16", width, height, [] (Context& c)
{
    auto m = grid (c, used (8, 16, false), { 35 }, 35);
    m->rename (35);
    return m;
});

// The grid with its menu open, as the program shows it: a child of the outermost component,
// drawn in the grid's look. The menu opens once the view has its place and size in the picture.
class MenuShot : public juce::Component
{
public:
    MenuShot (Context& c, std::vector<int> selection, int menuCell, bool coloursOnly)
        : cell (menuCell), colours (coloursOnly)
    {
        auto kit = trova::test::demoKit (4, 8);
        kit.cells[2].mute = true;
        useKit (c.processor(), std::move (kit));
        matrix = std::make_unique<CellMatrix> (c.processor());
        trova::test::MatrixAccess::emptyClipboard (*matrix);
        matrix->select (std::move (selection), menuCell);
        addAndMakeVisible (*matrix);
        setLookAndFeel (&look);
    }

    ~MenuShot() override
    {
        // The menu window goes through the message loop; its look must outlive it.
        juce::PopupMenu::dismissAllActiveMenus();
        const auto end = juce::Time::getMillisecondCounter() + 300;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
        matrix = nullptr;
        setLookAndFeel (nullptr);
    }

    void resized() override
    {
        matrix->setBounds (0, 0, width, height);
        if (shown || getParentComponent() == nullptr || getWidth() == 0)
            return;
        shown = true;
        if (! colours)
        {
            matrix->showMenu (cell);
            return;
        }
        // The colour submenu alone, as it opens beside its item.
        const auto menu = matrix->buildMenu (cell);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().subMenu == nullptr)
                continue;
            auto sub = *it.getItem().subMenu;
            sub.setLookAndFeel (&look);
            const auto area = matrix->localAreaToGlobal (matrix->cellBox (cell).toNearestInt());
            sub.showMenuAsync (ostrel::menuFor (matrix.get()).withTargetScreenArea (area));
        }
    }

private:
    OstrelLookAndFeel look;
    std::unique_ptr<CellMatrix> matrix;
    int cell;
    bool colours;
    bool shown = false;
};

// Three cells selected, the menu on the middle one; one cell, the menu on a cell of the lowest row
// (the menu opens above it); the colour submenu of a cell coloured orange.
const trova::shots::Register menu ("matrix.menu", width, 460, [] (Context& c)
{
    return std::make_unique<MenuShot> (c, std::vector<int> { 1, 2, 3 }, 2, false);
});

const trova::shots::Register menuOneCell ("matrix.menu-one-cell", width, 460, [] (Context& c)
{
    return std::make_unique<MenuShot> (c, std::vector<int> { 29 }, 29, false);
});

const trova::shots::Register menuColours ("matrix.menu-colours", width, 320, [] (Context& c)
{
    return std::make_unique<MenuShot> (c, std::vector<int> { 2 }, 2, true);
});

} // namespace
