#pragma once

#include "editor/components/editable/editable_style.h"
#include "editor/components/table_tool_menus.h"

#include <QGraphicsItem>
#include <QPointer>

#include <functional>
#include <optional>

class ContextualMenu;

// One entry of the table's column tool bar: the menu trigger (20 high; 6 narrower than the tool
// for the corner entry, 12 for a column) and, for a column, the resize handle filling the rest.
// The corner entry (index -1) shows the align icon and offers the whole-table alignments; a
// column entry offers its six column actions. Dragging the handle asks for the tool width plus
// three times the pointer's move since the last update (at least 40), and reports the end.
class ColTool : public QGraphicsItem
{
public:
    static constexpr double cornerWidth = 26;
    static constexpr double triggerHeight = 20;
    static constexpr double handleHeight = 22;
    static constexpr double minimumWidth = 40;

    struct Callbacks
    {
        std::function<void(int, bool)> addCol;             // index, isPre
        std::function<void(int, const QString&)> changeColAlign;
        // index and new width during a drag; none (and isEnd) at its end
        std::function<void(std::optional<int>, std::optional<double>, bool)> changeTdWidth;
        std::function<void(int)> removeCol;
    };

    ColTool(int index, QGraphicsItem* parent = nullptr);
    ~ColTool() override;

    void setTool(double width, const EditableStyle& style);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    int index() const { return m_index; }
    bool isAll() const { return m_index < 0; }
    double toolWidth() const { return m_width; }
    QRectF triggerRect() const;
    QRectF handleRect() const;
    QColor triggerColor() const { return m_triggerColor; }
    std::optional<QColor> handleColor() const { return m_handleColor; }
    // The menu entries with their actions.
    [[nodiscard]] QList<TableMenuEntry> menuEntries() const { return tableColumnMenu(m_index); }
    void runMenuEntry(const TableMenuEntry& entry);
    static void dispatch(const Callbacks& callbacks, int index, const TableMenuEntry& entry);
    // Opens the menu as a click on the trigger does.
    ContextualMenu* openMenu();
    ContextualMenu* menu() const;

    // The drag steps, in scene x (what the mouse handlers call).
    void dragStart(double x);
    void dragUpdate(double x);
    void dragEnd();
    bool isDragging() const { return m_dragFrom.has_value(); }

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, handleHeight); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int m_index;
    double m_width = cornerWidth;
    EditableStyle m_style;
    Callbacks m_callbacks;
    QColor m_triggerColor;
    bool m_triggerHovered = false;
    std::optional<QColor> m_handleColor;
    std::optional<double> m_dragFrom;
    bool m_pressedOnTrigger = false;
    QPointer<ContextualMenu> m_menu;
};
