#include "platform/HugePages.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] qsizetype size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Only whole huge pages inside the buffer: the advice must not reach
    // memory around it that others are using.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(size)) & ~(kHugePage - 1);
    if (size > 0 && last > first) {
        // Only advice: when the system says no, the buffer just stays in
        // small pages.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
}

} // namespace platform
