/*
 * Adds the mind-map layer's key chords on top of the layer controls installed before. The mind
 * methods work on the EditorMachine given at construction, while the flow and drawing methods pass
 * their arguments to the previous controls and return what those return. Callers can therefore
 * hold one object for all layers.
 */
#pragma once

#include "workspace/layer_controls.h"

#include <memory>

class EditorMachine;

// The key chords of the mind-map layer (undo and redo of its history, copy and paste of its
// JSON, the Ctrl flag of Ctrl-tap links) over the open note's mind map; everything else goes to
// the controls installed before.
class MindLayerControls : public LayerControls
{
public:
    // The editor is kept by reference and must outlive this object. A null previous is allowed: a
    // plain LayerControls then takes its place.
    MindLayerControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous);

    // True while the editor's mind canvas is a MindDiagramCanvas, which can change between calls.
    [[nodiscard]] bool hasMindPolicy() const override;
    void mindHistoryUndo() override;
    void mindHistoryRedo() override;
    void copyMindMap() override;
    void pasteMindMap(const QString &text) override;
    // Without such a canvas the press is dropped, not remembered for a later one.
    void setMindCtrlPress(bool pressed) override;

    // A method added to LayerControls for another layer needs its own forward here; otherwise the
    // base class answers and the previous controls are passed over.
    [[nodiscard]] bool hasFlowPolicy() const override { return m_previous->hasFlowPolicy(); }
    void flowHistoryUndo() override { m_previous->flowHistoryUndo(); }
    void flowHistoryRedo() override { m_previous->flowHistoryRedo(); }
    void copyFlowChat() override { m_previous->copyFlowChat(); }
    void pasteFlowChat(const QString &text) override { m_previous->pasteFlowChat(text); }
    [[nodiscard]] QString flowSelectedComponentId() const override { return m_previous->flowSelectedComponentId(); }
    [[nodiscard]] QString flowSelectedLinkId() const override { return m_previous->flowSelectedLinkId(); }
    [[nodiscard]] bool flowIsMultipleSelection() const override { return m_previous->flowIsMultipleSelection(); }
    void flowRemoveSelected() override { m_previous->flowRemoveSelected(); }
    void flowSelectAll() override { m_previous->flowSelectAll(); }
    void flowDuplicateSelected() override { m_previous->flowDuplicateSelected(); }
    void flowTurnOnMultipleSelection() override { m_previous->flowTurnOnMultipleSelection(); }
    void flowTurnOffMultipleSelection() override { m_previous->flowTurnOffMultipleSelection(); }
    void setFlowCtrlPress(bool pressed) override { m_previous->setFlowCtrlPress(pressed); }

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
    EditorMachine &m_editor;
    // Not null after construction, so the forwards above use it unchecked.
    std::shared_ptr<LayerControls> m_previous;
};
