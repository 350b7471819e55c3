#pragma once

#include "document/attribution.h"

#include <QList>
#include <initializer_list>

// A set of attributions that keeps insertion order (queries report attributions in the order
// their first marker appears). Equality ignores order. Sets are small: lookups are linear.
class AttributionSet {
public:
    AttributionSet() = default;
    AttributionSet(std::initializer_list<Attribution> items);
    explicit AttributionSet(const QList<Attribution>& items);

    // Adds the attribution unless an equal one is present; returns whether it was added.
    bool insert(const Attribution& attribution);
    bool remove(const Attribution& attribution);
    bool contains(const Attribution& attribution) const { return m_items.contains(attribution); }
    bool containsId(const QString& id) const;
    void clear() { m_items.clear(); }

    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Attribution& at(int i) const { return m_items.at(i); }
    const QList<Attribution>& toList() const { return m_items; }

    QList<Attribution>::const_iterator begin() const { return m_items.cbegin(); }
    QList<Attribution>::const_iterator end() const { return m_items.cend(); }

    // "{a, b}" with the attributions' text forms.
    QString toString() const;

    friend bool operator==(const AttributionSet& a, const AttributionSet& b);
    friend bool operator!=(const AttributionSet& a, const AttributionSet& b) { return !(a == b); }

private:
    QList<Attribution> m_items;
};

// Order-independent, so it agrees with equality.
size_t qHash(const AttributionSet& set, size_t seed = 0) noexcept;
