#pragma once

#include "model/MasterParams.h"

#include <array>

namespace trova::test
{

// The 68 master values at their table defaults, as the host hands them in before any edit.
std::array<float, 68> masterDefaults();

inline float& mv (std::array<float, 68>& values, trova::MP p) { return values[(size_t) p]; }

} // namespace trova::test
