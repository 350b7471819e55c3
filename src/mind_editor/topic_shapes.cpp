/*
 * Draws topic bodies: a type string picks a shape, and the shape with a size gives a closed path
 * that serves both painting and hit testing. makeTopicBody is the entry and builds a TopicBody,
 * which copies the style and text it needs. Later edits of the topic don't reach that copy, so
 * shows tells whether the body still matches. The text is laid out on first need by ensureLayout,
 * which has to run before the text rectangle or the lines are read.
 */
#include "mind_editor/topic_shapes.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "l10n/message_registry.h"
#include "mind_editor/mind_component_data.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace {

// The text of a "text" topic that has none.
const QString kDefaultTextShapeText = QStringLiteral("文本");

// The first point needs moveTo, since a line added to a new path would start at (0, 0). The last
// point is joined to the first by closing the path, so callers don't repeat it.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    path.closeSubpath();
    return path;
}

} // namespace

std::optional<TopicShape> topicShapeOf(const std::optional<QString> &type)
{
    if (!type)
        return std::nullopt;
    // A new shape needs a row here, an enum value and a case in topicOutline. Several names may
    // share one shape.
    static const std::pair<const char *, TopicShape> table[] = {
        {"text", TopicShape::text},
        {"rect", TopicShape::rect},
        {"round_rect", TopicShape::roundRect},
        {"oval", TopicShape::oval},
        {"crystal", TopicShape::crystal},
        {"body", TopicShape::rect},
        {"rhomboid", TopicShape::rhomboid},
        {"bean", TopicShape::bean},
        {"bean_left", TopicShape::beanLeft},
        {"bean_right", TopicShape::beanRight},
        {"document", TopicShape::document},
        {"hexagon_horizontal", TopicShape::hexagonHorizontal},
        {"hexagon_vertical", TopicShape::hexagonVertical},
        {"bend_left", TopicShape::bendLeft},
        {"bend_right", TopicShape::bendRight},
        {"no_corner_rect", TopicShape::noCornerRect},
        {"junction", TopicShape::oval},
    };
    for (const auto &[name, shape] : table) {
        if (*type == QLatin1String(name))
            return shape;
    }
    return std::nullopt;
}

// Points are fractions of the box, so outlines stretch with the topic; only the corner radius of
// roundRect is fixed, at 8. Straight shapes return at once, while the curved ones break out of the
// switch to be closed at the end.
QPainterPath topicOutline(TopicShape shape, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    switch (shape) {
    case TopicShape::text:
    case TopicShape::rect:
        return polygon({{0, 0}, {w, 0}, {w, h}, {0, h}});
    case TopicShape::roundRect:
        path.addRoundedRect(QRectF(0, 0, w, h), 8, 8);
        return path;
    case TopicShape::oval:
        path.addEllipse(QRectF(0, 0, w, h));
        return path;
    case TopicShape::crystal:
        return polygon({{0, h / 2}, {w / 2, 0}, {w, h / 2}, {w / 2, h}});
    case TopicShape::rhomboid:
        // The top edge is shifted right by a sixth of the width: a box of 120 by 60 gives (20, 0),
        // (120, 0), (100, 60), (0, 60).
        return polygon({{w / 6, 0}, {w, 0}, {5 * w / 6, h}, {0, h}});
    case TopicShape::bean:
        path.moveTo(w / 5, 0);
        path.lineTo(4 * w / 5, 0);
        // Each side is made of two curves that meet at half height, where they touch the edge of
        // the box.
        path.quadTo(w, h / 6, w, h / 2);
        path.quadTo(w, 5 * h / 6, 4 * w / 5, h);
        path.lineTo(w / 5, h);
        path.quadTo(0, 5 * h / 6, 0, h / 2);
        path.quadTo(0, h / 6, w / 5, 0);
        break;
    case TopicShape::beanLeft:
        path.moveTo(w / 5, 0);
        path.lineTo(w, 0);
        path.lineTo(w, h);
        path.lineTo(w / 5, h);
        path.quadTo(0, 5 * h / 6, 0, h / 2);
        path.quadTo(0, h / 6, w / 5, 0);
        break;
    case TopicShape::beanRight:
        path.moveTo(0, 0);
        path.lineTo(4 * w / 5, 0);
        path.quadTo(w, h / 6, w, h / 2);
        path.quadTo(w, 5 * h / 6, 4 * w / 5, h);
        // The straight left side is not drawn here: closing the path adds it.
        path.lineTo(0, h);
        break;
    case TopicShape::bendLeft:
        path.moveTo(w / 10, 0);
        path.lineTo(w, 0);
        // The right side bows inwards to 9/10 of the width by the same amount as the left side
        // bows outwards, so the two sides run parallel.
        path.quadTo(9 * w / 10, h / 5, 9 * w / 10, h / 2);
        path.quadTo(9 * w / 10, 4 * h / 5, w, h);
        path.lineTo(w / 10, h);
        path.quadTo(0, 4 * h / 5, 0, h / 2);
        path.quadTo(0, h / 5, w / 10, 0);
        break;
    case TopicShape::bendRight:
        path.moveTo(0, 0);
        path.lineTo(9 * w / 10, 0);
        path.quadTo(w, h / 5, w, h / 2);
        path.quadTo(w, 4 * h / 5, 9 * w / 10, h);
        path.lineTo(0, h);
        path.quadTo(w / 10, 4 * h / 5, w / 10, h / 2);
        path.quadTo(w / 10, h / 5, 0, 0);
        break;
    case TopicShape::document:
        path.moveTo(0, 0);
        path.lineTo(w, 0);
        path.lineTo(w, 9 * h / 10);
        // A quadratic curve goes only halfway to its control point. With h = 100 the wave starts
        // at 90, rises to 80 for the control point at 70, and sinks to 100 for the one at 110, so
        // it stays inside the box.
        path.quadTo(3 * w / 4, 7 * h / 10, w / 2, 9 * h / 10);
        path.quadTo(w / 4, 11 * h / 10, 0, 9 * h / 10);
        break;
    case TopicShape::hexagonHorizontal:
        return polygon({{w / 4, 0}, {3 * w / 4, 0}, {w, h / 2}, {3 * w / 4, h}, {w / 4, h}, {0, h / 2}});
    case TopicShape::hexagonVertical:
        return polygon({{w / 2, 0}, {w, h / 4}, {w, 3 * h / 4}, {w / 2, h}, {0, 3 * h / 4}, {0, h / 4}});
    case TopicShape::noCornerRect:
        return polygon({{w / 8, 0},
                        {7 * w / 8, 0},
                        {w, h / 8},
                        {w, 7 * h / 8},
                        {7 * w / 8, h},
                        {w / 8, h},
                        {0, 7 * h / 8},
                        {0, h / 8}});
    }
    path.closeSubpath();
    return path;
}

TopicShapePainter::TopicShapePainter(TopicShape shape, QColor fill, QColor border, double borderWidth)
    : m_shape(shape)
    , m_fill(fill)
    , m_border(border)
    , m_borderWidth(borderWidth)
{
}

void TopicShapePainter::paint(QPainter &painter, QSizeF size)
{
    // Has to be set before componentPath is called, which builds the outline from it.
    m_componentSize = size;
    const QPainterPath path = componentPath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, m_fill);
    if (m_shape != TopicShape::text && m_borderWidth > 0) // also false for NaN
        painter.strokePath(path, QPen(m_border, m_borderWidth));
}

QPainterPath TopicShapePainter::componentPath() const
{
    return m_componentSize ? topicOutline(m_shape, *m_componentSize) : QPainterPath();
}

bool TopicShapePainter::hitTest(QPointF position) const
{
    QPainterPath path = componentPath();
    path.setFillRule(Qt::WindingFill);
    return path.contains(position);
}

bool isEnglishInterface()
{
    // Matches by prefix, so "en" and "en_US" both count.
    return MessageRegistry::instance().currentLocaleName().startsWith(QLatin1String("en"));
}

// A topic without mind data is drawn from a default record. That record lives only as long as this
// constructor, so the values are copied and no pointer to it is kept.
TopicBody::TopicBody(const ComponentData &topic, TopicShape shape)
    : m_size(topic.size)
    , m_painter(shape, Qt::transparent, Qt::transparent, 0)
    , m_type(topic.type)
    , m_english(isEnglishInterface())
{
    setAcceptedMouseButtons(Qt::NoButton); // taps and drags belong to the component's view
    const MindComponentData *data = topic.data ? topic.data->mindData() : nullptr;
    MindComponentData fallback;
    if (!data)
        data = &fallback;
    m_look.copy(*data);
    // A text topic keeps the transparent painter of width 0 from the initialiser list, so only its
    // words are seen.
    if (shape != TopicShape::text)
        m_painter = TopicShapePainter(shape, data->color, data->borderColor, data->borderWidth);
    m_textColor = data->textColor;
    m_underline = !data->link.isEmpty();
    // A text size of 16 is drawn at 13 in English.
    m_fontSize = isEnglishInterface() ? data->textSize - 3 : data->textSize;

    QFont font;
    // QFont takes whole pixel sizes above 0: 13.5 becomes 14, and a size of 2 in English, which
    // gives -1, is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(m_fontSize))));
    font.setWeight(data->textBold ? QFont::Bold : QFont::Normal);
    font.setUnderline(m_underline);
    // Line breaks of the text break the lines.
    QString shown = data->text;
    // QTextLayout doesn't start a new line at a newline character, but it does at the line
    // separator.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout.setText(shown);
    m_layout.setFont(font);
    QTextOption option(Qt::AlignLeft);
    // Breaks between words where it can and inside a word that is wider than the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    m_alignment = alignmentFlags(data->textAlignment);
}

bool TopicBody::shows(const ComponentData &topic) const
{
    const MindComponentData *data = topic.data ? topic.data->mindData() : nullptr;
    // Type names are compared, not shapes, so a change from "rect" to "body" asks for a new body
    // though the outline is the same. A topic without mind data never matches.
    if (!data || topic.size != m_size || topic.type != m_type || isEnglishInterface() != m_english)
        return false;
    // What the body draws of the record.
    const MindComponentData &a = *data;
    // A style field that the constructor starts to draw has to be added to this comparison, or a
    // change to it would leave the old body on screen.
    const MindComponentData &b = m_look;
    return a.color == b.color && a.borderColor == b.borderColor && a.textColor == b.textColor
        && a.borderWidth == b.borderWidth && a.text == b.text && a.link == b.link
        && a.textAlignment == b.textAlignment && a.textSize == b.textSize && a.textBold == b.textBold;
}

void TopicBody::ensureLayout() const
{
    if (m_laidOut)
        return;
    m_laidOut = true;
    // Leaves 4 on each side, so a topic 110 wide has 102 for its text. The minimum of 1 keeps the
    // line width positive in a very narrow box.
    const double available = std::max(1.0, m_size.width() - 8);
    double height = 0;
    double widest = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        // The width has to be set before the height and the natural width are read, since it
        // decides how much text the line takes. createLine returns an invalid line once the text
        // is used up.
        line.setLineWidth(available);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    m_layout.endLayout();

    // The block of lines is placed by the alignment inside 4 pixels on the left and the right.
    const QRectF inner(4, 0, available, m_size.height());
    // The block moves as a whole, and its lines stay left-aligned within it. With 102 available
    // and a widest line of 60, centring gives 4 + 42 / 2 = 25 and right alignment gives 106 - 60 =
    // 46.
    double x = inner.left();
    if (m_alignment & Qt::AlignHCenter)
        x = inner.left() + (inner.width() - widest) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = inner.right() - widest;
    // Text taller than the box gives a negative y when centred: 60 in a box of 44 starts at -8,
    // and paint cuts it equally at top and bottom.
    double y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (inner.height() - height) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = inner.height() - height;
    // Even an empty text yields a line with a height, so its rectangle is emptied here to keep it
    // out of the hit area.
    m_textRect = m_layout.text().isEmpty() ? QRectF() : QRectF(x, y, widest, height);
}

QRectF TopicBody::textRect() const
{
    ensureLayout();
    return m_textRect;
}

const QTextLayout &TopicBody::textLayout() const
{
    ensureLayout();
    return m_layout;
}

QRectF TopicBody::boundingRect() const
{
    // Half of the border lies outside the outline, and 1 more covers the smoothed edge: a border
    // of 2 gives a pad of 2.
    const double pad = std::max(0.0, m_painter.borderWidth()) / 2 + 1;
    return QRectF(QPointF(), m_size).adjusted(-pad, -pad, pad, pad);
}

QPainterPath TopicBody::shape() const
{
    QPainterPath path = topicOutline(m_painter.shape(), m_size);
    // The text box overlaps the outline. Under the default odd-even rule that overlap would count
    // as a hole, and clicks on the text would miss.
    path.setFillRule(Qt::WindingFill);
    // Limited to the box because paint clips the text there too, so hidden text can't be hit.
    const QRectF text = textRect().intersected(QRectF(QPointF(), m_size));
    if (!text.isEmpty())
        path.addRect(text);
    return path;
}

void TopicBody::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    m_painter.paint(*painter, m_size);
    ensureLayout();
    painter->save();
    // Intersecting keeps a clip that is already set on the painter; replacing it could draw
    // outside that area.
    painter->setClipRect(QRectF(QPointF(), m_size), Qt::IntersectClip);
    painter->setPen(m_textColor);
    m_layout.draw(painter, m_textRect.topLeft());
    painter->restore();
}

std::unique_ptr<QGraphicsItem> makeTopicBody(ComponentData &topic)
{
    const std::optional<TopicShape> shape = topicShapeOf(topic.type);
    if (!shape)
        return nullptr;
    if (*shape == TopicShape::text) {
        // The default text has to be written before the body is built, since the constructor
        // copies the text. It changes the topic itself, not just the drawing.
        MindComponentData *data = topic.data ? topic.data->mindData() : nullptr;
        if (data && data->text.isEmpty())
            data->text = kDefaultTextShapeText;
    }
    return std::make_unique<TopicBody>(topic, *shape);
}
