#pragma once

#include "diagram_editor/canvas_context/diagram_extent_watch.h"
#include "editor/page/diagram_canvas.h"

#include <QSizeF>

#include <QTimer>

#include <functional>
#include <memory>
#include <string_view>

class DiagramEditorContext;
class FlowChat;
class MyPolicySet;

// The flowchart layer of the open note: one MyPolicySet, its canvas context and the FlowChat
// host on the page. Loading sets the editor type "FlowChat" and reads the stored JSON with the
// flowchart's payload decoder; a text that cannot be read leaves the canvas as it was and holds
// saving, so the note's stored flowchart is never overwritten by a canvas that failed to read it.
class FlowDiagramCanvas : public DiagramCanvas
{
public:
    // `pageSize` gives the size of the note's page, which the canvas covers at least.
    explicit FlowDiagramCanvas(const DiagramCanvasSetup &setup, std::function<QSizeF()> pageSize = {});
    ~FlowDiagramCanvas() override;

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
    // Only web and note addresses reach `callback`; anything else is refused here.
    void setLinkTapCallback(std::function<void(const QString &url)> callback) override;
    [[nodiscard]] QGraphicsItem *item() override;
    void completeItems() override;
    [[nodiscard]] QRectF extent() const override;

    [[nodiscard]] MyPolicySet &policySet() const { return *m_policy; }
    [[nodiscard]] DiagramEditorContext &context() const { return *m_context; }
    [[nodiscard]] FlowChat &host() const { return *m_host; }

private:

    std::shared_ptr<MyPolicySet> m_policy;
    std::unique_ptr<DiagramEditorContext> m_context;
    // Told whenever something on the canvas changes.
    std::function<void()> m_changed;
    quint64 m_revisionBase = 0;
    std::unique_ptr<FlowChat> m_host;
    std::function<void()> m_extentChanged;
    // Tells the note editor when the chart's extent changed (watched on the canvas model).
    DiagramExtentWatch m_extentWatch{[this] { return extent(); }, [this] {
                                         if (m_extentChanged)
                                             m_extentChanged();
                                     }};
};

// Reads a flowchart's stored text ahead of its load (the flowchart field's DiagramTextReader).
[[nodiscard]] std::shared_ptr<DiagramTextRead> readFlowChartText(std::string_view utf8);

// The address filter of the flowchart's links: the note page's rule (web, mail and note links).
[[nodiscard]] bool isOpenableFlowLink(const QString &address);
