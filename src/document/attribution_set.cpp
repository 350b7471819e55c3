/*
 * Keeps a list free of duplicates: both constructors feed insert(), the one place here that
 * appends, so the first copy of an attribution fixes its place and later copies are dropped.
 */
#include "document/attribution_set.h"

#include <QStringList>

AttributionSet::AttributionSet(std::initializer_list<Attribution> items)
{
    for (const Attribution& a : items)
        insert(a);
}

AttributionSet::AttributionSet(const QList<Attribution>& items)
{
    for (const Attribution& a : items)
        insert(a);
}

bool AttributionSet::insert(const Attribution& attribution)
{
    if (m_items.contains(attribution))
        return false;
    m_items.append(attribution);
    return true;
}

bool AttributionSet::remove(const Attribution& attribution)
{
    return m_items.removeOne(attribution);
}

bool AttributionSet::containsId(const QString& id) const
{
    for (const Attribution& a : m_items)
        if (a.id() == id)
            return true;
    return false;
}

QString AttributionSet::toString() const
{
    QStringList parts;
    for (const Attribution& a : m_items)
        parts << a.toString();
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

bool operator==(const AttributionSet& a, const AttributionSet& b)
{
    // Neither side holds duplicates, so equal sizes and one-way containment prove the same
    // members: {a, b} equals {b, a}.
    if (a.size() != b.size())
        return false;
    for (const Attribution& x : a.m_items)
        if (!b.contains(x))
            return false;
    return true;
}

size_t qHash(const AttributionSet& set, size_t seed) noexcept
{
    size_t h = 0;
    // XOR gives the same result in any order; an empty set hashes to 0 whatever the seed.
    for (const Attribution& a : set)
        h ^= qHash(a, seed);
    return h;
}
