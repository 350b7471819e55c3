#pragma once

#include "document_editor/box_component.h"
#include "editor/components/block_host.h"
#include "editor/components/editable/editable.h"
#include "editor/components/table_layout.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class BlockHost;

namespace blocks {

// The operations of the table builder, each a change of the node followed by the document's
// change callback (in-place changes notify the node, so the block shows them at once).
struct TableCallbacks
{
    std::function<void()> onClickCb;
    std::function<void(bool)> onFocusChangeCb;
    std::function<void(const QString&, int, int)> onChange; // value, row (index), column (colIndex)
    std::function<void(int, bool)> addRow;
    std::function<void(int)> removeRow;
    std::function<void(int, bool)> addCol;
    std::function<void(int)> removeCol;
    std::function<void(int, const QString&)> changeColAlign;
    std::function<void(const QList<double>&)> changeTdWidth;
    std::function<void()> changeTableHeader;
};

// The view of a table block (a block without text: it answers for the node through BoxComponent).
//
// It decides the pixel width of every column (from the stored widths, else an even split of the
// inner width; recomputed only when the column count changes), the block's height, the scroll
// shadows and the blinking block caret, and hosts the grid (Editable) with its tools. A column
// drag changes only the view's widths until it ends; then the builder stores them once.
class TableComponent : public BoxComponent
{
public:
    static inline int blinkMs = 600;
    static inline int selectDelayMs = 100;

    TableComponent(const ComponentContext& context, std::shared_ptr<BlockHost> host);
    ~TableComponent() override;

    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    QSizeF size() const override { return m_size; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // --- State and parts (tests, tools) ---
    Editable& grid() const { return *m_grid; }
    const QList<double>& widths() const { return m_widths; }
    double totalWidth() const { return m_totalWidth; }
    int columnCount() const { return m_columnCount; }
    int rowCount() const { return m_rowCount; }
    double availableWidth() const { return m_available; }
    double scrollOffset() const { return m_scrollOffset; }
    TableShadows shadows() const { return m_shadows; }
    bool isSelected() const { return m_selected; }
    bool caretVisible() const { return m_caretVisible; }
    bool cellFocused() const { return m_cellFocused; }
    bool isBlinking() const { return m_blink.isActive(); }

    // The view's own operations handed to the grid.
    void changeTdWidth(std::optional<int> index, std::optional<double> newWidth, bool isEnd);
    void onFocusChangeCb(bool focused);
    void onScrollerChange(double offset);

private:
    void apply(const ComponentContext& context);
    void rebuildGrid();
    void updateBlink();

    std::shared_ptr<BlockHost> m_host;
    TableCallbacks m_callbacks;
    QObject m_receiver;
    QTimer m_blink;
    Editable* m_grid;

    // From the node and the context, per build.
    QList<QStringList> m_rows;
    std::optional<QStringList> m_colAlign;
    std::optional<QList<int>> m_colWidth;
    bool m_hasHeader = false;
    bool m_isRight = true;
    bool m_selected = false;
    QColor m_selectionColor;
    EditableStyle m_style;
    QColor m_surface;
    QColor m_shadowColor;
    std::optional<TablePageMetrics> m_metrics;

    // The view's state, kept across builds.
    QList<double> m_widths;
    int m_columnCount = 0;
    int m_rowCount = 0;
    double m_totalWidth = 0;
    double m_scrollOffset = 0;
    TableShadows m_shadows;
    bool m_caretVisible = false;
    bool m_cellFocused = false;
    double m_available = 0;
    QSizeF m_size;
};

// The table view of a TableNode, or nullptr for any other node. A node without rows gets one row
// of one empty cell first.
[[nodiscard]] std::unique_ptr<BlockView> tableNodeBuilder(const ComponentContext& context,
                                                          const std::shared_ptr<BlockHost>& host);

[[nodiscard]] TableCallbacks tableCallbacksFor(const ComponentContext& context, const std::shared_ptr<BlockHost>& host);

} // namespace blocks
