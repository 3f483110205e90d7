#pragma once

#include "model/MasterParams.h"

#include <juce_core/juce_core.h>

namespace trova
{

/** The name a host lists for master parameter `p`, in the effective language: the translated group,
    a space and the translated label, except where the label alone leaves two rows alike. Hosts store
    parameters by key, so the name may change between versions; it must be unique among the 68. */
juce::String hostParameterName (MP p);

} // namespace trova
