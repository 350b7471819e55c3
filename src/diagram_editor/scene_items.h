#pragma once

#include <QGraphicsObject>
#include <QHash>
#include <QPoint>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

// Deletes an item of the canvas. It leaves the scene first: an item deleted while in the scene
// makes the scene go over every one of its items before the next item is added, which on a big
// diagram costs milliseconds each time a view is rebuilt.
void discardItem(QGraphicsItem *item);

inline void discardItem(std::unique_ptr<QGraphicsItem> &item)
{
    discardItem(item.release());
}

// A layer of the canvas: holds items, draws nothing itself.
//
// A tiled layer keeps its items in square tiles by where they lie. A frame then goes over the
// tiles and over the items of those tiles it paints, instead of over every item of the layer: on a
// map of thousands of topics a letter typed repaints a few tiles. An item larger than a tile stays
// in the layer itself, and so does one not at z 0 (the tiles lie at z 0): items keep their stacking
// wherever their z values differ.
class CanvasLayer : public QGraphicsObject
{
public:
    enum { Type = UserType + 0x4c59 };
    // Side of a tile; a tile covers twice that, so an item up to this size fits the tile its top
    // left corner lies in.
    static constexpr double kTileSide = 1024;

    explicit CanvasLayer(QGraphicsItem *parent);

    [[nodiscard]] int type() const override { return Type; }
    [[nodiscard]] QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    [[nodiscard]] bool isTiled() const { return m_tiled; }
    void setTiled(bool tiled);
    // Puts an item of this layer in its place after it was made, moved or changed its bounds.
    void place(QGraphicsItem *item);
    // Places an item whose layer is `layer` (a CanvasLayer, or any item that holds it directly).
    static void place(QGraphicsItem *layer, QGraphicsItem *item);
    // The items of the layer, those in tiles included.
    [[nodiscard]] QList<QGraphicsItem *> items() const;
    [[nodiscard]] int tileCount() const { return int(m_tiles.size()); }
    // Of a tiled layer: every item that may lie within `area` (those of the tiles that reach into
    // it and those held by the layer itself), a few more than lie there; none for a layer without
    // tiles.
    [[nodiscard]] std::optional<QSet<const QGraphicsItem *>> itemsNear(const QRectF &area) const;
    // The same as a list.
    [[nodiscard]] std::optional<std::vector<QGraphicsItem *>> itemListNear(const QRectF &area) const;

private:
    QHash<QPoint, QGraphicsItem *> m_tiles;
    bool m_tiled = false;
};
