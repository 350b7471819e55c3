#pragma once

#include <QFont>
#include <QGraphicsObject>
#include <QStringList>
#include <functional>
#include <optional>

// The Android floating toolbar: a white raised surface (elevation 3, corners of 4) holding four
// text buttons in a row as wide as their labels: "剪切", "复制", "粘贴", "全选" (cut, copy, paste,
// select all; fixed labels). Each label is black, 14 px, letter spacing 0.5, with 8 on either
// side and 16 above and below. A tap or click on a button runs its action. Drawn in view pixels.
class AndroidTextEditingFloatingToolbar : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double horizontalInset = 8;
    static constexpr double verticalInset = 16;
    static constexpr double cornerRadius = 4;
    static constexpr double elevation = 3;
    static constexpr int animationMs = 200;

    AndroidTextEditingFloatingToolbar(std::function<void()> onCutPressed, std::function<void()> onCopyPressed,
                                      std::function<void()> onPastePressed, std::function<void()> onSelectAllPressed,
                                      QGraphicsItem* parent = nullptr);

    static QStringList labels();
    // The buttons' boxes, in the order of the labels (item coordinates).
    QList<QRectF> buttonRects() const { return m_buttons; }
    QSizeF size() const { return m_size; }
    // Runs the action of button `index` (0 cut, 1 copy, 2 paste, 3 select all).
    void press(int index);

    QRectF boundingRect() const override;
    // The surface (the shadow reaches beyond it).
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int buttonAt(const QPointF& point) const;
    void setPressed(std::optional<int> index);

    QList<std::function<void()>> m_actions;
    QFont m_font;
    QList<QRectF> m_buttons;
    QSizeF m_size;
    std::optional<int> m_pressed;
};
