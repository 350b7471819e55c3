#pragma once

#include "flow_editor/component/shape_painter.h"

#include <QGraphicsItem>
#include <QTextLayout>

#include <memory>

class ComponentData;
class MyComponentData;

// The body of every flowchart shape except pictures: its outline painter over the whole box,
// and the component's text laid out in the box less the insets of its type, placed by its
// alignment and cut off at the inset box. A point hits the body inside the painter's outline or
// inside the rectangle the text lines occupy. The text is laid out when it is first painted or
// hit: a big chart makes many bodies that are never on screen.
class BaseComponentBody : public QGraphicsItem
{
public:
    BaseComponentBody(ComponentData &component, std::unique_ptr<ShapePainter> painter);
    ~BaseComponentBody() override;

    [[nodiscard]] ShapePainter &painter() const { return *m_painter; }
    // The rectangle the laid-out text occupies, in the box's coordinates; empty for no text.
    [[nodiscard]] QRectF textRect() const
    {
        ensureLayout();
        return m_textRect;
    }
    [[nodiscard]] const QFont &textFont() const { return m_font; }
    // The text as it is laid out ("AB" becomes "A\nB\n" for the upright lane types).
    [[nodiscard]] const QString &shownText() const { return m_shown; }
    // Whether this body still draws the component as it is (same type, size, style and text, and
    // the same interface language).
    [[nodiscard]] bool shows(const ComponentData &component) const;

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    [[nodiscard]] bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

    // Insets (left, top, right, bottom) of the text of a type.
    [[nodiscard]] static QMarginsF textInsets(const QString &type);
    // Every character on a line of its own, each followed by a line break.
    [[nodiscard]] static QString verticalForm(const QString &text);

private:
    void prepareText(const ComponentData &component);
    void ensureLayout() const;

    std::unique_ptr<ShapePainter> m_painter;
    QSizeF m_size;
    QString m_type;
    std::unique_ptr<MyComponentData> m_look; // the style and text it was made from
    bool m_english = false;
    QRectF m_insetBox;
    QString m_shown;
    QFont m_font;
    QColor m_textColor;
    bool m_upright = false;
    Qt::Alignment m_alignment;
    mutable QRectF m_textRect;
    mutable std::unique_ptr<QTextLayout> m_layout;
};
