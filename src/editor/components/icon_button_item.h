#pragma once

#include <QColor>
#include <QGraphicsItem>

#include <functional>

// A square icon button on the page scene (the blocks' copy, delete, edit and alignment buttons):
// the icon of an asset name, a tooltip, a hover tint, and an action run on click (press and
// release inside).
class IconButtonItem : public QGraphicsItem
{
public:
    IconButtonItem(QString asset, QString toolTip, std::function<void()> action, QGraphicsItem* parent = nullptr);

    void setSize(double size, double iconSize);
    void setColors(const QColor& icon, const QColor& hover);
    void setIconTurns(double turns) { m_turns = turns; update(); }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    const QString& asset() const { return m_asset; }
    // Runs the action as a click does.
    void click();

    QRectF boundingRect() const override { return QRectF(0, 0, m_size, m_size); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QString m_asset;
    std::function<void()> m_action;
    double m_size = 24;
    double m_iconSize = 18;
    double m_turns = 0;
    QColor m_icon = QColor(0xFF616161);
    QColor m_hover = QColor(0, 0, 0, 20);
    bool m_hovered = false;
};
