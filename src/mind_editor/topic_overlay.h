#pragma once

#include <QGraphicsObject>
#include <QString>

#include <functional>
#include <memory>

class ComponentData;

// A round button of the topic overlay with a drawn glyph and a tooltip. Its action runs after the
// press-and-release has been handled (the action may rebuild the overlay that holds the button).
class TopicOptionButton : public QGraphicsObject
{
    Q_OBJECT
public:
    enum class Glyph { plus, trash, arrowLeft, arrowRight, arrowUp, arrowDown, copy, link, visit, emoji };

    TopicOptionButton(double size, Glyph glyph, const QString &toolTip, std::function<void()> action,
                      QGraphicsItem *parent = nullptr);

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    [[nodiscard]] Glyph glyph() const { return m_glyph; }
    // Runs the action as a click would.
    void trigger();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    double m_size;
    Glyph m_glyph;
    std::function<void()> m_action;
};

// What the overlay of a highlighted topic offers.
struct TopicOverlayActions
{
    std::function<void()> remove;   // none: no option row (the root)
    std::function<void()> copy;
    std::function<void()> emoji; // opens or closes the emoji panel
    std::function<void()> editLink;  // adds or edits the topic's link
    std::function<void()> visitLink; // none: the topic has no link
    bool hasLink = false;
    std::function<void()> addChild; // none: no add-child button
    std::function<void()> fold;     // none: no fold button (no children, or the root)
    // Each step of a drag of the resize corner, with the movement; none: no corner.
    std::function<void(QPointF delta)> resize;
};

// The overlay of a highlighted topic, in canvas coordinates: the red dashed frame, the options
// (delete, copy, add or edit link, visit link) where they cover no sibling (a row above a topic
// growing downwards, else a column in the gap towards its parent), the add-child button and the
// fold button on the side the topic grows to, and the resize corner at the bottom right.
[[nodiscard]] std::unique_ptr<QGraphicsItem> makeTopicOverlay(const ComponentData &topic, bool childrenOpen,
                                                              const TopicOverlayActions &actions);
// Whether an item is an overlay makeTopicOverlay made.
[[nodiscard]] bool isTopicOverlay(const QGraphicsItem *item);
