#pragma once

#include <juce_core/juce_core.h>

namespace trova
{

/** A read-out number with `decimals` places and a decimal comma, as the program's time, rate and
    tempo read-outs show in every language ("1,25 s", "44,1 kHz"). */
inline juce::String decimalComma (double v, int decimals)
{
    return juce::String (v, decimals).replaceCharacter ('.', ',');
}

} // namespace trova
