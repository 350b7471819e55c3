/*
 * Looks up the editor's layout, view and scroll controller anew on each call and converts points
 * between them. Nothing is cached, so a replaced layout or view is picked up by the next call.
 * Conversions between document and global points go through the scene, and without a view the
 * scene and global spaces are the same.
 */
#include "document_editor/scrollable_document.h"

#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/scroll_controller.h"

#include <QGraphicsScene>
#include <QGraphicsView>

ScrollableDocument::ScrollableDocument(BlockEditor& editor, LayerLink& documentLink)
    : m_editor(editor), m_documentLink(documentLink)
{
    // Called for its side effect: followers of the link have a leader from the start.
    layout();
}

DefaultDocumentLayout* ScrollableDocument::layout() const
{
    DefaultDocumentLayout* current = m_editor.layout();
    // The leader is set only when the layout differs, so frequent calls from the conversions don't
    // set it again. Because of this step, even a const conversion can change the link.
    if (m_documentLink.leader() != current)
        m_documentLink.setLeader(current);
    return current;
}

QGraphicsView* ScrollableDocument::view() const
{
    QGraphicsScene* scene = m_editor.scene();
    if (!scene)
        return nullptr;
    const QList<QGraphicsView*> views = scene->views();
    return views.isEmpty() ? nullptr : views.first();
}

ScrollController* ScrollableDocument::scrollController() const { return m_editor.scrollController(); }

double ScrollableDocument::scrollOffset() const
{
    ScrollController* scroll = scrollController();
    return scroll ? scroll->offset() : 0.0;
}

// The vertical scale of the view's transform; a zero or negative one counts as 1, so callers can
// divide by the result.
double ScrollableDocument::zoom() const
{
    QGraphicsView* v = view();
    const double scale = v ? v->transform().m22() : 1.0;
    return scale > 0 ? scale : 1.0;
}

// Falls back from the view's viewport to the editor's width with the scroll controller's height,
// then to the bounds of the editor's shape.
QSizeF ScrollableDocument::viewportSize() const
{
    if (QGraphicsView* v = view())
        return v->viewport()->size();
    if (ScrollController* scroll = scrollController())
        return QSizeF(m_editor.boundingRect().width(), scroll->viewportHeight());
    return m_editor.shape().boundingRect().size();
}

// The viewport transform covers both zoom and scrolling: at scale 2, scrolled down by 100, scene y
// 80 maps to 60.
QPointF ScrollableDocument::sceneToGlobal(const QPointF& point) const
{
    QGraphicsView* v = view();
    return v ? v->viewportTransform().map(point) : point;
}

QPointF ScrollableDocument::globalToScene(const QPointF& point) const
{
    QGraphicsView* v = view();
    return v ? v->viewportTransform().inverted().map(point) : point;
}

QPointF ScrollableDocument::globalToDocument(const QPointF& point) const
{
    DefaultDocumentLayout* l = layout();
    const QPointF scenePoint = globalToScene(point);
    return l ? l->mapFromScene(scenePoint) : scenePoint;
}

QPointF ScrollableDocument::documentToGlobal(const QPointF& point) const
{
    DefaultDocumentLayout* l = layout();
    return sceneToGlobal(l ? l->mapToScene(point) : point);
}

QPointF ScrollableDocument::globalToItem(const QGraphicsItem* item, const QPointF& point) const
{
    const QPointF scenePoint = globalToScene(point);
    return item ? item->mapFromScene(scenePoint) : scenePoint;
}
