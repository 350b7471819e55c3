/*
 * Ties the canvas view's lifetime and size to this item, which draws nothing itself.
 */
#include "diagram_editor/diagram_editor.h"

#include "diagram_editor/diagram_editor_canvas.h"

DiagramEditor::DiagramEditor(DiagramEditorContext &context, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_context(context)
{
    setFlag(ItemHasNoContents);
    if (!m_context.canvasState().isInitialized) {
        m_context.policySet().initializeDiagramEditor();
        m_context.canvasState().isInitialized = true;
    }
    // Made after the policy set's initialization, since the canvas constructor already asks that
    // set for decorations.
    m_canvas = new DiagramEditorCanvas(*this);
}

DiagramEditor::~DiagramEditor()
{
    delete m_canvas; // before the context's records it observes can go away
    m_canvas = nullptr;
}

void DiagramEditor::setCanvasSize(QSizeF size)
{
    if (size == m_size)
        return;
    // Comes before m_size changes because boundingRect() reads it and the scene's index still
    // relies on the old bounds.
    prepareGeometryChange();
    m_size = size;
    m_canvas->canvasSizeChanged();
}

QRectF DiagramEditor::boundingRect() const
{
    return QRectF(QPointF(), m_size);
}

#include "moc_diagram_editor.cpp"
