#include "diagram_editor/scene_items.h"

#include <QGraphicsScene>
#include <QPainterPath>

#include <cmath>

void discardItem(QGraphicsItem *item)
{
    if (!item)
        return;
    if (QGraphicsScene *scene = item->scene())
        scene->removeItem(item);
    delete item;
}

namespace {
constexpr int kTileType = QGraphicsItem::UserType + 0x4c5a;

// A tile of a layer: what it holds lies within its bounds, so a frame that paints elsewhere passes
// over it with all it holds. It draws nothing and takes no input; its shape holds its items for
// hit tests.
class LayerTile : public QGraphicsItem
{
public:
    LayerTile(const QRectF &area, QGraphicsItem *layer)
        : QGraphicsItem(layer)
        , m_area(area)
    {
        setFlag(ItemContainsChildrenInShape);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] int type() const override { return kTileType; }
    [[nodiscard]] QRectF boundingRect() const override { return m_area; }
    [[nodiscard]] QPainterPath shape() const override
    {
        QPainterPath path;
        path.addRect(m_area);
        return path;
    }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QRectF m_area;
};
} // namespace

CanvasLayer::CanvasLayer(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setFlag(ItemHasNoContents);
}

QList<QGraphicsItem *> CanvasLayer::items() const
{
    QList<QGraphicsItem *> all;
    for (QGraphicsItem *child : childItems()) {
        if (child->type() == kTileType)
            all += child->childItems();
        else
            all += child;
    }
    return all;
}

std::optional<QSet<const QGraphicsItem *>> CanvasLayer::itemsNear(const QRectF &area) const
{
    const std::optional<std::vector<QGraphicsItem *>> list = itemListNear(area);
    if (!list)
        return std::nullopt;
    return QSet<const QGraphicsItem *>(list->cbegin(), list->cend());
}

std::optional<std::vector<QGraphicsItem *>> CanvasLayer::itemListNear(const QRectF &area) const
{
    if (!m_tiled)
        return std::nullopt;
    std::vector<QGraphicsItem *> near;
    const auto take = [&](const QGraphicsItem *tile) {
        const QList<QGraphicsItem *> held = tile->childItems();
        near.insert(near.end(), held.cbegin(), held.cend());
    };
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        if (child->type() != kTileType)
            near.push_back(child);
    }
    if (area.isEmpty())
        return near;
    // A tile covers two cells from its own: those whose cell lies up to one cell left of or above
    // the area reach into it.
    const double left = std::floor(area.left() / kTileSide) - 1;
    const double top = std::floor(area.top() / kTileSide) - 1;
    const double right = std::floor(area.right() / kTileSide);
    const double bottom = std::floor(area.bottom() / kTileSide);
    if ((right - left + 1) * (bottom - top + 1) > double(m_tiles.size())) {
        for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
            if ((*it)->boundingRect().intersects(area))
                take(*it);
        }
        return near;
    }
    for (double y = top; y <= bottom; ++y) {
        for (double x = left; x <= right; ++x) {
            if (const QGraphicsItem *tile = m_tiles.value(QPoint(int(x), int(y))))
                take(tile);
        }
    }
    return near;
}

void CanvasLayer::setTiled(bool tiled)
{
    if (tiled == m_tiled)
        return;
    const QList<QGraphicsItem *> held = items();
    m_tiled = tiled;
    for (QGraphicsItem *item : held)
        place(item);
    if (!tiled) {
        for (QGraphicsItem *tile : std::as_const(m_tiles))
            discardItem(tile);
        m_tiles.clear();
    }
}

void CanvasLayer::place(QGraphicsItem *item)
{
    QGraphicsItem *target = this;
    // Only items at z 0 go in tiles: one stacked above or below the rest stays in the layer.
    if (m_tiled && item->zValue() == 0) {
        // Tiles lie at the layer's origin: the item's place is the same in both.
        const QRectF bounds = item->boundingRect().translated(item->pos());
        const double left = std::floor(bounds.left() / kTileSide);
        const double top = std::floor(bounds.top() / kTileSide);
        if (bounds.width() <= kTileSide && bounds.height() <= kTileSide && std::abs(left) < 1e6
            && std::abs(top) < 1e6) {
            const QPoint cell{int(left), int(top)};
            QGraphicsItem *&tile = m_tiles[cell];
            if (!tile)
                tile = new LayerTile(QRectF(left * kTileSide, top * kTileSide, 2 * kTileSide, 2 * kTileSide), this);
            target = tile;
        }
    }
    if (item->parentItem() != target)
        item->setParentItem(target);
}

void CanvasLayer::place(QGraphicsItem *layer, QGraphicsItem *item)
{
    if (layer && layer->type() == Type)
        static_cast<CanvasLayer *>(layer)->place(item);
    else if (item->parentItem() != layer)
        item->setParentItem(layer);
}
