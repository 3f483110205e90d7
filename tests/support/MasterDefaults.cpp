#include "support/MasterDefaults.h"

namespace trova::test
{

// Reads each default from masterSpec by index, so slot i belongs to (MP) i.
std::array<float, 68> masterDefaults()
{
    std::array<float, 68> values {};
    for (int i = 0; i < 68; ++i)
        values[(size_t) i] = trova::masterSpec ((trova::MP) i).def;
    return values;
}

} // namespace trova::test
