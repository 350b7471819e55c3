/*
 * Stores path items as compact bytes and hands them back as doubles. The builder turns each item
 * into differences from the one before and appends them to a byte buffer; the first item that does
 * not fit makes it decode what it has into a plain list, and it stays plain from then on.
 * PackedPathItems::next must follow the builder's write order exactly: x, y, then the width code.
 * Appending to a packed list decodes it first, while other holders keep the shared bytes.
 */
#include "drawing_board/utils/path_items.h"

#include "drawing_board/stroke_numbers.h"

#include <algorithm>
#include <utility>

namespace {

// Folds the sign into the lowest bit so that small differences of either sign stay short: 3 gives
// 6, -3 gives 5. Without it a negative difference would take all 10 varint bytes.
std::uint64_t zigzag(std::int64_t value)
{
    return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value)
{
    return std::int64_t(value >> 1) ^ -std::int64_t(value & 1);
}

// Writes `value` at `out` (room for 10 bytes) and returns the end.
inline std::uint8_t *putVarint(std::uint8_t *out, std::uint64_t value)
{
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    while (value >= 0x80) {
        *out++ = std::uint8_t(value | 0x80);
        value >>= 7;
    }
    *out++ = std::uint8_t(value);
    return out;
}

std::uint64_t getVarint(const std::uint8_t *bytes, std::size_t &offset)
{
    std::uint64_t value = 0;
    int shift = 0;
    while (true) {
        const std::uint8_t byte = bytes[offset++];
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
        shift += 7;
    }
}

// Spare working buffers of the builders on this thread.
thread_local std::vector<std::uint8_t> t_spareBytes;
thread_local std::vector<PackedPathItems::Position> t_spareMarks;

} // namespace

// ---- PackedPathItems

PackedPathItems::Position PackedPathItems::positionOf(std::size_t index) const
{
    // Item 130 starts from mark 2, which stands before item 128, and decodes two items. The clamp
    // serves an index equal to the size when no mark was saved there.
    Position at = m_marks.empty() ? Position() : m_marks[std::min(index / kMarkEvery, m_marks.size() - 1)];
    PathItem skipped;
    while (at.index < index)
        next(at, skipped);
    return at;
}

void PackedPathItems::next(Position &at, PathItem &item) const
{
    const std::uint8_t *bytes = m_bytes.data();
    at.x += unzigzag(getVarint(bytes, at.offset));
    at.y += unzigzag(getVarint(bytes, at.offset));
    const std::uint64_t widthCode = getVarint(bytes, at.offset);
    item.x = double(at.x) / 100.0;
    item.y = double(at.y) / 100.0;
    // Code 0 means no width, and at.w stays as it was, so the next width is a difference from the
    // last one present. Real differences are shifted up by one to keep 0 free: an unchanged width
    // is stored as 1.
    if (widthCode == 0) {
        item.w = 0;
        item.flags = PathItem::Readable;
    } else {
        at.w += unzigzag(widthCode - 1);
        item.w = double(at.w) / 100.0;
        item.flags = PathItem::Readable | PathItem::HasWidth;
    }
    ++at.index;
}

// ---- PathItems

PathItems::Iterator &PathItems::Iterator::operator++()
{
    ++m_index;
    // Past the last item nothing is decoded; only the index moves on, which is all the comparison
    // with end() looks at.
    if (m_packed && m_index < m_packed->size())
        m_packed->next(m_at, m_item);
    return *this;
}

PathItems::Iterator PathItems::begin() const
{
    Iterator it;
    if (!m_packed) {
        it.m_plain = m_plain.data();
        return it;
    }
    it.m_packed = m_packed.get();
    if (m_packed->size() > 0)
        m_packed->next(it.m_at, it.m_item);
    return it;
}

PathItems::Iterator PathItems::end() const
{
    Iterator it;
    it.m_index = size();
    return it;
}

// On a packed list this decodes up to 63 items before the wanted one, so a full pass is cheaper
// with the iterator, which carries its position.
PathItem PathItems::operator[](std::size_t index) const
{
    if (!m_packed)
        return m_plain[index];
    PackedPathItems::Position at = m_packed->positionOf(index);
    PathItem item;
    m_packed->next(at, item);
    return item;
}

void PathItems::unpack()
{
    if (!m_packed)
        return;
    std::vector<PathItem> items;
    items.reserve(m_packed->size());
    for (const PathItem &item : *this)
        items.push_back(item);
    // Released only after the loop, which still reads from it.
    m_packed.reset();
    m_plain = std::move(items);
}

void PathItems::push_back(const PathItem &item)
{
    unpack();
    m_plain.push_back(item);
}

void PathItems::reserve(std::size_t count)
{
    unpack();
    m_plain.reserve(count);
}

void PathItems::clear()
{
    m_packed.reset();
    m_plain.clear();
}

void PathItems::pack()
{
    if (m_packed || m_plain.empty())
        return;
    PathItemsBuilder builder;
    for (const PathItem &item : m_plain)
        builder.add(item);
    *this = builder.finish();
}

bool PathItems::operator==(const PathItems &other) const
{
    if (size() != other.size())
        return false;
    if (!m_packed && !other.m_packed)
        return m_plain == other.m_plain;
    auto a = begin();
    auto b = other.begin();
    for (; a != end(); ++a, ++b) {
        if (!(*a == *b))
            return false;
    }
    return true;
}

// ---- PathItemsBuilder

PathItemsBuilder::PathItemsBuilder()
{
    // The byte buffer keeps its old size and contents, since m_end.offset alone tells what is in
    // use.
    m_bytes.swap(t_spareBytes);
    m_marks.swap(t_spareMarks);
    m_marks.clear();
}

PathItemsBuilder::~PathItemsBuilder()
{
    m_marks.clear();
    if (m_bytes.capacity() > t_spareBytes.capacity())
        m_bytes.swap(t_spareBytes);
    if (m_marks.capacity() > t_spareMarks.capacity())
        m_marks.swap(t_spareMarks);
}

void PathItemsBuilder::add(const PathItem &item)
{
    if (!m_packing) {
        m_plain.push_back(item);
        return;
    }
    const std::optional<std::int64_t> x = exactHundredths(item.x);
    const std::optional<std::int64_t> y = exactHundredths(item.y);
    const std::optional<std::int64_t> w = exactHundredths(item.w);
    // A number without exact hundredths makes the flag false, so the 0 put in its place is never
    // packed.
    add(item, x && y && w, x.value_or(0), y.value_or(0), w.value_or(0));
}

void PathItemsBuilder::addHundredths(std::int64_t x, std::int64_t y, bool hasWidth, std::int64_t w)
{
    if (!m_packing) {
        PathItem item{double(x) / 100.0, double(y) / 100.0, hasWidth ? double(w) / 100.0 : 0.0,
                      std::uint8_t(hasWidth ? PathItem::Readable | PathItem::HasWidth : PathItem::Readable)};
        m_plain.push_back(item);
        return;
    }
    // Saved before the item is written, so marks stand before items 0, 64, 128; positionOf relies
    // on that spacing.
    if (m_end.index % PackedPathItems::kMarkEvery == 0)
        m_marks.push_back(m_end);
    // m_bytes is working room: its size is its capacity, m_end.offset the part in use.
    if (m_bytes.size() < m_end.offset + 30)
        m_bytes.resize(std::max<std::size_t>(m_bytes.size() * 2, 4096));
    // Three numbers of at most 10 bytes each fit the 30 bytes of room. Going from x 1200 to 1250,
    // the difference 50 is written as 100, one byte.
    std::uint8_t *out = m_bytes.data() + m_end.offset;
    out = putVarint(out, zigzag(x - m_end.x));
    out = putVarint(out, zigzag(y - m_end.y));
    m_end.x = x;
    m_end.y = y;
    if (hasWidth) {
        out = putVarint(out, zigzag(w - m_end.w) + 1);
        m_end.w = w;
    } else {
        *out++ = 0;
    }
    ++m_end.index;
    m_end.offset = std::size_t(out - m_bytes.data());
}

void PathItemsBuilder::add(const PathItem &item, bool exact, std::int64_t x, std::int64_t y, std::int64_t w)
{
    if (m_packing) {
        const std::uint8_t flags = item.flags & ~PathItem::HasWidth;
        // A nonzero w without the width flag would be lost, as decoding gives 0 there, so it
        // forces the plain list too.
        const bool packable = exact && flags == PathItem::Readable && (item.hasWidth() || item.w == 0);
        if (!packable)
            toPlain();
    }
    // Tested again because toPlain may just have switched the mode; the item that caused it joins
    // the list here.
    if (!m_packing) {
        m_plain.push_back(item);
        return;
    }
    addHundredths(x, y, item.hasWidth(), w);
}

void PathItemsBuilder::toPlain()
{
    if (!m_packing)
        return;
    m_packing = false;
    PackedPathItems packed;
    packed.m_count = m_end.index;
    packed.m_bytes.assign(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(m_end.offset));
    packed.m_marks = m_marks;
    m_plain.reserve(m_end.index + 1);
    PackedPathItems::Position at;
    PathItem item;
    while (at.index < packed.m_count) {
        packed.next(at, item);
        m_plain.push_back(item);
    }
}

PathItems PathItemsBuilder::finish()
{
    PathItems items;
    if (!m_packing) {
        items.m_plain = std::move(m_plain);
        return items;
    }
    if (m_end.index == 0)
        return items;
    // The bytes are copied, not moved, so that the destructor can still leave the working buffers
    // to the next builder.
    auto packed = std::make_shared<PackedPathItems>();
    packed->m_count = m_end.index;
    packed->m_bytes.assign(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(m_end.offset)); // exactly sized
    packed->m_marks.assign(m_marks.begin(), m_marks.end());
    items.m_packed = std::move(packed);
    return items;
}
