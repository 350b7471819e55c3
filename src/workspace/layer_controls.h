#pragma once

#include <QColor>
#include <QString>

// What the workspace's key listener drives in the layers of the open note: the flowchart and
// mind-map histories, clipboard and selection, and the whiteboard's tools. The default has no
// layers (no note editor yet): the layer chords then do nothing while the pane chords still work.
// The note editor, the drawing board and the two diagram editors install the real one.
class LayerControls
{
public:
    virtual ~LayerControls();

    // ---- flowchart ("FLOW") ----
    [[nodiscard]] virtual bool hasFlowPolicy() const { return false; }
    virtual void flowHistoryUndo() {}
    virtual void flowHistoryRedo() {}
    // Puts the flowchart's JSON on the clipboard as text.
    virtual void copyFlowChat() {}
    virtual void pasteFlowChat(const QString & /*text*/) {}
    // The singly selected component and link (empty when none) and the multi-selection flag.
    [[nodiscard]] virtual QString flowSelectedComponentId() const { return QString(); }
    [[nodiscard]] virtual QString flowSelectedLinkId() const { return QString(); }
    [[nodiscard]] virtual bool flowIsMultipleSelection() const { return false; }
    virtual void flowRemoveSelected() {}
    virtual void flowSelectAll() {}
    virtual void flowDuplicateSelected() {}
    virtual void flowTurnOnMultipleSelection() {}
    virtual void flowTurnOffMultipleSelection() {}
    virtual void setFlowCtrlPress(bool /*pressed*/) {}

    // ---- mind map ("MIND") ----
    [[nodiscard]] virtual bool hasMindPolicy() const { return false; }
    virtual void mindHistoryUndo() {}
    virtual void mindHistoryRedo() {}
    virtual void copyMindMap() {}
    virtual void pasteMindMap(const QString & /*text*/) {}
    virtual void setMindCtrlPress(bool /*pressed*/) {}

    // ---- whiteboard ("PAINT") ----
    // A pen: tool ("defaultPen", "simpleLine", "smoothLine", "eraser", ...), thickness, colour.
    struct Pen
    {
        QString paintType = QStringLiteral("defaultPen");
        double thickness = 0;
        QColor color;
    };
    [[nodiscard]] virtual bool hasDrawingController() const { return false; }
    [[nodiscard]] virtual QString paintType() const { return QStringLiteral("defaultPen"); }
    // Remembers the current tool, thickness and colour (before a one-shot eraser).
    virtual void setLastPen() {}
    // The remembered pen; tool "defaultPen" when none is remembered.
    [[nodiscard]] virtual Pen lastPen() const { return {}; }
    virtual void removeLastPen() {}
    // Sets the tool and thickness of the drawing configuration.
    virtual void setDrawTool(const QString & /*paintType*/, double /*thickness*/) {}
    virtual void setDrawColor(const QColor & /*color*/, bool /*isPen*/) {}
    virtual void drawUndo() {}
    virtual void drawRedo() {}
};
