#pragma once

#include "document/document_position.h"
#include "document/document_selection.h"
#include "document_editor/document_gesture_system.h"
#include "document_editor/drag_handle_auto_scroller.h"
#include "document_editor/fling_scroller.h"
#include "document_editor/layer_link.h"
#include "document_editor/scroll_listener.h"
#include "document_editor/scrollable_document.h"
#include "document_editor/velocity_tracker.h"

#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QPointer>
#include <optional>

class BlockEditor;
class DefaultDocumentLayout;
class DocumentComposer;
class DocumentGestureEditingController;
class DocumentTouchEditingControls;
class MutableDocument;
class QTouchEvent;

// What the Android and iOS touch modes share: one pointer at a time, from touch events on the
// editor item or from the mouse (a mouse press counts as a finger), turned into positions of the
// document; the selection steps of the gestures; the toolbar's anchors next to the selection;
// scrolling the page by dragging it (with a fling at release); the handle auto-scroller; focus.
//
// The editor accepts touch events while a touch mode is built, so the view hands it touches
// instead of mouse events made up from them.
class DocumentTouchInteractor : public DocumentGestureSystem {
    Q_OBJECT

public:
    static constexpr double toolbarGap = 24;
    static constexpr double touchSlop = 18;

    explicit DocumentTouchInteractor(BlockEditor& editor);
    ~DocumentTouchInteractor() override;

    BlockEditor& editor() const { return m_editor; }
    const ScrollableDocument& document() const { return m_document; }
    LayerLink& documentLink() { return m_documentLink; }
    LayerLink& focalPointLink() { return m_focalPointLink; }
    DragHandleAutoScroller& handleAutoScroller() { return m_autoScroller; }
    FlingScroller& flingScroller() { return m_fling; }
    virtual DocumentGestureEditingController& editingController() = 0;
    // The overlay, while the editor has focus.
    virtual DocumentTouchEditingControls* overlay() const = 0;
    // Whether a selection handle is being dragged.
    virtual bool isDraggingHandle() const = 0;

    // The toolbar's anchors for a selection box in global points: 24 above its top centre (kept
    // between 24 and height - 24) and 24 below its bottom centre.
    struct ToolbarAnchors {
        QPointF top;
        QPointF bottom;
        friend bool operator==(const ToolbarAnchors&, const ToolbarAnchors&) = default;
    };
    [[nodiscard]] static ToolbarAnchors toolbarAnchorsFor(const QRectF& selectionBox, double height);

    // DocumentGestureSystem
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent*) override {}
    bool editorEvent(QEvent* event) override;

protected:
    // A pointer event: the point in the editor item's coordinates ("box") and in global points.
    struct Pointer {
        QPointF box;
        QPointF global;
        qint64 time = 0;
    };
    virtual void pointerDown(const Pointer& pointer) = 0;
    virtual void pointerMove(const Pointer& pointer) = 0;
    virtual void pointerUp(const Pointer& pointer) = 0;
    virtual void pointerCancel() = 0;
    virtual void focusChanged(bool focused) = 0;
    // The page scrolled (by any means), or its view was resized.
    virtual void scrolled() {}
    virtual void viewportResized() {}

    DocumentComposer& composer() const;
    MutableDocument& mutableDocument() const;
    DefaultDocumentLayout* layout() const;
    qint64 now() const { return m_clock.elapsed(); }
    bool hasFocus() const;
    void requestFocus();

    // Steps shared by the gestures.
    std::optional<DocumentPosition> positionAt(const QPointF& boxPoint) const;
    QPointF boxToDocument(const QPointF& boxPoint) const;
    // The caret rectangle of a position (document coordinates), or none.
    std::optional<QRectF> caretRect(const DocumentPosition& position) const;
    void selectPosition(const DocumentPosition& position);
    bool selectWord(const DocumentPosition& position);
    bool selectParagraph(const DocumentPosition& position);
    void clearSelection();
    // Told after the gestures above set the selection (the Android mode notifies the pan notifier).
    virtual void selectionSetByGesture() {}
    // Moves the toolbar's anchors next to the selection, when the toolbar is visible.
    void positionToolbar();
    // Keeps the toolbar next to the selection while the page scrolls.
    void attachToolbarListener();

    // Dragging the page: start, move by a global delta, release with the tracker's velocity.
    void pageDragStart(const Pointer& pointer);
    void pageDragUpdate(const Pointer& pointer);
    void pageDragEnd(const Pointer& pointer);
    void pageDragCancel() { m_pageDragLast.reset(); }
    bool isDraggingPage() const { return m_pageDragLast.has_value(); }

    // The drag-selection listener: runs while a handle is dragged and the page scrolls.
    void attachDragListener(std::function<void()> callback);
    void detachDragListener() { m_dragListener.detach(); }

    // Hides an overlay and deletes it once back in the event loop (it may be handling an event
    // now); the subclass's destructor deletes overlays still waiting, before its controller goes.
    void retireOverlay(QGraphicsObject* overlay);
    void deleteRetiredOverlays();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void touchEvent(QTouchEvent* event);

    BlockEditor& m_editor;
    LayerLink m_documentLink;
    LayerLink m_focalPointLink;
    ScrollableDocument m_document;
    DragHandleAutoScroller m_autoScroller;
    FlingScroller m_fling;
    VelocityTracker m_velocity;
    ScrollListener m_toolbarListener;
    ScrollListener m_dragListener;
    QElapsedTimer m_clock;
    std::optional<int> m_touchId;
    bool m_mouseDown = false;
    std::optional<QPointF> m_pageDragLast;
    QList<QPointer<QGraphicsObject>> m_retired;
    QPointer<QWidget> m_viewport;
};
