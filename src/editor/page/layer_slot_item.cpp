/*
 * Has the scene skip painting it and pass mouse presses beneath it.
 */
#include "editor/page/layer_slot_item.h"

LayerSlotItem::LayerSlotItem(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setFlag(QGraphicsItem::ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
}

#include "moc_layer_slot_item.cpp"
