#pragma once

#include <QtGlobal>

// Asks for the memory at `p` ahead of its use, so that records spread over the heap are fetched
// side by side instead of one after another. Asking costs nothing when `p` is stale: it is never
// read through.
inline void fetchSoon(const void *p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    Q_UNUSED(p);
#endif
}
