#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsObject>

#include <functional>

// A clickable icon of a block (tool bar entries, the file actions, play and record buttons): a
// square with an icon of media_icons.h drawn inside an inner margin, a tooltip and the pointing
// hand. Optionally a label is drawn under the icon (underlined, as the empty image block's
// "Local" and "Network"). A press and release inside runs the action; the press is taken, so it
// does not reach the editor below.
class BlockButton : public QGraphicsObject
{
    Q_OBJECT
public:
    BlockButton(QString icon, double size, double margin, QColor color, QGraphicsItem* parent = nullptr);

    void setIcon(const QString& icon);
    [[nodiscard]] const QString& icon() const { return m_icon; }
    void setIconColor(const QColor& color);
    void setBackground(const QColor& color);
    // A label under the icon; the button grows to hold it.
    void setLabel(const QString& label, const QFont& font, const QColor& color);
    [[nodiscard]] const QString& label() const { return m_label; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // Runs the action as a click would.
    void click();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QString m_icon;
    double m_size;
    double m_margin;
    QColor m_color;
    QColor m_background = Qt::transparent;
    QString m_label;
    QFont m_labelFont;
    QColor m_labelColor;
    QSizeF m_labelSize;
    bool m_hovered = false;
    std::function<void()> m_action;
};
