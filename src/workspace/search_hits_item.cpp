/*
 * Draws the search matches as translucent boxes over the text, as a child item of the layout. Only
 * the matches and the overall bounds are kept; the boxes are asked of the layout anew at each
 * paint, so they follow text that has moved.
 */
#include "workspace/search_hits_item.h"

#include "document/document_position.h"
#include "document/text_node_position.h"
#include "document_editor/default_document_layout.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

SearchHitsItem::SearchHitsItem(DefaultDocumentLayout *layout)
    : QGraphicsObject(layout)
    , m_layout(layout)
{
    // Mouse presses pass through to the text layer below.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(QGraphicsItem::ItemHasNoContents, false);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption); // paint gets the exposed part
    setZValue(1000);
    connect(layout, &DefaultDocumentLayout::sizeChanged, this, &SearchHitsItem::followLayout);
}

void SearchHitsItem::setMatches(const QList<NoteTextMatch> &matches, int current)
{
    if (matches == m_matches && current == m_current)
        return;
    prepareGeometryChange();
    m_matches = matches;
    m_current = current;
    // Without matches the bounds are empty, so the item covers nothing of the page.
    m_bounds = m_matches.isEmpty() ? QRectF() : QRectF(QPointF(), m_layout->size());
    update();
}

void SearchHitsItem::followLayout()
{
    // The hits span the page; the scene hears of a new size before the rect takes it.
    if (m_matches.isEmpty())
        return;
    const QRectF bounds(QPointF(), m_layout->size());
    if (bounds == m_bounds)
        return;
    prepareGeometryChange();
    m_bounds = bounds;
}

QList<QRectF> SearchHitsItem::boxesOf(const NoteTextMatch &match) const
{
    QList<QRectF> boxes;
    // At a line wrap one offset has two places: the end of a line and the start of the next.
    // Downstream puts the start beside the match's first letter, and upstream keeps the end beside
    // its last.
    const auto from = m_layout->getRectForPosition(
        DocumentPosition(match.id, TextNodePosition(match.start, TextAffinity::downstream)));
    const auto to = m_layout->getRectForPosition(
        DocumentPosition(match.id, TextNodePosition(match.end, TextAffinity::upstream)));
    if (!from || !to)
        return boxes;
    // Tops less than 1 apart count as one line. In right-to-left text the end can lie left of the
    // start, which normalized() puts in order.
    if (qAbs(from->top() - to->top()) < 1) {
        boxes.append(QRectF(QPointF(from->left(), from->top()), QPointF(to->left(), qMax(from->bottom(), to->bottom())))
                         .normalized());
        return boxes;
    }
    // A match broken over lines: to the end of its first line, whole middle lines, the start of
    // its last line.
    const std::optional<QRectF> block = m_layout->componentRect(match.id);
    const double left = block ? block->left() : qMin(from->left(), to->left());
    const double right = block ? block->right() : qMax(from->right(), to->right());
    boxes.append(QRectF(QPointF(from->left(), from->top()), QPointF(right, from->bottom())));
    if (to->top() - from->bottom() > 1)
        boxes.append(QRectF(QPointF(left, from->bottom()), QPointF(right, to->top())));
    boxes.append(QRectF(QPointF(left, to->top()), QPointF(to->left(), to->bottom())));
    return boxes;
}

QRectF SearchHitsItem::boundingRect() const { return m_bounds; }

void SearchHitsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setPen(Qt::NoPen);
    const QRectF exposed = option ? option->exposedRect : QRectF();
    for (int i = 0; i < m_matches.size(); ++i) {
        // Only the blocks in the repainted part are measured: a keystroke's repaint stays cheap
        // however many matches the note has.
        if (!exposed.isEmpty()) {
            // Without an exposed part this test is skipped and every match is drawn.
            const std::optional<QRectF> block = m_layout->componentRect(m_matches.at(i).id);
            if (block && !block->adjusted(-4, -4, 4, 4).intersects(exposed))
                continue;
        }
        painter->setBrush(i == m_current ? QColor(255, 150, 0, 110) : QColor(255, 214, 0, 90));
        for (const QRectF &box : boxesOf(m_matches.at(i)))
            painter->drawRect(box);
    }
}

#include "moc_search_hits_item.cpp"
