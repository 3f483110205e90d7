#pragma once

#include <cstdint>

// Linking this file replaces the global operator new and delete (all forms) with counting
// versions. Counts are kept per thread, so a measurement on the audio path is not disturbed by
// other threads of the test process. Outside sanitizer builds malloc, calloc, realloc and free are
// counted as well (the framework's containers allocate with malloc); a sanitizer owns those, so
// there only operator new and delete are seen (mallocCounted tells which).
namespace trova::test
{

struct AllocCounts
{
    std::uint64_t allocations = 0;
    std::uint64_t deallocations = 0;
    std::uint64_t mallocs = 0; // malloc, calloc, realloc
    std::uint64_t frees = 0;

    AllocCounts operator- (const AllocCounts& o) const noexcept
    {
        return { allocations - o.allocations, deallocations - o.deallocations, mallocs - o.mallocs, frees - o.frees };
    }

    AllocCounts& operator+= (const AllocCounts& o) noexcept
    {
        allocations += o.allocations;
        deallocations += o.deallocations;
        mallocs += o.mallocs;
        frees += o.frees;
        return *this;
    }
};

// Operator new/delete calls made so far on the calling thread.
AllocCounts threadAllocCounts() noexcept;

// True when malloc and free are counted too (no sanitizer in this build).
bool mallocCounted() noexcept;

} // namespace trova::test
