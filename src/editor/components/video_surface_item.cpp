/*
 * Shows a player's frames as an item of a graphics scene and turns hover and clicks into playback
 * control. The player's signals only schedule repaints; paint() then pulls the current frame,
 * position and duration from it. Size flows the other way: setSize() and setPlayer() tell the
 * player how large to render. The control rectangles are derived from the item's size and shared
 * by paint() and the mouse handlers, so drawing and hit testing stay aligned.
 */
#include "editor/components/video_surface_item.h"

#include "editor/components/media_icons.h"
#include "editor/components/media_text.h"
#include "editor/components/mpv_player.h"
#include "l10n/s.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

VideoSurfaceItem::VideoSurfaceItem(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    // Graphics items get no hover events by default; without this m_hovered would stay false and
    // the controls would never appear.
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void VideoSurfaceItem::setPlayer(MpvPlayer* player)
{
    if (player == m_player)
        return;
    // Cuts the old player's connections to this item, so that its frames no longer cause repaints
    // here. The old player is not deleted.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (player) {
        connect(player, &MpvPlayer::frameReady, this, [this] { update(); });
        connect(player, &MpvPlayer::playingChanged, this, [this] { update(); });
        // The position shows only in the control bar, so a change repaints just that strip, and
        // nothing while the pointer is away.
        connect(player, &MpvPlayer::positionChanged, this, [this] {
            if (m_hovered)
                update(controlsRect());
        });
        updateFrameSize();
    }
    update();
}

void VideoSurfaceItem::setSize(const QSizeF& size)
{
    if (size == m_size)
        return;
    // Has to come before m_size changes: boundingRect() is made from it, and the scene needs the
    // old bounds for its index and repaint.
    prepareGeometryChange();
    m_size = size;
    updateFrameSize();
}

void VideoSurfaceItem::updateFrameSize()
{
    // setPlayer() and setSize() may come in either order; whichever comes second gets past this
    // check and reports the size.
    if (!m_player || m_size.isEmpty())
        return;
    // Frames are drawn at the box's size in device pixels of the page as it is shown.
    double scale = 1;
    if (scene() && !scene()->views().isEmpty()) {
        const QGraphicsView* view = scene()->views().constFirst();
        // A box of 320 by 180 at zoom 1.5 on a screen with pixel ratio 2 asks for frames of 960 by
        // 540.
        scale = view->transform().m11() * view->devicePixelRatioF();
    }
    m_player->setFrameSize((m_size * scale).toSize());
}

QString VideoSurfaceItem::unavailableText() const
{
    if (!m_player)
        return QString();
    return m_player->isValid() ? QString() : m_player->error();
}

QRectF VideoSurfaceItem::controlsRect() const
{
    return QRectF(0, m_size.height() - controlsHeight, m_size.width(), controlsHeight);
}

QRectF VideoSurfaceItem::playButtonRect() const
{
    const QRectF bar = controlsRect();
    return QRectF(bar.left() + 4, bar.top() + 4, bar.height() - 8, bar.height() - 8);
}

QRectF VideoSurfaceItem::seekRect() const
{
    const QRectF bar = controlsRect();
    const double left = playButtonRect().right() + 8;
    // The right 130 units are left to the time text. In a box 400 wide the button ends at 28, so
    // the seek bar runs from 36 to 270; in a box too narrow for it the width becomes 0 instead of
    // negative.
    const double right = bar.right() - 130;
    return QRectF(left, bar.center().y() - 6, qMax(0.0, right - left), 12);
}

void VideoSurfaceItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    painter->fillRect(box, Qt::black);
    const QString unavailable = unavailableText();
    if (!unavailable.isEmpty()) {
        const double iconSize = qMin(40.0, box.height() / 3);
        paintMediaIcon(painter, QStringLiteral("video"),
                       QRectF(box.center().x() - iconSize / 2, box.center().y() - iconSize - 8, iconSize, iconSize),
                       QColor(0xFFBDBDBD));
        QFont font = painter->font();
        font.setPixelSize(13);
        painter->setFont(font);
        painter->setPen(QColor(0xFFE0E0E0));
        painter->drawText(QRectF(12, box.center().y(), box.width() - 24, box.height() / 2 - 8),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, unavailable);
        return;
    }
    if (!m_player)
        return;
    const QImage& frame = m_player->frame();
    if (!frame.isNull()) {
        QSizeF fitted = frame.size();
        // A 1920 by 1080 frame in a 400 by 400 box becomes 400 by 225, which leaves 87.5 of black
        // above and below.
        fitted.scale(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(box.center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, frame);
    }
    if (!m_hovered || box.height() < controlsHeight * 2)
        return;
    const QRectF bar = controlsRect();
    painter->fillRect(bar, QColor(0, 0, 0, 140));
    paintMediaIcon(painter, m_player->isPlaying() ? QStringLiteral("pause") : QStringLiteral("play"), playButtonRect(),
                   Qt::white);
    const QRectF seek = seekRect();
    const double duration = m_player->duration();
    // Without a positive duration the bar stays empty and nothing is divided by 0; the bound keeps
    // a position past the end inside the track.
    const double fraction = duration > 0 ? qBound(0.0, m_player->position() / duration, 1.0) : 0;
    const QRectF track(seek.left(), seek.center().y() - 1.5, seek.width(), 3);
    painter->fillRect(track, QColor(255, 255, 255, 90));
    painter->fillRect(QRectF(track.topLeft(), QSizeF(track.width() * fraction, track.height())), Qt::white);
    QFont font = painter->font();
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(Qt::white);
    const QString time = formatDuration(qint64(m_player->position())) + QStringLiteral(" / ")
                         + formatDuration(qint64(duration));
    painter->drawText(QRectF(seek.right() + 8, bar.top(), bar.right() - seek.right() - 12, bar.height()),
                      Qt::AlignVCenter | Qt::AlignRight, time);
}

void VideoSurfaceItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    update();
}

void VideoSurfaceItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    update();
}

void VideoSurfaceItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Only the controls take the pointer; a press elsewhere reaches the editor below.
    const bool onControls = m_player && m_player->isValid() && m_hovered && controlsRect().contains(event->pos());
    // An item that ignores the press does not grab the mouse, so mouseReleaseEvent() follows only
    // a press accepted here.
    event->setAccepted(onControls && event->button() == Qt::LeftButton);
}

void VideoSurfaceItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The player may have been destroyed between press and release; the QPointer is null then.
    if (!m_player)
        return;
    if (playButtonRect().contains(event->pos())) {
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
    } else if (seekRect().contains(event->pos()) && m_player->duration() > 0) {
        // contains() is false for a rectangle without width, so the division below is sound. With
        // a bar from 36 to 270, a click at x 153 gives 0.5 and seeks to half the duration.
        const QRectF seek = seekRect();
        m_player->seek(qBound(0.0, (event->pos().x() - seek.left()) / seek.width(), 1.0) * m_player->duration());
    }
    update();
}

#include "moc_video_surface_item.cpp"
