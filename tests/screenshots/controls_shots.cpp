// The parameter controls: knobs at rest, mapped, learning and disabled, in the two sizes the
// look and feel draws differently (knob areas 40 and 60 px), and choice boxes. The
// impulse-response slot empty, loaded, long, missing and with a drag over it.
#include "screenshots/Screenshots.h"

#include "model/MasterParams.h"
#include "model/SynthParams.h"
#include "processor/TrovalinProcessor.h"
#include "ui/controls/IrSlot.h"
#include "ui/controls/ParamChoice.h"
#include "ui/controls/ParamKnob.h"

#include <array>

namespace
{
using trova::shots::Context;

// Also used around the outside, so n cells in a line need n + 1 gaps in the sizes below.
constexpr int gap = 8;

// Columns: a cell frequency, cell pan (a range around zero), a drum-synth time in seconds and
// the host volume. Rows: at rest, mapped to CC 74, learning, disabled.
struct KnobGallery : juce::Component
{
    // Knobs are added row by row, so that resized() can work out each one's place from its index
    // alone. Bounds are set there, once the gallery has its size.
    KnobGallery (Context& c, int knobArea) : area (knobArea)
    {
        auto& params = c.processor().parameters;
        for (int row = 0; row < rows; ++row)
        {
            for (int col = 0; col < columns; ++col)
            {
                auto& k = *knobs.add (new ParamKnob());
                switch (col)
                {
                    // A slider limits values to its range, so binding comes before setting 2500.
                    // Without a notification the change runs no callback.
                    case 0: k.bindCell (trova::P::cutoff, "Filter Cutoff"); k.slider.setValue (2500.0, juce::dontSendNotification); break;
                    case 1: k.bindCell (trova::P::pan, "Pan"); k.slider.setValue (-0.3, juce::dontSendNotification); break;
                    case 2: k.bindSpec (trova::synthSpec (drum::PadParam::decay), "Abfall"); k.slider.setValue (1.2, juce::dontSendNotification); break;
                    default: k.bindHost (params, "volume", "Pegel", "Pegel"); break;
                }
                // The arguments are the controller number, -1 for none, and whether the knob is
                // learning. The disabled row takes the unmapped state.
                if (row == 1)
                    k.setMidiState (74, false);
                else if (row == 2)
                    k.setMidiState (74, true);
                else
                    k.setMidiState (-1, false);
                k.setEnabled (row != 3);
                addAndMakeVisible (k);
            }
        }
    }

    static int knobWidth (int knobArea) { return knobArea + 32; }
    static int knobHeight (int knobArea) { return 17 + knobArea + 16; }
    // Static, since the registrations below need the size before a gallery exists. For a knob area
    // of 40: 4 * 72 + 5 * 8 = 328 wide and 4 * 73 + 5 * 8 = 332 high.
    static int width (int knobArea) { return columns * knobWidth (knobArea) + (columns + 1) * gap; }
    static int height (int knobArea) { return rows * knobHeight (knobArea) + (rows + 1) * gap; }

    void resized() override
    {
        for (int i = 0; i < knobs.size(); ++i)
        {
            const int row = i / columns, col = i % columns;
            // Knob 6 with an area of 40: row 1, column 2, so x = 8 + 2 * 80 = 168 and y = 8 + 1 *
            // 81 = 89.
            knobs[i]->setBounds (gap + col * (knobWidth (area) + gap), gap + row * (knobHeight (area) + gap),
                                 knobWidth (area), knobHeight (area));
        }
    }

    // The switch above has one case per column; a fifth column would fall into default and repeat
    // the host knob.
    static constexpr int rows = 4, columns = 4;
    int area;
    juce::OwnedArray<ParamKnob> knobs;
};

// Cell, drum-synth and host choices, a long list, the longest names, one disabled.
struct ChoiceGallery : juce::Component
{
    explicit ChoiceGallery (Context& c)
    {
        // Each choice is owned by the array, and getLast() below means the one just added, so a
        // selection must follow its own add() directly.
        auto add = [this] { auto* p = choices.add (new ParamChoice()); addAndMakeVisible (p); return p; };

        add()->bind (trova::P::filterType, "Filter");
        // Ids, not list positions; in a combo box 0 means nothing selected. The id has to be in
        // the list, so bind comes first.
        choices.getLast()->box.setSelectedId (5, juce::dontSendNotification); // Tiefpass 24
        add()->bind (trova::P::lfoShape, "Form");
        choices.getLast()->box.setSelectedId (5, juce::dontSendNotification); // Zufall (S&H)
        add()->bind (trova::P::choke, "Choke");
        choices.getLast()->box.setSelectedId (3, juce::dontSendNotification);
        add()->bindSpec (trova::synthSpec (drum::PadParam::noiseType), "Art");
        choices.getLast()->box.setSelectedId (4, juce::dontSendNotification);
        const auto sync = trova::MP::mLfo1Sync;
        add()->bindHost (c.processor().parameters, trova::masterKey (sync), trova::masterSpec (sync), "Sync");
        add()->bind (trova::P::lfoPhaseMode, "Phase");
        choices.getLast()->box.setSelectedId (2, juce::dontSendNotification); // Durchlaufend
        choices.getLast()->setEnabled (false);
    }

    // 3 * 2 places for the six choices; a seventh would be put below the height the view is given.
    static constexpr int columns = 3, rows = 2, cellWidth = 150, cellHeight = 43;
    static int width() { return columns * cellWidth + (columns + 1) * gap; }
    static int height() { return rows * cellHeight + (rows + 1) * gap; }

    void resized() override
    {
        for (int i = 0; i < choices.size(); ++i)
            choices[i]->setBounds (gap + (i % columns) * (cellWidth + gap), gap + (i / columns) * (cellHeight + gap),
                                   cellWidth, cellHeight);
    }

    juce::OwnedArray<ParamChoice> choices;
};

// The slot at its size on the hall page (162 x 72), in its five states.
struct IrSlotGallery : juce::Component
{
    IrSlotGallery()
    {
        // slots[0] is left as constructed for the empty state.
        slots[1].irPath = "/samples/IR/Plate Medium.wav";
        slots[1].irSeconds = 2.35;
        slots[2].irPath = "/samples/IR/Kathedrale Sankt Marien, langer Nachhall.aif";
        slots[2].irSeconds = 8.4;
        // fromUTF8, because a juce::String made from a plain char pointer expects ASCII.
        slots[3].irPath = juce::String::fromUTF8 ("/samples/IR/大教堂 混响.wav");
        slots[3].irMissing = true;
        slots[4].irPath = "/samples/IR/Plate Medium.wav";
        slots[4].irSeconds = 6.0;
        // No drag takes place here, so the handler is called directly; no exit call follows, as
        // the picture is to show the drag state.
        slots[4].fileDragEnter ({}, 0, 0);
        for (auto& s : slots)
            addAndMakeVisible (s);
    }

    static constexpr int slotW = 162, slotH = 72, count = 5;
    static int width() { return count * slotW + (count + 1) * gap; }
    static int height() { return slotH + 2 * gap; }

    void resized() override
    {
        for (int i = 0; i < count; ++i)
            slots[(size_t) i].setBounds (gap + i * (slotW + gap), gap, slotW, slotH);
    }

    std::array<IrSlot, count> slots;
};

// The knob area has to be the same number in width, height and factory, or the grid would not fit
// the registered size.
const trova::shots::Register knobs40 ("controls.knobs-40", KnobGallery::width (40), KnobGallery::height (40),
                                      [] (Context& c) { return std::make_unique<KnobGallery> (c, 40); });
const trova::shots::Register knobs60 ("controls.knobs-60", KnobGallery::width (60), KnobGallery::height (60),
                                      [] (Context& c) { return std::make_unique<KnobGallery> (c, 60); });
const trova::shots::Register choiceBoxes ("controls.choices", ChoiceGallery::width(), ChoiceGallery::height(),
                                          [] (Context& c) { return std::make_unique<ChoiceGallery> (c); });
const trova::shots::Register irSlots ("controls.ir-slots", IrSlotGallery::width(), IrSlotGallery::height(),
                                      [] (Context&) { return std::make_unique<IrSlotGallery>(); });

} // namespace
