#pragma once

#include <QColor>
#include <QGraphicsItem>

// A linear progress bar of a block (upload or download of its attachment): a grey-300 track with
// the done part in blue accent.
class ProgressStrip : public QGraphicsItem
{
public:
    explicit ProgressStrip(QGraphicsItem* parent = nullptr);

    void setGeometry(const QRectF& rect);
    // 0..1; values outside are clamped.
    void setValue(double value);
    [[nodiscard]] double value() const { return m_value; }

    QRectF boundingRect() const override { return QRectF(QPointF(), m_rect.size()); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF m_rect;
    double m_value = 0;
};
