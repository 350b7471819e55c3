/*
 * Stands in behind the WhiteboardLayer interface with plain members: each setter writes a value
 * that a getter returns unchanged. The getters after prepareView are not part of the interface, so
 * they need a pointer or reference of this concrete type.
 */
#pragma once

#include "editor/page/layer_slot_item.h"
#include "editor/page/whiteboard_layer.h"

#include <memory>

// The whiteboard layer until the drawing board exists: keeps what it is given, draws nothing.
class StoredWhiteboardLayer : public WhiteboardLayer
{
public:
    explicit StoredWhiteboardLayer(const WhiteboardSetup &setup);
    ~StoredWhiteboardLayer() override;

    void setActive(bool active) override { m_active = active; }
    [[nodiscard]] bool isActive() const override { return m_active; }
    [[nodiscard]] QString modeType() const override { return m_setup.modeType; }
    void setRenderHistory(const QPointF &offset, double width, double height,
                          const std::optional<StrokeList> &history) override;
    void updateHistoryFromCenter() override {}
    // Writes into the stored setup, so setup().isDark gives the latest value and not the one
    // passed at construction.
    void setDark(bool dark) override { m_setup.isDark = dark; }
    // Ownership stays with m_item, so callers must not delete the returned item.
    [[nodiscard]] QGraphicsItem *item() override { return m_item.get(); }
    void prepareView(const QGraphicsView &) override {}

    [[nodiscard]] const WhiteboardSetup &setup() const { return m_setup; }
    [[nodiscard]] QPointF renderOffset() const { return m_offset; }
    [[nodiscard]] double renderWidth() const { return m_width; }
    [[nodiscard]] double renderHeight() const { return m_height; }
    [[nodiscard]] const StrokeList &history() const { return m_history; }

private:
    // A copy taken at construction; afterwards only isDark changes.
    WhiteboardSetup m_setup;
    bool m_active = false;
    QPointF m_offset;
    double m_width = 0;
    double m_height = 0;
    StrokeList m_history;
    std::unique_ptr<LayerSlotItem> m_item;
};
