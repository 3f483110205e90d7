#pragma once

#include "model/CellParams.h"
#include "model/MasterParams.h"
#include "model/ModTargets.h"
#include "model/SampleData.h"
#include "model/SampleRef.h"
#include "model/SynthParams.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// The kit model: plain values, copied and moved freely. Nothing here enforces
// ranges; every writer of the model (the kit reader, the editing operations, the
// jobs) clamps to the documented ranges.
namespace trova
{

inline constexpr int kNumCells = 128;
inline constexpr int kNumModSlots = 8;
inline constexpr int kMaxRows = 8;
inline constexpr int kMaxColumns = 16;
inline constexpr int kFirstDefaultKey = 36; // a new kit maps cell k to note 36 + k while it fits

inline constexpr bool validCell (int c) noexcept { return c >= 0 && c < kNumCells; }

// What a cell plays. Stored as an int in files.
enum class Source : int
{
    sample = 0, // its layers
    synth = 1   // the drum synthesiser with its PadParams
};

struct ModSlot
{
    int source = 0;          // 0 = none; cell slots 1..9, master slots 1..6
    int target = kNoTarget;  // cell: P or kSynthTargetBase + PadParam; master: MP; -1 none
    int cc = 74;             // controller read by the controller source
    float amount = 0.0f;     // -1..1 of the target's knob travel
    bool off = false;        // kept but not applied

    bool operator== (const ModSlot&) const = default;
};

struct MidiMapping
{
    int cc = -1;        // 0..127
    int channel = 0;    // 1..16, 0 = any
    int slot = -1;      // target cell 0..127; -1 = a host (master) parameter
    int param = -1;     // P of the cell parameter; -1 for a host mapping
    juce::String host;  // master key of a host mapping

    bool operator== (const MidiMapping&) const = default;
};

// One sample layer of a cell, or the kit's impulse-response layer.
struct Layer
{
    SampleRef ref;
    int velLow = 0;
    int velHigh = 127;
    int rr = 0; // stored and restored; the engine cycles through all matching layers
    std::shared_ptr<const SampleData> sample; // null while not loaded or not found
    bool missing = false; // has a reference that no search has found yet
};

// The default drum sound a new cell starts from (not the table's knob defaults).
drum::PadParams defaultDrumSound() noexcept;

struct Cell
{
    // Empty name, no note, parameters at their defaults, the default drum sound.
    Cell();

    juce::String name;  // empty = automatic, see displayName
    int keyLow = -1;    // -1..127, -1 = no note
    int keyHigh = -1;
    std::array<float, kNumParams> params {}; // indexed by P
    std::vector<Layer> layers;
    std::array<ModSlot, kNumModSlots> mods {};
    std::vector<float> slices; // slice starts, fractions 0..1, ascending
    float sliceSens = 0.5f;
    int sliceBars = 0;   // 0 = not set, at most 64
    int sliceGrid = 0;   // 0 = cut at transients, at most 64
    int sliceTarget = -1;
    int sliceCount = 0;
    bool mute = false;
    bool solo = false;
    int colour = 0;      // 0 = none, 1..12 = palette entry (CellColours.h)
    Source source = Source::sample;
    drum::PadParams synth; // kept while the source is sample, too

    float& operator[] (P p) noexcept { return params[(size_t) p]; }
    float operator[] (P p) const noexcept { return params[(size_t) p]; }

    // The name shown: the user's name, else "Synth" (translated) for a synth
    // cell, else the first layer's file name without extension, else "".
    juce::String displayName() const;

    /** Whether the cell can sound: it holds a sample layer or plays the drum synth. */
    bool hasSound() const noexcept { return ! layers.empty() || source == Source::synth; }
};

struct Kit
{
    // The default kit: 4 x 8, cells 0..91 on notes 36..127, the rest on no note.
    Kit();

    juce::String name { "Neues Kit" };
    int rows = 4;       // 1..8
    int columns = 8;    // 1..16
    bool showSampleNames = false;
    bool fullColour = false;
    std::array<ModSlot, kNumModSlots> masterMods {};
    std::vector<std::pair<juce::String, float>> masterParams; // (master key, value) carried by a file
    std::array<Cell, kNumCells> cells;
    std::vector<MidiMapping> mappings; // in the order they were made
    Layer ir;                          // only ref, sample and missing are used
    bool irPresent = false;            // the XML it was read from had an "IR" element

    // The "TrovaKit" element (KitXml.cpp). `base` is the folder relative sample
    // paths start from; a default File for none.
    std::unique_ptr<juce::XmlElement> toXml (const juce::File& base = {}) const;
    // Reads any element as a kit; never fails (defaults, clamping, dropping).
    static Kit fromXml (const juce::XmlElement& root);
};

} // namespace trova
