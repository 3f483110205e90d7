/*
 * Builds the default state of cells and kits and works out the name a cell shows; the keys given
 * out here must agree with defaultKeyOf in KitXml.cpp, which decides whether a cell is written.
 */
#include "model/Kit.h"

#include "i18n/I18n.h"

namespace trova
{

drum::PadParams defaultDrumSound() noexcept
{
    // A short tuned kick: where a fresh synth cell should start sounding useful.
    drum::PadParams s;
    s.pitch = 48.0f;
    s.pitchEnv = 30.0f;
    s.pitchDecay = 0.022f;
    s.click = 0.25f;
    s.cutoff = 3500.0f;
    s.decay = 0.75f;
    s.drive = 0.15f;
    return s;
}

Cell::Cell()
    : synth (defaultDrumSound())
{
    for (int i = 0; i < kNumParams; ++i)
        params[(size_t) i] = spec ((P) i).def;
}

juce::String Cell::displayName() const
{
    if (name.isNotEmpty())
        return name;

    if (source == Source::synth)
        return tr ("Synth");

    if (! layers.empty())
    {
        const auto& file = layers.front().ref.file;
        // Only the last extension goes: "kick.v2.wav" shows as "kick.v2".
        const int dot = file.lastIndexOfChar ('.');
        return dot >= 0 ? file.substring (0, dot) : file;
    }

    return {};
}

Kit::Kit()
{
    for (int k = 0; k < kNumCells; ++k)
    {
        // Cell 91 gets note 127; cell 92 would need 128 and gets -1.
        const int note = kFirstDefaultKey + k;
        cells[(size_t) k].keyLow = cells[(size_t) k].keyHigh = note <= 127 ? note : -1;
    }
}

} // namespace trova
