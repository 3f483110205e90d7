#include "model/ParamSpec.h"

#include "i18n/I18n.h"

#include <charconv>

namespace trova
{
namespace
{

// Number texts are made with std::to_chars: exact like printf, but never touched
// by the C locale, so a value always shows a decimal point.
juce::String fixed (double v, int decimals)
{
    v += 0.0; // a stored -0 (say "-0" clamped from a file) shows as 0, not "-0.0"
    char buf[400];
    auto r = std::to_chars (buf, buf + sizeof (buf), v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? juce::String (buf, (size_t) (r.ptr - buf)) : juce::String();
}

// printf's %g: six significant digits, trailing zeros dropped, exponent form
// for very large or very small magnitudes.
juce::String plain (double v)
{
    v += 0.0;
    char buf[64];
    auto r = std::to_chars (buf, buf + sizeof (buf), v, std::chars_format::general, 6);
    return r.ec == std::errc() ? juce::String (buf, (size_t) (r.ptr - buf)) : juce::String();
}

// Nearest integer, halves to the even neighbour (the convention for shown integers).
juce::String integerText (double v)
{
    return juce::String (juce::roundToInt (v));
}

juce::String signPrefix (float value)
{
    if (value >= 0.05f)
        return "+";
    if (value <= -0.05f)
        return "-";
    return {};
}

// The sign thresholds match the rounding to one decimal, so no "-0.0" appears.
juce::String signedText (float value, int decimals)
{
    return signPrefix (value) + fixed (std::abs ((double) value), decimals);
}

// The number in typed text: every character that cannot belong to a number dropped, then read
// from the start (nothing readable is 0), held as a float like the slider's own reader.
float numberIn (const juce::String& s)
{
    return (float) s.retainCharacters ("0123456789.-+").getDoubleValue();
}

juce::String folded (const juce::String& s)
{
    return s.trim().toLowerCase();
}

} // namespace

float ParamSpec::parse (const juce::String& text) const
{
    auto s = folded (text).replaceCharacter (',', '.');

    // A choice row reads back its own (translated or German) names.
    if (display == DisplayFormat::choice)
        for (size_t i = 0; i < choices.size(); ++i)
            if (s == folded (tr (choices[i])) || s == folded (juce::String::fromUTF8 (choices[i])))
                return (float) i;

    // The bottom of a level knob shows "-inf dB".
    if (s.startsWith ("-inf"))
        return min;

    if (display == DisplayFormat::pan)
    {
        if (s == folded (tr ("Mitte|pan")))
            return 0.0f;
        // "L 30" and "R 30" are hundredths to either side; a bare number is the value itself.
        if (s.startsWithChar ('l') || s.startsWithChar ('r'))
        {
            const double n = std::abs ((double) numberIn (s.substring (1))) / 100.0;
            return (float) (s.startsWithChar ('l') ? -n : n);
        }
    }

    // "4.0:1": the ":1" is part of the unit, not of the number.
    if (display == DisplayFormat::ratio && s.endsWith (":1"))
        s = s.dropLastCharacters (2).trimEnd();

    double n = numberIn (s);

    if (s.contains ("khz"))
        n *= 1000.0;
    else if (display == DisplayFormat::seconds)
    {
        if (s.endsWith ("ms"))
            n *= 0.001;
    }
    else if (s.endsWithChar ('s') && ! s.endsWith ("ms"))
    {
        n *= 1000.0;
    }

    // A percent row shows hundredths, so a bare number there is in percent too ("60" is 0.6).
    if (display == DisplayFormat::percent || s.endsWithChar ('%'))
        n *= 0.01;

    return (float) n;
}

juce::String ParamSpec::format (float value) const
{
    switch (display)
    {
        case DisplayFormat::decibels:
            if (value <= -59.9f)
                return "-inf dB";
            if (min < 0.0f)
                return signedText (value, 1) + " dB";
            return fixed (value, 1) + " dB";

        case DisplayFormat::pan:
        {
            const int n = juce::roundToInt ((double) (value * 100.0f));
            if (n == 0)
                return tr ("Mitte|pan");
            return n < 0 ? "L " + juce::String (-(juce::int64) n) : "R " + juce::String (n);
        }

        case DisplayFormat::semitones:
            return signedText (value, 1) + " " + tr ("HT");

        case DisplayFormat::cents:
        {
            juce::String sign;
            if (value >= 0.5f)
                sign = "+";
            else if (value <= -0.5f)
                sign = "-";
            return sign + plain (std::abs ((double) value)) + " ct";
        }

        case DisplayFormat::percent:
            return integerText ((double) (value * 100.0f)) + " %";

        case DisplayFormat::milliseconds:
            if (value >= 1000.0f)
                return fixed ((double) (value / 1000.0f), 2) + " s";
            if (value < 10.0f)
                return fixed (value, 1) + " ms";
            return plain (value) + " ms";

        case DisplayFormat::seconds:
            if (value < 1.0f)
            {
                // Against the decimal 0.01, which the float 0.01 (the synth decay's
                // minimum) lies just below: it shows "10.0 ms".
                const float ms = value * 1000.0f;
                return ((double) value < 0.01 ? fixed (ms, 1) : plain (ms)) + " ms";
            }
            return fixed (value, 2) + " s";

        case DisplayFormat::frequency:
            if (value < 10.0f)
                return fixed (value, 2) + " Hz";
            if (value >= 1000.0f)
                return fixed ((double) (value / 1000.0f), value < 10000.0f ? 2 : 1) + " kHz";
            return integerText (value) + " Hz";

        case DisplayFormat::ratio:
            return (value < 10.0f ? fixed (value, 1) : plain (value)) + ":1";

        case DisplayFormat::integer:
            return integerText (value);

        case DisplayFormat::choice:
        {
            if (choices.empty())
                return plain (value);
            const int i = juce::jlimit (0, (int) choices.size() - 1, juce::roundToInt ((double) value));
            return tr (choices[(size_t) i]);
        }

        case DisplayFormat::twoDecimals:
            return fixed (value, 2);

        case DisplayFormat::octaves:
            return signedText (value, 1) + " " + tr ("Okt");

        default:
            return plain (value);
    }
}

} // namespace trova
