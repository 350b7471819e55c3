#pragma once

#include <QColor>
#include <QObject>
#include <QTimer>

#include <functional>

class QGraphicsItem;

// The caret of a block without text: while the block is selected a periodic timer
// (MediaBlockTimings::caretBlinkMs) toggles a flag, and while the flag is on a one-pixel edge is
// drawn on the block's right side (the caret stands after the block) or its left side (before
// it), above everything the block shows. The timer stops when the block is deselected and when
// this object goes away.
class BlockCaretEdge : public QObject
{
    Q_OBJECT
public:
    // Draws over `block` (the edge item becomes its child).
    explicit BlockCaretEdge(QGraphicsItem* block, QObject* parent = nullptr);
    ~BlockCaretEdge() override;

    void setSelected(bool selected);
    void setIsRight(bool isRight);
    void setColor(const QColor& color);
    // The block's box changed.
    void setHeight(double height, double width);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isOn() const { return m_on; }
    [[nodiscard]] bool isRight() const { return m_isRight; }
    [[nodiscard]] bool isBlinking() const { return m_timer.isActive(); }
    // The edge as drawn now, in the block's coordinates; empty while it is off.
    [[nodiscard]] QRectF edgeRect() const;

private:
    void place();

    QGraphicsItem* m_edge;
    QTimer m_timer;
    QColor m_color = Qt::black;
    double m_width = 0;
    double m_height = 0;
    bool m_selected = false;
    bool m_on = false;
    bool m_isRight = true;
};
