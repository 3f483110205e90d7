#include "processor/HostNames.h"

#include "i18n/I18n.h"

namespace trova
{
namespace
{
// The master table labels the EQ's three frequencies alike, as the EQ card shows each under its own
// band. A host's automation list has no such context, so there they carry the band. Whole names
// are translated, as word order differs between the languages.
const char* bandedName (MP p) noexcept
{
    switch (p)
    {
        case MP::mEqLowFreq:  return "Master Tief Frequenz";
        case MP::mEqMidFreq:  return "Master Mitte Frequenz";
        case MP::mEqHighFreq: return "Master Hoch Frequenz";
        default:              return nullptr;
    }
}
} // namespace

juce::String hostParameterName (MP p)
{
    if (const char* name = bandedName (p))
        return tr (name);
    return tr (masterGroup (p)) + " " + tr (masterSpec (p).label);
}

} // namespace trova
