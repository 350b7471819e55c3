#pragma once

#include "document_editor/block_view.h"

// What the layout shows for a node whose `isShow` is false: a plain box in the theme's outline
// colour, as high as the node's stored height and as wide as its slot. No builder runs for it; it
// binds only its box to the key, so the layout reports that box for the node's positions.
class HiddenNodeView : public BlockView {
public:
    HiddenNodeView(ComponentKeyPtr key, double height, QColor color);
    ~HiddenNodeView() override;

    void setNodeHeight(double height);
    void layoutToWidth(double width) override;
    QSizeF size() const override { return QSizeF(m_width, m_height); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    double m_width = 0;
    double m_height;
    QColor m_color;
};
