/*
 * Hands out process-wide map generation numbers, starting at 1.
 */
#include "store/entity_map.h"

#include <atomic>

quint64 EntityMap::newGeneration()
{
    // Only uniqueness counts here, so relaxed ordering is enough.
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
