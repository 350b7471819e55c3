/*
 * Lays out a row of labelled buttons once, in the constructor, paints them on a shadowed surface
 * and runs the action of the one tapped. Touch and mouse input both find a button through
 * buttonAt, hold it in m_pressed and call press when the release lands on the same button. Labels,
 * button boxes and m_actions share one index order, so they have to change together.
 */
#include "document_editor/android_text_editing_floating_toolbar.h"

#include "document_editor/outer_box_shadow.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

AndroidTextEditingFloatingToolbar::AndroidTextEditingFloatingToolbar(std::function<void()> onCutPressed,
                                                                     std::function<void()> onCopyPressed,
                                                                     std::function<void()> onPastePressed,
                                                                     std::function<void()> onSelectAllPressed,
                                                                     QGraphicsItem* parent)
    : QGraphicsObject(parent), m_actions{std::move(onCutPressed), std::move(onCopyPressed), std::move(onPastePressed),
                                         std::move(onSelectAllPressed)}
{
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_font.setPixelSize(14);
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const QFontMetricsF metrics(m_font);
    double x = 0;
    const double height = metrics.height() + 2 * verticalInset;
    // Boxes adjoin without gaps: labels 29 and 31 wide would give buttons from 0 to 45 and from 45
    // to 92. The font has to be set up before this, since the widths depend on its size and letter
    // spacing.
    for (const QString& label : labels()) {
        const double width = metrics.horizontalAdvance(label) + 2 * horizontalInset;
        m_buttons.append(QRectF(x, 0, width, height));
        x += width;
    }
    m_size = QSizeF(x, height);
}

QStringList AndroidTextEditingFloatingToolbar::labels()
{
    return {QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("全选")};
}

// An index out of range or an empty action does nothing; calling an empty std::function would
// throw.
void AndroidTextEditingFloatingToolbar::press(int index)
{
    if (index >= 0 && index < m_actions.size() && m_actions.at(index))
        m_actions.at(index)();
}

QRectF AndroidTextEditingFloatingToolbar::boundingRect() const
{
    // The margin of 8 equals the key shadow's offset of 2 plus its blur of 6.
    return QRectF(QPointF(), m_size).adjusted(-8, -8, 8, 8);
}

QPainterPath AndroidTextEditingFloatingToolbar::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(), m_size));
    return path;
}

void AndroidTextEditingFloatingToolbar::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF surface(QPointF(), m_size);
    painter->setRenderHint(QPainter::Antialiasing);
    // A raised surface: a soft key shadow below and a faint ambient one around it.
    OuterBoxShadow{QColor(0, 0, 0, 0x3D), QPointF(0, elevation / 2 + 0.5), elevation * 2, 0}.paint(painter, surface,
                                                                                                   cornerRadius);
    OuterBoxShadow{QColor(0, 0, 0, 0x1F), QPointF(0, 0), elevation, 0}.paint(painter, surface, cornerRadius);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(surface, cornerRadius, cornerRadius);
    if (m_pressed) {
        painter->save();
        QPainterPath clip;
        // The clip keeps the tint of the first and last button inside the rounded corners;
        // restore() lifts it before the labels are drawn.
        clip.addRoundedRect(surface, cornerRadius, cornerRadius);
        painter->setClipPath(clip);
        painter->fillRect(m_buttons.at(*m_pressed), QColor(0, 0, 0, 0x1F));
        painter->restore();
    }
    painter->setFont(m_font);
    painter->setPen(Qt::black);
    const QStringList names = labels();
    for (int i = 0; i < m_buttons.size(); ++i)
        painter->drawText(m_buttons.at(i), Qt::AlignCenter, names.at(i));
}

// Gives -1 outside the buttons. A point on a shared edge belongs to the left button, because
// contains() includes the edges and the first match wins.
int AndroidTextEditingFloatingToolbar::buttonAt(const QPointF& point) const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i).contains(point))
            return i;
    }
    return -1;
}

void AndroidTextEditingFloatingToolbar::setPressed(std::optional<int> index)
{
    if (index == m_pressed)
        return;
    m_pressed = index;
    update();
}

bool AndroidTextEditingFloatingToolbar::sceneEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        // Only the first touch point counts; further fingers are ignored.
        if (!touch->points().isEmpty()) {
            const QEventPoint& point = touch->points().constFirst();
            const int index = buttonAt(mapFromScene(point.scenePosition()));
            if (point.state() == QEventPoint::Pressed) {
                setPressed(index >= 0 ? std::optional<int>(index) : std::nullopt);
            } else if (point.state() == QEventPoint::Released) {
                // Copied first, because setPressed clears m_pressed. The action then runs last,
                // with the highlight already gone. A release outside gives -1, which no pressed
                // button equals.
                const std::optional<int> pressed = m_pressed;
                setPressed(std::nullopt);
                if (pressed && *pressed == index)
                    press(index);
            } else if (m_pressed && index != *m_pressed) {
                // Sliding off the button cancels the press for good: sliding back does not set
                // m_pressed again.
                setPressed(std::nullopt);
            }
        }
        // Accepting the begin event is what makes Qt deliver the rest of the touch here.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        setPressed(std::nullopt);
        event->accept();
        return true;
    default:
        return QGraphicsObject::sceneEvent(event);
    }
}

void AndroidTextEditingFloatingToolbar::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const int index = buttonAt(event->pos());
    setPressed(index >= 0 ? std::optional<int>(index) : std::nullopt);
    event->accept();
}

// Moves in between are not tracked, so leaving the button with the mouse and returning before the
// release still runs its action, unlike with touch.
void AndroidTextEditingFloatingToolbar::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const std::optional<int> pressed = m_pressed;
    setPressed(std::nullopt);
    const int index = buttonAt(event->pos());
    if (pressed && *pressed == index)
        press(index);
}

#include "moc_android_text_editing_floating_toolbar.cpp"
