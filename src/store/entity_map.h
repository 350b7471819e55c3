#pragma once

#include "store/entity.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The note map: note id → note, iterated in the order the ids were first inserted (the order in
// which the index file lists its entries). Replacing a note keeps its place.
class EntityMap
{
public:
    using Ptr = std::shared_ptr<Entity>;

    [[nodiscard]] Ptr value(const QString &id) const { return m_map.value(id); }
    [[nodiscard]] bool contains(const QString &id) const { return m_map.contains(id); }
    // The note of `id` without taking a share of it (for walks over many notes); null when none.
    // Valid until the map changes.
    [[nodiscard]] const Entity *peek(const QString &id) const
    {
        const auto it = m_map.constFind(id);
        return it == m_map.constEnd() ? nullptr : it->get();
    }
    [[nodiscard]] qsizetype size() const { return m_map.size(); }
    [[nodiscard]] bool isEmpty() const { return m_map.isEmpty(); }

    void insert(const QString &id, Ptr entity)
    {
        auto it = m_map.find(id);
        if (it != m_map.end()) {
            *it = std::move(entity);
            return;
        }
        m_map.insert(id, std::move(entity));
        m_order.append(id);
    }

    bool remove(const QString &id)
    {
        if (!m_map.remove(id))
            return false;
        m_order.removeOne(id);
        return true;
    }

    // Room for `count` notes, so that filling the map does not grow it step by step.
    void reserve(qsizetype count)
    {
        m_map.reserve(count);
        m_order.reserve(count);
    }

    void clear()
    {
        m_map.clear();
        m_order.clear();
    }

    // The ids in insertion order.
    [[nodiscard]] const QStringList &keys() const { return m_order; }

    // Calls `f(id, note)` for every entry in order.
    template<typename F>
    void forEach(F &&f) const
    {
        for (const QString &id : m_order)
            f(id, m_map.value(id));
    }

private:
    QHash<QString, Ptr> m_map;
    QStringList m_order;
};
