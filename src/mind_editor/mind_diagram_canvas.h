#pragma once

#include "diagram_editor/canvas_context/diagram_extent_watch.h"
#include "editor/page/diagram_canvas.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <string_view>

class DiagramEditorContext;
class MindMap;
class MindPolicySet;

// The mind-map layer as the note editor drives it: one MindPolicySet and one canvas context for
// the open note, and the layer's view. A map that could not be read is never saved over (serialize
// gives none until a load succeeded).
class MindDiagramCanvas : public DiagramCanvas
{
public:
    // Asks the user a question; calls `proceed` on consent.
    using Confirm = std::function<void(const QString &message, std::function<void()> proceed)>;

    MindDiagramCanvas(const DiagramCanvasSetup &setup, Confirm confirm);
    ~MindDiagramCanvas() override;

    [[nodiscard]] std::optional<QString> serialize() override;
    [[nodiscard]] bool isSerializeReady() const override;
    bool prepareSerialization() override;
    [[nodiscard]] std::optional<PreparedText> preparedSerialization() override;
    void load(const QString &json) override;
    void loadReadAhead(const QString &json, std::shared_ptr<DiagramTextRead> readAhead) override;
    [[nodiscard]] quint64 revision() const override;
    [[nodiscard]] Reading reading() const override;
    void rebuildContext() override;
    void setGrid(bool grid) override;
    [[nodiscard]] bool grid() const override;
    void hideHighlights() override;
    void hideComponentOptions() override;
    void setLinkTapCallback(std::function<void(const QString &url)> callback) override;
    [[nodiscard]] QGraphicsItem *item() override;
    void completeItems() override;
    [[nodiscard]] QRectF extent() const override;
    // The middle of the root topic.
    [[nodiscard]] std::optional<QPointF> focusPoint() const override;

    [[nodiscard]] MindPolicySet &policySet() { return *m_policy; }
    [[nodiscard]] DiagramEditorContext &context() { return *m_context; }
    [[nodiscard]] MindMap &view() { return *m_view; }
    // Whether the last load read its text (false: saving is held).
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

private:

    std::shared_ptr<MindPolicySet> m_policy;
    std::function<void()> m_extentChanged;
    // Tells the note editor when the map's extent changed (watched on the canvas model).
    DiagramExtentWatch m_extentWatch{[this] { return extent(); }, [this] {
                                         if (m_extentChanged)
                                             m_extentChanged();
                                     }};
    std::unique_ptr<DiagramEditorContext> m_context;
    // Told whenever something on the canvas changes.
    std::function<void()> m_changed;
    quint64 m_revisionBase = 0;
    std::unique_ptr<MindMap> m_view; // goes before the context it shows
    bool m_loaded = false;
};

// The note editor's canvas factory with the mind map added: a mind-map setup gets a
// MindDiagramCanvas, any other setup goes to `previous` (none: the note editor's own stand-in).
[[nodiscard]] std::function<std::unique_ptr<DiagramCanvas>(const DiagramCanvasSetup &)>
withMindMapCanvas(std::function<std::unique_ptr<DiagramCanvas>(const DiagramCanvasSetup &)> previous,
                  MindDiagramCanvas::Confirm confirm);

// Reads a mind map's stored text ahead of its load (the mind-map field's DiagramTextReader).
[[nodiscard]] std::shared_ptr<DiagramTextRead> readMindMapText(std::string_view utf8);
