/*
 * Blinks a thin edge over a graphics block while the block is selected. The timer flips m_on, and
 * changes of selection, side or size update their own fields; each then calls place(), which shows
 * or hides the item according to edgeRect().
 */
#include "editor/components/block_caret_edge.h"

#include "editor/components/media_block_host.h"

#include <QGraphicsRectItem>
#include <QPen>

BlockCaretEdge::BlockCaretEdge(QGraphicsItem* block, QObject* parent)
    : QObject(parent), m_edge(new QGraphicsRectItem(block))
{
    // m_edge has the base type, so the casts here and below rely on this constructor having made a
    // rectangle item.
    auto* edge = static_cast<QGraphicsRectItem*>(m_edge);
    edge->setPen(Qt::NoPen);
    edge->setBrush(m_color);
    edge->setZValue(100);
    edge->setAcceptedMouseButtons(Qt::NoButton);
    edge->setVisible(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_on = !m_on;
        place();
    });
}

BlockCaretEdge::~BlockCaretEdge() = default; // the edge item goes with its block

void BlockCaretEdge::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (selected) {
        m_timer.start(MediaBlockTimings::caretBlinkMs);
    } else {
        m_timer.stop();
        // Makes the next selection start dark as well: the edge first shows after one full timer
        // interval.
        m_on = false;
    }
    place();
}

void BlockCaretEdge::setIsRight(bool isRight)
{
    if (isRight == m_isRight)
        return;
    m_isRight = isRight;
    place();
}

void BlockCaretEdge::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    static_cast<QGraphicsRectItem*>(m_edge)->setBrush(color);
}

void BlockCaretEdge::setHeight(double height, double width)
{
    m_height = height;
    m_width = width;
    place();
}

QRectF BlockCaretEdge::edgeRect() const
{
    if (!m_on || !m_selected || m_height <= 0)
        return QRectF();
    // For a block 200 wide the right edge starts at x 199, which keeps it inside the block.
    return QRectF(m_isRight ? m_width - 1 : 0, 0, 1, m_height);
}

void BlockCaretEdge::place()
{
    const QRectF rect = edgeRect();
    auto* edge = static_cast<QGraphicsRectItem*>(m_edge);
    edge->setVisible(!rect.isEmpty());
    if (!rect.isEmpty())
        edge->setRect(rect);
}

#include "moc_block_caret_edge.cpp"
