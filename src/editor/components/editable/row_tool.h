#pragma once

#include "editor/components/editable/editable_style.h"
#include "editor/components/table_tool_menus.h"

#include <QGraphicsItem>
#include <QPointer>

#include <functional>

class ContextualMenu;

// The tool at the start of a table row (shown while the table is selected): a 20 x 36 trigger
// with top and bottom borders in the row-tool colour, the primary colour while hovered; a click
// opens the row's menu (insert above, header toggle on row 0, delete, insert below).
class RowTool : public QGraphicsItem
{
public:
    static constexpr double width = 20;
    static constexpr double height = 36;

    struct Callbacks
    {
        std::function<void(int, bool)> addRow; // index, isPre
        std::function<void()> changeTableHeader;
        std::function<void(int)> removeRow;
    };

    RowTool(int row, QGraphicsItem* parent = nullptr);
    ~RowTool() override;

    void setTool(bool hasHeader, const EditableStyle& style);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    int row() const { return m_row; }
    QColor currentColor() const { return m_hovered ? m_style.toolHover : m_style.toolBase; }
    [[nodiscard]] QList<TableMenuEntry> menuEntries() const { return tableRowMenu(m_row, m_hasHeader); }
    void runMenuEntry(const TableMenuEntry& entry);
    static void dispatch(const Callbacks& callbacks, int row, const TableMenuEntry& entry);
    ContextualMenu* openMenu();
    ContextualMenu* menu() const;

    QRectF boundingRect() const override { return QRectF(0, 0, width, height); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int m_row;
    bool m_hasHeader = false;
    EditableStyle m_style;
    Callbacks m_callbacks;
    bool m_hovered = false;
    QPointer<ContextualMenu> m_menu;
};
