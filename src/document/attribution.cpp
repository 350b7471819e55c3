/*
 * Gives attributions their text form, a hash that agrees with equality, and header ids.
 */
#include "document/attribution.h"

QString Attribution::toString() const
{
    if (m_isLink)
        return QStringLiteral("[LinkAttribution]: ") + m_address;
    return QStringLiteral("[NamedAttribution]: ") + m_id;
}

size_t qHash(const Attribution& attribution, size_t seed) noexcept
{
    size_t h = qHash(attribution.id(), seed);
    // Links share one id, so only the address spreads their hashes.
    if (attribution.isLink())
        h ^= qHash(attribution.address(), seed);
    return h;
}

namespace Attributions {
NamedAttribution header(int level)
{
    // Level 0 gives "header1", level 9 "header6".
    return NamedAttribution(QStringLiteral("header") + QString::number(qBound(1, level, 6)));
}
} // namespace Attributions
