/*
 * Moves parameter values by what the modulation slots ask for, and runs the master LFO that can
 * serve as a source. For each slot the source value times the amount is added to a sum for its
 * target; each sum then shifts the base value along the normalised knob travel, so a change feels
 * alike across a skewed range. Cell, synth and master parameters each have an apply method and a
 * travel table, built on first use. Results are computed from the unmodulated base, so repeated
 * blocks do not accumulate.
 */
#include "engine/ModMatrix.h"

#include "model/CellParams.h"
#include "model/Kit.h"
#include "model/MasterParams.h"
#include "model/SynthParams.h"

#include <cmath>

namespace trova
{

// The header counts without the model's headers; they must stay the model's counts.
static_assert (numCellParams == kNumParams && numSynthParams == drum::kNumPadParams
               && numMasterParams == kNumMasterParams && numModSlots == kNumModSlots);

namespace
{

// One parameter's travel: range and skew exponent, computed once in double.
struct Travel
{
    double min = 0.0;
    double max = 1.0;
    // An exponent of 1 leaves the travel linear.
    double skew = 1.0;
};

constexpr double ln05 = -0.6931471805599453;

// Picks the exponent that puts the centre value at half travel. For a range of 0 to 100 with
// centre 25 the ratio is 0.25 and the skew 0.5, since the root of 0.25 is 0.5. A centre of 0 or
// less, or one outside the range, keeps the travel linear.
Travel travelOf (const ParamSpec& s) noexcept
{
    Travel t;
    t.min = s.min;
    t.max = s.max;
    if (s.centre > 0.0f && s.max > s.min)
    {
        const double ratio = ((double) s.centre - (double) s.min) / ((double) s.max - (double) s.min);
        if (ratio > 0.0 && ratio < 1.0)
            t.skew = ln05 / std::log (ratio);
    }
    return t;
}

template <size_t N, typename Fn>
std::array<Travel, N> makeTable (Fn&& specOf)
{
    std::array<Travel, N> table {};
    for (size_t i = 0; i < N; ++i)
        table[i] = travelOf (specOf ((int) i));
    return table;
}

// The table is a function static, so the first call builds it and later calls only return the
// reference. The synth and master tables work the same way.
const std::array<Travel, numCellParams>& cellTravel()
{
    static const auto table = makeTable<numCellParams> ([] (int i) -> const ParamSpec& { return spec ((P) i); });
    return table;
}

const std::array<Travel, numSynthParams>& synthTravel()
{
    static const auto table = makeTable<numSynthParams> ([] (int i) -> const ParamSpec& { return synthSpec ((drum::PadParam) i); });
    return table;
}

const std::array<Travel, numMasterParams>& masterTravel()
{
    static const auto table = makeTable<numMasterParams> ([] (int i) -> const ParamSpec& { return masterSpec ((MP) i); });
    return table;
}

// Marks the targets that applyCell handles in its strip pass. The indices are positions in the
// cell parameter list, so reordering that list means changing these numbers too.
constexpr std::array<bool, numCellParams> stripTargetTable = []
{
    std::array<bool, numCellParams> t {};
    for (int i = 21; i <= 29; ++i) t[(size_t) i] = true;   // satDrive .. sendB
    for (int i = 39; i <= 45; ++i) t[(size_t) i] = true;   // eqLow .. eqHighFreq
    for (int i = 47; i <= 49; ++i) t[(size_t) i] = true;   // satTone, compKnee, compMix
    t[53] = t[65] = t[66] = t[76] = true;                  // sendC, satLevel, eqLevel, sendD
    return t;
}();

// The base value moved by acc along the knob travel, clamped once.
float modulate (float base, double acc, const Travel& t) noexcept
{
    // With a range of 0 to 100 and skew 0.5, a base of 25 stands at 0.5; acc = 0.25 moves it to
    // 0.75, which maps back to 56.25.
    const double x = ModMatrix::toTravel (base, t.min, t.max, t.skew);
    double y = x + acc;
    y = y < 0.0 ? 0.0 : (y > 1.0 ? 1.0 : y);
    return (float) ModMatrix::fromTravel (y, t.min, t.max, t.skew);
}

bool slotCounts (const ModSlot& s) noexcept
{
    // A NaN amount counts as non-zero here (as in the snapshot's flags); its sum is dropped below.
    return s.source >= 1 && s.amount != 0.0f && ! s.off;
}

} // namespace

// Takes any int: the range test comes before the table lookup, so a negative or too large index is
// simply not a strip target.
bool isStripTarget (int param) noexcept
{
    return param >= 0 && param < numCellParams && stripTargetTable[(size_t) param];
}

// The source numbers are a cell slot's own and differ from the master's: the mod wheel is 2 here
// and 1 in masterSourceValue. An unknown source gives 0, as does a controller source without a
// value table.
float cellSourceValue (int source, int cc, const ModSources& src, const ModControllers& ctl) noexcept
{
    switch (source)
    {
        case 1: return src.velocity;
        case 2: return ctl.modWheel;
        case 3: return ctl.aftertouch;
        case 4: return ctl.pitchBend;
        case 5: return ctl.ccValues != nullptr ? ctl.ccValues[juce::jlimit (0, 127, cc)] : 0.0f;
        case 6: return src.random;
        case 7: return src.modEnv;
        case 8: return src.lfo;
        case 9: return src.ampEnv;
        default: return 0.0f;
    }
}

float masterSourceValue (int source, int cc, const ModControllers& ctl, float lfo1, float lfo2) noexcept
{
    switch (source)
    {
        case 1: return ctl.modWheel;
        case 2: return ctl.aftertouch;
        case 3: return ctl.pitchBend;
        case 4: return ctl.ccValues != nullptr ? ctl.ccValues[juce::jlimit (0, 127, cc)] : 0.0f;
        case 5: return lfo1;
        case 6: return lfo2;
        default: return 0.0f;
    }
}

// Maps a value to 0..1 of the knob travel. Values outside the range are clamped, and an empty
// range gives 0 instead of a division by zero.
double ModMatrix::toTravel (double v, double min, double max, double skew) noexcept
{
    const double range = max - min;
    double x = range > 0.0 ? (v - min) / range : 0.0;
    x = x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; // NaN -> 0
    if (skew != 1.0 && x > 0.0)
        x = std::pow (x, skew);
    return x;
}

// The inverse of toTravel. It does not clamp, so y has to lie in 0..1 already, as modulate
// ensures.
double ModMatrix::fromTravel (double y, double min, double max, double skew) noexcept
{
    if (skew != 1.0 && y > 0.0)
        y = std::pow (y, 1.0 / skew);
    return min + (max - min) * y;
}

// Handles either the strip targets or the remaining cell targets, as stripTargets says, so
// covering both takes two calls. It returns false when no slot matched, with out still a full copy
// of base, and true when one did, even if the sum then changes nothing.
bool ModMatrix::applyCell (std::array<float, numCellParams>& out,
                           const std::array<float, numCellParams>& base,
                           const std::array<ModSlot, numModSlots>& slots,
                           const ModSources& src,
                           const ModControllers& ctl,
                           bool stripTargets) noexcept
{
    out = base;

    // Sums kept per slot rather than per parameter: eight slots at most, so the accumulator is
    // the slots' own list and nothing of 77 entries needs clearing per call.
    std::array<int, 8> targets {};
    std::array<double, 8> sums {};
    int used = 0;

    for (const auto& s : slots)
    {
        if (! slotCounts (s) || s.target < 0 || s.target >= numCellParams)
            continue;
        if (isStripTarget (s.target) != stripTargets)
            continue;

        const double v = (double) s.amount * (double) cellSourceValue (s.source, s.cc, src, ctl);
        int k = 0;
        // Looks for an earlier slot with the same target so that their shares add up: amounts of
        // 0.3 and -0.1 on full sources give one move of 0.2. Adding before clamping lets opposite
        // slots cancel out even near the end of the range.
        while (k < used && targets[(size_t) k] != s.target)
            ++k;
        if (k == used)
        {
            targets[(size_t) used] = s.target;
            sums[(size_t) used] = 0.0;
            ++used;
        }
        sums[(size_t) k] += v;
    }

    if (used == 0)
        return false;

    const auto& table = cellTravel();
    for (int k = 0; k < used; ++k)
    {
        const double acc = sums[(size_t) k];
        if (acc == 0.0 || ! std::isfinite (acc))
            continue; // a corrupt (NaN) amount leaves the parameter where it stands
        const auto p = (size_t) targets[(size_t) k];
        // Reads base rather than out, and each target occurs once in the list, so the order of the
        // slots hardly matters.
        out[p] = modulate (base[p], acc, table[p]);
    }
    return true;
}

bool ModMatrix::applySynth (drum::PadParams& out,
                            const drum::PadParams& base,
                            const std::array<ModSlot, numModSlots>& slots,
                            const ModSources& src,
                            const ModControllers& ctl) noexcept
{
    out = base;

    std::array<double, numSynthParams> acc {};
    bool any = false;
    for (const auto& s : slots)
    {
        // Synth parameters share the slot's target number with cell parameters but start at
        // synthTargetBase; the offset is taken off to index the sums.
        if (! slotCounts (s) || s.target < synthTargetBase || s.target >= synthTargetBase + numSynthParams)
            continue;
        acc[(size_t) (s.target - synthTargetBase)] += (double) s.amount * (double) cellSourceValue (s.source, s.cc, src, ctl);
        any = true;
    }
    if (! any)
        return false;

    const auto& table = synthTravel();
    for (int i = 0; i < numSynthParams; ++i)
    {
        const double a = acc[(size_t) i];
        if (a == 0.0 || ! std::isfinite (a))
            continue;
        drum::setValue (out, (drum::PadParam) i, modulate (drum::getValue (base, (drum::PadParam) i), a, table[(size_t) i]));
    }
    return true;
}

void ModMatrix::applyMaster (std::array<float, numMasterParams>& out,
                             const std::array<float, numMasterParams>& host,
                             const std::array<ModSlot, numModSlots>& slots,
                             bool hasMasterMods,
                             const ModControllers& ctl,
                             float lfo1,
                             float lfo2) noexcept
{
    out = host;
    // The caller's flag saves the slot scan; out is already a complete copy of the host values.
    if (! hasMasterMods)
        return;

    std::array<double, numMasterParams> acc {};
    bool any = false;
    for (const auto& s : slots)
    {
        if (! slotCounts (s) || s.target < 0 || s.target >= numMasterParams)
            continue;
        acc[(size_t) s.target] += (double) s.amount * (double) masterSourceValue (s.source, s.cc, ctl, lfo1, lfo2);
        any = true;
    }
    if (! any)
        return;

    const auto& table = masterTravel();
    for (int i = 0; i < numMasterParams; ++i)
    {
        const double a = acc[(size_t) i];
        // A sum spoilt by a NaN or infinite amount is skipped, which leaves the host value in
        // place.
        if (a == 0.0 || ! std::isfinite (a))
            continue;
        out[(size_t) i] = modulate (host[(size_t) i], a, table[(size_t) i]);
    }
}

// Builds all three tables ahead of time, so the first apply call does not have to pay for it.
void ModMatrix::warmUp()
{
    (void) cellTravel();
    (void) synthTravel();
    (void) masterTravel();
}

// Expects a phase in 0..1. The triangle starts at -1 and peaks at phase 0.5, while the sine starts
// at 0. An unknown shape falls back to the sine.
float lfoShapeValue (int shape, double phase, float held) noexcept
{
    switch (shape)
    {
        case 1: return (float) (1.0 - 4.0 * std::abs (phase - 0.5));
        case 2: return (float) (2.0 * phase - 1.0);
        case 3: return phase < 0.5 ? 1.0f : -1.0f;
        case 4: return held;
        default: return (float) std::sin (juce::MathConstants<double>::twoPi * phase);
    }
}

double MasterLfo::rateFor (float rateHz, float syncValue, double bpm) noexcept
{
    const int k = syncIndex (syncValue);
    if (k >= 1)
        return bpm / 60.0 / syncBeats[(size_t) k];
    return rateHz;
}

float MasterLfo::advance (float rateHz, float syncValue, float shapeValue, int numSamples,
                          double sampleRate, double bpm, juce::Random& rng) noexcept
{
    const double rate = rateFor (rateHz, syncValue, bpm);
    // Phase counts cycles, so 2 Hz over 480 samples at 48 kHz adds 0.02. A non-finite rate leaves
    // it where it stands.
    if (sampleRate > 0.0 && numSamples > 0 && std::isfinite (rate))
        phase += rate * numSamples / sampleRate;

    // A negative rate (only from a corrupt value) wraps the same way instead of running away.
    if (phase >= 1.0 || phase < 0.0)
    {
        // Takes 1.25 to 0.25 and -0.25 to 0.75. A tiny negative phase can round up to exactly 1,
        // which the next test sends to 0.
        phase -= std::floor (phase);
        if (phase >= 1.0)
            phase = 0.0;
        // Draws one new random value per wrapping block, even if several cycles passed within it;
        // it stays until the next wrap.
        held = 2.0f * rng.nextFloat() - 1.0f;
    }
    value = lfoShapeValue (juce::roundToInt (shapeValue), phase, held);
    return value;
}

} // namespace trova
