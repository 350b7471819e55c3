#pragma once

#include "drawing_board/stroke_record.h"
#include "store/stroke_list.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// One stroke of a board's history: its record and, only when the record does not make its stored
// text again byte for byte (appendRecordText()), that text.
struct StoredStroke
{
    StrokeRecord record;
    std::string text;
};
using StoredStrokePtr = std::shared_ptr<const StoredStroke>;

// The stroke of a stored text, read once.
[[nodiscard]] StoredStrokePtr storedStrokeOf(std::string_view text);
// The stroke of a record the board made (its text is made again from the record).
[[nodiscard]] StoredStrokePtr storedStrokeOf(StrokeRecord record);

// The strokes of a board's history in drawing order. They are held in chunks that the lists handed
// to the note (strokeList()) share: handing the history over costs a few pointers however many
// strokes the board has, and a chunk is copied only when the history changes one that a list still
// holds. Reads like a vector of records.
class StrokeHistory
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = StrokeRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const StrokeRecord *;
        using reference = const StrokeRecord &;

        Iterator() = default;
        reference operator*() const { return (*m_history)[m_index]; }
        pointer operator->() const { return &**this; }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const Iterator &other) const { return m_index == other.m_index; }

    private:
        friend class StrokeHistory;
        const StrokeHistory *m_history = nullptr;
        std::size_t m_index = 0;
    };
    using value_type = StrokeRecord;
    using const_iterator = Iterator;

    StrokeHistory() = default;

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] const StoredStroke &stroke(std::size_t index) const
    {
        return *(*m_chunks[index / kChunk])[index % kChunk];
    }
    [[nodiscard]] const StrokeRecord &operator[](std::size_t index) const { return stroke(index).record; }
    [[nodiscard]] const StrokeRecord &front() const { return (*this)[0]; }
    [[nodiscard]] const StrokeRecord &back() const { return (*this)[m_size - 1]; }
    [[nodiscard]] Iterator begin() const;
    [[nodiscard]] Iterator end() const;

    void push_back(StoredStrokePtr stroke);
    void replace(std::size_t index, StoredStrokePtr stroke);
    // Keeps the first `count` strokes.
    void truncate(std::size_t count);
    void clear();

    // The first `count` strokes as a note keeps them.
    [[nodiscard]] StrokeList strokeList(std::size_t count) const;
    // Takes the strokes of a list that holds this library's strokes (made by strokeList() or read by
    // the builder of installStrokeListBuilder()); false, changing nothing, for any other list.
    bool adopt(const StrokeList &list);

    // Whether the first `count` strokes are the very ones `other` holds (none changed since a copy).
    [[nodiscard]] bool sharesStrokes(const StrokeHistory &other, std::size_t count) const;

    // The same records in the same order.
    bool operator==(const StrokeHistory &other) const;

    // Strokes a chunk holds.
    static constexpr std::size_t kChunk = 256;
    using Chunk = std::vector<StoredStrokePtr>;

private:
    // The chunk of `index` for changing: copied first when a list still holds it.
    Chunk &ownChunk(std::size_t chunk);

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    std::size_t m_size = 0;
};

// Makes the store read every note's whiteboard into this library's strokes (records read once,
// on several threads, their points packed), so that opening a note hands its strokes to the board
// as they are.
void installStrokeListBuilder();
