#pragma once

#include "document_editor/layer_link.h"

#include <QPointF>
#include <QSizeF>

class BlockEditor;
class DefaultDocumentLayout;
class QGraphicsItem;
class QGraphicsView;
class ScrollController;

// The document page as the touch modes see it: the document layout as the leader of the
// `documentLink` (the caret and the handles follow it), inside the view whose scroll bars scroll
// it. It converts between the layout's coordinates ("document"), the scene and "global" points.
//
// Global points are the page view's viewport coordinates in view pixels: the space the overlay's
// toolbar and magnifier are placed in and that touch points arrive in. Without a view they are
// scene coordinates.
class ScrollableDocument {
public:
    ScrollableDocument(BlockEditor& editor, LayerLink& documentLink);

    BlockEditor& editor() const { return m_editor; }
    // The current layout; also makes it the leader of the document link.
    DefaultDocumentLayout* layout() const;
    // The first view that shows the editor, or none.
    QGraphicsView* view() const;
    ScrollController* scrollController() const;
    double scrollOffset() const;
    // The view's scale (1 without a view).
    double zoom() const;
    // The size of the visible page area (global).
    QSizeF viewportSize() const;

    QPointF sceneToGlobal(const QPointF& point) const;
    QPointF globalToScene(const QPointF& point) const;
    QPointF globalToDocument(const QPointF& point) const;
    QPointF documentToGlobal(const QPointF& point) const;
    // A global point in an item's coordinates.
    QPointF globalToItem(const QGraphicsItem* item, const QPointF& point) const;

private:
    BlockEditor& m_editor;
    LayerLink& m_documentLink;
};
