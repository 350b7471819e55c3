/*
 * Builds empty drawables by kind and yields the outline of path strokes. The two factories cover
 * separate kinds, and smoothLine and empty get nullptr from both. An outline comes from the shared
 * record items when there are any, else from the stroke's own path, and the point count follows
 * the same choice.
 */
#include "drawing_board/paint_contents/paint_content.h"

std::shared_ptr<ShapeContent> makeShapeContent(PaintType type)
{
    switch (type) {
    case PaintType::straightLine:
        return std::make_shared<StraightLine>();
    case PaintType::rectangle:
        return std::make_shared<RectangleNew>();
    case PaintType::square:
        return std::make_shared<Square>();
    case PaintType::circle:
        return std::make_shared<Circle>();
    case PaintType::ellipse:
        return std::make_shared<EllipseNew>();
    default:
        return nullptr;
    }
}

std::shared_ptr<PathContent> makePathContent(PaintType type)
{
    switch (type) {
    case PaintType::simpleLine:
        return std::make_shared<SimpleLine>();
    case PaintType::lightPen:
        return std::make_shared<LightPen>();
    case PaintType::eraser:
        return std::make_shared<Eraser>();
    case PaintType::selectPen:
        return std::make_shared<SelectPen>();
    case PaintType::selectPenNew:
        return std::make_shared<SelectPenNew>();
    default:
        return nullptr;
    }
}

QPainterPath PathContent::outline() const
{
    if (!items)
        return path;
    QPainterPath made;
    made.setFillRule(path.fillRule());
    const std::size_t count = items->size();
    if (count == 0)
        return made;
    made.reserve(qsizetype(count));
    PackedPathItems::Position at = items->positionOf(0);
    PathItem item;
    for (std::size_t i = 0; i < count; ++i) {
        items->next(at, item);
        // An item at (110, 60) with an offset of (100, 50) lands at (10, 10) on the board.
        const QPointF p = item.point() - itemsOffset;
        // The first point opens the path; a leading lineTo would add a line from (0, 0).
        if (i == 0)
            made.moveTo(p);
        else
            made.lineTo(p);
    }
    return made;
}

int PathContent::pointCount() const
{
    return items ? int(items->size()) : int(path.elementCount());
}
