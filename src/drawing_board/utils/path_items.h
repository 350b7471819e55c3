#pragma once

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

// One item of a record's "path", in canvas coordinates: a text "x-y" or
// "x-y-w", or a legacy object {"x", "y"[, "x2", "y2"][, "w"]}.
struct PathItem {
    enum Flag : std::uint8_t {
        Readable = 1,      // x and y were read (an unreadable item stands for (0, 0))
        HasWidth = 2,      // a third number or "w" was read
        IsObject = 4,      // a legacy object item
        HasControlEnd = 8, // a legacy object with both "x2" and "y2" (kept in controlEnds)
    };
    double x = 0;
    double y = 0;
    double w = 0;
    std::uint8_t flags = Readable;

    [[nodiscard]] bool readable() const { return flags & Readable; }
    [[nodiscard]] bool hasWidth() const { return flags & HasWidth; }
    [[nodiscard]] bool isObject() const { return flags & IsObject; }
    [[nodiscard]] bool hasControlEnd() const { return flags & HasControlEnd; }
    // The point the item stands for: (0, 0) when unreadable.
    [[nodiscard]] QPointF point() const { return readable() ? QPointF(x, y) : QPointF(); }
    bool operator==(const PathItem &) const = default;
};

// Readable text items whose numbers are whole hundredths (what the board writes),
// held as differences of hundredths in variable-length bytes: about 5 bytes an
// item instead of 32. Immutable once built; records and drawables share it.
// Every number reads back as the same double (hundredths / 100.0 is the double
// nearest to the decimal text).
class PackedPathItems {
public:
    // Where decoding stands: before item `index`, at byte `offset`, after the given values.
    struct Position {
        std::size_t index = 0;
        std::size_t offset = 0;
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t w = 0;
    };

    [[nodiscard]] std::size_t size() const { return m_count; }
    // The position of item `index` (a saved position nearby, then decoding forward).
    [[nodiscard]] Position positionOf(std::size_t index) const;
    // Decodes the item at `at` into `item` and moves `at` past it.
    void next(Position &at, PathItem &item) const;
    [[nodiscard]] std::size_t byteSize() const { return m_bytes.size() + m_marks.size() * sizeof(Position); }

private:
    friend class PathItemsBuilder;
    static constexpr std::size_t kMarkEvery = 64;
    std::size_t m_count = 0;
    std::vector<std::uint8_t> m_bytes;
    std::vector<Position> m_marks; // the position of every kMarkEvery-th item
};

// The items of a record's "path": packed when every item allows it, else a plain
// list. Reads like a vector of PathItem (items come by value); changing a packed
// list unpacks it first.
class PathItems {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PathItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const PathItem *;
        using reference = const PathItem &;

        Iterator() = default;
        reference operator*() const { return m_plain ? m_plain[m_index] : m_item; }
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
        friend class PathItems;
        const PathItem *m_plain = nullptr;
        const PackedPathItems *m_packed = nullptr;
        std::size_t m_index = 0;
        PackedPathItems::Position m_at; // after the current item
        PathItem m_item;
    };
    using value_type = PathItem;
    using const_iterator = Iterator;

    PathItems() = default;
    PathItems(std::initializer_list<PathItem> items)
        : m_plain(items)
    {
    }
    PathItems(std::vector<PathItem> items)
        : m_plain(std::move(items))
    {
    }

    [[nodiscard]] std::size_t size() const { return m_packed ? m_packed->size() : m_plain.size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] PathItem operator[](std::size_t index) const;
    [[nodiscard]] PathItem front() const { return (*this)[0]; }
    [[nodiscard]] PathItem back() const { return (*this)[size() - 1]; }
    [[nodiscard]] Iterator begin() const;
    [[nodiscard]] Iterator end() const;

    void push_back(const PathItem &item);
    void reserve(std::size_t count);
    void clear();

    // Packs a plain list when every item allows it; nothing changes otherwise.
    void pack();
    [[nodiscard]] bool isPacked() const { return m_packed != nullptr; }
    // The packed items, shared with the drawables made from them (none when plain).
    [[nodiscard]] const std::shared_ptr<const PackedPathItems> &packed() const { return m_packed; }

    bool operator==(const PathItems &other) const;

private:
    friend class PathItemsBuilder;
    void unpack();

    std::vector<PathItem> m_plain;
    std::shared_ptr<const PackedPathItems> m_packed;
};

// Builds PathItems item by item, packed for as long as the items allow.
class PathItemsBuilder {
public:
    PathItemsBuilder();
    ~PathItemsBuilder();
    PathItemsBuilder(const PathItemsBuilder &) = delete;
    PathItemsBuilder &operator=(const PathItemsBuilder &) = delete;

    // An item and, when `exact`, its numbers as hundredths (w only counts with a width).
    void add(const PathItem &item, bool exact, std::int64_t x, std::int64_t y, std::int64_t w);
    // An item whose hundredths are looked up from its doubles.
    void add(const PathItem &item);
    // A readable text item given by its hundredths only.
    void addHundredths(std::int64_t x, std::int64_t y, bool hasWidth, std::int64_t w);
    [[nodiscard]] PathItems finish();

private:
    void toPlain();

    bool m_packing = true;
    PackedPathItems::Position m_end;
    // Working room, taken from the thread's spare buffers and handed back at the end.
    std::vector<std::uint8_t> m_bytes;
    std::vector<PackedPathItems::Position> m_marks;
    std::vector<PathItem> m_plain;
};
