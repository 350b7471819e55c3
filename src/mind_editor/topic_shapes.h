#pragma once

#include "mind_editor/mind_component_data.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class ComponentData;
class QPainter;

// The fifteen outlines a topic can have.
enum class TopicShape {
    text,
    rect,
    roundRect,
    oval,
    crystal,
    rhomboid,
    bean,
    beanLeft,
    beanRight,
    document,
    hexagonHorizontal,
    hexagonVertical,
    bendLeft,
    bendRight,
    noCornerRect
};

// The shape a component type names (exact, case-sensitive: "body" draws as "rect", "junction" as
// "oval"); none for any other type, which draws nothing.
[[nodiscard]] std::optional<TopicShape> topicShapeOf(const std::optional<QString> &type);

// The closed outline of a shape in a box of `size`, from its top-left corner, y downwards.
[[nodiscard]] QPainterPath topicOutline(TopicShape shape, QSizeF size);

// Paints one topic's outline: filled, then stroked when the border width is above 0. Remembers
// the size of its last paint, which its hit test uses.
class TopicShapePainter
{
public:
    TopicShapePainter(TopicShape shape, QColor fill, QColor border, double borderWidth);

    void paint(QPainter &painter, QSizeF size);
    // The outline for the size of the last paint (an empty path before the first one).
    [[nodiscard]] QPainterPath componentPath() const;
    // Whether `position` (box coordinates) lies inside the outline. Before the first paint nothing
    // is inside.
    [[nodiscard]] bool hitTest(QPointF position) const;

    [[nodiscard]] TopicShape shape() const { return m_shape; }
    [[nodiscard]] QColor fillColor() const { return m_fill; }
    [[nodiscard]] QColor borderColor() const { return m_border; }
    [[nodiscard]] double borderWidth() const { return m_borderWidth; }
    [[nodiscard]] std::optional<QSizeF> componentSize() const { return m_componentSize; }

private:
    TopicShape m_shape;
    QColor m_fill;
    QColor m_border;
    double m_borderWidth;
    std::optional<QSizeF> m_componentSize;
};

// The drawn body of a topic: its outline with its text laid over it. Made anew whenever the
// topic changes, from the topic's values at that moment. A hit lands on the body inside the
// outline or on the text's box. Text that does not fit the box is cut at its edges.
class TopicBody : public QGraphicsItem
{
public:
    TopicBody(const ComponentData &topic, TopicShape shape);

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

    [[nodiscard]] TopicShapePainter &painter() { return m_painter; }
    // Where the text's lines lie in the box, and the size its font is drawn at.
    [[nodiscard]] QRectF textRect() const;
    [[nodiscard]] double fontPixelSize() const { return m_fontSize; }
    [[nodiscard]] bool isUnderlined() const { return m_underline; }
    [[nodiscard]] const QTextLayout &textLayout() const;
    // Whether this body still draws the topic as it is (same shape, size, style and text, and the
    // same interface language).
    [[nodiscard]] bool shows(const ComponentData &topic) const;

private:
    // The text is laid out when it is first painted or hit (a large map builds many bodies that
    // are never on screen).
    void ensureLayout() const;

    QSizeF m_size;
    TopicShapePainter m_painter;
    mutable QTextLayout m_layout;
    QColor m_textColor;
    Qt::Alignment m_alignment;
    mutable QRectF m_textRect;
    mutable bool m_laidOut = false;
    double m_fontSize = 0;
    bool m_underline = false;
    // What it was made from.
    std::optional<QString> m_type;
    MindComponentData m_look;
    bool m_english = false;
};

// The body of a topic by its type, or none for a type no shape has. A "text" topic with no text
// is given the text "文本" (stored with the map's next save, without a notification).
[[nodiscard]] std::unique_ptr<QGraphicsItem> makeTopicBody(ComponentData &topic);

// Whether the interface language is English (topic texts are drawn 3 smaller then).
[[nodiscard]] bool isEnglishInterface();
