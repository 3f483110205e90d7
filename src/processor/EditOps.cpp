// The kit editing operations. Each follows the one edit path: lock, change, unlock, publish
// (when the sound changes), change message.
#include "processor/TrovalinProcessor.h"

#include "model/CellParams.h"
#include "model/ParamSpec.h"

#include <algorithm>
#include <cmath>

using trova::P;

namespace
{
bool validCell (int c) noexcept { return c >= 0 && c < trova::kNumCells; }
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
    m.amount = std::isnan (m.amount) ? 0.0f : juce::jlimit (-1.0f, 1.0f, m.amount);
    return m;
}
} // namespace

void TrovalinProcessor::setCellParams (const std::vector<int>& cells, P param, float value, int anchor, bool relative)
{
    const int pi = (int) param;
    // A parameter outside the table or a value that is no number would poison the kit.
    if (pi < 0 || pi >= trova::kNumParams || std::isnan (value))
        return;

    const trova::ParamSpec& s = trova::spec (param);
    const float skew = trova::knobSkew (s);
    const auto travel = [&] (float v) { return trova::toTravel (s.min, s.max, skew, v); };

    {
        const juce::ScopedLock lock (kitLock);
        const float x = juce::jlimit (s.min, s.max, value);
        const int a = juce::jlimit (0, numCells - 1, anchor);

        if (! relative)
        {
            for (int c : cells)
                if (validCell (c))
                    kit.cells[(size_t) c].params[(size_t) pi] = x;
        }
        else
        {
            // Every selected cell moves by the anchor's knob travel, each from where it stands;
            // both travels are taken before anything changes.
            const float delta = travel (x) - travel (kit.cells[(size_t) a].params[(size_t) pi]);
            std::vector<float> before;
            before.reserve (cells.size());
            for (int c : cells)
                before.push_back (validCell (c) ? kit.cells[(size_t) c].params[(size_t) pi] : 0.0f);

            for (size_t k = 0; k < cells.size(); ++k)
            {
                const int c = cells[k];
                if (! validCell (c))
                    continue;
                float v = x;
                if (c != a && ! s.isChoice())
                {
                    const float n = juce::jlimit (0.0f, 1.0f, travel (before[k]) + delta);
                    v = juce::jlimit (s.min, s.max, trova::fromTravel (s.min, s.max, skew, n));
                }
                kit.cells[(size_t) c].params[(size_t) pi] = v;
            }
        }

        kit.cells[(size_t) a].params[(size_t) pi] = x;
    }

    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellMod (const std::vector<int>& cells, int slot, const trova::ModSlot& given)
{
    if (! validSlot (slot))
        return;
    const trova::ModSlot m = clampedSlot (given, maxCellSource);
    {
        const juce::ScopedLock lock (kitLock);
        for (int c : cells)
            if (validCell (c))
                kit.cells[(size_t) c].mods[(size_t) slot] = m;
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellSource (const std::vector<int>& cells, trova::Source s)
{
    if (s != trova::Source::sample && s != trova::Source::synth)
        return;
    {
        const juce::ScopedLock lock (kitLock);
        for (int c : cells)
        {
            if (! validCell (c))
                continue;
            auto& cell = kit.cells[(size_t) c];
            cell.source = s;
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

    const trova::ParamSpec& s = trova::synthSpec (param);
    const float x = juce::jlimit (s.min, s.max, value);
    {
        const juce::ScopedLock lock (kitLock);
        for (int c : cells)
            if (validCell (c))
                drum::setValue (kit.cells[(size_t) c].synth, param, x);
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellKeyRange (int cell, int lo, int hi)
{
    if (! validCell (cell))
        return;
    {
        const juce::ScopedLock lock (kitLock);
        auto& c = kit.cells[(size_t) cell];
        if (lo < 0)
        {
            c.keyLow = c.keyHigh = -1;
        }
        else
        {
            c.keyLow = std::min (lo, 127);
            c.keyHigh = std::min (std::max (hi, c.keyLow), 127);
        }
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellMute (const std::vector<int>& cells, bool mute)
{
    {
        const juce::ScopedLock lock (kitLock);
        for (int c : cells)
            if (validCell (c))
                kit.cells[(size_t) c].mute = mute;
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellSolo (const std::vector<int>& cells, bool solo)
{
    {
        const juce::ScopedLock lock (kitLock);
        for (int c : cells)
            if (validCell (c))
                kit.cells[(size_t) c].solo = solo;
    }
    publish();
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setCellColour (const std::vector<int>& cells, int colour)
{
    {
        const juce::ScopedLock lock (kitLock);
        for (int c : cells)
            if (validCell (c))
                kit.cells[(size_t) c].colour = juce::jlimit (0, 12, colour);
    }
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setShowSampleNames (bool show)
{
    {
        const juce::ScopedLock lock (kitLock);
        kit.showSampleNames = show;
    }
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setGrid (int rows, int columns)
{
    {
        const juce::ScopedLock lock (kitLock);
        kit.rows = juce::jlimit (1, trova::kMaxRows, rows);
        kit.columns = juce::jlimit (1, trova::kMaxColumns, columns);
    }
    broadcaster.sendChangeMessage();
}

void TrovalinProcessor::setMasterMod (int slot, const trova::ModSlot& given)
{
    if (! validSlot (slot))
        return;
    const trova::ModSlot m = clampedSlot (given, maxMasterSource);
    {
        const juce::ScopedLock lock (kitLock);
        auto& current = kit.masterMods[(size_t) slot];
        // Field by field, the amount as a float: an unchanged slot costs no snapshot.
        if (current.source == m.source && current.target == m.target && current.cc == m.cc
            && current.amount == m.amount && current.off == m.off)
            return;
        current = m;
    }
    publish();
    broadcaster.sendChangeMessage();
}
