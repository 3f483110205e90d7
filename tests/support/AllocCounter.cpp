/*
 * Counts heap calls on the calling thread and then passes them on to the real heap. The operator
 * forms go through three helpers that call std::malloc, posix_memalign and std::free. Where malloc
 * is replaced too, a plain new therefore raises both allocations and mallocs. The counters are
 * never reset, so a measurement is the difference between two snapshots taken on the same thread.
 */
#include "support/AllocCounter.h"

#include <algorithm>
#include <cstdlib>
#include <stdlib.h>
#include <new>

namespace
{
// A block freed on another thread counts there, so one thread's numbers need not balance. Constant
// initial values mean that no initialiser has to run inside malloc.
thread_local std::uint64_t allocationsOnThread = 0;
thread_local std::uint64_t deallocationsOnThread = 0;
thread_local std::uint64_t mallocsOnThread = 0;
thread_local std::uint64_t freesOnThread = 0;

void* countedAlloc (std::size_t size)
{
    // Counted before the attempt, so a failed request counts too.
    ++allocationsOnThread;
    // malloc may return null for size 0, but operator new must return a real pointer, so one byte
    // is requested.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    ++allocationsOnThread;
    // posix_memalign accepts no alignment below the size of a pointer: on a 64-bit system 4
    // becomes 8.
    const std::size_t a = std::max<std::size_t> ((std::size_t) align, sizeof (void*));
    void* p = nullptr;
    // posix_memalign is not replaced here, so an aligned new raises allocations but not mallocs,
    // while its delete does reach the counted free.
    if (posix_memalign (&p, a, size == 0 ? a : size) != 0 || p == nullptr)
        throw std::bad_alloc();
    return p;
}

void countedFree (void* p) noexcept
{
    if (p == nullptr)
        return;
    ++deallocationsOnThread;
    // free takes blocks from malloc and posix_memalign alike, so all forms of delete can share
    // this helper.
    std::free (p);
}
} // namespace

namespace trova::test
{
AllocCounts threadAllocCounts() noexcept
{
    return { allocationsOnThread, deallocationsOnThread, mallocsOnThread, freesOnThread };
}
} // namespace trova::test

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TROVA_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  // If neither branch defines the macro, the #if below reads it as 0 and malloc is counted.
  #define TROVA_SANITIZED 1
 #endif
#endif

#if TROVA_SANITIZED
bool trova::test::mallocCounted() noexcept { return false; }
#else
bool trova::test::mallocCounted() noexcept { return true; }

// glibc's own entry points: the counting versions below forward to them, so every block still comes
// from and goes back to the one glibc heap.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t n)
{
    ++mallocsOnThread;
    // Calling std::malloc here would come straight back to this function and never end.
    return __libc_malloc (n);
}

void* calloc (std::size_t count, std::size_t size)
{
    ++mallocsOnThread;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t n)
{
    // A realloc counts as one malloc even when it moves the block; the old block is not counted as
    // freed.
    ++mallocsOnThread;
    return __libc_realloc (p, n);
}

void free (void* p)
{
    if (p != nullptr)
        ++freesOnThread;
    __libc_free (p);
}
}
#endif

void* operator new (std::size_t n) { return countedAlloc (n); }
void* operator new[] (std::size_t n) { return countedAlloc (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    // The helper throws on failure, and this form must return null instead.
    try { return countedAlloc (n); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (n); } catch (...) { return nullptr; }
}
void* operator new (std::size_t n, std::align_val_t a) { return countedAlignedAlloc (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return countedAlignedAlloc (n, a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedAlloc (n, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedAlloc (n, a); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
// The size and alignment arguments are ignored, since free needs only the pointer.
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { countedFree (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { countedFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedFree (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedFree (p); }
