#pragma once

#include "document_editor/handle_type.h"

#include <QColor>
#include <QGraphicsItem>

// The iOS handle of a selection end: a column 2 x ball radius wide holding a disc (diameter
// 2 x ball radius) and a bar 2 wide and caret height + ball radius tall, the disc on top for the
// upstream handle and below for the downstream one; the column is shifted up (upstream) or down
// (downstream) by the ball radius. Only those two types exist: any other throws
// std::invalid_argument ("Bad handle type: ...").
class IOSSelectionHandle : public QGraphicsItem {
public:
    static constexpr double defaultBallRadius = 4;

    IOSSelectionHandle(const QColor& color, double caretHeight, double ballRadius, HandleType type,
                       QGraphicsItem* parent = nullptr);

    HandleType handleType() const { return m_type; }
    void setCaretHeight(double height);
    double caretHeight() const { return m_caretHeight; }
    // The disc and the bar (item coordinates).
    [[nodiscard]] QRectF ballRect() const;
    [[nodiscard]] QRectF barRect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QColor m_color;
    double m_caretHeight;
    double m_ballRadius;
    HandleType m_type;
};
