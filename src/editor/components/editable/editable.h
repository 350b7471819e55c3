#pragma once

#include "editor/components/editable/col_tool.h"
#include "editor/components/editable/editable_style.h"
#include "editor/components/editable/row_builder.h"
#include "editor/components/editable/row_tool.h"

#include <QGraphicsItem>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The table grid inside the table block: while the table is selected, a column tool bar on top
// (the corner ColTool, then one ColTool per column) and a RowTool at the start of every row; then
// the body, a box with a 0.5-pixel border holding one row of RowBuilder cells per table row, 36
// pixels each. It holds no table data: it shows what the table view passes in and forwards every
// request through the callbacks. The grid scrolls sideways inside the box it is given (wheel,
// scroll bar), reporting each new offset.
//
// Rebuilding keeps the cells, tools and their state: cells and tools at the same row and column
// are updated in place, so a cell being edited keeps its editor, caret and pre-edit.
class Editable : public QGraphicsItem
{
public:
    static constexpr double rowHeight = RowBuilder::rowHeight;
    static constexpr double gridBorder = 0.5;
    static constexpr double toolBarHeight = ColTool::handleHeight;
    static constexpr double selectedBottomMargin = 14;

    struct Model
    {
        QList<QStringList> rows;
        std::optional<QStringList> colAlign;
        QList<double> widths; // per column, then the row-tool column
        bool isSelected = false;
        bool hasHeader = false;
    };

    struct Callbacks
    {
        std::function<void(const QString&, int, int)> onChange; // value, row (index), column
        std::function<void(int, bool)> addRow;
        std::function<void(int)> removeRow;
        std::function<void(int, bool)> addCol;
        std::function<void(int)> removeCol;
        std::function<void(int, const QString&)> changeColAlign;
        std::function<void(std::optional<int>, std::optional<double>, bool)> changeTdWidth;
        std::function<void()> changeTableHeader;
        std::function<void()> onClickCb;
        std::function<void(bool)> onFocusChangeCb;
        std::function<void(double)> onScrollerChange;
    };

    explicit Editable(QGraphicsItem* parent = nullptr);
    ~Editable() override;

    void setModel(const Model& model, const EditableStyle& style);
    void setCallbacks(Callbacks callbacks);
    // The box the grid is seen through.
    void setViewportSize(const QSizeF& size);

    // rowCount and columnCount of the last build (the column count stays when row 0 is empty).
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    bool isSelected() const { return m_model.isSelected; }
    double scrollOffset() const { return m_scroll; }
    double maxScrollOffset() const;
    void setScrollOffset(double offset);
    // The grid's own width (tools, cells and border).
    double contentWidth() const;
    // Where the cells of the rows start, and the body's top (grid coordinates, unscrolled).
    double cellsLeft() const;
    double bodyTop() const;

    RowBuilder* cell(int row, int column) const;
    // -1: the corner entry.
    ColTool* colTool(int index) const;
    RowTool* rowTool(int row) const;
    // Tab / Shift+Tab in the cell at (row, column): the next or previous cell is edited.
    void stepEditing(int row, int column, bool forward);
    // The cell being edited, or null.
    RowBuilder* editingCell() const;

    QRectF boundingRect() const override { return QRectF(QPointF(), m_viewport); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    class Content;
    class Band;
    class ScrollBar;
    void rebuild();
    double columnWidth(int column) const;

    Model m_model;
    EditableStyle m_style;
    Callbacks m_callbacks;
    QSizeF m_viewport;
    int m_rowCount = 0;
    int m_columnCount = 0;
    double m_scroll = 0;
    Content* m_content;
    ScrollBar* m_scrollBar;
    std::vector<std::vector<RowBuilder*>> m_cells;
    // The cells' parents, Band::rows rows each.
    std::vector<Band*> m_bands;
    std::vector<ColTool*> m_colTools; // [0] is the corner
    std::vector<RowTool*> m_rowTools;
};
