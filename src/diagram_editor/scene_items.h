#pragma once

#include <QGraphicsItem>

#include <memory>

// Deletes an item of the canvas. It leaves the scene first: an item deleted while in the scene
// makes the scene go over every one of its items before the next item is added, which on a big
// diagram costs milliseconds each time a view is rebuilt.
void discardItem(QGraphicsItem *item);

inline void discardItem(std::unique_ptr<QGraphicsItem> &item)
{
    discardItem(item.release());
}
