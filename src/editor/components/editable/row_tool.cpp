#include "editor/components/editable/row_tool.h"

#include "editor/components/editable/icon_strip_menu.h"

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
    if (m_menu)
        m_menu->close();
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

void RowTool::runMenuEntry(const TableMenuEntry& entry) { dispatch(Callbacks(m_callbacks), m_row, entry); }

void RowTool::dispatch(const Callbacks& callbacks, int row, const TableMenuEntry& entry)
{
    switch (entry.action) {
    case TableMenuEntry::Action::InsertRowBefore:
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

IconStripMenu* RowTool::menu() const { return m_menu; }

IconStripMenu* RowTool::openMenu()
{
    if (m_menu)
        m_menu->close();
    QList<IconStripMenu::Entry> entries;
    const Callbacks callbacks = m_callbacks;
    const int row = m_row;
    for (const TableMenuEntry& entry : menuEntries())
        entries.append({entry.icon, entry.iconTurns, entry.label,
                        [callbacks, row, entry] { dispatch(callbacks, row, entry); }});
    IconStripMenu::Colors colors;
    colors.background = m_style.menuBackground;
    colors.icon = m_style.menuIcon;
    colors.hover = m_style.toolHover;
    colors.border = m_style.toolBase;
    m_menu = IconStripMenu::openAt(this, entries, colors);
    return m_menu;
}
