#pragma once

#include "document_editor/block_drop_rules.h"

#include <QGraphicsObject>
#include <QTimer>
#include <functional>

class DefaultDocumentLayout;
class DocumentComposer;

// The tools beside the block that holds the selection's base: a drag handle (a tap opens the
// width slider of a grouped block, a 500-ms press starts dragging the block), an add button
// (runs the layout's add callback) and the width slider (1 to 6). While a block is dragged every
// block offers drop targets: its body (below its row), a 40-px strip at its left and right edge
// (beside it in its row), and the top strip of the first block (to the top); the hovered one shows
// a 6-px green line. Lives above the layout, in its coordinates.
class BlockTools : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr int longPressMs = 500;
    static constexpr double stripWidth = 40;
    static constexpr double topStripHeight = 6;

    enum class DropKind { none, body, left, right, top };
    struct DropTarget {
        DropKind kind = DropKind::none;
        int index = -1;
        friend bool operator==(const DropTarget&, const DropTarget&) = default;
    };

    BlockTools(DefaultDocumentLayout* layout, DocumentComposer* composer, QGraphicsItem* parent = nullptr);
    ~BlockTools() override;

    // Follows the selection's base and the layout. A base block that is not laid out yet (the
    // caret after a long paste) is followed once the current event is over, so an edit never
    // waits for the layout of every block above it.
    void refresh();
    // The drop target under a point of the layout (what a drag there would do).
    [[nodiscard]] DropTarget dropTargetAt(const QPointF& point) const;
    void setRandom(std::function<int()> random) { m_random = std::move(random); }

    // The drag, as the handle runs it (public for tests).
    void startDrag(const QString& nodeId, const QPointF& point);
    void dragMove(const QPointF& point);
    void drop(const QPointF& point);
    void cancelDrag();
    bool isDragging() const { return m_dragging; }
    const WidthSliderState& sliderState() const { return m_slider; }
    // A tap on the handle.
    void tapHandle();
    void moveSlider(double value);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    class Handle;
    class AddButton;
    class Slider;
    int baseIndex() const;
    QString baseNodeId() const;
    // Takes the bounds that belong to the drag state and the layout's size, telling the scene
    // first.
    void followBounds();

    DefaultDocumentLayout* m_layout;
    DocumentComposer* m_composer;
    Handle* m_handle = nullptr;
    AddButton* m_add = nullptr;
    Slider* m_sliderItem = nullptr;
    WidthSliderState m_slider;
    bool m_dragging = false;
    // The drag state the handle was last drawn for (it draws nothing while a drag runs).
    bool m_handleDrawnDragging = false;
    QString m_draggedId;
    DropTarget m_hovered;
    QPointF m_pointer;
    std::function<int()> m_random;
    // The layout's box while a drag runs, else nothing.
    QRectF m_bounds;
    QTimer m_laterRefresh;
    bool m_refreshingLater = false;
};
