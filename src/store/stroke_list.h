#pragma once

#include "store/json_util.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the stored texts of a note's whiteboard strokes come from: one JSON text a stroke, in
// drawing order. A source never changes once made, so a note copied to another thread (the note
// writer) reads it while the board goes on. The drawing board keeps its strokes packed and makes
// their texts when they are asked for; the store's own source holds the texts.
class StrokeTextSource
{
public:
    virtual ~StrokeTextSource();
    [[nodiscard]] virtual std::size_t size() const = 0;
    // Appends the stored text of stroke `index` (below size()) to `out`.
    virtual void appendText(std::size_t index, std::string &out) const = 0;
    // Whether `other` holds the same strokes in the same order, when that is cheap to tell; false
    // when it cannot tell (the lists are then compared text by text).
    [[nodiscard]] virtual bool sameStrokes(const StrokeTextSource &other) const;
};

// The whiteboard of a note ("paint"): the stored texts of its strokes. A value: copies share one
// immutable source.
//
// A stored field that could not be read as a list of texts (a value of another type, a list that
// is torn or holds something else) is damaged: the list keeps the field's value exactly as it was
// stored, to be written back unchanged, and the strokes that could be read from it, to be shown.
class StrokeList
{
public:
    StrokeList() = default;
    explicit StrokeList(std::vector<std::string> texts);
    explicit StrokeList(std::shared_ptr<const StrokeTextSource> source);
    // The texts of a JSON list; an item that is not a text makes the list damaged.
    [[nodiscard]] static StrokeList fromJsonList(const OrderedJson &list);
    // A damaged field: `storedValue` is its JSON value as stored, `readable` what could be read.
    [[nodiscard]] static StrokeList damaged(std::string storedValue, StrokeList readable);

    [[nodiscard]] std::size_t size() const { return m_source ? m_source->size() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] std::string text(std::size_t index) const;
    [[nodiscard]] std::vector<std::string> texts() const;
    // The texts as a JSON list.
    [[nodiscard]] OrderedJson toJsonList() const;
    [[nodiscard]] const std::shared_ptr<const StrokeTextSource> &source() const { return m_source; }

    [[nodiscard]] bool isDamaged() const { return m_damaged != nullptr; }
    // The damaged field's value as stored; none when the list is not damaged.
    [[nodiscard]] const std::string *storedValue() const { return m_damaged.get(); }

    // The JSON value of the note file's "paint" member, handed to `write` in pieces (each piece
    // is only valid during the call): a string holding the compact JSON list of the texts, or a
    // damaged field's stored value. False as soon as `write` returns false.
    bool writeStoredValue(const std::function<bool(std::string_view)> &write) const;
    // The same value in one piece.
    [[nodiscard]] std::string storedValueText() const;

    // Whether both hold the same texts in the same order (and the same damage).
    bool operator==(const StrokeList &other) const;
    // Whether both are known to hold the same strokes without comparing texts (the same source,
    // or sources that can tell); false when that would take a comparison.
    [[nodiscard]] bool sharesStrokesWith(const StrokeList &other) const;

private:
    std::shared_ptr<const StrokeTextSource> m_source;
    std::shared_ptr<const std::string> m_damaged;
};

// Reading stored texts into a list, one text at a time. The drawing board installs a builder that
// keeps its strokes packed while they are read (setStrokeListBuilder()); without one the texts
// are kept as they are.
class StrokeListBuilder
{
public:
    virtual ~StrokeListBuilder();
    virtual void add(std::string text) = 0;
    // A text still escaped as the inside of a JSON string `times` times over (a note file holds its
    // texts inside a list inside a string): decoded here, or on another thread by a builder that
    // reads there. One that is not such an inside is left out and makes decodeFailed() true.
    virtual void addEscaped(std::string escaped, int times);
    // The same for a text lying in memory that `owner` keeps: the builder holds on to `owner` for as
    // long as it reads the text.
    virtual void addEscaped(std::shared_ptr<const void> owner, std::string_view escaped, int times);
    [[nodiscard]] virtual StrokeList finish() = 0;
    // Whether a text given to addEscaped() could not be decoded (final after finish()).
    [[nodiscard]] bool decodeFailed() const { return m_decodeFailed.load(); }

protected:
    std::atomic<bool> m_decodeFailed{false};
};

// Decodes a stroke text escaped `times` times over (see StrokeListBuilder::addEscaped()); false
// when it is not such a text or not UTF-8.
[[nodiscard]] bool decodeStoredStrokeText(std::string_view escaped, int times, std::string &text);

// The builder the stored lists are read with from now on (none: the store's own). May be called
// once at start-up, before notes are read.
void setStrokeListBuilder(std::function<std::unique_ptr<StrokeListBuilder>()> make);
[[nodiscard]] std::unique_ptr<StrokeListBuilder> makeStrokeListBuilder();

// Reads the text a note file keeps in "paint" (the JSON list of the stroke texts) a piece at a
// time, without holding more than the stroke being read: the pieces may be cut anywhere, even
// inside an escape or a UTF-8 sequence.
class StrokeListReader
{
public:
    StrokeListReader();
    ~StrokeListReader();
    StrokeListReader(const StrokeListReader &) = delete;
    StrokeListReader &operator=(const StrokeListReader &) = delete;

    // False once the text is known not to be a JSON list of texts (the rest is then ignored).
    bool feed(std::string_view piece);
    // Whether everything fed is a whole JSON list of texts.
    [[nodiscard]] bool isComplete() const;
    // The list read: when the text is not a whole JSON list of texts, a list of the texts read
    // before the fault (the caller makes it damaged with the stored value).
    [[nodiscard]] StrokeList finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The list a note file's "paint" string holds (the JSON list of texts): damaged, keeping the
// string as the store prints it, when it is not a JSON list of texts.
[[nodiscard]] StrokeList readStoredStrokeList(std::string_view listText);
// The list of a "paint" member of any JSON type, as readStoredStrokeList() reads a string; a value
// of another type is damaged (an array gives the texts it holds to be shown).
[[nodiscard]] StrokeList strokeListOfValue(const OrderedJson &value);

// Appends `text` to `out` as the inside of a JSON string (without its quotes), escaped as the
// store's JSON printer escapes: '"', '\\' and control characters; invalid UTF-8 is replaced.
void appendJsonStringText(std::string &out, std::string_view text);
