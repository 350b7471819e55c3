/*
 * Shows a table node as a graphics item with an editable grid inside and an overlay on top for
 * scroll shadows and the caret. Each context update copies the node's data into the component,
 * rebuilds the callbacks and lays out again if a width is known. Edits travel the other way: the
 * grid calls the component, which forwards to callbacks that change the node and report the
 * change. Column widths under drag stay in the component until the drag ends. Selection, cell
 * focus and scroll offset together decide what the overlay shows and whether the caret blinks.
 */
#include "editor/components/table_component.h"

#include "document/binary_node_position.h"
#include "document/edit_context.h"
#include "document/table_node.h"
#include "document_editor/component_styles.h"
#include "editor/components/block_host.h"
#include "editor/components/block_view_support.h"
#include "editor/components/table_operations.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <numeric>

namespace blocks {

namespace {

// Above the grid: the scroll shadows and the block caret's border.
class TableOverlay : public QGraphicsItem
{
public:
    // Accepts no mouse buttons, so that presses on the overlay, which covers the whole block,
    // still reach the grid below it.
    explicit TableOverlay(TableComponent* table) : QGraphicsItem(table), m_table(table)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(3);
    }
    void setState(const QSizeF& size, const TableShadows& shadows, bool selected, const QColor& surface,
                  const QColor& shadow)
    {
        // Drawn again only when something it shows changed (a keystroke in a cell changes none).
        if (size == m_size && shadows.overflow == m_shadows.overflow && shadows.left == m_shadows.left
            && shadows.right == m_shadows.right && selected == m_selected && surface == m_surface && shadow == m_shadow)
            return;
        // Qt needs this call before boundingRect() changes, and that rectangle is built from
        // m_size.
        if (size != m_size)
            prepareGeometryChange();
        m_size = size;
        m_shadows = shadows;
        m_selected = selected;
        m_surface = surface;
        m_shadow = shadow;
        update();
    }
    QRectF boundingRect() const override { return QRectF(QPointF(), m_size); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // A selected block keeps 24 pixels free above the strip and 16 below; otherwise it is 2 on
        // both sides. At height 104 the strip runs from 24 to 88 when selected and from 2 to 102
        // when not.
        const double height = m_selected ? m_size.height() - 40 : m_size.height() - 4;
        const double top = m_selected ? 24 : 2;
        auto strip = [&](double x, double inward) {
            // A one-pixel strip whose soft shadow falls toward the inside of the block.
            QLinearGradient fade(QPointF(x, 0), QPointF(x + 4 * inward, 0));
            // The end colour is the same shadow colour with alpha 0, so the fade changes in
            // opacity and not in hue.
            QColor dark = m_shadow;
            fade.setColorAt(0, dark);
            dark.setAlpha(0);
            fade.setColorAt(1, dark);
            // `inward` is 1 at the left edge and -1 at the right; a rectangle needs a positive
            // width, so the right glow starts 4 pixels before x.
            const QRectF glow = inward > 0 ? QRectF(x, top, 4, height) : QRectF(x - 4, top, 4, height);
            painter->fillRect(glow, fade);
            painter->fillRect(QRectF(x, top, 1, height), m_surface);
        };
        if (m_shadows.left)
            strip(1, 1);
        if (m_shadows.right)
            strip(m_size.width() - 2, -1);
        if (m_table->isSelected() && m_table->caretVisible()) {
            // The caret is a one-pixel line over the full height, at the right or left edge
            // according to the node's side.
            const double x = m_right ? m_size.width() - 1 : 0;
            painter->fillRect(QRectF(x, 0, 1, m_size.height()), m_surface);
        }
    }
    void setRight(bool right) { m_right = right; }

private:
    TableComponent* m_table;
    QSizeF m_size;
    TableShadows m_shadows;
    bool m_selected = false;
    bool m_right = true;
    QColor m_surface;
    QColor m_shadow;
};

// Looks among the direct children, where the constructor puts the overlay. Callers check for null.
TableOverlay* overlayOf(const TableComponent* table)
{
    for (QGraphicsItem* child : table->childItems())
        if (auto* overlay = dynamic_cast<TableOverlay*>(child))
            return overlay;
    return nullptr;
}

} // namespace

// The context must hold a table node, as its id is read without a check. The callbacks hold the
// node weakly and do nothing once it is gone. The document is held as a plain pointer, so it must
// outlive their use. Whether the block is selected is fixed here, which is why apply() builds a
// new set for each context.
TableCallbacks tableCallbacksFor(const ComponentContext& context, const std::shared_ptr<BlockHost>& host)
{
    const auto node = nodeAs<TableNode>(context.documentNode);
    std::weak_ptr<TableNode> weak = node;
    const MutableDocument* document = &context.document;
    const bool selected = context.nodeSelection.has_value();
    const QString id = node->id();
    TableCallbacks callbacks;
    // In-place changes notify the node (the block redraws at once) and run the change callback.
    auto edit = [weak, document](const std::function<void(TableNode&)>& change) {
        if (const auto table = weak.lock()) {
            change(*table);
            notifyNodeChanged(*table, document);
        }
    };
    // Setter changes notify by themselves; the change callback runs after them.
    auto set = [weak, document](const std::function<void(TableNode&)>& change) {
        if (const auto table = weak.lock()) {
            change(*table);
            runDocumentChangeCallback(document);
        }
    };
    callbacks.onClickCb = [host, id, selected] {
        // A block that is already selected needs no new selection, and setting one would replace
        // the current one.
        if (selected)
            return;
        QTimer::singleShot(TableComponent::selectDelayMs, qApp, [host, id] {
            EditContext* editContext = host->editContext();
            // The delay leaves time for the editor to go away or the node to be deleted, so both
            // are looked up again by id when the timer fires.
            if (!editContext || !editContext->editor().document().getNodeById(id))
                return;
            editContext->composer().setSelection(
                DocumentSelection::collapsed(DocumentPosition(id, BinaryNodePosition::included())));
        });
    };
    callbacks.onFocusChangeCb = [host](bool focused) { host->setTableInputFocus(focused); };
    callbacks.onChange = [edit](const QString& value, int row, int column) {
        edit([&](TableNode& t) { tableChangeCell(t, row, column, value); });
    };
    callbacks.addRow = [edit](int index, bool isPre) { edit([&](TableNode& t) { tableAddRow(t, index, isPre); }); };
    callbacks.removeRow = [edit](int index) { edit([&](TableNode& t) { tableRemoveRow(t, index); }); };
    callbacks.addCol = [edit](int index, bool isPre) { edit([&](TableNode& t) { tableAddCol(t, index, isPre); }); };
    callbacks.removeCol = [edit](int index) { edit([&](TableNode& t) { tableRemoveCol(t, index); }); };
    callbacks.changeColAlign = [edit](int index, const QString& align) {
        edit([&](TableNode& t) { tableChangeColAlign(t, index, align); });
    };
    // Uses `set`, not `edit`: this setter notifies by itself, and `edit` would notify a second
    // time.
    callbacks.changeTdWidth = [set](const QList<double>& widths) {
        set([&](TableNode& t) { tableChangeTdWidth(t, widths); });
    };
    callbacks.changeTableHeader = [set] { set([](TableNode& t) { tableChangeHeader(t); }); };
    return callbacks;
}

TableComponent::TableComponent(const ComponentContext& context, std::shared_ptr<BlockHost> host)
    : BoxComponent(context.componentKey, nullptr), m_host(std::move(host)), m_grid(new Editable(this))
{
    // Qt skips paint() for an item with this flag, and the selection colour is drawn there.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
    new TableOverlay(this);
    // One pixel from the left and two from the top; rebuildGrid() takes the matching amounts off
    // the viewport size.
    m_grid->setPos(1, 2);
    m_blink.setInterval(blinkMs);
    // The blink flips a flag that the overlay reads while painting, so the overlay must be redrawn
    // on each tick.
    QObject::connect(&m_blink, &QTimer::timeout, &m_receiver, [this] {
        m_caretVisible = !m_caretVisible;
        if (TableOverlay* overlay = overlayOf(this))
            overlay->update();
        update();
    });
    // These wrappers look up m_callbacks at the time of the call. apply() can therefore replace
    // the callbacks without touching the grid, and an unset one is skipped.
    Editable::Callbacks grid;
    grid.onChange = [this](const QString& value, int row, int column) {
        if (m_callbacks.onChange)
            m_callbacks.onChange(value, row, column);
    };
    grid.addRow = [this](int index, bool isPre) {
        if (m_callbacks.addRow)
            m_callbacks.addRow(index, isPre);
    };
    grid.removeRow = [this](int index) {
        if (m_callbacks.removeRow)
            m_callbacks.removeRow(index);
    };
    grid.addCol = [this](int index, bool isPre) {
        if (m_callbacks.addCol)
            m_callbacks.addCol(index, isPre);
    };
    grid.removeCol = [this](int index) {
        if (m_callbacks.removeCol)
            m_callbacks.removeCol(index);
    };
    grid.changeColAlign = [this](int index, const QString& align) {
        if (m_callbacks.changeColAlign)
            m_callbacks.changeColAlign(index, align);
    };
    // Width changes stop at the component first, which keeps its own widths during a drag.
    grid.changeTdWidth = [this](std::optional<int> index, std::optional<double> width, bool isEnd) {
        changeTdWidth(index, width, isEnd);
    };
    grid.changeTableHeader = [this] {
        if (m_callbacks.changeTableHeader)
            m_callbacks.changeTableHeader();
    };
    grid.onClickCb = [this] {
        if (m_callbacks.onClickCb)
            m_callbacks.onClickCb();
    };
    grid.onFocusChangeCb = [this](bool focused) { onFocusChangeCb(focused); };
    grid.onScrollerChange = [this](double offset) { onScrollerChange(offset); };
    m_grid->setCallbacks(std::move(grid));
    // Comes last because it uses the overlay, the grid and the grid's callbacks.
    apply(context);
}

TableComponent::~TableComponent()
{
    m_blink.stop();
    // The cells go first, so their last focus report reaches a living view.
    delete m_grid;
    m_grid = nullptr;
    // If the grid's deletion did not report the loss of focus, it is reported here, so the host is
    // not left believing that a cell of this table has it.
    if (m_cellFocused && m_callbacks.onFocusChangeCb)
        m_callbacks.onFocusChangeCb(false);
}

// False tells the caller that this view cannot show the node; nothing has been changed then.
bool TableComponent::updateContext(const ComponentContext& context)
{
    if (!nodeAs<TableNode>(context.documentNode))
        return false;
    apply(context);
    return true;
}

void TableComponent::apply(const ComponentContext& context)
{
    const auto node = nodeAs<TableNode>(context.documentNode);
    m_callbacks = tableCallbacksFor(context, m_host);
    // The old values are kept before they are overwritten, to decide at the end whether the
    // selection background needs a repaint.
    const bool wasSelected = m_selected;
    const QColor wasSelectionColor = m_selectionColor;
    m_rows = node->rows();
    m_colAlign = node->colAlign();
    m_colWidth = node->colWidth();
    m_hasHeader = node->hasHeader();
    m_isRight = node->isRight();
    m_selected = context.nodeSelection.has_value();
    m_selectionColor = requireSelectionStyle(context, "tableNodeBuilder").selectionColor;
    m_metrics = m_host->tablePageMetrics();
    const ThemePalette theme = m_host->themePalette();
    m_surface = theme.surface;
    // Theme colours that may be unset get a fallback here, so the overlay and the grid receive a
    // usable colour.
    m_shadowColor = theme.shadow.isValid() ? theme.shadow : QColor(Qt::black);
    EditableStyle style;
    style.border = theme.surface;
    style.headerBackground = theme.onInverseSurface.isValid() ? theme.onInverseSurface : theme.surface;
    style.cellBackground = theme.secondary;
    style.rowTool = m_selectionColor;
    style.headerText = theme.surface;
    style.cellText = theme.onSurface;
    style.toolBase = theme.outline;
    style.toolHover = theme.primary;
    style.menuBackground = theme.onSecondary.isValid() ? theme.onSecondary : QColor(Qt::white);
    style.menuIcon = theme.surface;
    m_style = style;
    if (TableOverlay* overlay = overlayOf(this))
        overlay->setRight(m_isRight);
    // Needs the new m_selected, so it follows the copying above.
    updateBlink();
    // Before the first layout there is no width, and layoutToWidth() will build the grid when it
    // comes. Afterwards the same width is used again, to take in new rows and height.
    if (m_size.width() > 0)
        layoutToWidth(m_size.width());
    // The block itself paints only the selection; the cells redraw themselves when they change.
    if (m_selected != wasSelected || m_selectionColor != wasSelectionColor)
        update();
}

void TableComponent::layoutToWidth(double width)
{
    // A change of the block's size redraws the whole table (every cell); a keystroke in a cell
    // keeps the size, and only that cell is drawn again.
    const QSizeF before = m_size;
    // With page metrics the room for columns comes from the page, not from the width given; that
    // width still sets the block's own size.
    m_available = m_metrics ? tableAvailableWidth(m_metrics->contentWidth, m_metrics->pageWidth, m_metrics->sideBarShown,
                                                  m_metrics->deviceType)
                            : width;
    const double inner = tableInnerWidth(m_available);
    m_rowCount = int(m_rows.size());
    // The first row stands for all rows; no rows means no columns.
    const int columns = m_rows.isEmpty() ? 0 : int(m_rows.first().size());
    bool due = false;
    if (columns != m_columnCount) {
        m_columnCount = columns;
        due = true;
    }
    // Widths are worked out again when the column count changes or there are none yet. Otherwise
    // the current ones stay, so a redraw in the middle of a drag does not throw away the dragged
    // width.
    if (due || m_widths.isEmpty())
        m_widths = tableColumnWidths(m_columnCount, m_colWidth, inner);
    m_totalWidth = std::accumulate(m_widths.cbegin(), m_widths.cend(), 0.0);
    const QSizeF size(width, tableBlockHeight(m_rowCount, m_selected));
    // Must come before m_size is assigned, for the same reason as in the overlay.
    if (size != before)
        prepareGeometryChange();
    m_size = size;
    rebuildGrid();
}

void TableComponent::rebuildGrid()
{
    const double inner = tableInnerWidth(m_available);
    Editable::Model model;
    model.rows = m_rows;
    model.colAlign = m_colAlign;
    model.widths = m_widths;
    model.isSelected = m_selected;
    model.hasHeader = m_hasHeader;
    // A block of 300 by 100 gives a viewport of 299 by 96: 1 pixel off the left, 2 off the top and
    // 2 off the bottom. The lower bound of 0 covers a block smaller than that.
    m_grid->setViewportSize(QSizeF(qMax(0.0, m_size.width() - 1), qMax(0.0, m_size.height() - 4)));
    m_grid->setModel(model, m_style);
    // Read back after the model is set, so the shadows follow the offset the grid really has with
    // the new size and widths.
    m_scrollOffset = m_grid->scrollOffset();
    m_shadows = tableShadows(m_totalWidth, inner, m_scrollOffset, m_selected);
    if (TableOverlay* overlay = overlayOf(this))
        overlay->setState(m_size, m_shadows, m_selected, m_surface, m_shadowColor);
}

// Works in two steps. With index and width it changes the local widths and redraws: {100, 100,
// 100} with index 1 and 140 becomes {100, 140, 100}, total 340. It then returns, even if isEnd is
// set. A call with isEnd that lacks either one stores the whole list in the node. An index out of
// range is ignored.
void TableComponent::changeTdWidth(std::optional<int> index, std::optional<double> newWidth, bool isEnd)
{
    if (index && newWidth) {
        if (*index >= 0 && *index < m_widths.size()) {
            m_widths[*index] = *newWidth;
            m_totalWidth = std::accumulate(m_widths.cbegin(), m_widths.cend(), 0.0);
            rebuildGrid();
        }
        return;
    }
    if (isEnd && m_callbacks.changeTdWidth)
        m_callbacks.changeTdWidth(m_widths);
}

void TableComponent::onFocusChangeCb(bool focused)
{
    // Set before updateBlink(), which reads it.
    m_cellFocused = focused;
    updateBlink();
    update();
    if (m_callbacks.onFocusChangeCb)
        m_callbacks.onFocusChangeCb(focused);
}

// Scrolling moves the content without changing the model, so the shadows are worked out again and
// the grid is not rebuilt.
void TableComponent::onScrollerChange(double offset)
{
    m_scrollOffset = offset;
    m_shadows = tableShadows(m_totalWidth, tableInnerWidth(m_available), m_scrollOffset, m_selected);
    if (TableOverlay* overlay = overlayOf(this))
        overlay->setState(m_size, m_shadows, m_selected, m_surface, m_shadowColor);
    update();
}

// The caret blinks while the block is selected and no cell has focus. A timer that is already
// running is left alone, since starting it again would stretch the current phase on each context
// update.
void TableComponent::updateBlink()
{
    if (m_cellFocused || !m_selected) {
        m_blink.stop(); // the blink phase stays as it was
        return;
    }
    if (!m_blink.isActive())
        m_blink.start();
}

// Child items are drawn after their parent, so this colour lies behind the grid.
void TableComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_selected && m_selectionColor.isValid())
        painter->fillRect(QRectF(QPointF(), m_size), m_selectionColor);
}

// Returns null for a node of another type. For a table, tableEnsureRow() gets the node before the
// component does, because the constructor already reads its rows.
std::unique_ptr<BlockView> tableNodeBuilder(const ComponentContext& context, const std::shared_ptr<BlockHost>& host)
{
    const auto node = nodeAs<TableNode>(context.documentNode);
    if (!node)
        return nullptr;
    tableEnsureRow(*node);
    return std::make_unique<TableComponent>(context, host);
}

} // namespace blocks
