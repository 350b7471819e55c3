#pragma once

#include "document_editor/component_context.h"

#include <QGraphicsItem>

// The view of one block on the page: an item that lays itself out at the width the layout gives
// it (the content width of the block's slot) and then reports its size. It carries the node's
// component key; the object that answers the node's geometry binds itself to that key.
//
// Views are kept across changes: the layout hands a changed context (new node content, selection
// or caret flag) to `updateContext`, and builds the view anew only when that answers false.
class BlockView : public QGraphicsItem {
public:
    explicit BlockView(ComponentKeyPtr key, QGraphicsItem* parent = nullptr);
    ~BlockView() override;

    const ComponentKeyPtr& componentKey() const { return m_key; }

    // Takes a new context for the same node; false when this view cannot show it.
    virtual bool updateContext(const ComponentContext& context);
    // Lays the view out at the width; afterwards size() is valid.
    virtual void layoutToWidth(double width) = 0;
    virtual QSizeF size() const = 0;

    QRectF boundingRect() const override { return QRectF(QPointF(), size()); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    ComponentKeyPtr m_key;
};
