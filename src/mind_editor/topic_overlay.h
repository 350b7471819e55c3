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
    enum class Glyph { plus, trash, arrowLeft, arrowRight, arrowUp, arrowDown };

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
    std::function<void()> remove;   // none: no delete button (the root)
    std::function<void()> addChild; // none: no add-child button
    std::function<void()> fold;     // none: no fold button (no children, or the root)
};

// The overlay of a highlighted topic, in canvas coordinates: the red dashed frame, the delete
// button above it, the add-child button and the fold button on the side the topic grows to.
[[nodiscard]] std::unique_ptr<QGraphicsItem> makeTopicOverlay(const ComponentData &topic, bool childrenOpen,
                                                              const TopicOverlayActions &actions);
