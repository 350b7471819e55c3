#pragma once

#include "diagram_editor/canvas_context/diagram_editor_context.h"

#include <QGraphicsObject>
#include <QSizeF>

class DiagramEditorCanvas;

// A diagram canvas as a layer of a scene: the entry point that shows one DiagramEditorContext.
// The first DiagramEditor made for a context runs the policy set's initializeDiagramEditor();
// later ones for the same context do not. It holds the canvas view, which draws the context's
// model and sends pointer input to its policy set. The scene's view supplies zoom and scrolling.
class DiagramEditor : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit DiagramEditor(DiagramEditorContext &context, QGraphicsItem *parent = nullptr);
    ~DiagramEditor() override;

    [[nodiscard]] DiagramEditorContext &context() { return m_context; }
    [[nodiscard]] CanvasModel &canvasModel() { return m_context.canvasModel(); }
    [[nodiscard]] CanvasState &canvasState() { return m_context.canvasState(); }
    [[nodiscard]] PolicySet &policySet() { return m_context.policySet(); }
    [[nodiscard]] DiagramEditorCanvas &canvas() { return *m_canvas; }

    // The area the canvas fills (and clips to), in canvas pixels.
    void setCanvasSize(QSizeF size);
    [[nodiscard]] QSizeF canvasSize() const { return m_size; }

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    DiagramEditorContext &m_context;
    QSizeF m_size{800, 600};
    DiagramEditorCanvas *m_canvas = nullptr; // a child item
};
