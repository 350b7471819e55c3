/*
 * Hints to Linux that the whole 2 MB pages inside a buffer may be huge ones.
 */
#include "store/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void askForLargePages(void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
    if (bytes < 2 * kLargePage)
        return;
    // Start rounds up, end down: a buffer from 3 MB to 9 MB asks for 4 to 8.
    const std::uintptr_t start = (std::uintptr_t(data) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(kLargePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
