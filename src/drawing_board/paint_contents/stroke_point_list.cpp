/*
 * Gives one reading interface over two storages: a list of its own, or packed record items decoded
 * point by point. A set `m_items` is what marks a view, and changing calls turn the view into an
 * own list or drop it, so the shared record is never written.
 */
#include "drawing_board/paint_contents/stroke_point_list.h"

StrokePoint StrokePointList::boardPoint(const PathItem &item, const QPointF &offset)
{
    const QPointF p = item.point() - offset;
    StrokePoint point{p.x(), p.y()};
    // A width of 0 counts as none, so `w` keeps its default.
    if (item.hasWidth() && item.w != 0)
        point.w = item.w;
    return point;
}

void StrokePointList::Iterator::decode()
{
    PathItem item;
    // `next` also moves `m_at` on, so walking a view needs no new position lookup per point.
    m_items->next(m_at, item);
    m_point = boardPoint(item, m_offset);
}

StrokePointList::Iterator &StrokePointList::Iterator::operator++()
{
    ++m_index;
    // Stops decoding at the last item; the iterator then equals end() by index alone.
    if (m_items && m_index < m_items->size())
        decode();
    return *this;
}

StrokePointList StrokePointList::ofRecordItems(std::shared_ptr<const PackedPathItems> items, const QPointF &offset)
{
    StrokePointList list;
    list.m_items = std::move(items);
    list.m_offset = offset;
    return list;
}

StrokePoint StrokePointList::operator[](std::size_t index) const
{
    if (!m_items)
        return m_own[index];
    // Each indexed read looks up its position afresh, so iterate for a full pass. The index is not
    // checked.
    PackedPathItems::Position at = m_items->positionOf(index);
    PathItem item;
    m_items->next(at, item);
    return boardPoint(item, m_offset);
}

StrokePointList::Iterator StrokePointList::begin() const
{
    Iterator it;
    if (!m_items) {
        it.m_own = m_own.data();
        return it;
    }
    it.m_items = m_items.get();
    it.m_offset = m_offset;
    if (m_items->size() > 0)
        it.decode();
    return it;
}

StrokePointList::Iterator StrokePointList::end() const
{
    Iterator it;
    it.m_index = size();
    return it;
}

std::vector<StrokePoint> StrokePointList::toVector() const
{
    if (!m_items)
        return m_own;
    std::vector<StrokePoint> points;
    points.reserve(size());
    for (const StrokePoint &point : *this)
        points.push_back(point);
    return points;
}

void StrokePointList::makeOwn()
{
    if (!m_items)
        return;
    // Copy before the reset, since toVector() reads through `m_items`. The copied points are
    // already moved, hence the zero offset.
    m_own = toVector();
    m_items.reset();
    m_offset = QPointF();
}

void StrokePointList::push_back(const StrokePoint &point)
{
    makeOwn();
    m_own.push_back(point);
}

void StrokePointList::reserve(std::size_t count)
{
    makeOwn();
    m_own.reserve(count);
}

void StrokePointList::clear()
{
    m_items.reset();
    m_offset = QPointF();
    m_own.clear();
}

bool StrokePointList::operator==(const StrokePointList &other) const
{
    if (size() != other.size())
        return false;
    if (!m_items && !other.m_items)
        return m_own == other.m_own;
    // At least one side is a view, so decoded points are compared; a view can equal an own list.
    auto a = begin();
    auto b = other.begin();
    for (; a != end(); ++a, ++b) {
        if (!(*a == *b))
            return false;
    }
    return true;
}
