/*
 * Turns a type name into a painter object and holds the drawing and hit testing that the shapes
 * share. A subclass supplies its outline for a given width and height, and the base adds the fill
 * rule, the fill and the stroke. Painting and hit testing go through the same path function, so
 * what is drawn and what is hit come from one geometry. That function depends on a recorded size,
 * which has to be set by a paint or by the size setter first.
 */
#include "flow_editor/component/shape_painter.h"

#include "flow_editor/component/arrow_round_painter.h"
#include "flow_editor/component/bean_left_painter.h"
#include "flow_editor/component/bean_painter.h"
#include "flow_editor/component/bean_right_painter.h"
#include "flow_editor/component/bend_left_painter.h"
#include "flow_editor/component/bend_right_painter.h"
#include "flow_editor/component/comment_left_painter.h"
#include "flow_editor/component/comment_painter.h"
#include "flow_editor/component/crystal_painter.h"
#include "flow_editor/component/document_painter.h"
#include "flow_editor/component/hexagon_horizontal_painter.h"
#include "flow_editor/component/hexagon_vertical_painter.h"
#include "flow_editor/component/horizontal_arrow_left_painter.h"
#include "flow_editor/component/horizontal_arrow_painter.h"
#include "flow_editor/component/horizontal_painter.h"
#include "flow_editor/component/lane_active_painter.h"
#include "flow_editor/component/lane_block_painter.h"
#include "flow_editor/component/lane_horizontal_painter.h"
#include "flow_editor/component/lane_life_painter.h"
#include "flow_editor/component/lane_painter.h"
#include "flow_editor/component/lane_user_painter.h"
#include "flow_editor/component/no_corner_rect_painter.h"
#include "flow_editor/component/oval_painter.h"
#include "flow_editor/component/rect_painter.h"
#include "flow_editor/component/remark_left_painter.h"
#include "flow_editor/component/remark_painter.h"
#include "flow_editor/component/rhomboid_painter.h"
#include "flow_editor/component/round_rect_painter.h"
#include "flow_editor/component/text_painter.h"
#include "flow_editor/component/vertical_painter.h"

#include <QHash>
#include <QPainter>

#include <cmath>
#include <functional>

// Virtual because makeShapePainter hands out subclasses through a base pointer, and deleting them
// that way needs it.
ShapePainter::~ShapePainter() = default;

QPainterPath ShapePainter::componentPath() const
{
    if (!m_size)
        return {};
    QPainterPath path = outline(m_size->width(), m_size->height());
    // The Qt default is odd-even filling, which would leave holes where sub-paths overlap; winding
    // fill keeps areas traced in the same direction solid.
    path.setFillRule(Qt::WindingFill);
    return path;
}

void ShapePainter::paint(QPainter &painter, QSizeF size)
{
    // Must come before componentPath, which would otherwise use the previous size, or give an
    // empty path on the first paint.
    m_size = size;
    const QPainterPath path = componentPath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!fillsTransparent())
        painter.fillPath(path, fillColor);
    // Qt draws a pen of width 0 as a one pixel line, so zero has to be caught here to mean no
    // border. NaN and infinity are skipped as well.
    if (std::isfinite(borderWidth) && borderWidth > 0) {
        QPen pen(borderColor, borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.strokePath(path, pen);
    }
    painter.restore();
}

bool ShapePainter::hitTest(QPointF point) const
{
    // Does not look at fillsTransparent: a point in the middle of an unfilled lane still counts as
    // inside.
    return m_size && componentPath().contains(point);
}

std::unique_ptr<ShapePainter> makeShapePainter(const QString &type, QColor fill, QColor border, double borderWidth,
                                               const QString &text)
{
    using Make = std::function<std::unique_ptr<ShapePainter>(QColor, QColor, double)>;
    // The pointer argument only carries the type P to the template lambda; it is null and is never
    // dereferenced. The result is a factory that builds a P from two colours and a width.
    const auto of = []<class P>(P *) -> Make {
        return [](QColor f, QColor b, double width) { return std::make_unique<P>(f, b, width); };
    };
    // Built once, on the first call. The factories capture nothing, so colours and width come from
    // the current call. Two names may share a class, as "rect" and "body" do.
    static const QHash<QString, Make> makers = {
        {QStringLiteral("text"), of((TextPainter *)nullptr)},
        {QStringLiteral("rect"), of((RectPainter *)nullptr)},
        {QStringLiteral("body"), of((RectPainter *)nullptr)},
        {QStringLiteral("round_rect"), of((RoundRectPainter *)nullptr)},
        {QStringLiteral("oval"), of((OvalPainter *)nullptr)},
        {QStringLiteral("junction"), of((OvalPainter *)nullptr)},
        {QStringLiteral("crystal"), of((CrystalPainter *)nullptr)},
        {QStringLiteral("rhomboid"), of((RhomboidPainter *)nullptr)},
        {QStringLiteral("hexagon_horizontal"), of((HexagonHorizontalPainter *)nullptr)},
        {QStringLiteral("hexagon_vertical"), of((HexagonVerticalPainter *)nullptr)},
        {QStringLiteral("no_corner_rect"), of((NoCornerRectPainter *)nullptr)},
        {QStringLiteral("bean"), of((BeanPainter *)nullptr)},
        {QStringLiteral("bean_left"), of((BeanLeftPainter *)nullptr)},
        {QStringLiteral("bean_right"), of((BeanRightPainter *)nullptr)},
        {QStringLiteral("bend_left"), of((BendLeftPainter *)nullptr)},
        {QStringLiteral("bend_right"), of((BendRightPainter *)nullptr)},
        {QStringLiteral("document"), of((DocumentPainter *)nullptr)},
        {QStringLiteral("comment"), of((CommentPainter *)nullptr)},
        {QStringLiteral("comment_left"), of((CommentLeftPainter *)nullptr)},
        {QStringLiteral("remark"), of((RemarkPainter *)nullptr)},
        {QStringLiteral("remark_left"), of((RemarkLeftPainter *)nullptr)},
        {QStringLiteral("vertical"), of((VerticalPainter *)nullptr)},
        {QStringLiteral("horizontal"), of((HorizontalPainter *)nullptr)},
        {QStringLiteral("horizontal_arrow"), of((HorizontalArrowPainter *)nullptr)},
        {QStringLiteral("horizontal_arrow_left"), of((HorizontalArrowLeftPainter *)nullptr)},
        {QStringLiteral("arrow_round"), of((ArrowRoundBodyPainter *)nullptr)},
        {QStringLiteral("lane"), of((LanePainter *)nullptr)},
        {QStringLiteral("lane_horizontal"), of((LaneHorizontalPainter *)nullptr)},
        {QStringLiteral("lane_life"), of((LaneLifePainter *)nullptr)},
        {QStringLiteral("lane_active"), of((LaneActivePainter *)nullptr)},
        {QStringLiteral("lane_user"), of((UserPainter *)nullptr)},
    };
    // Handled outside the table because its constructor also needs the text, which sets the width
    // of the name tab. Here the text comes before the border width.
    if (type == QLatin1String("lane_block"))
        return std::make_unique<LaneBlockPainter>(fill, border, text, borderWidth);
    // Tested ahead of the table so that the caller's colours and width are ignored: with width 0,
    // paint strokes nothing.
    if (type == QLatin1String("text"))
        return std::make_unique<TextPainter>(Qt::transparent, Qt::transparent, 0);
    const auto it = makers.constFind(type);
    // An unlisted type gives null, so the caller has to test the result before painting.
    return it == makers.constEnd() ? nullptr : (*it)(fill, border, borderWidth);
}
