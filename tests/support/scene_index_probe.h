#pragma once

// Shows an item whose bounds changed before it told the scene. The scene's BSP index files an
// item under the leaves its bounds cover, and takes it out of the leaves its bounds cover when
// prepareGeometryChange() or removeItem() runs: bounds that shrank before that leave the item
// filed under the area it no longer covers, and once the item is deleted, a paint or an items()
// query over that area reads freed memory.
//
//     SceneIndexProbe probe(scene);
//     probe.note(item);                       // indexed, its area noted
//     ... shrink the item through its own interface ...
//     QVERIFY(probe.removeAndDelete(item));   // or removeCleanly() for an item owned elsewhere

#include <QGraphicsItem>
#include <QGraphicsScene>

class SceneIndexProbe
{
public:
    // Gives the scene a deep index over a fixed area: leaves of 16 by 16, so that an item whose
    // bounds shrink by 32 or more leaves at least one of them behind.
    explicit SceneIndexProbe(QGraphicsScene& scene) : m_scene(scene)
    {
        m_scene.setSceneRect(-256, -256, 2048, 2048);
        m_scene.setBspTreeDepth(14);
    }

    // Brings the index up to date with the item in it (as the next paint would) and notes the
    // scene area the item covers now.
    void note(const QGraphicsItem* item)
    {
        buildIndex();
        m_area = item->sceneBoundingRect();
    }
    [[nodiscard]] QRectF area() const { return m_area; }

    // Takes the item (and its children) out of the scene; true when the index no longer holds it
    // under the noted area. The item is left to its owner (a child comes out of its parent: put
    // it back with setParentItem when the owner expects it there).
    [[nodiscard]] bool removeCleanly(QGraphicsItem* item)
    {
        buildIndex();
        m_scene.removeItem(item);
        // A query finds an indexed item only where its bounds are now (by bounds: an empty shape
        // is never hit): the noted area together with the item's place after the removal (a child
        // out of its parent may stand elsewhere).
        m_query = m_area.united(item->sceneBoundingRect());
        return !m_scene.items(m_query, Qt::IntersectsItemBoundingRect).contains(item);
    }

    // removeCleanly, then deletes the item and queries the noted area again, as a later paint
    // would (a sanitizer build reports any entry still left). An item still held is not deleted,
    // so the failed check reads no freed memory.
    [[nodiscard]] bool removeAndDelete(QGraphicsItem* item)
    {
        if (!removeCleanly(item))
            return false;
        delete item;
        m_scene.items(m_query);
        return true;
    }

private:
    void buildIndex() { m_scene.items(m_scene.sceneRect()); }

    QGraphicsScene& m_scene;
    QRectF m_area;
    QRectF m_query;
};
