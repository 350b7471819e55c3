#include "diagram_editor/scene_items.h"

#include <QGraphicsScene>

void discardItem(QGraphicsItem *item)
{
    if (!item)
        return;
    if (QGraphicsScene *scene = item->scene())
        scene->removeItem(item);
    delete item;
}
