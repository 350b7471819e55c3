/*
 * Draws the handle of one table row and turns a click on it into a menu of row actions. A release
 * inside the handle reaches openMenu(), and the entry picked there goes to dispatch(), which calls
 * the matching callback. runMenuEntry() takes the same path without a menu.
 */
#include "editor/components/editable/row_tool.h"

#include "editor/components/contextual_menu.h"
#include "editor/components/editable/table_menu_popup.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

RowTool::RowTool(int row, QGraphicsItem* parent) : QGraphicsItem(parent), m_row(row)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
}

RowTool::~RowTool()
{
    // An open menu does not outlive the tool it belongs to.
    if (m_menu)
        m_menu->dismiss();
}

void RowTool::setTool(bool hasHeader, const EditableStyle& style)
{
    m_hasHeader = hasHeader;
    m_style = style;
    update();
}

void RowTool::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    painter->fillRect(box, currentColor());
    painter->setPen(QPen(m_style.rowTool, 1));
    // Half a pixel inside the edge, so the 1-pixel line stays within the box.
    painter->drawLine(QPointF(0, 0.5), QPointF(width, 0.5));
    painter->drawLine(QPointF(0, height - 0.5), QPointF(width, height - 0.5));
}

void RowTool::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    update();
}

void RowTool::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    update();
}

void RowTool::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

void RowTool::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (boundingRect().contains(event->pos()))
        openMenu();
}

// Works on a copy, so a callback that destroys this tool does not destroy the function being run.
void RowTool::runMenuEntry(const TableMenuEntry& entry) { dispatch(Callbacks(m_callbacks), m_row, entry); }

void RowTool::dispatch(const Callbacks& callbacks, int row, const TableMenuEntry& entry)
{
    switch (entry.action) {
    case TableMenuEntry::Action::InsertRowBefore:
    // For row 2, inserting before calls addRow(2, true) and inserting after calls addRow(2,
    // false).
    case TableMenuEntry::Action::InsertRowAfter:
        if (callbacks.addRow)
            callbacks.addRow(row, entry.action == TableMenuEntry::Action::InsertRowBefore);
        break;
    case TableMenuEntry::Action::ToggleHeader:
        if (callbacks.changeTableHeader)
            callbacks.changeTableHeader();
        break;
    case TableMenuEntry::Action::RemoveRow:
        if (callbacks.removeRow)
            callbacks.removeRow(row);
        break;
    default:
        break;
    }
}

ContextualMenu* RowTool::menu() const { return m_menu; }

ContextualMenu* RowTool::openMenu()
{
    if (m_menu)
        m_menu->dismiss();
    // The menu's handler captures copies instead of this, so a pick does not depend on the tool;
    // it uses the row and callbacks as they were when the menu opened.
    const Callbacks callbacks = m_callbacks;
    const int index = m_row;
    m_menu = openTableMenu(this, menuEntries(),
                           [callbacks, index](const TableMenuEntry& entry) { dispatch(callbacks, index, entry); },
                           m_style);
    return m_menu;
}
