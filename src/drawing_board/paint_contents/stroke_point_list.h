#pragma once

#include "drawing_board/stroke_point.h"
#include "drawing_board/utils/path_items.h"

#include <QPointF>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

// The points of a pen drawable. Either its own list (a stroke being drawn, a
// legacy stroke) or a view of a record's packed path items moved into board
// coordinates, so a loaded stroke holds its points once, in the record. Reads
// like a vector of StrokePoint (points come by value); changing a view makes it
// a list of its own first.
class StrokePointList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = StrokePoint;
        using difference_type = std::ptrdiff_t;
        using pointer = const StrokePoint *;
        using reference = const StrokePoint &;

        Iterator() = default;
        reference operator*() const { return m_own ? m_own[m_index] : m_point; }
        pointer operator->() const { return &**this; }
        Iterator &operator++();
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator &other) const { return m_index == other.m_index; }

    private:
        friend class StrokePointList;
        void decode();
        const StrokePoint *m_own = nullptr;
        const PackedPathItems *m_items = nullptr;
        QPointF m_offset;
        std::size_t m_index = 0;
        PackedPathItems::Position m_at;
        StrokePoint m_point;
    };
    using value_type = StrokePoint;
    using const_iterator = Iterator;

    StrokePointList() = default;
    StrokePointList(std::initializer_list<StrokePoint> points)
        : m_own(points)
    {
    }
    StrokePointList(std::vector<StrokePoint> points)
        : m_own(std::move(points))
    {
    }
    // The record items `items` (canvas coordinates) as board points: each moved by
    // -`offset`, with "w" when the item has a width other than 0.
    static StrokePointList ofRecordItems(std::shared_ptr<const PackedPathItems> items, const QPointF &offset);

    [[nodiscard]] std::size_t size() const { return m_items ? m_items->size() : m_own.size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] StrokePoint operator[](std::size_t index) const;
    [[nodiscard]] StrokePoint front() const { return (*this)[0]; }
    [[nodiscard]] StrokePoint back() const { return (*this)[size() - 1]; }
    [[nodiscard]] Iterator begin() const;
    [[nodiscard]] Iterator end() const;
    [[nodiscard]] std::vector<StrokePoint> toVector() const;
    [[nodiscard]] bool isView() const { return m_items != nullptr; }

    void push_back(const StrokePoint &point);
    void reserve(std::size_t count);
    void clear();

    bool operator==(const StrokePointList &other) const;

private:
    void makeOwn();
    static StrokePoint boardPoint(const PathItem &item, const QPointF &offset);

    std::vector<StrokePoint> m_own;
    std::shared_ptr<const PackedPathItems> m_items;
    QPointF m_offset;
};
