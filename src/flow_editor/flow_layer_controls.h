#pragma once

#include "workspace/layer_controls.h"

#include <memory>

class EditorMachine;
class MyPolicySet;

// The flowchart's part of the workspace's key handling: undo, redo, copy and paste through the
// note editor, and the selection operations on the open note's flowchart policy set. Everything
// that is not the flowchart's goes to the controls installed before.
class FlowLayerControls : public LayerControls
{
public:
    FlowLayerControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous);

    [[nodiscard]] bool hasFlowPolicy() const override;
    void flowHistoryUndo() override;
    void flowHistoryRedo() override;
    void copyFlowChat() override;
    void pasteFlowChat(const QString &text) override;
    [[nodiscard]] QString flowSelectedComponentId() const override;
    [[nodiscard]] QString flowSelectedLinkId() const override;
    [[nodiscard]] bool flowIsMultipleSelection() const override;
    void flowRemoveSelected() override;
    void flowSelectAll() override;
    void flowDuplicateSelected() override;
    void flowTurnOnMultipleSelection() override;
    void flowTurnOffMultipleSelection() override;
    void setFlowCtrlPress(bool pressed) override;

    // ---- everything else goes to the previous controls ----
    [[nodiscard]] bool hasMindPolicy() const override { return m_previous->hasMindPolicy(); }
    void mindHistoryUndo() override { m_previous->mindHistoryUndo(); }
    void mindHistoryRedo() override { m_previous->mindHistoryRedo(); }
    void copyMindMap() override { m_previous->copyMindMap(); }
    void pasteMindMap(const QString &text) override { m_previous->pasteMindMap(text); }
    void setMindCtrlPress(bool pressed) override { m_previous->setMindCtrlPress(pressed); }
    [[nodiscard]] bool hasDrawingController() const override { return m_previous->hasDrawingController(); }
    [[nodiscard]] QString paintType() const override { return m_previous->paintType(); }
    void setLastPen() override { m_previous->setLastPen(); }
    [[nodiscard]] Pen lastPen() const override { return m_previous->lastPen(); }
    void removeLastPen() override { m_previous->removeLastPen(); }
    void setDrawTool(const QString &paintType, double thickness) override
    {
        m_previous->setDrawTool(paintType, thickness);
    }
    void setDrawColor(const QColor &color, bool isPen) override { m_previous->setDrawColor(color, isPen); }
    void drawUndo() override { m_previous->drawUndo(); }
    void drawRedo() override { m_previous->drawRedo(); }

private:
    // The open note's flowchart policy set; null while no flowchart canvas is open.
    [[nodiscard]] MyPolicySet *policy() const;

    EditorMachine &m_editor;
    std::shared_ptr<LayerControls> m_previous;
};
