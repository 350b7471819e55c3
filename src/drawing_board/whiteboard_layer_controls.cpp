/*
 * Passes the workspace's drawing commands and queries on to the editor's drawing board. Each
 * method looks the board up anew through drawingBoardOf and keeps no pointer to it, so a board
 * that comes or goes between calls is noticed. Without a board the commands do nothing and the
 * queries give a fallback. Most calls go to the board's controller, but the tool choice goes
 * through its config.
 */
#include "drawing_board/whiteboard_layer_controls.h"

#include "drawing_board/drawing_board_layer.h"
#include "editor/page/editor_machine.h"

WhiteboardLayerControls::WhiteboardLayerControls(EditorMachine &editor)
    : m_editor(editor)
{
}

bool WhiteboardLayerControls::hasDrawingController() const
{
    return drawingBoardOf(m_editor) != nullptr;
}

// Without a board the base class answers, so callers still get its default name.
QString WhiteboardLayerControls::paintType() const
{
    if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
        return paintTypeName(board->controller().paintType());
    return LayerControls::paintType();
}

void WhiteboardLayerControls::setLastPen()
{
    if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
        board->controller().setLastPen();
}

LayerControls::Pen WhiteboardLayerControls::lastPen() const
{
    // Returned with its default values when there is no board.
    Pen pen;
    if (DrawingBoardLayer *board = drawingBoardOf(m_editor)) {
        const DrawingController &controller = board->controller();
        pen.paintType = paintTypeName(controller.lastPen());
        pen.thickness = controller.lastPenWeight();
        pen.color = controller.lastColor();
    }
    return pen;
}

void WhiteboardLayerControls::removeLastPen()
{
    if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
        board->controller().removeLastPen();
}

void WhiteboardLayerControls::setDrawTool(const QString &paintType, double thickness)
{
    DrawingBoardLayer *board = drawingBoardOf(m_editor);
    // An unknown name leaves the current tool and thickness untouched.
    const std::optional<PaintType> type = paintTypeFromName(paintType);
    if (!board || !type)
        return;
    DrawConfig::Change change;
    change.paintType = *type;
    change.thickness = thickness;
    board->config().set(change);
}

void WhiteboardLayerControls::setDrawColor(const QColor &color, bool isPen)
{
    if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
        board->controller().setColor(color, isPen);
}

void WhiteboardLayerControls::drawUndo()
{
    if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
        board->controller().undo();
}

void WhiteboardLayerControls::drawRedo()
{
    if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
        board->controller().redo();
}
