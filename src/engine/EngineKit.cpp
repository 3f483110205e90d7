#include "engine/EngineKit.h"

#include <cmath>

namespace trova
{

namespace
{
// Values the engine divides by, takes powers of or indexes with must be finite and inside their
// table range; the model leaves range enforcement to its writers, so a garbage value from any of
// them is caught here once per publication instead of on every sample.
float sanePlainValue (P p, float v) noexcept
{
    const auto& s = spec (p);
    if (! std::isfinite (v))
        return s.def;
    return v < s.min ? s.min : (v > s.max ? s.max : v);
}

drum::PadParams sanePad (const drum::PadParams& in) noexcept
{
    drum::PadParams out = in;
    for (int i = 0; i < drum::kNumPadParams; ++i)
    {
        const auto p = (drum::PadParam) i;
        const auto& s = synthSpec (p);
        const float v = drum::getValue (in, p);
        drum::setValue (out, p, ! std::isfinite (v) ? s.def : (v < s.min ? s.min : (v > s.max ? s.max : v)));
    }
    return out;
}
} // namespace

EngineKit::EngineKit()
{
    const Cell fresh; // parameter defaults, default slots, the default drum sound
    for (auto& c : cells)
    {
        for (int i = 0; i < kNumParams; ++i)
            c.params[(size_t) i] = spec ((P) i).def;
        c.mods = fresh.mods;
        c.synth = fresh.synth;
    }
    masterMods = fresh.mods;
}

bool EngineKit::slotCanAct (const ModSlot& s) noexcept
{
    return s.source >= 1 && s.target >= 0 && s.amount != 0.0f && ! s.off; // NaN != 0 holds
}

std::shared_ptr<EngineKit> EngineKit::build (const Kit& kit)
{
    auto snap = std::make_shared<EngineKit>();

    bool anySolo = false;
    std::array<int, numNotes> cellsOnNote {};
    for (const auto& c : kit.cells)
    {
        anySolo = anySolo || c.solo;
        if (c.keyLow >= 0 && c.keyLow <= 127 && c.keyLow <= c.keyHigh)
            for (int n = c.keyLow; n <= std::min (c.keyHigh, 127); ++n)
                ++cellsOnNote[(size_t) n];
    }
    // Each note list is allocated once at its final size, not grown cell by cell.
    for (int n = 0; n < numNotes; ++n)
        if (cellsOnNote[(size_t) n] > 0)
            snap->noteMap[(size_t) n].reserve ((size_t) cellsOnNote[(size_t) n]);

    for (int i = 0; i < numCells; ++i)
    {
        const Cell& c = kit.cells[(size_t) i];
        EngineCell& e = snap->cells[(size_t) i];

        for (int p = 0; p < kNumParams; ++p)
            e.params[(size_t) p] = sanePlainValue ((P) p, c.params[(size_t) p]);

        int loaded = 0;
        for (const auto& l : c.layers)
            loaded += l.sample != nullptr ? 1 : 0;
        e.layers.reserve ((size_t) loaded);
        for (const auto& l : c.layers)
            if (l.sample != nullptr)
                e.layers.push_back ({ l.sample, l.velLow, l.velHigh });

        e.mods = c.mods;
        e.rootNote = c.keyLow;
        e.isSynth = c.source == Source::synth;
        e.synth = sanePad (c.synth);

        for (const auto& s : c.mods)
        {
            if (! slotCanAct (s))
                continue;
            e.hasAudioMods = true;
            if (e.isSynth && s.target >= 1000 && s.target <= 1027)
                e.hasSynthMods = true;
        }

        if (c.keyLow >= 0 && c.keyLow <= 127 && c.keyLow <= c.keyHigh)
            for (int n = c.keyLow; n <= std::min (c.keyHigh, 127); ++n)
                snap->noteMap[(size_t) n].push_back (i);

        e.muted = anySolo ? (c.mute || ! c.solo) : c.mute;
    }

    snap->masterMods = kit.masterMods;
    for (const auto& s : kit.masterMods)
        snap->hasMasterMods = snap->hasMasterMods || slotCanAct (s);

    return snap;
}

} // namespace trova
