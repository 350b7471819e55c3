#pragma once

#include "store/entity.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

// The note map: note id → note, iterated in the order the ids were first inserted (the order in
// which the index file lists its entries). Replacing a note keeps its place.
class EntityMap
{
public:
    using Ptr = std::shared_ptr<Entity>;

    EntityMap() = default;
    EntityMap(const EntityMap &) = default;
    EntityMap &operator=(const EntityMap &) = default;
    EntityMap(EntityMap &&other) noexcept
        : m_map(std::move(other.m_map))
        , m_order(std::move(other.m_order))
        , m_generation(std::exchange(other.m_generation, newGeneration()))
    {
    }
    EntityMap &operator=(EntityMap &&other) noexcept
    {
        m_map = std::move(other.m_map);
        m_order = std::move(other.m_order);
        m_generation = std::exchange(other.m_generation, newGeneration());
        return *this;
    }

    // Changes whenever an id is added or removed or maps to another note (never back to an
    // earlier value, in any map): a note found at one generation is still the note of its id, and
    // alive, while the map's generation stays. A copy of a map shares its generation, as it holds
    // the same notes.
    [[nodiscard]] quint64 generation() const { return m_generation; }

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
        m_generation = newGeneration();
        // One look-up: a new id grows the map.
        const qsizetype before = m_map.size();
        m_map.insert(id, std::move(entity));
        if (m_map.size() != before)
            m_order.append(id);
    }

    bool remove(const QString &id)
    {
        if (!m_map.remove(id))
            return false;
        m_generation = newGeneration();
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
        m_generation = newGeneration();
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
    // A value no map had before (thread-safe).
    static quint64 newGeneration();

    QHash<QString, Ptr> m_map;
    QStringList m_order;
    quint64 m_generation = newGeneration();
};
