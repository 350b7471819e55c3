/*
 * Builds the graphics items laid over a highlighted topic. makeTopicOverlay reads the topic's box
 * and direction once and hangs the frame, the buttons and the resize corner under one empty group,
 * so deleting the group deletes them too. Button clicks run their action later from the event
 * loop, while drag steps call theirs at once. The items don't follow the topic: after it moves or
 * changes size, a new overlay is needed.
 */
#include "mind_editor/topic_overlay.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/utils/painter/component_highlight_painter.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// The Material red of the selection frame.
constexpr QRgb kHighlightRed = 0xFFF44336;

// Takes no mouse buttons, so a press on the frame goes on to the items beneath it.
class HighlightFrame : public QGraphicsItem
{
public:
    explicit HighlightFrame(QSizeF size, QGraphicsItem *parent)
        : QGraphicsItem(parent)
        , m_size(size)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] QRectF boundingRect() const override
    {
        // The dashed stroke is 4 wide and needs room beyond the topic's box. Qt expects an item to
        // paint only inside its bounding rectangle; anything outside it can leave traces when the
        // scene is redrawn.
        return QRectF(QPointF(), m_size).adjusted(-6, -6, 6, 6);
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        ComponentHighlightPainter frame;
        frame.width = m_size.width();
        frame.height = m_size.height();
        frame.color = QColor::fromRgba(kHighlightRed);
        frame.strokeWidth = 4;
        frame.dashWidth = 10;
        frame.dashGap = 5;
        frame.paint(*painter, m_size);
    }

private:
    QSizeF m_size;
};

// The square at the topic's bottom-right corner; each drag step hands over its movement.
class ResizeCorner : public QGraphicsItem
{
public:
    ResizeCorner(std::function<void(QPointF)> resize, QGraphicsItem *parent)
        : QGraphicsItem(parent)
        , m_resize(std::move(resize))
    {
        setCursor(Qt::SizeFDiagCursor);
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    // The area that can be grabbed is larger than the square drawn in it: 7 + 10 + 7 = 24, so the
    // square sits in the middle.
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(0, 0, 24, 24); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setPen(QPen(QColor(0xEE, 0xEE, 0xEE), 1.6));
        painter->setBrush(Qt::black);
        painter->drawRect(QRectF(7, 7, 10, 10));
    }

protected:
    // The default handler ignores the press for an item that is neither movable nor selectable,
    // and Qt would then send this item no move events.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        // Measured in scene coordinates, because the corner may itself be moved as the topic
        // grows. A move from (200, 100) to (206, 103) hands over (6, 3), the step since the last
        // event and not since the press.
        const QPointF delta = event->scenePos() - event->lastScenePos();
        if (m_resize && !delta.isNull())
            m_resize(delta); // may rebuild the overlay that holds this corner: nothing after it
    }

private:
    std::function<void(QPointF)> m_resize;
};

// A holder without contents of its own.
class OverlayGroup : public QGraphicsItem
{
public:
    // Lies above UserType, the range Qt leaves to applications. isTopicOverlay recognises the
    // group by this number, so no other item type may use it.
    enum { Type = UserType + 0x6d6f };
    // With this flag Qt doesn't call paint for the group, which is why an empty bounding rectangle
    // is enough. The children are still drawn.
    OverlayGroup() { setFlag(ItemHasNoContents); }
    [[nodiscard]] int type() const override { return Type; }
    [[nodiscard]] QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

} // namespace

TopicOptionButton::TopicOptionButton(double size, Glyph glyph, const QString &toolTip, std::function<void()> action,
                                     QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_size(size)
    , m_glyph(glyph)
    , m_action(std::move(action))
{
    setToolTip(toolTip);
    setCursor(Qt::PointingHandCursor);
    setAcceptedMouseButtons(Qt::LeftButton);
}

QRectF TopicOptionButton::boundingRect() const
{
    // One extra unit on each side holds the outer half of the outline and its smoothed edge.
    // mouseReleaseEvent tests against this square too, so its corners outside the disc count as a
    // hit.
    return QRectF(0, 0, m_size, m_size).adjusted(-1, -1, 1, 1);
}

void TopicOptionButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const ThemePalette &palette = currentAppTheme().palette;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, m_size, m_size);
    // The plus button swaps the colours: a filled disc in the secondary colour with a
    // light-on-dark style of contrast taken from surface, where the other glyphs use onSecondary
    // and onSurface.
    const bool plain = m_glyph == Glyph::plus;
    painter->setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter->setBrush(plain ? palette.secondary : palette.onSecondary);
    painter->drawEllipse(disc);
    const QColor ink = plain ? palette.surface : palette.onSurface;
    // The line grows with the button but stays at 1.4 or more: size 26 gives about 2.17, size 18.5
    // about 1.54, and sizes under 16.8 get 1.4.
    painter->setPen(QPen(ink, std::max(1.4, m_size / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const QPointF c = disc.center();
    // Half the extent of a glyph, from which the cases below take their measures; a button of 26
    // gives 6.76.
    const double r = m_size * 0.26;
    switch (m_glyph) {
    case Glyph::plus:
        painter->drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter->drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    case Glyph::trash: {
        const QRectF can(c.x() - r * 0.75, c.y() - r * 0.55, r * 1.5, r * 1.55);
        painter->drawRect(can);
        painter->drawLine(QPointF(c.x() - r, c.y() - r * 0.75), QPointF(c.x() + r, c.y() - r * 0.75));
        painter->drawLine(QPointF(c.x() - r * 0.3, c.y() - r), QPointF(c.x() + r * 0.3, c.y() - r));
        break;
    }
    case Glyph::copy: {
        const double s = r * 1.1;
        painter->drawRoundedRect(QRectF(c.x() - s * 0.5, c.y() - s * 0.5, s * 1.2, s * 1.3), 1.5, 1.5);
        painter->drawPolyline(QPolygonF({QPointF(c.x() - s * 0.8, c.y() + s * 0.5), QPointF(c.x() - s * 0.8, c.y() - s * 0.9),
                                         QPointF(c.x() + s * 0.3, c.y() - s * 0.9)}));
        break;
    }
    case Glyph::emoji: {
        const double s = r * 1.2;
        painter->drawEllipse(c, s, s);
        // Qt counts arc angles in sixteenths of a degree, with negative values running clockwise
        // from three o'clock. The arc goes from -20 to -160 degrees, through the bottom, and so
        // forms the smile.
        painter->drawArc(QRectF(c.x() - s * 0.55, c.y() - s * 0.35, s * 1.1, s), -20 * 16, -140 * 16);
        // A point drawn with a round cap becomes a dot as wide as the pen, which makes the eyes.
        painter->drawPoint(c + QPointF(-s * 0.35, -s * 0.25));
        painter->drawPoint(c + QPointF(s * 0.35, -s * 0.25));
        break;
    }
    case Glyph::link:
    case Glyph::visit: {
        // Two chain rings; the visit glyph adds an arrow out of the corner.
        painter->save();
        // The rings are laid out along a horizontal line around the centre and turned as a pair.
        // They overlap by 0.2 r, from -0.1 r to 0.1 r. The restore has to come before the arrow,
        // whose points are given in unturned button coordinates.
        painter->translate(c);
        painter->rotate(-45);
        painter->drawRoundedRect(QRectF(-r * 1.1, -r * 0.4, r * 1.2, r * 0.8), r * 0.4, r * 0.4);
        painter->drawRoundedRect(QRectF(-r * 0.1, -r * 0.4, r * 1.2, r * 0.8), r * 0.4, r * 0.4);
        painter->restore();
        if (m_glyph == Glyph::visit) {
            const QPointF tip = c + QPointF(r * 1.1, -r * 1.1);
            painter->drawLine(c + QPointF(r * 0.3, -r * 0.3), tip);
            painter->drawPolyline(QPolygonF({tip + QPointF(-r * 0.6, 0), tip, tip + QPointF(0, r * 0.6)}));
        }
        break;
    }
    case Glyph::arrowLeft:
    case Glyph::arrowRight:
    case Glyph::arrowUp:
    case Glyph::arrowDown: {
        QPointF tip;
        QPointF a;
        QPointF b;
        // Each arrow is an open chevron, s deep and 2 s across, with its tip s / 2 from the
        // centre, so it sits in the middle whichever way it points.
        const double s = r * 0.9;
        if (m_glyph == Glyph::arrowLeft) {
            tip = c + QPointF(-s / 2, 0);
            a = c + QPointF(s / 2, -s);
            b = c + QPointF(s / 2, s);
        } else if (m_glyph == Glyph::arrowRight) {
            tip = c + QPointF(s / 2, 0);
            a = c + QPointF(-s / 2, -s);
            b = c + QPointF(-s / 2, s);
        } else if (m_glyph == Glyph::arrowUp) {
            tip = c + QPointF(0, -s / 2);
            a = c + QPointF(-s, s / 2);
            b = c + QPointF(s, s / 2);
        } else {
            tip = c + QPointF(0, s / 2);
            a = c + QPointF(-s, -s / 2);
            b = c + QPointF(s, -s / 2);
        }
        painter->drawPolyline(QPolygonF({a, tip, b}));
        break;
    }
    }
}

void TopicOptionButton::trigger()
{
    // Later: the action may delete this button (its overlay is rebuilt by what it changes).
    std::function<void()> action = m_action;
    // The button is the timer's context object: if it is destroyed before the event loop gets
    // here, the action doesn't run. The lambda owns its copy of the action, so that copy outlives
    // a button deleted during the call.
    QTimer::singleShot(0, this, [action] {
        if (action)
            action();
    });
}

void TopicOptionButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes the button the mouse grabber. Without that the release would not
    // arrive here, and the press would go on to the items below.
    event->accept();
}

void TopicOptionButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // A release outside the button cancels the click.
    if (boundingRect().contains(event->pos()))
        trigger();
}

// The caller owns the returned group, and each control belongs to the group through its parent
// pointer. The group stays at the origin, so the positions set below are canvas coordinates.
std::unique_ptr<QGraphicsItem> makeTopicOverlay(const ComponentData &topic, bool childrenOpen,
                                                const TopicOverlayActions &actions)
{
    const S &s = S::current();
    auto group = std::make_unique<OverlayGroup>();
    const double x = topic.position.x();
    const double y = topic.position.y();
    const double w = topic.size.width();
    const double h = topic.size.height();
    const double cx = x + w / 2;
    const double cy = y + h / 2;
    const QString &direction = topic.direction;

    if (actions.remove) {
        // The options: buttons of 26 with 12 between them, where they cover no other topic. Above
        // a topic growing downwards (its siblings stand beside it); otherwise in a column in the
        // gap towards the parent, since its siblings stand above and below it.
        const bool down = direction == QLatin1String("down");
        const int count = actions.hasLink ? 5 : 4;
        // The column is centred on the topic: four buttons take 4 * 26 + 3 * 12 = 140 and start 70
        // above the middle; five take 178 and start 89 above it. The column stands 8 away from the
        // topic (34 - 26 on the left side), the row 10 above it (36 - 26).
        QPointF at = down ? QPointF(x - 20, y - 36)
                          : QPointF(direction == QLatin1String("left") ? x + w + 8 : x - 34,
                                    cy - (count * 26 + (count - 1) * 12) / 2.0);
        const auto add = [&](TopicOptionButton::Glyph glyph, const QString &tip, const std::function<void()> &action) {
            // The position moves on only after a button is made, so a missing action leaves no
            // gap.
            if (!action)
                return;
            auto *button = new TopicOptionButton(26, glyph, tip, action, group.get());
            button->setPos(at);
            // One step is the button's 26 plus the space of 12.
            at += down ? QPointF(38, 0) : QPointF(0, 38);
        };
        add(TopicOptionButton::Glyph::trash, s.delete_() + QStringLiteral("(delete)"), actions.remove);
        add(TopicOptionButton::Glyph::copy, s.copy(), actions.copy);
        add(TopicOptionButton::Glyph::emoji, s.mindSymbolMark(), actions.emoji);
        add(TopicOptionButton::Glyph::link, actions.hasLink ? s.editLink() : s.addLink(), actions.editLink);
        if (actions.hasLink)
            add(TopicOptionButton::Glyph::visit, s.mindVisitLink(), actions.visitLink);
    }
    // Siblings with equal z values are stacked in the order they were added. The frame therefore
    // lies over the option buttons, and the controls added after it lie over the frame.
    auto *frame = new HighlightFrame(topic.size, group.get());
    frame->setPos(x, y);
    if (actions.addChild) {
        auto *button = new TopicOptionButton(22, TopicOptionButton::Glyph::plus, s.mindAddChild(), actions.addChild,
                                             group.get());
        // Going right or down, this button of 22 starts 2 past the topic and ends at 24, and the
        // fold button follows at 26. A change to one offset or size has to be matched in the
        // other.
        if (direction == QLatin1String("down"))
            button->setPos(cx - 12, y + h + 2);
        else if (direction == QLatin1String("left"))
            button->setPos(x - 28, cy - 12);
        else
            button->setPos(x + w + 2, cy - 12);
    }
    if (actions.fold) {
        using Glyph = TopicOptionButton::Glyph;
        Glyph glyph;
        // The arrow shows where the children will go: back towards the topic when they are open,
        // away from it when they are folded.
        if (direction == QLatin1String("down"))
            glyph = childrenOpen ? Glyph::arrowUp : Glyph::arrowDown;
        else if (direction == QLatin1String("right"))
            glyph = childrenOpen ? Glyph::arrowLeft : Glyph::arrowRight;
        else
            glyph = childrenOpen ? Glyph::arrowRight : Glyph::arrowLeft;
        auto *button = new TopicOptionButton(18.5, glyph, childrenOpen ? s.mindFoldChildren() : s.mindUnfoldChildren(),
                                             actions.fold, group.get());
        if (direction == QLatin1String("down"))
            button->setPos(cx - 9, y + h + 26);
        else if (direction == QLatin1String("left"))
            button->setPos(x - 45, cy - 9);
        else
            button->setPos(x + w + 26, cy - 9);
    }
    if (actions.resize) {
        auto *corner = new ResizeCorner(actions.resize, group.get());
        // Half of the corner's 24 is taken off, so its centre falls exactly on the topic's
        // bottom-right corner.
        corner->setPos(x + w - 12, y + h - 12);
    }
    return group;
}

// True for the group alone: its buttons, frame and corner report other types. A null item gives
// false.
bool isTopicOverlay(const QGraphicsItem *item)
{
    return item && item->type() == OverlayGroup::Type;
}

#include "moc_topic_overlay.cpp"
