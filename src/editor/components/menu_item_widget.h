#pragma once

#include "editor/components/context_popup_menu_item.h"

#include <QColor>
#include <QWidget>

#include <functional>

// One 30 x 30 cell of a ContextualMenu: the item's content on `color`, which is the highlight
// colour while pressed and the background colour otherwise, with a line along its right edge
// when `showLine` is set. A click (press and release inside) calls `clickCallback`.
class MenuItemWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 30;

    MenuItemWidget(ContextPopupMenuItem item, std::function<void()> clickCallback, bool showLine,
                   const QColor &lineColor, const QColor &backgroundColor, const QColor &highlightColor,
                   QWidget *parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] bool showLine() const { return m_showLine; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setColor(const QColor &color);

    std::function<void()> m_clickCallback;
    bool m_showLine;
    QColor m_lineColor;
    QColor m_backgroundColor;
    QColor m_highlightColor;
    QColor m_color;
};
