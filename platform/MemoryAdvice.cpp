#include "platform/MemoryAdvice.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// The part of [data, data + size) made of whole pages of pageSize bytes.
std::pair<std::uintptr_t, std::uintptr_t> wholePages(void* data, qsizetype size, std::uintptr_t pageSize)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(std::max<qsizetype>(size, 0))) & ~(pageSize - 1);
    return {first, std::max(first, last)};
}

} // namespace

void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] qsizetype size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the buffer: the advice must not reach
    // memory around it that others are using.
    const auto [first, last] = wholePages(data, size, kHugePage);
    if (last > first) {
        // Only advice: when the system says no, the buffer just stays in
        // small pages.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
}

void releasePages([[maybe_unused]] void* data, [[maybe_unused]] qsizetype size)
{
#if defined(__linux__)
    // Whole huge pages only: the allocator's own bookkeeping around the
    // buffer stays untouched, and a huge page given back whole is cheap
    // where part of one would first have to be split into small pages.
    const auto [first, last] = wholePages(data, size, kHugePage);
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
#endif
}

void shareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
