/*
 * Lays out a table as graphics items and keeps them in step with a model. Content holds the tools
 * and the bands of cells and is moved sideways as one piece for scrolling, while the scroll bar is
 * a child of the grid itself and stays put. New callbacks, a new viewport size or a new model lead
 * to rebuild(), which reuses the existing items and adds or deletes at the ends; a change of cell
 * texts alone takes a shorter path in setModel(). Edits and tool actions leave through
 * m_callbacks, and Tab in a cell comes back to stepEditing().
 */
#include "editor/components/editable/editable.h"

#include "editor/components/table_layout.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>

// The scrolled part: paints the body's border; holds the tools and cells.
class Editable::Content : public QGraphicsItem
{
public:
    explicit Content(QGraphicsItem* parent) : QGraphicsItem(parent) { setAcceptedMouseButtons(Qt::NoButton); }
    void setBody(const QRectF& body, const QColor& color)
    {
        prepareGeometryChange();
        m_body = body;
        m_color = color;
    }
    // Slightly larger than the body, because the border's pen is centred on the edge of m_body and
    // half of it lies outside.
    QRectF boundingRect() const override { return m_body.adjusted(-1, -1, 1, 1); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (m_body.isEmpty())
            return;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(m_color, Editable::gridBorder));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_body);
    }

private:
    QRectF m_body;
    QColor m_color;
};

// The cells of a run of rows: a page repaint visits the cells of the bands in view only, so a table
// of thousands of cells costs a frame no more than the rows it shows.
class Editable::Band : public QGraphicsItem
{
public:
    static constexpr int rows = 32;
    explicit Band(QGraphicsItem* parent) : QGraphicsItem(parent)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        // Clipping to the band's shape tells the view that nothing of the cells shows outside it,
        // so it can skip a whole band that is out of sight. Cells must therefore lie within the
        // rectangle given to setRect().
        setFlag(ItemClipsChildrenToShape);
    }
    void setRect(const QRectF& rect)
    {
        if (rect == m_rect)
            return;
        prepareGeometryChange();
        m_rect = rect;
    }
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF m_rect;
};

// The sideways scroll bar under the body, shown while the grid is wider than its box.
class Editable::ScrollBar : public QGraphicsItem
{
public:
    explicit ScrollBar(Editable* grid) : QGraphicsItem(grid), m_grid(grid)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setZValue(2);
    }
    void setBar(const QRectF& bar)
    {
        prepareGeometryChange();
        m_bar = bar;
    }
    QRectF thumb() const
    {
        const double max = m_grid->maxScrollOffset();
        if (max <= 0)
            return QRectF();
        // The bar is as wide as the viewport, so total is the content width. With a bar of 300 and
        // a maximum offset of 300 the thumb is 300 * 300 / 600 = 150 long, and at offset 150 it
        // starts at 75. Very wide grids would shrink it to a few pixels, hence the minimum of 24.
        const double total = m_bar.width() + max;
        const double length = qMax(24.0, m_bar.width() * m_bar.width() / total);
        const double x = m_bar.left() + (m_bar.width() - length) * (m_grid->scrollOffset() / max);
        return QRectF(x, m_bar.top(), length, m_bar.height());
    }
    QRectF boundingRect() const override { return m_bar.adjusted(0, -3, 0, 3); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF t = thumb();
        if (t.isEmpty())
            return;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(127, 127, 127, 110));
        painter->drawRoundedRect(t, 2, 2);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (m_grid->maxScrollOffset() <= 0) {
            event->ignore();
            return;
        }
        m_from = event->scenePos().x();
        m_start = m_grid->scrollOffset();
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        // The pointer crosses the free track while the offset crosses its full range: with 150 of
        // track and a maximum of 300, a move of 75 scrolls by 150. The move is measured from the
        // press, so clamping at an end loses nothing when the pointer comes back. The minimum of 1
        // guards the division.
        const double travel = qMax(1.0, m_bar.width() - thumb().width());
        m_grid->setScrollOffset(m_start + (event->scenePos().x() - m_from) / travel * m_grid->maxScrollOffset());
    }

private:
    Editable* m_grid;
    QRectF m_bar;
    double m_from = 0;
    double m_start = 0;
};

Editable::Editable(QGraphicsItem* parent)
    : QGraphicsItem(parent), m_content(new Content(this)), m_scrollBar(new ScrollBar(this))
{
    setFlag(ItemClipsChildrenToShape);
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
}

Editable::~Editable() = default;

void Editable::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    // The tools and cells get their callbacks in rebuild(), so existing ones need it to learn the
    // new set.
    rebuild();
}

void Editable::setModel(const Model& model, const EditableStyle& style)
{
    // A keystroke in a cell changes one value: when nothing else changed, only the cells whose
    // text changed are set again, and the grid keeps its items where they are.
    const bool sameGrid = !m_cells.empty() && style == m_style && model.colAlign == m_model.colAlign
        && model.widths == m_model.widths && model.isSelected == m_model.isSelected
        && model.hasHeader == m_model.hasHeader && model.rows.size() == m_model.rows.size()
        && int(m_cells.size()) == m_rowCount && !model.rows.isEmpty()
        && model.rows.first().size() == m_model.rows.first().size();
    if (sameGrid) {
        for (int i = 0; i < m_rowCount; ++i) {
            const QStringList& values = model.rows.at(i);
            const QStringList& old = m_model.rows.at(i);
            // A row the edit did not touch still shares its values with the old model.
            if (values.constData() == old.constData() && values.size() == old.size())
                continue;
            for (int j = 0; j < int(m_cells[size_t(i)].size()); ++j) {
                QString value = j < values.size() ? values.at(j) : QString();
                if (value == (j < old.size() ? old.at(j) : QString()))
                    continue;
                m_cells[size_t(i)][size_t(j)]->setCell(value, tableCellAlignment(m_model.colAlign, j), columnWidth(j),
                                                       m_model.hasHeader, m_style);
            }
        }
        // Only after the loop, which compares against the old rows; the other fields are equal
        // already.
        m_model.rows = model.rows;
        return;
    }
    m_model = model;
    m_style = style;
    m_rowCount = int(model.rows.size());
    // With no rows, or an empty first row, the earlier column count stays, and with it the number
    // of column tools of a selected table.
    if (!model.rows.isEmpty() && !model.rows.first().isEmpty())
        m_columnCount = int(model.rows.first().size());
    rebuild();
}

void Editable::setViewportSize(const QSizeF& size)
{
    if (size == m_viewport)
        return;
    prepareGeometryChange();
    m_viewport = size;
    rebuild();
}

double Editable::columnWidth(int column) const
{
    // A model may carry fewer widths than columns; those left over are 40 wide.
    return column >= 0 && column < m_model.widths.size() ? m_model.widths.at(column) : 40.0;
}

double Editable::cellsLeft() const { return m_model.isSelected ? ColTool::cornerWidth : gridBorder; }

double Editable::bodyTop() const { return m_model.isSelected ? toolBarHeight : 0; }

double Editable::contentWidth() const
{
    double width = cellsLeft();
    for (int j = 0; j < m_columnCount; ++j)
        width += columnWidth(j);
    return width + gridBorder;
}

double Editable::maxScrollOffset() const { return qMax(0.0, contentWidth() - m_viewport.width()); }

void Editable::setScrollOffset(double offset)
{
    const double clamped = qBound(0.0, offset, maxScrollOffset());
    // Returning here when nothing moves also keeps onScrollerChange quiet, for instance when a
    // drag goes on past the end.
    if (clamped == m_scroll)
        return;
    m_scroll = clamped;
    m_content->setPos(-m_scroll, 0);
    m_scrollBar->update();
    if (m_callbacks.onScrollerChange)
        m_callbacks.onScrollerChange(m_scroll);
}

RowBuilder* Editable::cell(int row, int column) const
{
    if (row < 0 || row >= int(m_cells.size()) || column < 0 || column >= int(m_cells[size_t(row)].size()))
        return nullptr;
    return m_cells[size_t(row)][size_t(column)];
}

ColTool* Editable::colTool(int index) const
{
    // Slot 0 holds the corner tool with index -1, so column j is in slot j + 1.
    const int slot = index + 1;
    return slot >= 0 && slot < int(m_colTools.size()) ? m_colTools[size_t(slot)] : nullptr;
}

RowTool* Editable::rowTool(int row) const
{
    return row >= 0 && row < int(m_rowTools.size()) ? m_rowTools[size_t(row)] : nullptr;
}

void Editable::stepEditing(int row, int column, bool forward)
{
    // Row by row; the first and the last cell are the ends (no wrap).
    const int columns = m_columnCount;
    if (columns <= 0)
        return;
    // Cells are numbered row by row: with 3 columns, forward from row 1, column 2 gives 1 * 3 + 2
    // + 1 = 6, which is row 2, column 0. Backward from the first cell gives -1 and ends there.
    const int index = row * columns + column + (forward ? 1 : -1);
    if (index < 0 || index >= m_rowCount * columns)
        return;
    RowBuilder* target = cell(index / columns, index % columns);
    if (!target)
        return;
    // Scrolled sideways until the cell is in sight.
    const double left = target->pos().x();
    // The bands sit at the content's origin, so a cell's position counts from the content's left
    // edge, as m_scroll does.
    const double right = left + target->boundingRect().width();
    if (left < m_scroll)
        setScrollOffset(left - cellsLeft());
    else if (right > m_scroll + m_viewport.width())
        setScrollOffset(right - m_viewport.width() + gridBorder);
    target->editNow();
}

RowBuilder* Editable::editingCell() const
{
    for (const auto& row : m_cells)
        for (RowBuilder* cell : row)
            if (cell->isEditing())
                return cell;
    return nullptr;
}

// Brings the items to the counts and sizes in m_model. Surplus items go from the back, so the ones
// that stay keep the row and column they were made with. Bands are settled before cells are
// created, because a new cell needs its band as parent.
void Editable::rebuild()
{
    const bool selected = m_model.isSelected;
    const double left = cellsLeft();
    const double top = bodyTop();

    // Column tools: shown only while the table is selected.
    const size_t toolCount = selected ? size_t(m_columnCount) + 1 : 0;
    while (m_colTools.size() > toolCount) {
        delete m_colTools.back();
        m_colTools.pop_back();
    }
    while (m_colTools.size() < toolCount)
        m_colTools.push_back(new ColTool(int(m_colTools.size()) - 1, m_content));
    ColTool::Callbacks colCallbacks{m_callbacks.addCol, m_callbacks.changeColAlign, m_callbacks.changeTdWidth,
                                    m_callbacks.removeCol};
    // The corner takes the first 26 pixels, the same as cellsLeft() for a selected table, so each
    // column tool stands over its column.
    double x = 0;
    for (size_t k = 0; k < m_colTools.size(); ++k) {
        ColTool* tool = m_colTools[k];
        const double width = k == 0 ? ColTool::cornerWidth : columnWidth(int(k) - 1);
        tool->setTool(width, m_style);
        tool->setCallbacks(colCallbacks);
        tool->setPos(x, 0);
        x += width;
    }

    // Row tools.
    const size_t rowToolCount = selected ? size_t(m_rowCount) : 0;
    while (m_rowTools.size() > rowToolCount) {
        delete m_rowTools.back();
        m_rowTools.pop_back();
    }
    while (m_rowTools.size() < rowToolCount)
        m_rowTools.push_back(new RowTool(int(m_rowTools.size()), m_content));
    RowTool::Callbacks rowCallbacks{m_callbacks.addRow, m_callbacks.changeTableHeader, m_callbacks.removeRow};
    for (size_t i = 0; i < m_rowTools.size(); ++i) {
        RowTool* tool = m_rowTools[i];
        tool->setTool(m_model.hasHeader, m_style);
        tool->setCallbacks(rowCallbacks);
        tool->setPos(ColTool::cornerWidth - RowTool::width, top + double(i) * rowHeight);
    }

    // Cells: the same objects at the same row and column.
    const int rows = m_rowCount;
    const int columns = m_columnCount;
    while (int(m_cells.size()) > rows) {
        // The cells of dropped rows go before their bands: deleting a band deletes its child
        // cells, and the pointers in m_cells would be left dangling.
        for (RowBuilder* cell : m_cells.back())
            delete cell;
        m_cells.pop_back();
    }
    m_cells.resize(size_t(rows));
    // Rounded up: 70 rows need 3 bands, the last with 70 - 64 = 6 rows; 0 rows need none.
    const int bands = (rows + Band::rows - 1) / Band::rows;
    while (int(m_bands.size()) > bands) {
        delete m_bands.back();
        m_bands.pop_back();
    }
    while (int(m_bands.size()) < bands)
        m_bands.push_back(new Band(m_content));
    double cellsWidth = 0;
    for (int j = 0; j < columns; ++j)
        cellsWidth += columnWidth(j);
    for (int b = 0; b < bands; ++b) {
        const int first = b * Band::rows;
        const int count = qMin(Band::rows, rows - first);
        m_bands[size_t(b)]->setRect(QRectF(left, top + first * rowHeight, cellsWidth, count * rowHeight));
    }
    // Cells are descendants of this grid, so they do not outlive the captured this.
    RowBuilder::Callbacks cellCallbacks{m_callbacks.onChange, m_callbacks.onClickCb, m_callbacks.onFocusChangeCb,
                                        [this](int row, int column, bool forward) { stepEditing(row, column, forward); }};
    for (int i = 0; i < rows; ++i) {
        std::vector<RowBuilder*>& row = m_cells[size_t(i)];
        while (int(row.size()) > columns) {
            delete row.back();
            row.pop_back();
        }
        while (int(row.size()) < columns)
            row.push_back(new RowBuilder(i, int(row.size()), m_bands[size_t(i / Band::rows)]));
        const QStringList& values = m_model.rows.at(i);
        double cx = left;
        for (int j = 0; j < columns; ++j) {
            RowBuilder* cell = row[size_t(j)];
            cell->setCallbacks(cellCallbacks);
            cell->setCell(j < values.size() ? values.at(j) : QString(), tableCellAlignment(m_model.colAlign, j),
                          columnWidth(j), m_model.hasHeader, m_style);
            cell->setPos(cx, top + i * rowHeight);
            cx += columnWidth(j);
        }
    }

    // In a selected table the border also takes in the row tools, which stand directly left of the
    // cells.
    const double bodyLeft = selected ? ColTool::cornerWidth - RowTool::width : 0;
    const double bodyRight = contentWidth() - gridBorder;
    m_content->setBody(QRectF(bodyLeft, top, qMax(0.0, bodyRight - bodyLeft), rows * rowHeight), m_style.border);
    // A narrower table or a wider viewport can lower the maximum: an offset of 200 becomes 120
    // when only 120 is left. onScrollerChange is not called for this.
    m_scroll = qBound(0.0, m_scroll, maxScrollOffset());
    m_content->setPos(-m_scroll, 0);
    m_scrollBar->setBar(QRectF(0, top + rows * rowHeight + (selected ? 5 : 1), m_viewport.width(), 3));
    m_scrollBar->update();
}

void Editable::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void Editable::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    const bool sideways = event->orientation() == Qt::Horizontal || (event->modifiers() & Qt::ShiftModifier);
    if (!sideways || maxScrollOffset() <= 0) {
        // An ignored event travels on, which leaves a vertical turn, or a grid that fits, to
        // whatever scrolls around it.
        event->ignore();
        return;
    }
    // A wheel notch is usually a delta of 120 and so moves the grid by 60 pixels; a positive delta
    // scrolls towards the left.
    setScrollOffset(m_scroll - event->delta() / 2.0);
    event->accept();
}
