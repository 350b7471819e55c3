/*
 * Draws and runs one tool above the table: a trigger that opens a menu and, for a column, a handle
 * that resizes it. The tool changes no table data itself; clicks and drags become calls to
 * m_callbacks, and a new width comes back through setTool(). m_dragFrom has a value exactly while
 * a drag runs, and the mouse handlers branch on it. Menu choices go through the static dispatch(),
 * which needs no living tool.
 */
#include "editor/components/editable/col_tool.h"

#include "editor/components/block_icons.h"
#include "editor/components/contextual_menu.h"
#include "editor/components/editable/table_menu_popup.h"
#include "editor/components/table_layout.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

ColTool::ColTool(int index, QGraphicsItem* parent) : QGraphicsItem(parent), m_index(index)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

ColTool::~ColTool()
{
    // The menu would otherwise stay open for a tool that is gone.
    if (m_menu)
        m_menu->dismiss();
}

void ColTool::setTool(double width, const EditableStyle& style)
{
    // The bounding rectangle depends on m_width, so the scene must be told before it changes.
    if (width != m_width)
        prepareGeometryChange();
    m_width = width;
    // Compares with the old m_style, so this must run before m_style is replaced: a trigger at
    // rest takes the new base colour, a hovered one keeps its colour.
    if (!m_triggerColor.isValid() || (!m_triggerHovered && m_triggerColor == m_style.toolBase))
        m_triggerColor = style.toolBase;
    m_style = style;
    update();
}

// A column 80 wide gets a trigger of 68 and, next to it, a handle from 68 to 80; the corner of 26
// gets a trigger of 20 and no handle.
QRectF ColTool::triggerRect() const { return QRectF(0, 1, qMax(0.0, m_width - (isAll() ? 6 : 12)), triggerHeight); }

QRectF ColTool::handleRect() const
{
    if (isAll())
        return QRectF();
    const double left = triggerRect().right();
    return QRectF(left, 0, qMax(0.0, m_width - left), handleHeight);
}

void ColTool::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF trigger = triggerRect();
    painter->fillRect(trigger, m_triggerColor);
    if (isAll()) {
        const QRectF icon(trigger.center().x() - 6, trigger.center().y() - 6, 12, 12);
        paintBlockIcon(*painter, QStringLiteral("assets/images/align.png"), icon, m_style.border);
    }
    if (m_handleColor && m_handleColor->alpha() > 0)
        painter->fillRect(handleRect(), *m_handleColor);
}

void ColTool::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    const bool onTrigger = triggerRect().contains(event->pos());
    const bool onHandle = handleRect().contains(event->pos());
    if (onTrigger != m_triggerHovered) {
        m_triggerHovered = onTrigger;
        m_triggerColor = onTrigger ? m_style.toolHover : m_style.toolBase;
    }
    // m_handleColor stays unset until the handle is first hovered; from then on it falls back to
    // transparent.
    if (onHandle)
        m_handleColor = m_style.toolHover;
    else if (m_handleColor)
        m_handleColor = QColor(Qt::transparent);
    setCursor(onHandle ? Qt::SizeHorCursor : Qt::PointingHandCursor);
    update();
}

void ColTool::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_triggerHovered = false;
    m_triggerColor = m_style.toolBase;
    // During a drag the pointer can leave the tool, and the handle keeps its highlight.
    if (m_handleColor && !isDragging())
        m_handleColor = QColor(Qt::transparent);
    update();
}

void ColTool::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressedOnTrigger = false;
    // The handle is tested first, since QRectF::contains() counts edges and the shared edge lies
    // in both.
    if (handleRect().contains(event->pos())) {
        dragStart(event->scenePos().x());
        event->accept();
        return;
    }
    m_pressedOnTrigger = triggerRect().contains(event->pos());
    // An ignored press goes on to the item beneath, and this tool gets no move or release for it.
    if (m_pressedOnTrigger)
        event->accept();
    else
        event->ignore();
}

void ColTool::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (isDragging())
        dragUpdate(event->scenePos().x());
}

void ColTool::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (isDragging()) {
        dragEnd();
        return;
    }
    if (m_pressedOnTrigger && triggerRect().contains(event->pos()))
        openMenu();
    m_pressedOnTrigger = false;
}

void ColTool::dragStart(double x) { m_dragFrom = x; }

void ColTool::dragUpdate(double x)
{
    if (!m_dragFrom)
        return;
    const double newWidth = tableDraggedWidth(m_width, *m_dragFrom, x);
    // The next update measures from here, since m_width already holds the earlier moves once the
    // callback has led to setTool().
    m_dragFrom = x;
    if (m_callbacks.changeTdWidth)
        m_callbacks.changeTdWidth(m_index, newWidth, false);
}

void ColTool::dragEnd()
{
    if (!m_dragFrom)
        return;
    m_dragFrom.reset();
    if (m_callbacks.changeTdWidth)
        m_callbacks.changeTdWidth(std::nullopt, std::nullopt, true);
}

void ColTool::runMenuEntry(const TableMenuEntry& entry)
{
    // The tool may be rebuilt or removed by the action: work on copies.
    dispatch(Callbacks(m_callbacks), m_index, entry);
}

void ColTool::dispatch(const Callbacks& callbacks, int index, const TableMenuEntry& entry)
{
    switch (entry.action) {
    case TableMenuEntry::Action::AlignLeft:
    case TableMenuEntry::Action::AlignCenter:
    case TableMenuEntry::Action::AlignRight:
        // For the corner tool index is -1, which is passed on as it is.
        if (callbacks.changeColAlign) {
            const QString align = entry.action == TableMenuEntry::Action::AlignLeft     ? QStringLiteral("left")
                                  : entry.action == TableMenuEntry::Action::AlignCenter ? QStringLiteral("center")
                                                                                        : QStringLiteral("right");
            callbacks.changeColAlign(index, align);
        }
        break;
    case TableMenuEntry::Action::InsertColBefore:
    case TableMenuEntry::Action::InsertColAfter:
        if (callbacks.addCol)
            callbacks.addCol(index, entry.action == TableMenuEntry::Action::InsertColBefore);
        break;
    case TableMenuEntry::Action::RemoveCol:
        if (callbacks.removeCol)
            callbacks.removeCol(index);
        break;
    default:
        break;
    }
}

ContextualMenu* ColTool::menu() const { return m_menu; }

ContextualMenu* ColTool::openMenu()
{
    if (m_menu)
        m_menu->dismiss();
    // The menu's handler keeps copies and not this, so a choice still works when the action has
    // the tool deleted midway.
    const Callbacks callbacks = m_callbacks;
    const int index = m_index;
    m_menu = openTableMenu(this, menuEntries(),
                           [callbacks, index](const TableMenuEntry& entry) { dispatch(callbacks, index, entry); },
                           m_style);
    return m_menu;
}
