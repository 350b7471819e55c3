/*
 * Stands in for a diagram layer by keeping its text: load stores the JSON and raises the revision,
 * serialize hands it back, and calls about context, highlights or component options do nothing.
 */
#pragma once

#include "editor/page/diagram_canvas.h"
#include "editor/page/layer_slot_item.h"

#include <memory>

// A diagram layer until its editor exists: holds the JSON it was given, unchanged.
class StoredDiagramCanvas : public DiagramCanvas
{
public:
    explicit StoredDiagramCanvas(const DiagramCanvasSetup &setup);
    ~StoredDiagramCanvas() override;

    // Before the first load this is a null string, not an empty optional.
    [[nodiscard]] std::optional<QString> serialize() override { return m_json; }
    void load(const QString &json) override
    {
        m_json = json;
        // Rises on every load, even of identical JSON; setGrid leaves it alone.
        ++m_revision;
    }
    [[nodiscard]] quint64 revision() const override { return m_revision; }
    void rebuildContext() override {}
    void setGrid(bool grid) override { m_grid = grid; }
    [[nodiscard]] bool grid() const override { return m_grid; }
    void hideHighlights() override {}
    void hideComponentOptions() override {}
    void setLinkTapCallback(std::function<void(const QString &)> callback) override
    {
        m_linkTap = std::move(callback);
    }
    // The canvas keeps ownership, so the pointer is valid only while the canvas lives.
    [[nodiscard]] QGraphicsItem *item() override { return m_item.get(); }

    [[nodiscard]] DiagramKind kind() const { return m_kind; }

private:
    DiagramKind m_kind;
    QString m_json;
    quint64 m_revision = 0;
    bool m_grid = false;
    std::function<void(const QString &)> m_linkTap;
    std::unique_ptr<LayerSlotItem> m_item;
};
