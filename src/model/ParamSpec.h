#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace trova
{

// How a row's value is shown. The numbers are stored in the tables and fixed.
struct DisplayFormat
{
    enum : int
    {
        decibels = 0,
        pan = 1,
        semitones = 2,
        cents = 3,
        percent = 4,
        milliseconds = 5,
        seconds = 6,
        frequency = 7,
        ratio = 8,
        integer = 9,
        choice = 10,
        twoDecimals = 11,
        octaves = 12
    };
};

// One row of a parameter table (cell, drum-synth or master). The strings are
// static UTF-8 literals; the row owns only its list of choice names.
struct ParamSpec
{
    const char* id = "";
    const char* label = "";
    float min = 0.0f;
    float max = 1.0f;
    float def = 0.0f;
    float centre = 0.0f; // value at mid-travel of a knob; 0 = linear travel
    int display = DisplayFormat::twoDecimals;
    std::vector<const char*> choices; // German names of a choice row, index 0 first

    bool isChoice() const noexcept { return display == DisplayFormat::choice; }

    // The text shown on knobs, in menus and to the host. Message thread only: it allocates.
    juce::String format (float value) const;

    // The value that typed text means, read in the unit this row shows, so that what format
    // shows reads back as its value ("250 ms" on a row in seconds is 0.25, "L 30" is -0.3,
    // "4.0:1" is 4, "-inf dB" the minimum). Units typed on purpose still count ("2,5 kHz" is
    // 2500, "1.5 s" on a row in milliseconds 1500, "50 %" 0.5; on a percent row a bare "50"
    // is 0.5 too). Text without a number gives 0. Not limited to the range: callers clamp.
    // Message thread only.
    float parse (const juce::String& text) const;
};

// The one knob travel of the program: knobs, host parameters, relative edits of
// several cells, modulation amounts and controller mappings all go through these,
// so that a given travel means the same value everywhere. The arithmetic is the
// single-precision arithmetic of juce::NormalisableRange<float> with a skew for a
// centre, so that host parameters built from the same row agree to the bit.
// Allocation-free and safe on the audio thread.

// ln 0.5 / ln((centre - min) / (max - min)) for a row with a centre, else 1.
inline float knobSkew (float min, float max, float centre) noexcept
{
    if (! (centre > 0.0f) || ! (max > min) || ! (centre > min) || ! (centre < max))
        return 1.0f;

    return std::log (0.5f) / std::log ((centre - min) / (max - min));
}

inline float knobSkew (const ParamSpec& s) noexcept { return knobSkew (s.min, s.max, s.centre); }

// Value -> knob position 0..1 (values outside the range land on the ends).
inline float toTravel (float min, float max, float skew, float value) noexcept
{
    if (! (max > min))
        return 0.0f;

    float p = (value - min) / (max - min);
    p = p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f; // also turns NaN into 0

    if (skew == 1.0f || p <= 0.0f)
        return p;

    return std::pow (p, skew);
}

// Knob position 0..1 -> value (positions outside 0..1 land on the ends).
inline float fromTravel (float min, float max, float skew, float position) noexcept
{
    float q = position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;

    if (skew != 1.0f && q > 0.0f)
        q = std::exp (std::log (q) / skew);

    return min + (max - min) * q;
}

inline float toTravel (const ParamSpec& s, float value) noexcept
{
    return toTravel (s.min, s.max, knobSkew (s), value);
}

inline float fromTravel (const ParamSpec& s, float position) noexcept
{
    return fromTravel (s.min, s.max, knobSkew (s), position);
}

} // namespace trova
