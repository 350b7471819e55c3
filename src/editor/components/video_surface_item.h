#pragma once

#include "editor/components/mpv_player.h"

#include <QGraphicsObject>
#include <QPointer>


// The video of an image block: the player's current frame fitted inside the box ("contain") on
// black, centred, with desktop playback controls along the bottom while the pointer is over it
// (play or pause, the time, a seek bar). When the player is not available (libmpv missing) the
// box says so instead, with the player's reason.
class VideoSurfaceItem : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr double controlsHeight = 32;

    explicit VideoSurfaceItem(QGraphicsItem* parent = nullptr);

    void setPlayer(MpvPlayer* player);
    [[nodiscard]] MpvPlayer* player() const { return m_player; }
    void setSize(const QSizeF& size);
    [[nodiscard]] QSizeF size() const { return m_size; }
    // The text shown when the player is not available (empty: none).
    [[nodiscard]] QString unavailableText() const;
    [[nodiscard]] bool controlsShown() const { return m_hovered; }

    QRectF boundingRect() const override { return QRectF(QPointF(), m_size); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF controlsRect() const;
    QRectF playButtonRect() const;
    QRectF seekRect() const;
    void updateFrameSize();

    QPointer<MpvPlayer> m_player;
    QSizeF m_size;
    bool m_hovered = false;
};
