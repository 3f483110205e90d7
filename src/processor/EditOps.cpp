// The kit editing operations. Each follows the one edit path: lock, change, unlock, publish
// (when the sound changes), change message.
#include "processor/TrovalinProcessor.h"

#include "model/CellParams.h"
#include "model/ParamSpec.h"

#include <algorithm>
#include <cmath>

using trova::P;
using trova::validCell;

namespace
{
bool validSlot (int s) noexcept { return s >= 0 && s < trova::kNumModSlots; }

// Highest source number of a cell slot and of a master slot.
constexpr int maxCellSource = 9;
constexpr int maxMasterSource = 6;

// The kit keeps its slots within their ranges whoever writes them, as a kit file read back would;
// an amount that is no number counts as none.
trova::ModSlot clampedSlot (trova::ModSlot m, int maxSource) noexcept
{
    m.source = juce::jlimit (0, maxSource, m.source);
    m.cc = juce::jlimit (0, 127, m.cc);
    // NaN is tested first because jlimit would let it through: both of its comparisons are false
    // for NaN.
    m.amount = std::isnan (m.amount) ? 0.0f : juce::jlimit (-1.0f, 1.0f, m.amount);
    return m;
}
} // namespace

void TrovalinProcessor::setCellParams (const std::vector<int>& cells, P param, float value, int anchor, bool relative)
{
    setCellParams (cells, { { param, value } }, anchor, relative);
}

// Applies all the pairs under one lock and publishes once. Absolute mode writes the limited value
// to each valid cell; relative mode shifts the other cells by the distance the anchor's knob
// travels. Pairs that are not usable are skipped one by one, and if none is usable nothing is
// locked or published.
void TrovalinProcessor::setCellParams (const std::vector<int>& cells, const std::vector<std::pair<P, float>>& values,
                                       int anchor, bool relative)
{
    // A parameter outside the table or a value that is no number would poison the kit.
    const auto usable = [] (const std::pair<P, float>& pv)
    { return (int) pv.first >= 0 && (int) pv.first < trova::kNumParams && ! std::isnan (pv.second); };
    if (std::none_of (values.begin(), values.end(), usable))
        return;

    {
        auto k = lockKit();
        // Limited rather than rejected, because the anchor indexes the cell array below without a
        // further check.
        const int a = juce::jlimit (0, numCells - 1, anchor);

        for (const auto& pv : values)
        {
            if (! usable (pv))
                continue;

            const int pi = (int) pv.first;
            const trova::ParamSpec& s = trova::spec (pv.first);
            const float skew = trova::knobSkew (s);
            // Maps a value to its knob position, with the parameter's skew. Relative moves are
            // added in this scale, so equal knob movement, not an equal difference in value, is
            // what the cells share.
            const auto travel = [&] (float v) { return trova::toTravel (s.min, s.max, skew, v); };
            const float x = juce::jlimit (s.min, s.max, pv.second);

            if (! relative)
            {
                for (int c : cells)
                    if (validCell (c))
                        k->kit.cells[(size_t) c].params[(size_t) pi] = x;
            }
            else
            {
                // Every selected cell moves by the anchor's knob travel, each from where it
                // stands; both travels are taken before anything changes.
                const float delta = travel (x) - travel (k->kit.cells[(size_t) a].params[(size_t) pi]);
                // Holds the old values in the order of `cells`, so a cell listed twice moves once
                // from its old value instead of twice. Invalid cells get a placeholder 0 to keep
                // the indices aligned; the loop below skips them.
                std::vector<float> before;
                before.reserve (cells.size());
                for (int c : cells)
                    before.push_back (validCell (c) ? k->kit.cells[(size_t) c].params[(size_t) pi] : 0.0f);

                for (size_t i = 0; i < cells.size(); ++i)
                {
                    const int c = cells[i];
                    if (! validCell (c))
                        continue;
                    // The anchor and all choice parameters take the new value itself; only the
                    // other cells of a continuous parameter are shifted.
                    float v = x;
                    if (c != a && ! s.isChoice())
                    {
                        // With the anchor going from travel 0.4 to 0.6, delta is 0.2: a cell at
                        // 0.3 goes to 0.5, while one at 0.9 would reach 1.1 and stops at 1.0. The
                        // spacing between cells is lost once one hits a limit.
                        const float n = juce::jlimit (0.0f, 1.0f, travel (before[i]) + delta);
                        v = juce::jlimit (s.min, s.max, trova::fromTravel (s.min, s.max, skew, n));
                    }
                    k->kit.cells[(size_t) c].params[(size_t) pi] = v;
                }
            }

            // Written in both modes, so the anchor takes the value even when `cells` does not list
            // it. It must come after the relative branch, which needs the anchor's old value for
            // delta.
            k->kit.cells[(size_t) a].params[(size_t) pi] = x;
        }
    }

    publish();
    broadcaster.sendChangeMessage();
}

// The slot is limited once and then replaces the whole slot in each valid cell, so no field of the
// former slot survives.
void TrovalinProcessor::setCellMod (const std::vector<int>& cells, int slot, const trova::ModSlot& given)
{
    if (! validSlot (slot))
        return;
    const trova::ModSlot m = clampedSlot (given, maxCellSource);
    {
        auto k = lockKit();
        for (int c : cells)
            if (validCell (c))
                k->kit.cells[(size_t) c].mods[(size_t) slot] = m;
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellSource (const std::vector<int>& cells, trova::Source s)
{
    if (s != trova::Source::sample && s != trova::Source::synth)
        return;
    {
        auto k = lockKit();
        for (int c : cells)
        {
            if (! validCell (c))
                continue;
            auto& cell = k->kit.cells[(size_t) c];
            cell.source = s;
            // Only an empty name is filled in. Switching back to the sample source leaves "Synth"
            // standing.
            if (s == trova::Source::synth && cell.name.isEmpty())
                cell.name = "Synth";
        }
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setSynthParam (const std::vector<int>& cells, drum::PadParam param, float value)
{
    const int pi = (int) param;
    if (pi < 0 || pi >= drum::kNumPadParams || std::isnan (value))
        return;

    // The limiting has to happen here, as drum::setValue stores the continuous parameters just as
    // given. NaN was turned away above because jlimit would not stop it.
    const trova::ParamSpec& s = trova::synthSpec (param);
    const float x = juce::jlimit (s.min, s.max, value);
    {
        auto k = lockKit();
        for (int c : cells)
            if (validCell (c))
                drum::setValue (k->kit.cells[(size_t) c].synth, param, x);
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellKeyRange (int cell, int lo, int hi)
{
    if (! validCell (cell))
        return;
    {
        auto k = lockKit();
        auto& c = k->kit.cells[(size_t) cell];
        // Any negative lo clears the range, whatever hi is: both ends become -1 together.
        if (lo < 0)
        {
            c.keyLow = c.keyHigh = -1;
        }
        else
        {
            c.keyLow = std::min (lo, 127);
            // Raising hi to keyLow keeps the range in order: lo 60 with hi 50 gives 60 to 60, and
            // lo 200 gives 127 to 127.
            c.keyHigh = std::min (std::max (hi, c.keyLow), 127);
        }
    }
    publish();
    broadcaster.sendChangeMessage();
}

// Sets the given state in all the listed cells rather than toggling each, so a mixed selection
// ends up uniform. setCellSolo works the same way.
void TrovalinProcessor::setCellMute (const std::vector<int>& cells, bool mute)
{
    {
        auto k = lockKit();
        for (int c : cells)
            if (validCell (c))
                k->kit.cells[(size_t) c].mute = mute;
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellSolo (const std::vector<int>& cells, bool solo)
{
    {
        auto k = lockKit();
        for (int c : cells)
            if (validCell (c))
                k->kit.cells[(size_t) c].solo = solo;
    }
    publish();
    broadcaster.sendChangeMessage();
}

// Colour does not affect the sound, so only the change message is sent and no publish() is made.
// setShowSampleNames and setGrid do likewise.
void TrovalinProcessor::setCellColour (const std::vector<int>& cells, int colour)
{
    {
        auto k = lockKit();
        for (int c : cells)
            if (validCell (c))
                k->kit.cells[(size_t) c].colour = juce::jlimit (0, 12, colour);
    }
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setShowSampleNames (bool show)
{
    {
        auto k = lockKit();
        k->kit.showSampleNames = show;
    }
    broadcaster.sendChangeMessage();
}

// Changes only the grid's dimensions, each at least 1; the cells and their contents are not
// touched.
void TrovalinProcessor::setGrid (int rows, int columns)
{
    {
        auto k = lockKit();
        k->kit.rows = juce::jlimit (1, trova::kMaxRows, rows);
        k->kit.columns = juce::jlimit (1, trova::kMaxColumns, columns);
    }
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setMasterMod (int slot, const trova::ModSlot& given)
{
    if (! validSlot (slot))
        return;
    const trova::ModSlot m = clampedSlot (given, maxMasterSource);
    {
        auto k = lockKit();
        // The comparison uses the limited slot, so an amount of 1.5 against a stored 1.0 counts as
        // unchanged. Returning from here skips both the publish and the change message.
        auto& current = k->kit.masterMods[(size_t) slot];
        // Field by field, the amount as a float: an unchanged slot costs no snapshot.
        if (current.source == m.source && current.target == m.target && current.cc == m.cc
            && current.amount == m.amount && current.off == m.off)
            return;
        current = m;
    }
    publish();
    broadcaster.sendChangeMessage();
}
