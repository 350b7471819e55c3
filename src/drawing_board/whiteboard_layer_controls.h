#pragma once

#include "workspace/layer_controls.h"

class EditorMachine;

// The workspace's layer controls with the whiteboard's hooks: the eraser key, undo and redo reach
// the open note's drawing board. The flowchart and mind-map hooks keep their defaults.
class WhiteboardLayerControls : public LayerControls
{
public:
    explicit WhiteboardLayerControls(EditorMachine &editor);

    [[nodiscard]] bool hasDrawingController() const override;
    [[nodiscard]] QString paintType() const override;
    void setLastPen() override;
    [[nodiscard]] Pen lastPen() const override;
    void removeLastPen() override;
    void setDrawTool(const QString &paintType, double thickness) override;
    void setDrawColor(const QColor &color, bool isPen) override;
    void drawUndo() override;
    void drawRedo() override;

private:
    EditorMachine &m_editor;
};
