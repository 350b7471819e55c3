#pragma once

#include "document_editor/handle_type.h"

#include <QColor>
#include <QGraphicsItem>

// The Android drag handle: a disc of `radius` (a 2r x 2r box) with one square corner pointing at
// the selection end: top-right for the upstream handle, top-left for the downstream one; the
// caret's (collapsed) handle is the upstream shape turned 45 degrees anticlockwise, its square
// corner pointing straight up. The box spans (0, 0) to (2r, 2r).
class AndroidSelectionHandle : public QGraphicsItem {
public:
    static constexpr double defaultRadius = 10;

    AndroidSelectionHandle(HandleType type, const QColor& color, double radius = defaultRadius,
                           QGraphicsItem* parent = nullptr);

    HandleType handleType() const { return m_type; }
    void setColor(const QColor& color);
    // The outline (item coordinates).
    [[nodiscard]] QPainterPath outline() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return outline(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    HandleType m_type;
    QColor m_color;
    double m_radius;
};
