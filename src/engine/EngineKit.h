#pragma once

#include "model/Kit.h"
#include "model/SampleData.h"
#include "model/SynthParams.h"

#include <array>
#include <memory>
#include <vector>

namespace trova
{

// The audio thread's immutable view of a kit: plain copies of what the engine reads, plus the
// note-to-cell index and the mute/solo result, so that playing needs no search, no allocation and
// no lock. Built by the publisher under the kit lock, never changed once published.
struct EngineKit
{
    static constexpr int numCells = kNumCells;
    static constexpr int numNotes = 128;

    struct EngineLayer
    {
        std::shared_ptr<const SampleData> sample; // never null
        int velLow = 0;
        int velHigh = 127;
    };

    struct EngineCell
    {
        std::array<float, kNumParams> params {};
        std::vector<EngineLayer> layers;           // loaded layers only, kit order
        std::array<ModSlot, kNumModSlots> mods {};
        bool hasAudioMods = false;
        bool hasSynthMods = false;
        bool isSynth = false;
        drum::PadParams synth;
        bool muted = false;
        bool loop = false;                         // set by the publisher on the preview cell
        int rootNote = -1;                         // keyLow, the key-tracking reference

        float operator[] (P p) const noexcept { return params[(size_t) p]; }
    };

    std::array<EngineCell, numCells> cells;
    std::array<ModSlot, kNumModSlots> masterMods {};
    bool hasMasterMods = false;
    std::array<std::vector<int>, numNotes> noteMap; // cells whose key range holds the note, ascending

    EngineKit();

    // Whole snapshot of the kit in one shared allocation (plus the per-cell layer lists and the
    // per-note lists). Publisher only, kit lock held.
    static std::shared_ptr<EngineKit> build (const Kit& kit);

    // A slot acts when it has a source and a target, a non-zero amount (NaN counts) and is on.
    static bool slotCanAct (const ModSlot& s) noexcept;
};

} // namespace trova
